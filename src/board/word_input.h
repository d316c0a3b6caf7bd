// Word input: the tile listener that grows a trace, the corner-square and
// outer-zone listener that ends it, the jump test, and the word end that
// judges, pays and records a word.
#pragma once

#include <array>
#include <string>

#include "board/game.h"

namespace tz {

// Fills tileJumped.check and word.create.
void initWordInput(App& app, GameModules& g);
// Every step of the words side: word input, combos, milestones, score effects.
void initWords(App& app, GameModules& g);

// Puts the listeners on the tile targets, corner squares and outer zones
// (the enter event; powerups that waited for a tile pick), and takes them off.
void attachWordInput(App& app, GameModules& g);
void detachWordInput(GameModules& g);

// The listeners themselves. tileTouch handles every event of tile `tile`
// and runs the word end on "ended", "cancelled" and "iCancelled".
bool tileTouch(App& app, GameModules& g, int tile, rt::TouchEvent& e);
bool zoneTouch(App& app, GameModules& g, const EdgeZone& zone, rt::TouchEvent& e);

// True when some tile of the path has none of its eight neighbours in it.
bool jumpCheck(const std::array<int, 21>& path);

// The word end in two halves, so it can be timed apart from its effects:
enum class Verdict { Short, Jump, Used, Invalid, Valid };
// The verdict on the current trace; shows refusals (and clears them).
Verdict judgeWord(App& app, GameModules& g, const std::string& text);
// Steps of a valid word up to its payment: counted, records, combo check,
// pending milestone, letter bonus, coins, counters, level achievements.
void payValidWord(App& app, GameModules& g, const std::string& text);

}  // namespace tz
