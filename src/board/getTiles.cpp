/*
 * Deals tile boards for solo and match games and runs the start of a solo game. dealTiles draws a
 * board with 1-based slots, toList drops the unused slot 0, and the result lands in the solo
 * record g.tileSet or the match record g.matchSet. setupTiles advances the game count SP, charges
 * a pending boost, picks a random, top or fixed board, and then reaches startBoard directly or
 * through a prompt. Draws share one generator, so adding, removing or reordering a draw changes
 * every later result for the same seed.
 */
#include "board/getTiles.h"

#include <cmath>

#include "store/show_ads.h"

namespace tz::getTiles {

using nlohmann::json;

namespace {

// These are 1-based positions in the order string of letterIndex, for example J at 12. Changing
// that string means changing these constants and the number ranges in the pick functions and
// dealTiles.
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

// Slot 0 stays zeroed so that board n sits at index n. The first tile of board 1 is T with digit
// 4, which is stored as letter 21 and gem 4.
std::array<Board, 19> makeFixed() {
  std::array<Board, 19> out{};
  for (int n = 1; n <= 18; ++n)
    for (int i = 1; i <= 20; ++i) {
      out[size_t(n)].letters[size_t(i)] = letterIndex(kFixed[n - 1].letters[i - 1]);
      out[size_t(n)].gems[size_t(i)] = kFixed[n - 1].gems[i - 1] - '0';
    }
  return out;
}

// Skips slot 0, so the list has 20 entries and tile i is found at index i - 1.
std::vector<int> toList(const std::array<int, 21>& a) { return std::vector<int>(a.begin() + 1, a.end()); }

// A tile drawn from 1..20, again while it already shows E.
int drawNonE(rt::Random& rnd, const std::array<int, 21>& letters) {
  // The loop ends only if some tile is not E. dealTiles calls this with at most one E on the
  // board, so a repeat draw is rare.
  int t = int(rnd.range(1, 20));
  while (letters[size_t(t)] == kE) t = int(rnd.range(1, 20));
  return t;
}

void dealInto(MatchSetRecord& m, rt::Random& rnd) {
  // Using a local set leaves g.vowelSet, which the solo deal fills, untouched by a match deal.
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
  // Twenty 1s and twenty 2s are filler that dealInto overwrites, so the reset has to run before
  // the deal.
  m.CLTT = std::vector<int>(20, 1);
  m.CCB = std::vector<int>(20, 2);
  // The dealt copies only when absent; the vectors always exist here, so
  // they keep what they hold until the deal sets them.
}

// Resetting the pointers makes a second call do nothing, which matters because setupTiles and
// startBoard both call this.
void removeIntroDigits(GameModules& g) {
  if (g.pos.timeLimit) g.pos.timeLimit->removeSelf();
  if (g.pos.timeBack) g.pos.timeBack->removeSelf();
  g.pos.timeLimit.reset();
  g.pos.timeBack.reset();
}

}  // namespace

const Board& fixedBoard(int n) {
  static const std::array<Board, 19> boards = makeFixed();
  // An out-of-range n falls back to board 1 instead of exposing the zeroed slot 0.
  if (n < 1 || n > 18) n = 1;
  return boards[size_t(n)];
}

int pickCommonVowel(rt::Random& rnd) {
  int v = int(rnd.range(1, 3));
  return v == 3 ? 4 : v;
}

int pickCommonConsonant(rt::Random& rnd) {
  int c = int(rnd.range(6, 25));
  // J is redrawn from B to H, Q from K to P, and V, W or X from R, S and T. None of these ranges
  // holds a capped letter, so one redraw is enough.
  if (c == kJ) return int(rnd.range(6, 11));
  if (c == kQ) return int(rnd.range(13, 17));
  if (c == kV || c == kW || c == kX) return int(rnd.range(19, 21));
  return c;
}

Board dealTiles(rt::Random& rnd, VowelSet& spots, int wildTile) {
  Board b;
  // 1. Vowel spots: distinct tiles drawn from what is left.
  std::vector<int> left;
  for (int i = 1; i <= 20; ++i) left.push_back(i);
  std::array<bool, 21> isSpot{};
  spots.count = std::clamp(spots.count, 0, 20);
  for (int k = 1; k <= spots.count; ++k) {
    // The draw is a position in the remaining list, not a tile number. If 5 is drawn twice in a
    // row at the start, the first takes tile 5 and the second takes tile 6, since tile 5 has been
    // erased.
    size_t pos = size_t(rnd.range(1, int64_t(left.size())) - 1);
    spots.set[size_t(k)] = left[pos];
    isSpot[size_t(left[pos])] = true;
    left.erase(left.begin() + std::ptrdiff_t(pos));
  }
  // 2. Draw counters and their caps (a draw above the cap is replaced).
  int nI = 0, nU = 0;
  std::array<int, 27> drawn{};
  std::array<int, 27> cap{};
  // A cap of 0 means no limit, which covers the vowels and the other consonants.
  cap[kJ] = 1, cap[kQ] = 1, cap[kV] = 2, cap[kW] = 3, cap[kX] = 1, cap[kZ] = 1;
  // 3. Tiles in order.
  for (int i = 1; i <= 20; ++i) {
    // Drawn for vowel spots too and then discarded there, so skipping it for them would shift
    // every later draw of a seeded deal.
    int letter = int(rnd.range(6, 26));
    if (isSpot[size_t(i)]) {
      letter = int(rnd.range(1, 5));
      // The counter rises only when the letter is I, so the first two stay and a third becomes A,
      // E or O. U works the same way.
      if (letter == kI && ++nI > 2) letter = pickCommonVowel(rnd);
      else if (letter == kU && ++nU > 2) letter = pickCommonVowel(rnd);
    }
    // With a cap of 3, the fourth W is replaced. The replacement is not counted and needs no
    // check, because pickCommonConsonant never returns a capped letter.
    if (cap[size_t(letter)] > 0 && ++drawn[size_t(letter)] > cap[size_t(letter)])
      letter = pickCommonConsonant(rnd);
    b.letters[size_t(i)] = letter;
    b.gems[size_t(i)] = int(rnd.range(1, 5));
  }
  if (wildTile >= 1 && wildTile <= 20) b.gems[size_t(wildTile)] = 6;
  // 4. At least two Es.
  int es = 0;
  for (int i = 1; i <= 20; ++i) es += b.letters[size_t(i)] == kE;
  if (es == 0) {
    // Tile 8 is set first, so drawNonE cannot pick it again and the second E lands on a different
    // tile. Neither change updates spots.set.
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

// Leaves ID, ME, OP, OPID, OPA and OPS as they were, unlike resetAppleSet.
void resetGoogleSet(MatchSetRecord& m) { resetShared(m); }

MatchSetRecord& newAppleMatch(App& app, GameModules& g) {
  resetAppleSet(g.matchSet);
  dealInto(g.matchSet, app.rt.random());
  return g.matchSet;
}

MatchSetRecord& newGoogleMatch(App& app, GameModules& g) {
  resetGoogleSet(g.matchSet);
  dealInto(g.matchSet, app.rt.random());
  return g.matchSet;
}

// The order of tests sets the priority: a boost prompt wins over a review. With GF2 at 10, the
// last test first passes at SP 31; a negative GF2 turns off that test but not the one for SP 15.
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
  // Must come before the loop, which reads 20 entries from each list as numbers.
  if (!validBoard(letters, gems)) return false;
  bool consumed = true;
  for (size_t i = 0; i < 20; ++i)
    if (letters[i].get<double>() != 1 || gems[i].get<double>() != 2) consumed = false;
  return !consumed;
}

// Has to match the pattern usableTopBoard rejects, or a board already taken would be accepted
// again.
json consumedTopBoard() {
  return json{{"MPO", 0}, {"CLTT", std::vector<int>(20, 1)}, {"CCB", std::vector<int>(20, 2)}};
}

void putBoard(GameModules& g, const std::vector<int>& letters, const std::vector<int>& gems) {
  // Stops at the end of the shorter list; tiles past it keep what they showed.
  for (int i = 1; i <= 20 && size_t(i) <= letters.size() && size_t(i) <= gems.size(); ++i) {
    g.tiles[size_t(i)].setLetter(letters[size_t(i - 1)]);
    g.tiles[size_t(i)].setCombo(gems[size_t(i - 1)]);
  }
}

void startBoard(App& app, GameModules& g) {
  removeIntroDigits(g);
  g.spinGroup.spinOn = true;
  call(g.touchGroup.endTouchNow);
  // The flag is read again on each pass, so once it is set the remaining spins are skipped.
  for (int k = 0; k < 5; ++k)
    if (!g.txt.playAnimStopped) call(g.spinGroup.spinAnim);
  call(g.showMessage.updateCoins);
  call(g.showMessage.updateDots);
  g.tileSet.MMT = 120;
  g.tileSet.MT = 120;
  g.soloGame.time = 120;
  call(g.clockIntro, std::string("solo"));
  (void)app;
}

void setupTiles(App& app, GameModules& g) {
  rt::Random& rnd = app.rt.random();
  PlayerRecord& data = app.data;

  // 1.
  app.doNext = doNothing;
  removeIntroDigits(g);
  // 2.
  g.localGroup.setAlpha(1);
  if (g.tileGroup) g.tileGroup->alpha = 1;
  double sp = std::floor(data.real("SP"));
  data.set("SP", sp);
  for (GameButton* b : {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu})
    if (b->button) b->button->alpha = 1;
  for (auto& icon : {g.gfx.spin, g.gfx.powerUp, g.gfx.showStats, g.gfx.menu})
    if (icon) icon->alpha = 1;
  // 3. Pending overlays dropped.
  g.showAward.letterbonusShowing = false;
  g.showAward.showSpecialOne = g.showAward.showSpecialTwo = false;
  g.showAward.showSpecialThree = g.showAward.showSpecialFour = false;
  g.showAward.multiAudio = false;
  g.soloGame.nextAction.clear();
  // 4.
  call(g.touchGroup.endTouchNow);
  g.word.initTiles = true;
  call(g.showMessage.done);
  for (auto& grp : {g.gfx.coinsGroup, g.gfx.payoutGroup, g.gfx.dotGroup})
    if (grp) grp->alpha = 1;
  g.btn.powerUp.isActive = true;
  g.userStats.tileReady = true;
  g.coins.currentPayout = 0;
  // 5. Count the game.
  if (sp < 1) sp = 0;
  sp += 1;
  data.set("SP", sp);
  const int64_t SP = int64_t(sp);
  // 6.
  data.set("PO", json::array({0, 0, 0}));
  data.set("POM", json::array({0, 0, 0}));
  // 7.
  g.word.count = 0;
  g.word.validCount = 0;
  g.currentTile = 0;
  g.word.used = false;
  // 8. Boost charge.
  int wildTile = 0;
  auto charge = [&](int nts, int64_t gems) {
    data.set("NTS", nts);
    data.set("GLD", data.num("GLD") - gems);
  };
  if (app.boost == Boost::Double) {
    charge(3, 300);
  } else if (app.boost == Boost::Pair) {
    charge(4, 500);
  } else if (app.boost == Boost::Wild) {
    charge(5, 200);
    int row = int(rnd.range(1, 2));
    // These draws happen before the deal, so a Wild boost also shifts the letters a seeded
    // generator gives.
    wildTile = row == 1 ? int(rnd.range(7, 9)) : int(rnd.range(12, 14));
  }
  // Cleared once charged, so the next setupTiles does not charge the same boost again.
  app.boost = Boost::None;
  const int64_t NTS = data.num("NTS");
  // 9.
  g.word.usedWords.clear();
  g.word.word.clear();
  // 10. Every tile unlit, unselected, hidden.
  for (int i = 1; i <= 20; ++i) {
    Tile& t = g.tiles[size_t(i)];
    if (t.tile) t.tile->setFrame(1);
    g.touchZone.core[size_t(i)].isSelected = false;
    if (t.combo) t.combo->alpha = 0;
    if (t.letter) t.letter->alpha = 0;
  }
  // 11. The board.
  TileSetRecord& ts = g.tileSet;
  // Only an NTS of 1, 2 or below 0 skips the random deal. In the first six games this deal may
  // still run and use up draws, although step 13 replaces its board.
  if (NTS == 0 || NTS > 2) {
    Board b = dealTiles(rnd, g.vowelSet, NTS == 5 ? wildTile : 0);
    ts.CLTT = ts.CLTTN = toList(b.letters);
    ts.CCB = ts.CCBN = toList(b.gems);
    ts.MPO = 0;
    putBoard(g, ts.CLTT, ts.CCB);
  } else if (SP > 6) {
    rt::LoadResult r = app.rt.storage().load("newSet.json");
    if (r.ok() && usableTopBoard(r.value)) {
      // Only the two checked lists are passed on. MPO is read separately because usableTopBoard
      // does not look at it: a missing, non-numeric or negative value becomes 0, and 12.9 becomes
      // 12.
      from_json(json{{"CLTT", r.value["CLTT"]}, {"CCB", r.value["CCB"]}}, ts);
      ts.CLTTN = ts.CLTT;
      ts.CCBN = ts.CCB;
      const json& mpo = r.value.value("MPO", json(0));
      ts.MPO = mpo.is_number() && mpo.get<double>() >= 0 ? int64_t(mpo.get<double>()) : 0;
    } else {
      app.rt.log().line(r.ok() ? "newSet.json holds no usable top board: playing the saved board"
                               : "newSet.json missing: playing the saved board");
    }
    putBoard(g, ts.CLTT, ts.CCB);
    // Not tied to the scene: a top board is used once even when the scene
    // is left within these 40 ms.
    rt::Runtime* run = &app.rt;
    // Captures only the runtime, not app or g, since this may run after the scene has gone.
    run->after(40, [run] {
      if (!run->storage().save("newSet.json", consumedTopBoard()))
        run->log().line("newSet.json: could not write the consumed board");
    });
  }
  // 12.
  data.set("SV", true);
  // 13. Fixed boards in the first six games.
  if (SP < 7) {
    // Game 1 draws from boards 1 to 3 and game 6 from 16 to 18, so the games never share a board.
    const Board& b = fixedBoard(int(rnd.range(3 * SP - 2, 3 * SP)));
    ts.CLTT = ts.CLTTN = toList(b.letters);
    ts.CCB = ts.CCBN = toList(b.gems);
    ts.MPO = 0;
    // Cleared before the prompt rule reads NTS again below.
    data.set("NTS", 0);
    data.set("SV", false);
    putBoard(g, ts.CLTT, ts.CCB);
  }
  // 14.
  g.localGroup.special = true;
  // 15. The start-prompt rule.
  Step start = [&app, &g] { startBoard(app, g); };
  switch (startPrompt(double(SP), data.num("NTS"), data.num("GF2"))) {
    case StartPrompt::Boost:
      if (g.showMessage.boost) g.showMessage.boost(start);
      else start();
      break;
    case StartPrompt::Review:
      if (g.showMessage.reviewRequest) g.showMessage.reviewRequest(start);
      else start();
      break;
    case StartPrompt::Board:
      start();
      break;
  }
  // 16.
  app.rt.after(20, [&g] { call(g.saveTileSet); }, g.owner);
  app.saveDataLater(50);
  app.showAds().nextActionNone();
  app.doNext = doNothing;
}

void initGetTiles(App& app, GameModules& g) {
  // The stored function keeps references, so app and g must outlive every call to it.
  g.setupTiles = [&app, &g] { setupTiles(app, g); };
}

}  // namespace tz::getTiles
