// Board dealing: the random deal shared by solo and match boards, the 18
// fixed boards of a player's first six games, the top board of a TOP boost,
// and the solo game start (setupTiles / startBoard).
//
// Every draw comes from the app's generator (app.rt.random()) in one fixed
// order, so a seeded generator reproduces a deal exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/game.h"

namespace tz::getTiles {

// A board: letter index and gem kind of tiles 1..20 ([0] unused).
struct Board {
  std::array<int, 21> letters{};
  std::array<int, 21> gems{};
};

// Fixed board n (1..18).
const Board& fixedBoard(int n);

// A, E or O (1, 2 or 4), each with equal chance.
int pickCommonVowel(rt::Random& rnd);
// One of B C D F G H K L M N P R S T Y.
int pickCommonConsonant(rt::Random& rnd);

// The random deal. Vowel spots go into spots.set[1..spots.count]. A wildTile
// of 1..20 gets the wild gem after the gems are drawn and before the E rule.
Board dealTiles(rt::Random& rnd, VowelSet& spots, int wildTile = 0);

// Match records.
void resetAppleSet(MatchSetRecord& m);
void resetGoogleSet(MatchSetRecord& m);
// Reset then deal into g.matchSet; returns it.
MatchSetRecord& newAppleMatch(App& app, GameModules& g);
MatchSetRecord& newGoogleMatch(App& app, GameModules& g);

// What comes before a solo board starts or resumes.
enum class StartPrompt { Boost, Review, Board };
StartPrompt startPrompt(double SP, int64_t NTS, int64_t GF2);

// True when a "newSet.json" value holds a board to play: a sound board that
// is not the consumed form (twenty 1s and twenty 2s).
bool usableTopBoard(const nlohmann::json& newSet);
// The consumed form written back after a top board was taken.
nlohmann::json consumedTopBoard();

// Puts a board onto the scene's tiles (frames and sprites).
void putBoard(GameModules& g, const std::vector<int>& letters, const std::vector<int>& gems);

// Deals and starts a new solo game in the game scene.
void setupTiles(App& app, GameModules& g);
// Spin and clock intro of a solo board.
void startBoard(App& app, GameModules& g);
// Fills g.setupTiles.
void initGetTiles(App& app, GameModules& g);

}  // namespace tz::getTiles
