// The board's pure rules: dealing (random, fixed and top boards), the jump
// test of a trace and the combo rule with its award amounts. No display or
// runtime beyond the random generator passed in.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/records.h"
#include "rules/tile_board.h"
#include "platform/core/util.h"

namespace tz {

// The kind of board a boost gives, as the player record numbers it (NTS):
// none, the top boards TOP 1% and TOP 2%, DOUBLE, PAIR and WILD.
enum class BoardKind { Plain = 0, Top1 = 1, Top2 = 2, Double = 3, Pair = 4, Wild = 5 };
// The record's number as a kind; one outside 0..5 (the record repairs it
// on load) reads as a plain board.
constexpr BoardKind boardKind(int64_t nts) {
  return nts >= 0 && nts <= 5 ? BoardKind(nts) : BoardKind::Plain;
}
constexpr bool isTopBoard(BoardKind k) { return k == BoardKind::Top1 || k == BoardKind::Top2; }

// Tiles that get vowels in a deal: set[1..count], at most one per tile.
struct VowelSet {
  int count = 8;
  ByTile<int> set{};
};

// True when some tile of the path has none of its eight neighbours in it.
bool jumpCheck(const TilePath& path);

// Coins of one kind with n gems on a word: 0 below 3, 1,000 doubling per gem
// up to 128,000 from 10 gems.
int64_t comboBaseAward(int n);

// The combo rule for one word: gems of each kind on it ([1..6], 6 wild),
// with the boost of a solo board (PAIR pays two of a kind; WILD adds the
// wild gem to the first kind with two or more).
struct ComboAwards {
  std::array<int64_t, 6> award{};  // 1..5
  int paying = 0;                  // kinds that pay
  int64_t total = 0;
};
ComboAwards comboRule(const std::array<int, 7>& gems, bool pairBoost, bool wildBoost);

namespace getTiles {

// A board: letter index and gem kind of each tile.
struct Board {
  ByTile<int> letters{};
  ByTile<int> gems{};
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

// A board's lists as the records keep them (tile 1 first).
std::vector<int> toList(const ByTile<int>& a);

// Match records: reset, and reset then deal.
void resetAppleSet(MatchSetRecord& m);
void resetGoogleSet(MatchSetRecord& m);
void dealMatch(MatchSetRecord& m, rt::Random& rnd);

// What comes before a solo board starts or resumes.
enum class StartPrompt { Boost, Review, Board };
StartPrompt startPrompt(double SP, int64_t NTS, int64_t GF2);

// True when a "newSet.json" value holds a board to play: a sound board that
// is not the consumed form (twenty 1s and twenty 2s).
bool usableTopBoard(const nlohmann::json& newSet);
// The consumed form written back after a top board was taken.
nlohmann::json consumedTopBoard();

}  // namespace getTiles
}  // namespace tz
