/*
 * Holds the board game's rules as functions without lasting state: testing a path, paying for gem
 * combos, dealing boards, resetting match records and choosing what to show at the start. Tiles
 * are numbered 1 to 20, row by row, in four rows of five, and letters 1 to 26 with the vowels
 * first. Randomness comes from the generator passed in, so a deal depends on the order and number
 * of draws as well as on its seed.
 */
#include "rules/board_rules.h"

#include <algorithm>
#include <cmath>

namespace tz {

using nlohmann::json;

// True when some tile of the path has no other path tile among its eight neighbours. The order of
// the path is not looked at: 1, 2, 19, 20 gives false, since each has a neighbour. A single tile
// gives true, an empty path false.
bool jumpCheck(const TilePath& path) {
  ByTile<bool> in{};
  for (int s = 1; s <= kTileCount; ++s)
    if (isTile(path[s])) in[path[s]] = true;
  for (int s = 1; s <= kTileCount; ++s) {
    const int t = path[s];
    if (!isTile(t)) continue;
    // Tile 8 becomes row 1, column 2, and 1 * 5 + 2 + 1 leads back to 8.
    const int r = (t - 1) / 5, c = (t - 1) % 5;
    bool neighbour = false;
    for (int dr = -1; dr <= 1 && !neighbour; ++dr)
      for (int dc = -1; dc <= 1 && !neighbour; ++dc) {
        if (!dr && !dc) continue;
        const int rr = r + dr, cc = c + dc;
        // Without the column limits tile 5, at the end of the first row, would count as touching
        // tile 6, at the start of the second.
        if (rr < 0 || rr > 3 || cc < 0 || cc > 4) continue;
        if (in[rr * 5 + cc + 1]) neighbour = true;
      }
    if (!neighbour) return true;
  }
  return false;
}

// Doubles with each gem: 3 pay 1000, 4 pay 2000, 9 pay 64000. From 10 on it stays at 128000, which
// also bounds the shift.
int64_t comboBaseAward(int n) {
  if (n < 3) return 0;
  if (n >= 10) return 128000;
  return int64_t(1000) << (n - 3);
}

// `gems` counts by kind 1 to 5, with wilds in slot 6. However many wilds there are, they add one
// gem to one kind, the lowest with at least two. With two of kind 1, three of kind 3 and a boosted
// wild, each pays 1000: total 2000, paying 2.
ComboAwards comboRule(const std::array<int, 7>& gems, bool pair, bool wildBoost) {
  ComboAwards r;
  const bool wild = wildBoost && gems[6] >= 1;
  int wildKind = 0;
  if (wild)
    for (int k = 1; k <= 5 && !wildKind; ++k)
      if (gems[k] >= 2) wildKind = k;
  for (int k = 1; k <= 5; ++k) {
    const int n = gems[k];
    int64_t award = 0;
    if (k == wildKind)
      award = comboBaseAward(n + 1);
    else if (pair && n == 2)
      award = 1000;
    else
      award = comboBaseAward(n);
    r.award[k] = award;
    if (award > 0) {
      r.total += award;
      ++r.paying;
    }
  }
  return r;
}

namespace getTiles {

std::vector<int> toList(const ByTile<int>& a) { return std::vector<int>(a.begin(), a.end()); }

namespace {

// Places in the order used by letterIndex(), counted from 1: vowels are 1 to 5, consonants 6 to
// 26.
constexpr int kE = 2, kI = 3, kU = 5, kJ = 12, kQ = 18, kV = 22, kW = 23, kX = 24, kZ = 26;

int letterIndex(char c) {
  static const char* order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  for (int n = 0; n < 26; ++n)
    if (order[n] == c) return n + 1;
  return 1;
}

struct FixedText {
  const char* letters;  // 20 letters, row by row
  const char* gems;     // 20 digits
};

// The boards of a player's first six games (three per game).
constexpr FixedText kFixed[18] = {
    {"TUIMAESEIGWAHTVOCLZH", "42322511124111231243"},
    {"OPADLTUFURHMBTEOLEAS", "22233224211421242511"},
    {"YIDOEEABHURVKAWLWSOJ", "22222123151411131113"},
    {"NCAEIRDSTHMOOUALEGFD", "35114321112255322233"},
    {"GSNYGIUHADOAEIVLTWAE", "42213121111314111435"},
    {"TOSAUFENHTLLETBYRDRA", "11122311321424232225"},
    {"EYEDSSSRNIODGOBAUTGH", "11253142221422553331"},
    {"TIWIBOSSLEVYPLARUAET", "15113331155312341422"},
    {"UERFPAPSBKOEATUSWYVO", "51134151132211122213"},
    {"IPEOXWTEINSHFMBUAOUT", "22221125124111251322"},
    {"EIDEDLSIPOEOPTRTDUQR", "54411113111121412232"},
    {"GOLHTBSDNAELHWETUDEO", "12214422121113351233"},
    {"UINFAPRASNTIEVAUNMTE", "53322344222511143111"},
    {"EDUHALSTOWRMOBIUEIPN", "11533151132215222422"},
    {"TLXFBOAETOOPSMHREUKR", "11211114122133122152"},
    {"ADEGKFMROCEOAITTDOQA", "22345221252311141135"},
    {"UPAYCIQREDOXTRKERACE", "52223422122114511145"},
    {"RLUIDIORETLTPVKXASAU", "31415222112211442552"},
};

// Slot 0 is left unfilled so that boards keep their numbers 1 to 18. The first begins with T and
// gem '4', stored as 21 and 4.
std::array<Board, 19> makeFixed() {
  std::array<Board, 19> out{};
  for (int n = 1; n <= 18; ++n)
    for (int i = 1; i <= kTileCount; ++i) {
      out[size_t(n)].letters[size_t(i)] = letterIndex(kFixed[n - 1].letters[i - 1]);
      out[size_t(n)].gems[size_t(i)] = kFixed[n - 1].gems[i - 1] - '0';
    }
  return out;
}


// A tile drawn from 1..20, again while it already shows E.
int drawNonE(rt::Random& rnd, const ByTile<int>& letters) {
  // Ends only if some tile is not E; dealTiles() calls it with one E on the board at most.
  int t = int(rnd.range(1, 20));
  while (letters[size_t(t)] == kE) t = int(rnd.range(1, 20));
  return t;
}

void dealInto(MatchSetRecord& m, rt::Random& rnd) {
  VowelSet spots;  // the match deal keeps its own spots
  spots.count = 8;
  Board b = dealTiles(rnd, spots);
  m.CLTT = m.CLTTN = toList(b.letters);
  m.CCB = m.CCBN = toList(b.gems);
  m.MMT = 180;
  m.MT = 180;
}

void resetShared(MatchSetRecord& m) {
  m.MMT = 180;
  m.MT = 180;
  m.CPO = 0;
  m.CMSG = " ";
  m.CMX = 0;
  m.CMN = 1;
  m.CWC = 0;
  m.CWT.clear();
  // Letter 1 with gem 2 on all tiles is the pattern that usableTopBoard() takes for a consumed
  // board.
  m.CLTT = std::vector<int>(20, 1);
  m.CCB = std::vector<int>(20, 2);
  // The dealt copies only when absent; the vectors always exist here, so
  // they keep what they hold until the deal sets them.
}

}  // namespace

// The boards are built on the first call and the reference stays valid afterwards. A number
// outside 1 to 18 gives board 1.
const Board& fixedBoard(int n) {
  static const std::array<Board, 19> boards = makeFixed();
  if (n < 1 || n > 18) n = 1;
  return boards[size_t(n)];
}

// Gives A, E or O: a 3, which would be I, is turned into 4.
int pickCommonVowel(rt::Random& rnd) {
  int v = int(rnd.range(1, 3));
  return v == 3 ? 4 : v;
}

// Z is outside the first draw, and J, Q, V, W and X are drawn again from ranges without them, so
// none of the six comes back.
int pickCommonConsonant(rt::Random& rnd) {
  int c = int(rnd.range(6, 25));
  if (c == kJ) return int(rnd.range(6, 11));
  if (c == kQ) return int(rnd.range(13, 17));
  if (c == kV || c == kW || c == kX) return int(rnd.range(19, 21));
  return c;
}

Board dealTiles(rt::Random& rnd, VowelSet& spots, int wildTile) {
  Board b;
  // Vowel spots: distinct tiles drawn from what is left.
  std::vector<int> left;
  for (int i = 1; i <= kTileCount; ++i) left.push_back(i);
  ByTile<bool> isSpot{};
  // There are 20 tiles to take spots from; a higher count would draw from an empty list. The
  // caller sees the corrected count.
  spots.count = std::clamp(spots.count, 0, 20);
  for (int k = 1; k <= spots.count; ++k) {
    size_t pos = size_t(rnd.range(1, int64_t(left.size())) - 1);
    spots.set[size_t(k)] = left[pos];
    isSpot[size_t(left[pos])] = true;
    left.erase(left.begin() + std::ptrdiff_t(pos));
  }
  // Draw counters and their caps (a draw above the cap is replaced).
  int nI = 0, nU = 0;
  std::array<int, 27> drawn{};
  std::array<int, 27> cap{};
  cap[kJ] = 1, cap[kQ] = 1, cap[kV] = 2, cap[kW] = 3, cap[kX] = 1, cap[kZ] = 1;
  // Tiles in order.
  for (int i = 1; i <= kTileCount; ++i) {
    // Drawn for vowel spots too and then replaced; skipping it there would shift the later draws
    // and change the board a seed gives.
    int letter = int(rnd.range(6, 26));
    if (isSpot[size_t(i)]) {
      letter = int(rnd.range(1, 5));
      if (letter == kI && ++nI > 2) letter = pickCommonVowel(rnd);
      else if (letter == kU && ++nU > 2) letter = pickCommonVowel(rnd);
    }
    // A cap of 0 means no limit, as for the vowels. The second J or fourth W is replaced by a
    // letter that has no cap, so the replacement needs no count.
    if (cap[size_t(letter)] > 0 && ++drawn[size_t(letter)] > cap[size_t(letter)])
      letter = pickCommonConsonant(rnd);
    b.letters[size_t(i)] = letter;
    b.gems[size_t(i)] = int(rnd.range(1, 5));
  }
  if (isTile(wildTile)) b.gems[size_t(wildTile)] = 6;
  // At least two Es.
  int es = 0;
  for (int i = 1; i <= kTileCount; ++i) es += b.letters[size_t(i)] == kE;
  if (es == 0) {
    // Set before the draw, which then passes over tile 8, so the two Es land on different tiles.
    b.letters[8] = kE;
    b.letters[size_t(drawNonE(rnd, b.letters))] = kE;
  } else if (es == 1) {
    b.letters[size_t(drawNonE(rnd, b.letters))] = kE;
  }
  return b;
}

void resetAppleSet(MatchSetRecord& m) {
  m.ID = "-";
  m.ME = 0;
  m.OP = 0;
  m.OPID = "TBD";
  m.OPA = "TBD";
  m.OPS = 0;
  resetShared(m);
}

// Unlike resetAppleSet(), leaves ID, ME and the OP fields as they are.
void resetGoogleSet(MatchSetRecord& m) { resetShared(m); }

void dealMatch(MatchSetRecord& m, rt::Random& rnd) { dealInto(m, rnd); }

// The order decides: SP 15 with NTS 1 gives Boost, not Review. A negative GF2 turns the last test
// off; with GF2 10, SP 30 gives Board and 31 Review.
StartPrompt startPrompt(double SP, int64_t NTS, int64_t GF2) {
  if (NTS > 0 && SP > 6) return StartPrompt::Boost;
  if (SP == 15) return StartPrompt::Review;
  if (GF2 >= 0 && SP > double(GF2 + 20)) return StartPrompt::Review;
  return StartPrompt::Board;
}

bool usableTopBoard(const json& newSet) {
  if (!newSet.is_object()) return false;
  const json letters = newSet.value("CLTT", json());
  const json gems = newSet.value("CCB", json());
  if (!validBoard(letters, gems)) return false;
  bool consumed = true;
  // One tile that differs from letter 1 and gem 2 is enough to make the board usable.
  for (size_t i = 0; i < 20; ++i)
    if (letters[i].get<double>() != 1 || gems[i].get<double>() != 2) consumed = false;
  return !consumed;
}

json consumedTopBoard() {
  return json{{"MPO", 0}, {"CLTT", std::vector<int>(20, 1)}, {"CCB", std::vector<int>(20, 2)}};
}

}  // namespace getTiles
}  // namespace tz
