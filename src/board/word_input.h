// Word input: the word state, the jump test of a trace, and the listeners
// that grow a trace on the tiles and end it on the gaps and outer zones,
// with the word end that judges, pays and records a word.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "board/board_rules.h"
#include "scene/game_part.h"

namespace tz {

// The word state.
class Word : public GamePart {
 public:
  using GamePart::GamePart;
  // The word records of the player: most valid words on a board, longest word.
  void enter() override;
  // The text of the tiles of a path, in order.
  std::string create(const TilePath& path) const;

  int64_t validCount = 0;
  int64_t count = 0;
  std::map<int64_t, std::string> word;  // word[count]: text of the current trace
  std::vector<std::string> usedWords;
  int64_t pointsEarned = 0, comboPoints = 0;
  std::array<int, 7> combo{};                // gems of each kind on the trace, 1..6
  ByTile<bool> comboTiles{};         // 1..20
  std::array<int64_t, 6> comboAward{};       // 1..5
  bool startNew = true;
  int64_t points = 0;
  int64_t longNum = 0;  // tiles in the trace
  bool initTiles = false;  // a solo board that saveTileSet saves
  bool used = false;
  int64_t wordCount = 0, longWord = 0;
  int64_t letterBonus = 0;
  int64_t length = 0;
  int64_t multiplyNext = 0, multiplyNow = 1;

  // The text of the current trace.
  std::string& current() { return word[count]; }
};

class TileJumped {
 public:
  bool check(const TilePath& path) const { return jumpCheck(path); }
  bool state = false;      // the trace is frozen
  bool highlight = true;   // tiles still light up
};

// The verdict on a finished trace.
enum class Verdict { Short, Jump, Used, Invalid, Valid };

class WordInput : public GamePart {
 public:
  using GamePart::GamePart;
  // Puts the listeners on the tile targets, gap squares and outer zones, and
  // takes them off.
  void attach();
  void detach();
  void leave() override { detach(); }
  // Every event of tile `tile`; "ended", "cancelled" and "iCancelled" end the word.
  bool tileTouch(int tile, rt::TouchEvent& e);
  // A finger that came down while the board was locked and rests at `p`
  // when the lock ends: on a tile it starts a trace as a fresh press would.
  void pressHeld(int id, rt::Point p);
  bool zoneTouch(const EdgeZone& zone, rt::TouchEvent& e);
  // The verdict on the current trace; shows refusals (and clears them).
  Verdict judgeWord(const std::string& text);
  // A valid word up to its payment: counted, records, combo check, pending
  // milestone, letter bonus, coins, counters, level achievements.
  void payValidWord(const std::string& text);

  // The trace in progress: its tiles in order, the last one crossed and the
  // one before it.
  const TilePath& path() const { return tilePath_; }
  int currentTile() const { return currentTile_; }
  // The path emptied (the lit tiles and gems are the combo's to reset).
  void clearPath() { tilePath_.fill(0); }
  // A trace cut off (the extend screen leaves this board): every tile
  // unlit and unselected, the word's trace counters and path back to none.
  void dropTrace();
  // No trace at all: path, last tile and the one before.
  void forgetTrace() {
    clearPath();
    currentTile_ = previousTile_ = 0;
  }

 private:
  void wordEnd();
  void clearTraceEffects();
  void startTrace(int tile);
  void addToTrace(int tile);
  void highlightTile(int tile);
  void validWord(const std::string& text);
  void startGems();
  void promptsAndOffers(int64_t n);
  void queueBigWin();

  TilePath tilePath_{};  // tilePath_[1..word.longNum]
  int currentTile_ = 0, previousTile_ = 0;
};

}  // namespace tz
