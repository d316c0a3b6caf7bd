// Word input: the word state, the jump test of a trace, and the listeners
// that grow a trace on the tiles and end it on the gaps and outer zones,
// with the word end that judges, pays and records a word.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rules/board_rules.h"
#include "game/game_part.h"

namespace tz {

// The word state: the board's valid words, the trace being spelt and what
// it pays. Other parts read it; its changes are the operations below.
class Word : public GamePart {
 public:
  explicit Word(GameVisit& visit);
  // The word records of the player: most valid words on a board, longest word.
  void enter() override;
  // The text of the tiles of a path, in order.
  std::string create(const TilePath& path) const;

  // --- a trace
  // A new trace from its first letter: the trace counter moves on.
  void startTrace(const std::string& firstLetter);
  // Tile `tile` with gem `kind` joins the trace; its text is set apart.
  void addTile(int tile, int kind);
  void setCurrent(const std::string& text) { word_[count_] = text; }
  void clearCurrent() { word_[count_].clear(); }
  // The trace is over, judged or not: the next touch starts a new one.
  void endTrace();
  // A trace cut off: nothing of it is kept, gems included.
  void dropTrace();
  // Whether the text is one of the board's words already (kept as `used`).
  bool checkUsed(const std::string& text);
  // Before a verdict: nothing earned yet.
  void startEnd(const std::string& text);

  // --- a valid word
  // Counted and kept, with the player's records; returns the new count.
  int64_t recordValid(const std::string& text);
  // The letter bonus of the count before this word and the word's whole pay.
  int64_t settle();
  // The combo rule's awards for the trace's gems.
  void setAwards(const std::array<int64_t, 6>& award, int64_t total);
  void doubleComboPoints();
  // A cascade award or a chest prize is paid on top of the word.
  void addWin(int64_t coins);
  // The trace's gems counted afresh (1..6), and all of them let go.
  void setGemCounts(const std::array<int, 7>& counts) { combo_ = counts; }
  void clearGems();

  // --- a board
  // A new board: no words, nothing traced.
  void newBoard();
  // A saved board put back: its count of valid words and its words.
  void resume(int64_t validCount, std::vector<std::string> usedWords);
  // A match board's multipliers, as saved.
  void setMultipliers(int64_t next, int64_t now);
  // The scene is left: the board's words are not kept in the visit.
  void forgetUsedWords() { usedWords_.clear(); }
  // The board was dealt or resumed in this visit: its saves are due.
  void markDealt() { initTiles_ = true; }

  // --- what other parts read
  int64_t validCount() const { return validCount_; }
  int64_t count() const { return count_; }  // traces started on this board
  const std::vector<std::string>& usedWords() const { return usedWords_; }
  int64_t pointsEarned() const { return pointsEarned_; }
  int64_t comboPoints() const { return comboPoints_; }
  const std::array<int, 7>& combo() const { return combo_; }  // gems of each kind, 1..6
  const ByTile<bool>& comboTiles() const { return comboTiles_; }
  const std::array<int64_t, 6>& comboAward() const { return comboAward_; }  // 1..5
  bool startNew() const { return startNew_; }
  int64_t points() const { return points_; }
  int64_t longNum() const { return longNum_; }  // tiles in the trace
  bool initTiles() const { return initTiles_; }  // a solo board that saveTileSet saves
  bool used() const { return used_; }
  int64_t wordCount() const { return wordCount_; }
  int64_t longWord() const { return longWord_; }
  int64_t letterBonus() const { return letterBonus_; }
  int64_t length() const { return length_; }
  int64_t multiplyNext() const { return multiplyNext_; }
  int64_t multiplyNow() const { return multiplyNow_; }
  // The text of the current trace ("" before the first).
  std::string current() const;

 private:
  int64_t validCount_ = 0;
  int64_t count_ = 0;
  std::map<int64_t, std::string> word_;  // word_[count_]: text of the current trace
  std::vector<std::string> usedWords_;
  int64_t pointsEarned_ = 0, comboPoints_ = 0;
  std::array<int, 7> combo_{};
  ByTile<bool> comboTiles_{};
  std::array<int64_t, 6> comboAward_{};
  bool startNew_ = true;
  int64_t points_ = 0;
  int64_t longNum_ = 0;
  bool initTiles_ = false;
  bool used_ = false;
  int64_t wordCount_ = 0, longWord_ = 0;
  int64_t letterBonus_ = 0;
  int64_t length_ = 0;
  int64_t multiplyNext_ = 0, multiplyNow_ = 1;
};

// The jump test of a trace, kept by the trace (WordInput).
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
  bool zoneTouch(const EdgeZone& zone, rt::TouchEvent& e);
  // The verdict on the current trace; shows refusals (and clears them).
  Verdict judgeWord(const std::string& text);
  // A valid word up to its payment: counted, records, combo check, pending
  // milestone, letter bonus, coins, counters, level achievements.
  void payValidWord(const std::string& text);

  // The trace in progress: its tiles in order, the last one crossed and the
  // one before it.
  const TilePath& path() const { return tilePath_; }
  const TileJumped& tileJumped() const { return jump_; }
  int currentTile() const { return currentTile_; }
  // The path emptied (the lit tiles and gems are the combo's to reset).
  void clearPath() { tilePath_.fill(0); }
  // A trace cut off (the extend screen leaves this board): every tile
  // unlit and unselected, the word's trace counters and path back to none.
  void dropTrace();
  // No trace at all: path, last tile and the one before, and none of the
  // traces the lock kept.
  void forgetTrace();

 private:
  void wordEnd();
  void clearTraceEffects();
  void startTrace(int tile);
  void addToTrace(int tile);
  void highlightTile(int tile);
  void validWord(const std::string& text);
  void startGems();
  void queueBigWin();

  TileJumped jump_;
  TilePath tilePath_{};  // tilePath_[1..word.longNum]
  int currentTile_ = 0, previousTile_ = 0;
};

}  // namespace tz
