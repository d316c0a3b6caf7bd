#include <gtest/gtest.h>

#include <set>

#include "game/get_tiles.h"
#include "store/top_spin.h"
#include "board_fixture.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz {
namespace {

using nlohmann::json;
using testing::BoardFixture;
namespace gt = getTiles;

// Letters are numbered with the five vowels first and then the consonants in alphabetical order,
// so any value up to 5 is a vowel and C is 7, not 3.
constexpr int A = 1, E = 2, I = 3, O = 4, U = 5, C = 7, J = 12, K = 13, Q = 18, S = 20, T = 21,
              V = 22, W = 23, X = 24, Z = 26;

// The draws are consumed in the order they are queued: eight spot picks, then tiles 1 to 20, then
// the picks that bring the board up to two E's. One draw too many or too few shifts everything
// behind it.
TEST(BoardDeal, ScriptedDrawsFollowTheRules) {
  rt::ScriptedRandom rnd;
  // Spots: the first remaining tile eight times -> tiles 1..8.
  for (int k = 0; k < 8; ++k) rnd.ranges.push_back(1);
  // Queues one tile's draws, the last being its gem. On a vowel spot, here tiles 1 to 8, a draw of
  // 6 comes before the vowel; the other tiles take their letter from the first draw.
  auto tile = [&](std::initializer_list<int64_t> draws) {
    for (auto d : draws) rnd.ranges.push_back(d);
  };
  tile({6, I, 1});          // 1: I
  tile({6, I, 2});          // 2: I
  tile({6, I, 3, 3});       // 3: third I -> common vowel 3 -> O
  tile({6, U, 4});          // 4: U
  tile({6, U, 5});          // 5: U
  tile({6, U, 1, 1});       // 6: third U -> A
  tile({6, E, 2});          // 7: E
  tile({6, A, 3});          // 8: A
  tile({J, 4});             // 9: J
  tile({J, 12, 7, 5});      // 10: second J -> common consonant J -> C
  tile({Q, 1});             // 11: Q
  tile({Q, 18, 13, 2});     // 12: second Q -> Q again -> K
  tile({Z, 3});             // 13: Z
  tile({Z, V, T, 4});       // 14: second Z -> V -> T
  for (int i = 15; i <= 20; ++i) tile({S, 5});
  rnd.ranges.push_back(7);  // one E: tile 7 shows E, drawn again
  rnd.ranges.push_back(9);  // -> tile 9
  VowelSet spots;
  gt::Board b = gt::dealTiles(rnd, spots);
  // Index 0 is filler. Tile 9 was dealt J but ends as E, because the E's are topped up after all
  // letters are dealt and overwrite what is there. Its gem is not drawn again, so no further draw
  // is queued.
  const int want[21] = {0, I, I, O, U, U, A, E, A, E, C, Q, K, Z, T, S, S, S, S, S, S};
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(b.letters[size_t(i)], want[i]) << "tile " << i;
  EXPECT_EQ(b.gems[1], 1);
  EXPECT_EQ(b.gems[3], 3);
  EXPECT_EQ(b.gems[12], 2);
  EXPECT_EQ(b.gems[20], 5);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(spots.set[size_t(k)], k);
}

TEST(BoardDeal, NoEGetsTileEightAndOneMore) {
  rt::ScriptedRandom rnd;
  // The picks index the tiles still remaining. Once 13 is taken, tile 14 moves into its place, so
  // the same draw eight times gives 13 to 20.
  for (int k = 0; k < 8; ++k) rnd.ranges.push_back(13);  // tiles 13..20
  for (int i = 1; i <= 12; ++i) rnd.ranges.insert(rnd.ranges.end(), {S, 1});
  for (int i = 13; i <= 20; ++i) rnd.ranges.insert(rnd.ranges.end(), {6, A, 1});
  // The dealt board holds eight A's and no E. Tile 8 then becomes E without a draw, and the second
  // E needs a tile that is not E yet, so both 8s are passed over and 3 is used.
  rnd.ranges.insert(rnd.ranges.end(), {8, 8, 3});  // tile 8 already E twice, then 3
  VowelSet spots;
  gt::Board b = gt::dealTiles(rnd, spots);
  EXPECT_EQ(b.letters[8], E);
  EXPECT_EQ(b.letters[3], E);
  int es = 0;
  for (int i = 1; i <= 20; ++i) es += b.letters[size_t(i)] == E;
  EXPECT_EQ(es, 2);
}

TEST(BoardDeal, ManySeedsKeepCapsSpotsAndVowels) {
  rt::Random rnd;
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    rnd.seed(seed);
    VowelSet spots;
    // Every third seed asks for a wild gem on a tile from 7 to 20, and the others pass 0 for none.
    // Seed 3 gives tile 8, seed 39 gives tile 20 and seed 42 wraps round to tile 7.
    int wild = seed % 3 == 0 ? int(7 + (seed / 3) % 14) : 0;
    gt::Board b = gt::dealTiles(rnd, spots, wild);
    std::array<int, 27> n{};
    int vowels = 0, wilds = 0;
    for (int i = 1; i <= 20; ++i) {
      int l = b.letters[size_t(i)];
      ASSERT_GE(l, 1);
      ASSERT_LE(l, 26);
      ASSERT_GE(b.gems[size_t(i)], 1);
      ASSERT_LE(b.gems[size_t(i)], 6);
      ++n[size_t(l)];
      vowels += l <= 5;
      wilds += b.gems[size_t(i)] == 6;
    }
    // Collecting the spots in a set drops duplicates, so a size of eight proves that no tile was
    // picked twice.
    std::set<int> s(spots.set.begin(), spots.set.begin() + 8);
    ASSERT_EQ(s.size(), 8u) << seed;
    for (int t : s) {
      ASSERT_GE(t, 1);
      ASSERT_LE(t, 20);
    }
    ASSERT_GE(n[E], 2) << seed;
    ASSERT_LE(n[I], 2) << seed;
    ASSERT_LE(n[U], 2) << seed;
    ASSERT_LE(n[J], 1) << seed;
    ASSERT_LE(n[Q], 1) << seed;
    ASSERT_LE(n[X], 1) << seed;
    ASSERT_LE(n[Z], 1) << seed;
    ASSERT_LE(n[V], 2) << seed;
    ASSERT_LE(n[W], 3) << seed;
    // Eight vowel spots give the lower bound. Topping up the E's can turn at most two consonant
    // tiles into vowels, which gives ten, as on the board with no E above.
    ASSERT_GE(vowels, 8) << seed;
    ASSERT_LE(vowels, 10) << seed;
    ASSERT_EQ(wilds, wild ? 1 : 0) << seed;
  }
}

TEST(BoardDeal, CommonPicks) {
  rt::Random rnd;
  rnd.seed(3);
  // The consonants without J, Q, V, W, X and Z, the same letters that the seeded test above holds
  // to a maximum per board. A capped letter replaced from this list can therefore not bring
  // another capped one in.
  const std::set<int> consonants = {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 25};
  std::set<int> seenV, seenC;
  for (int k = 0; k < 2000; ++k) {
    int v = gt::pickCommonVowel(rnd);
    ASSERT_TRUE(v == A || v == E || v == O);
    seenV.insert(v);
    int c = gt::pickCommonConsonant(rnd);
    ASSERT_TRUE(consonants.count(c)) << c;
    seenC.insert(c);
  }
  // Membership is checked on each draw; these two lines add that every allowed letter turned up
  // within the 2000 draws. The fixed seed keeps that repeatable.
  EXPECT_EQ(seenV.size(), 3u);
  EXPECT_EQ(seenC, consonants);
}

TEST(BoardDeal, BoardValidation) {
  std::vector<int> L(20, 5), G(20, 3);
  EXPECT_TRUE(validBoard(L, G));
  EXPECT_TRUE(validBoard(json(L), json(G)));
  // Each case breaks one rule where it can: 20 entries per list, letters that are whole numbers
  // from 1 to 26, gems from 1 to 6, and no more than one wild gem, which is 6. The last two are no
  // lists at all and must be refused without throwing.
  struct Case {
    json letters, gems;
  } bad[] = {
      {json(std::vector<int>(19, 5)), json(G)},
      {json(L), json(std::vector<int>(21, 3))},
      {[&] { json j = L; j[4] = 27; return j; }(), json(G)},
      {[&] { json j = L; j[4] = 0; return j; }(), json(G)},
      {[&] { json j = L; j[4] = 2.5; return j; }(), json(G)},
      {[&] { json j = L; j[4] = "A"; return j; }(), json(G)},
      {json(L), [&] { json j = G; j[0] = 7; return j; }()},
      {json(L), [&] { json j = G; j[0] = 6; j[1] = 6; return j; }()},
      {json("x"), json(G)},
      {json(), json()},
  };
  for (auto& c : bad) EXPECT_FALSE(validBoard(c.letters, c.gems)) << c.letters << c.gems;
  json oneWild = G;
  oneWild[3] = 6;
  EXPECT_TRUE(validBoard(json(L), oneWild));
}

TEST(BoardDeal, StartPromptRule) {
  // A boost prompt, seen with NTS 1 or 3 from SP 7 on, wins over a review at SP 15. Otherwise the
  // review comes at SP 15 or once SP is more than 20 past GF2: with GF2 at 15, 35 is still Board
  // and 36 is Review. A GF2 of -1 switches off the distance rule but not the one at 15.
  struct Case {
    double SP;
    int64_t NTS, GF2;
    gt::StartPrompt want;
  } cases[] = {
      {7, 1, 0, gt::StartPrompt::Boost},   {6, 3, 0, gt::StartPrompt::Board},
      {15, 0, 0, gt::StartPrompt::Review}, {15, 3, 0, gt::StartPrompt::Boost},
      {15, 0, -1, gt::StartPrompt::Review}, {20, 0, 0, gt::StartPrompt::Board},
      {20, 0, -1, gt::StartPrompt::Board}, {21, 0, 0, gt::StartPrompt::Review},
      {35, 0, 15, gt::StartPrompt::Board}, {36, 0, 15, gt::StartPrompt::Review},
      {100, 0, -1, gt::StartPrompt::Board},
  };
  for (auto& c : cases)
    EXPECT_EQ(gt::startPrompt(c.SP, c.NTS, c.GF2), c.want) << c.SP << " " << c.NTS << " " << c.GF2;
}

TEST(BoardDeal, MatchDealsResetTheRightFields) {
  rt::Random rnd;
  rnd.seed(5);
  MatchSetRecord m;
  m.ID = "match-1";
  m.OPA = "Bob";
  m.OPS = 900;
  m.CPO = 1234;
  m.CWT = {"CAT"};
  // The Google reset clears the play fields and keeps the match ID and opponent; the Apple reset
  // puts placeholders there too. The order matters here, since the Apple reset would wipe the
  // values the first checks rely on.
  gt::resetGoogleSet(m);
  EXPECT_EQ(m.ID, "match-1");
  EXPECT_EQ(m.OPA, "Bob");
  EXPECT_EQ(m.OPS, 900);
  EXPECT_EQ(m.CPO, 0);
  EXPECT_TRUE(m.CWT.empty());
  gt::resetAppleSet(m);
  EXPECT_EQ(m.ID, "-");
  EXPECT_EQ(m.OPA, "TBD");
  EXPECT_EQ(m.OPS, 0);
}

class BoardSetup : public BoardFixture {};

// Answers the fixed-board pick with one chosen offset; everything else
// comes from the seeded generator.
class PickRandom : public rt::Random {
 public:
  // The pick is recognised by its bounds alone, three values starting at lo, so any other draw
  // over the same range would get the same answer. lo has to be set before the generator is used.
  int64_t lo = -1, offset = 0;
  int64_t range(int64_t a, int64_t b) override {
    if (a == lo && b == lo + 2) return lo + offset;
    return Random::range(a, b);
  }
};

TEST_F(BoardSetup, EachFixedBoardIsDealtInItsGame) {
  for (int board = 1; board <= 18; ++board) {
    makeApp();
    GameVisit& g = create();
    const int game = (board + 2) / 3;
    app->data.SP = game - 1;
    app->data.NTS = 0;
    auto pick = std::make_unique<PickRandom>();
    pick->seed(board);
    pick->lo = 3 * game - 2;
    pick->offset = (board - 1) % 3;
    rt->setRandom(std::move(pick));
    g.getTiles.setupTiles();
    const gt::Board& want = gt::fixedBoard(board);
    for (int i = 1; i <= 20; ++i) {
      ASSERT_EQ(g.board.tile(i).letterFrame, want.letters[size_t(i)]) << board << " " << i;
      ASSERT_EQ(g.board.tile(i).comboFrame, want.gems[size_t(i)]) << board << " " << i;
      ASSERT_EQ(g.board.tile(i).letter->frame(), want.letters[size_t(i)]);
      ASSERT_EQ(g.tileSet.CLTTN[size_t(i - 1)], want.letters[size_t(i)]);
      ASSERT_EQ(g.tileSet.CCB[size_t(i - 1)], want.gems[size_t(i)]);
    }
    EXPECT_EQ(app->data.SP, game);
    EXPECT_FALSE(app->data.SV);
    EXPECT_EQ(g.tileSet.MPO, 0);
    EXPECT_EQ(g.tileSet.MMT, 120);
    EXPECT_EQ(g.soloGame.time(), 120);
    EXPECT_TRUE(g.word.initTiles());
    EXPECT_TRUE(g.userStats.tileReady());
    EXPECT_TRUE(app->module<tz::GameRunState>().special);
  }
}

// Pins the letters of board 1 as text, read through the board's own number-to-letter lookup, so a
// change to either the table or the numbering shows up.
TEST_F(BoardSetup, FirstBoardSpellsItsLetters) {
  const gt::Board& b = gt::fixedBoard(1);
  GameVisit& g = create();
  std::string s;
  for (int i = 1; i <= 20; ++i) s += g.board.letter(b.letters[i]);
  EXPECT_EQ(s, "TUIMAESEIGWAHTVOCLZH");
}

TEST_F(BoardSetup, SeventhGameIsRandomAndReproducible) {
  auto deal = [&](uint64_t seed) {
    makeApp(seed);
    GameVisit& g = create();
    app->data.SP = 6;
    app->data.NTS = 0;
    g.getTiles.setupTiles();
    EXPECT_TRUE(app->data.SV);
    EXPECT_EQ(app->data.SP, 7);
    // make_pair copies both lists. They must outlive this visit, because the next deal rebuilds
    // the app and drops it.
    return std::make_pair(g.tileSet.CLTT, g.tileSet.CCB);
  };
  auto a = deal(11), b = deal(11), c = deal(12);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_TRUE(validBoard(a.first, a.second));
}

TEST_F(BoardSetup, BoostsAreCharged) {
  struct Case {
    const char* boost;
    int64_t nts, cost;
  } cases[] = {{"double", 3, 300}, {"two", 4, 500}, {"wild", 5, 200}, {"-", 0, 0}};
  // Each boost sets its own NTS and takes its price from GLD, so "two" leaves 1000 - 500 = 500.
  // Setup also clears the boost, which keeps it from being charged again for the next game.
  for (auto& c : cases) {
    makeApp(99);
    GameVisit& g = create();
    app->data.SP = 20;
    app->data.NTS = 0;
    app->data.GLD = 1000;
    app->boost = tz::boostFromWord(c.boost);
    g.getTiles.setupTiles();
    EXPECT_EQ(app->data.NTS, c.nts) << c.boost;
    EXPECT_EQ(app->data.GLD, 1000 - c.cost) << c.boost;
    EXPECT_EQ(app->boost, tz::Boost::None);
    int wild = 0, where = 0;
    for (int i = 1; i <= 20; ++i)
      if (g.board.tile(i).comboFrame == 6) ++wild, where = i;
    if (c.nts == 5) {
      EXPECT_EQ(wild, 1);
      // Tiles lie in rows of five, so these are the three middle tiles of the two inner rows.
      // dealTiles itself accepts other tiles, as the seeded test shows.
      EXPECT_TRUE((where >= 7 && where <= 9) || (where >= 12 && where <= 14)) << where;
    } else {
      EXPECT_EQ(wild, 0);
    }
  }
}

TEST_F(BoardSetup, StartPromptComesBeforeTheBoardStarts) {
  struct Case {
    double SP;     // before the count
    int64_t NTS, GF2;
    const char* prompt;  // "boost", "review" or "" (at once)
  } cases[] = {{14, 0, 0, "review"}, {14, 3, 0, "boost"}, {35, 0, 15, "review"},
               {16, 0, -1, ""},     {3, 0, 0, ""},       {9, 1, 0, "boost"}};
  for (auto& c : cases) {
    makeApp();
    GameVisit& g = create();
    app->data.SP = c.SP;
    app->data.NTS = c.NTS;
    app->data.GF2 = c.GF2;
    const gt::StartPrompt want = !*c.prompt ? gt::StartPrompt::Board
                                 : std::string(c.prompt) == "boost" ? gt::StartPrompt::Boost
                                                                    : gt::StartPrompt::Review;
    // setupTiles raises SP before it asks for the prompt, hence the + 1: 14 is judged as 15 and
    // gives a review. This line checks the rule itself, the rest checks what the player sees.
    EXPECT_EQ(gt::startPrompt(c.SP + 1, c.NTS, c.GF2), want) << c.SP;
    // A prompt holds the board until it is closed; then the board starts.
    g.getTiles.setupTiles();
    if (want == gt::StartPrompt::Boost) {
      EXPECT_TRUE(showsText("*** ACTIVATED ***")) << c.SP;
      EXPECT_EQ(g.spinGroup.spinCount, 0) << c.SP;
      ASSERT_TRUE(tap(find("boost close")));
    } else if (want == gt::StartPrompt::Review) {
      EXPECT_TRUE(showsText("RATE TAZZERIN")) << c.SP;
      EXPECT_EQ(g.spinGroup.spinCount, 0) << c.SP;
      ASSERT_TRUE(tap(find("review nope")));
    }
    // All cases meet here. Without a prompt the five spins have started by the time setupTiles
    // returns; with one, the count stays 0 until its close button is tapped.
    EXPECT_EQ(g.spinGroup.spinCount, 5) << c.SP;
    ASSERT_TRUE(g.soloGame.timeLimit) << c.SP;
    EXPECT_EQ(g.soloGame.timeLimit->text(), "02:00");
    EXPECT_EQ(g.soloGame.time(), 120);
  }
}

// A deal behind a start prompt is on disk, board and record together, with
// the new board's own seconds before the prompt shows: a player sent to
// the store page by the rating request may never come back to close it.
TEST_F(BoardSetup, ADealBehindAStartPromptIsOnDiskWithItsOwnClock) {
  struct Case {
    double SP;
    int64_t NTS;  // the boost chosen for it
    const char* prompt;
  } cases[] = {{14, 0, "RATE TAZZERIN"}, {14, 3, "*** ACTIVATED ***"}, {9, 0, nullptr}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.SP);
    makeApp();
    GameVisit& g = create();
    app->data.SP = c.SP;
    app->boost = c.NTS == 3 ? tz::Boost::Double : tz::Boost::None;
    app->data.GLD = 1000;
    g.soloGame.setTime(0);  // the last board ran out
    g.tileSet.MT = 0;
    g.getTiles.setupTiles();
    if (c.prompt) {
      ASSERT_TRUE(showsText(c.prompt));
      EXPECT_EQ(g.spinGroup.spinCount, 0) << "the board waits behind the prompt";
    }
    // What a kill now leaves: the saves the deal made, and nothing later.
    const json board = readDoc("tileSet.json"), record = readDoc("data.json");
    ASSERT_TRUE(board.is_object());
    EXPECT_EQ(board["MT"], 120);
    EXPECT_EQ(board["MMT"], 120);
    EXPECT_EQ(board["CWC"], 0);
    EXPECT_EQ(board["CLTT"], json(g.tileSet.CLTT)) << "the new board, not the last";
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["SP"], c.SP + 1) << "the game is counted with its board";
    if (c.NTS == 3) {
      EXPECT_EQ(record["GLD"], 1000 - TopSpin::boostPrice(3)) << "the boost is paid with it";
    }
  }
}

TEST_F(BoardSetup, ANewGameStartsClean) {
  GameVisit& g = create();
  app->data.SP = 0.5;  // the sign-in panel was closed
  app->data.PO = json::array({2, 1, 3});
  app->data.POM = json::array({1, 1, 1});
  g.coins.setPayout(900);
  g.word.resume(12, {"CAT"});
  g.showAward.setPending(PendingAward::ChestThree);
  g.soloGame.extendOn = true;  // a step parked behind an extend screen gone since
  g.soloGame.runOrPark([] {});
  g.soloGame.extendOn = false;
  ASSERT_EQ(g.soloGame.parkedCount(), 1u);
  g.board.select(4, true);
  g.getTiles.setupTiles();
  EXPECT_EQ(app->data.SP, 1);
  EXPECT_EQ(app->data.raw()["PO"], json::array({0, 0, 0}));
  EXPECT_EQ(app->data.raw()["POM"], json::array({0, 0, 0}));
  EXPECT_EQ(g.coins.currentPayout(), 0);
  EXPECT_EQ(g.word.validCount(), 0);
  EXPECT_TRUE(g.word.usedWords().empty());
  EXPECT_EQ(g.showAward.pending(), PendingAward::None);
  EXPECT_EQ(g.soloGame.parkedCount(), 0u);
  EXPECT_FALSE(g.board.touchZone().core[4].isSelected);
  EXPECT_EQ(g.gfx.coinsGroup->alpha, 1);
  // The board is saved with the deal, and the record that counted it.
  EXPECT_EQ(readDoc("tileSet.json").value("CLTT", json()), json(g.tileSet.CLTT));
  EXPECT_EQ(readDoc("tileSet.json").value("CGS", false), true);
  EXPECT_EQ(readDoc("data.json").value("SP", 0.0), 1);
  // Once the board has spun in, input comes back with the powerup button.
  rt->advance(5000);
  EXPECT_TRUE(g.btn.powerUp.isActive);
}

TEST_F(BoardSetup, MatchDealFillsTheRecord) {
  GameVisit& g = create();
  MatchSetRecord& a = g.getTiles.newAppleMatch();
  // The deal fills the visit's own record and returns a reference to it. That is why the first
  // letters are copied out before the second deal overwrites them.
  EXPECT_EQ(&a, &g.matchSet);
  EXPECT_TRUE(validBoard(a.CLTT, a.CCB));
  EXPECT_EQ(a.CLTT, a.CLTTN);
  EXPECT_EQ(a.CCB, a.CCBN);
  EXPECT_EQ(a.MMT, 180);
  EXPECT_EQ(a.MT, 180);
  auto first = a.CLTT;
  g.matchSet.OPA = "Ann";
  MatchSetRecord& b = g.getTiles.newGoogleMatch();
  EXPECT_EQ(&b, &a);
  EXPECT_EQ(b.OPA, "Ann");
  EXPECT_NE(b.CLTT, first);  // the second deal replaces the first
  // The record has to survive a trip through JSON. Comparing the two JSON forms covers all the
  // fields that are written out.
  json j = b;
  MatchSetRecord back = j.get<MatchSetRecord>();
  EXPECT_EQ(json(back), j);
}

class BoardTopBoard : public BoardFixture {
 protected:
  // Deals with an optional newSet.json; a null pointer writes none. The saved record gets a
  // different filler in each list, 9, 4 and 10, so a check can tell which source the board came
  // from.
  GameVisit& topDeal(const json* newSet) {
    if (newSet) rt->storage().save("newSet.json", *newSet);
    GameVisit& g = create();
    g.tileSet.CLTT = std::vector<int>(20, 9);
    g.tileSet.CCB = std::vector<int>(20, 4);
    g.tileSet.CLTTN = std::vector<int>(20, 10);
    g.tileSet.MPO = 77;
    app->data.SP = 12;
    app->data.NTS = 1;
    app->data.GLD = 50;
    g.getTiles.setupTiles();
    rt->advance(100);
    return g;
  }
  // The consumed marker has to be there after any outcome, even when no file existed before. The
  // helper returns void because ASSERT_TRUE needs that.
  void expectConsumedFile() {
    auto r = rt->storage().load("newSet.json");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, gt::consumedTopBoard());
  }
};

TEST_F(BoardTopBoard, ValidFileIsPlayedOnceThenConsumed) {
  std::vector<int> L(20), G(20);
  // As 7 and 26 share no factor, the 20 letters all differ (1, 8, 15, 22, 3 and so on), so a
  // swapped or shifted tile is caught. The single 6 set below keeps the board valid with one wild
  // gem.
  for (int i = 0; i < 20; ++i) L[size_t(i)] = 1 + (i * 7) % 26, G[size_t(i)] = 1 + i % 5;
  G[10] = 6;
  json set = {{"MPO", 54321}, {"CLTT", L}, {"CCB", G}};
  GameVisit& g = topDeal(&set);
  EXPECT_EQ(g.tileSet.CLTT, L);
  EXPECT_EQ(g.tileSet.CLTTN, L);
  EXPECT_EQ(g.tileSet.CCBN, G);
  EXPECT_EQ(g.tileSet.MPO, 54321);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.board.tile(i).letterFrame, L[size_t(i - 1)]);
  EXPECT_EQ(app->data.GLD, 50);  // paid at the download
  EXPECT_EQ(app->data.NTS, 1);
  expectConsumedFile();
}

TEST_F(BoardTopBoard, MissingInvalidOrConsumedFileKeepsTheSavedBoard) {
  json consumed = gt::consumedTopBoard();
  // All gems are wild here and the list below is one letter short, so both fail validBoard. Their
  // MPO of 5 must not get through either: a refused file leaves the saved 77 alone.
  json badGems = {{"MPO", 5}, {"CLTT", std::vector<int>(20, 3)}, {"CCB", std::vector<int>(20, 6)}};
  json shortList = {{"MPO", 5}, {"CLTT", std::vector<int>(19, 3)}, {"CCB", std::vector<int>(20, 1)}};
  json notObject = json::array({1, 2});
  const json* files[] = {nullptr, &consumed, &badGems, &shortList, &notObject};
  for (const json* f : files) {
    makeApp();
    if (!f) rt->storage().remove("newSet.json");
    GameVisit& g = topDeal(f);
    EXPECT_EQ(g.tileSet.CLTT, std::vector<int>(20, 9)) << (f ? f->dump() : "missing");
    EXPECT_EQ(g.tileSet.CLTTN, std::vector<int>(20, 10));
    EXPECT_EQ(g.tileSet.MPO, 77);
    // The tiles show 9 from CLTT, not the 10 held in CLTTN, so the saved board is played from
    // CLTT.
    EXPECT_EQ(g.board.tile(5).letterFrame, 9);
    EXPECT_EQ(g.board.tile(5).comboFrame, 4);
    expectConsumedFile();
  }
}

}  // namespace
}  // namespace tz
