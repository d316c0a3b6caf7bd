// Save and resume of the solo board, across visits and across launches, and
// what a missing or broken "tileSet.json" leads to.
#include "extras/tips.h"
#include "flow_fixture.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/solo_save.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Checks that a solo board comes back as it was left, and that a record which can't be used gives
// way to a new deal. The tests write tileSet.json, enter the scene, and compare the live visit
// with the file and the stage. Leaving and entering makes a new visit in the same app, while a
// second makeApp also drops what the app held in memory, leaving the file as the source. The order
// is fixed: app, then record, then entry. Some tests use enterGame without settling, because they
// look at the intro while input is still off.
class FlowResume : public FlowFixture {};

// Tiles are numbered from 1 to 20, so tile i lands at index i - 1. The values are copied out and
// can be compared after the visit they came from has ended.
std::vector<int> lettersOf(GameVisit& g) {
  std::vector<int> v;
  for (int i = 1; i <= 20; ++i) v.push_back(g.board.tile(i).letterFrame);
  return v;
}
std::vector<int> gemsOf(GameVisit& g) {
  std::vector<int> v;
  for (int i = 1; i <= 20; ++i) v.push_back(g.board.tile(i).comboFrame);
  return v;
}

TEST_F(FlowResume, LeavingAndComingBackResumesTheSameGame) {
  resumeKnownBoard(120, 0);
  advance(3000);  // the spin of a board without payout has settled too
  GameVisit& g = game();
  ASSERT_TRUE(inputOn());
  const auto letters = lettersOf(g);
  const auto gems = gemsOf(g);

  // A word as the word end leaves it: counted, paid, on the line, saved.
  g.word.resume(1, {"CATS"});
  // The payout counter and the word list are fed separately; the two calls together stand for one
  // paid word of 80.
  g.coins.win(80);
  g.word.addWin(80);
  g.showMessage.wordCreated("CATS");
  g.soloSave.saveTileSet();
  advance(10'000);
  const int64_t secondsLeft = g.soloGame.time();
  ASSERT_LT(secondsLeft, 120);

  // Leave by the menu button: the exit saves the seconds left.
  app->data.SP = 5;  // no advert on the way out
  ASSERT_TRUE(tap(g.btn.menu.button));
  advance(500);
  ASSERT_EQ(rt->scenes().current(), "menu");
  // Five seconds in the menu must cost the board nothing: the check below expects the seconds read
  // before leaving.
  advance(5000);

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    // The visit has to be fetched anew, since `g` from before the exit refers to one that is gone.
    GameVisit& h = game();
    EXPECT_EQ(lettersOf(h), letters);
    EXPECT_EQ(gemsOf(h), gems);
    EXPECT_EQ(h.coins.currentPayout(), 80);
    EXPECT_EQ(h.word.validCount(), 1);
    EXPECT_EQ(h.word.usedWords(), std::vector<std::string>{"CATS"});
    EXPECT_EQ(h.soloGame.time(), secondsLeft);
    EXPECT_TRUE(showsText("CATS (80 coins)"));
    EXPECT_TRUE(showsText(clockText(secondsLeft)));
    EXPECT_TRUE(h.word.initTiles());
  };
  enterAndSettle();
  check("same app");

  // Quitting and starting again reads the same file.
  leaveGame();
  // A new app has no board in memory, so the second check can pass only through the saved file.
  makeApp();
  enterAndSettle();
  check("fresh app");
}

// A word traced with the finger is saved at once; after leaving and coming
// back it is paid for, on the line, and refused a second time.
TEST_F(FlowResume, TracedWordSurvivesLeavingAndIsThenUsed) {
  makeApp();
  // Makes the trace a valid word whatever the dictionary holds.
  app->myDict.insert("CAT");
  auto ts = knownTileSet(100, 60);
  ts["CWT"] = {"SEA"};
  ts["CMSG"] = "SEA (60 coins)";
  writeTileSet(ts);
  enterAndSettle();
  auto trace = [&](std::vector<int> tiles) {
    GameVisit& g = game();
    auto at = [&](int i) {
      // Touches are given in content coordinates, so the tile centers are converted from the tile
      // group's own.
      return g.board.tileGroup()->localToContent({tileCenterX(i), tileCenterY(i)});
    };
    rt::Point p = at(tiles[0]);
    rt->touch("began", p.x, p.y);
    for (size_t k = 1; k < tiles.size(); ++k) {
      rt::Point a = at(tiles[k - 1]), b = at(tiles[k]);
      // Ten small moves lead from one tile to the next, as a finger would, and the last one (s =
      // 10) ends exactly on its center.
      for (int s = 1; s <= 10; ++s)
        rt->touch("moved", a.x + (b.x - a.x) * float(s) / 10, a.y + (b.y - a.y) * float(s) / 10);
    }
    p = at(tiles.back());
    rt->touch("ended", p.x, p.y);
    rt->runPosted();
    advance(3000);
  };
  trace({1, 2, 3});
  ASSERT_TRUE(showsText("CAT (60 coins)"));
  auto saved = readDoc("tileSet.json");
  // The record starts with 60 paid for SEA; CAT adds 60, and the count goes from 1 to 2.
  EXPECT_EQ(saved["CPO"], 120);
  EXPECT_EQ(saved["CWT"], nlohmann::json::array({"SEA", "CAT"}));
  EXPECT_EQ(saved["CWC"], 2);

  leaveGame();
  enterAndSettle();
  EXPECT_EQ(game().coins.currentPayout(), 120);
  EXPECT_TRUE(showsText("CAT (60 coins)"));
  trace({1, 2, 3});
  EXPECT_TRUE(showsText("CAT is already used."));
  EXPECT_EQ(game().coins.currentPayout(), 120);
}

TEST_F(FlowResume, SaveWritesTheRecordOnlyForABoardOfThisVisit) {
  resumeKnownBoard(90, 60);
  {
    // A visit that has dealt and resumed nothing has no board of its own.
    GameVisit fresh(*app, app->module<tz::GameRunState>(), rt->newOwner());
    fresh.coins.setPayout(999);
    fresh.soloSave.saveTileSet();
  }
  EXPECT_EQ(readDoc("tileSet.json")["CPO"], 60);
  GameVisit& g = game();
  ASSERT_TRUE(g.word.initTiles());
  g.coins.setPayout(999);
  g.showMessage.done();
  g.soloSave.saveTileSet();
  auto saved = readDoc("tileSet.json");
  EXPECT_EQ(saved["CPO"], 999);
  EXPECT_EQ(saved["CMSG"], " ") << "a hidden line saves a blank";
  EXPECT_EQ(saved["CGS"], true);
  EXPECT_EQ(saved["CLTTN"], knownTileSet()["CLTTN"]) << "the board as dealt is kept";
}

// The save writes the board and the line as the parts hold them: the
// letters and gems the board was given, the word line while it shows.
TEST_F(FlowResume, SaveWritesTheBoardAndLineAsThePartsHoldThem) {
  resumeKnownBoard(90, 60);
  GameVisit& g = game();
  std::vector<int> letters(20), gems(20, 3);
  for (int i = 1; i <= 20; ++i) {
    letters[size_t(i - 1)] = 27 - i;
    g.board.setLetter(i, 27 - i);
    g.board.setCombo(i, 3);
  }
  gems[6] = 6;
  g.board.setCombo(7, 6);
  ASSERT_EQ(g.board.letterList(), letters);
  ASSERT_EQ(g.board.gemList(), gems);
  struct Case {
    const char* what;
    std::function<void()> step;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a word written", [&] { g.showMessage.wordCreated("CAT"); }, "CAT (0 coins)"},
      {"a word in the trace", [&] { g.showMessage.wordInProgress("DO"); }, "DO"},
      {"the line hidden", [&] { g.showMessage.done(); }, " "},
      {"a stub not put back", [&] { g.showMessage.putBackLine("HELLO"); }, " "},
      {"a saved line put back", [&] { g.showMessage.putBackLine("SEA (60 coins)"); },
       "SEA (60 coins)"},
      {"another line leaves the word's", [&] { g.showMessage.invalidWord("QQ"); },
       "SEA (60 coins)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.step();
    EXPECT_EQ(g.showMessage.savedLine(), c.line);
    g.soloSave.saveTileSet();
    const auto saved = readDoc("tileSet.json");
    EXPECT_EQ(saved["CMSG"], c.line);
    EXPECT_EQ(saved["CLTT"], nlohmann::json(letters));
    EXPECT_EQ(saved["CCB"], nlohmann::json(gems));
  }
  // Put back on a new visit, the saved board and line are the parts' again.
  leaveGame();
  enterAndSettle();
  EXPECT_EQ(game().board.letterList(), letters);
  EXPECT_EQ(game().board.gemList(), gems);
  EXPECT_EQ(game().showMessage.savedLine(), "SEA (60 coins)");
}

TEST_F(FlowResume, UsedWordsAreACopyCappedByTheCount) {
  makeApp();
  auto ts = knownTileSet(100, 60);
  ts["CWC"] = 2;
  ts["CWT"] = {"CAT", "DOG", "SNEAKED"};
  writeTileSet(ts);
  enterAndSettle();
  GameVisit& g = game();
  EXPECT_EQ(g.word.usedWords(), (std::vector<std::string>{"CAT", "DOG"}));
  // RAT goes into the visit's word list, while the record keeps its three entries.
  g.word.recordValid("RAT");
  EXPECT_EQ(g.tileSet.CWT.size(), 3u) << "the record is not changed through the word list";

  // More counted than listed: all that is there, and the count stands.
  makeApp();
  // The list is cut to the smaller of count and length: 2 of 3 above, 1 of 5 here. The count
  // itself is not lowered to fit.
  ts["CWC"] = 5;
  ts["CWT"] = {"CAT"};
  writeTileSet(ts);
  enterAndSettle();
  EXPECT_EQ(game().word.usedWords(), std::vector<std::string>{"CAT"});
  EXPECT_EQ(game().word.validCount(), 5);
}

TEST_F(FlowResume, IntroShowsTheTimeLeftInBigDigits) {
  struct Case {
    int64_t mt;
    const char* digits;
  };
  // 75 s is 1 min 15 s. The solo format has no hours, so 3660 s shows as 61 minutes, and a board
  // with no time left still gets its intro.
  for (const Case& c : {Case{75, "01:15"}, Case{3660, "61:00"}, Case{0, "00:00"}}) {
    SCOPED_TRACE(c.mt);
    makeApp();
    writeTileSet(knownTileSet(c.mt, 60));
    enterGame();
    ASSERT_TRUE(game().soloGame.timeLimit);
    EXPECT_EQ(game().soloGame.timeLimit->text(), c.digits);
    EXPECT_FALSE(inputOn()) << "input waits for the intro";
    // Stops one millisecond short, so that this step and the next pin the start to exactly 2600
    // ms.
    advance(2599);
    EXPECT_FALSE(game().soloGame.timerOn());
    advance(1);
    EXPECT_TRUE(game().soloGame.timerOn()) << "the clock starts 2600 ms after the intro began";
    EXPECT_FALSE(game().soloGame.timeLimit);
    leaveGame();
  }
}

TEST_F(FlowResume, TurnBasedIntroShowsHoursAndStartsTheMatchClock) {
  resumeKnownBoard(100, 60);
  GameVisit& g = game();
  // The same 3660 s as in the solo case, to show that this intro splits off the hour.
  g.matchGame.setTime(3660);
  g.soloGame.clockIntro(IntroClock::TurnBased);
  ASSERT_TRUE(g.soloGame.timeLimit);
  EXPECT_EQ(g.soloGame.timeLimit->text(), "1:01:00");
  EXPECT_EQ(g.soloGame.timeBack->height(), 130);
  advance(2600);
  // The match clock takes over: the solo one is cancelled and input returns.
  EXPECT_FALSE(g.soloGame.timerOn()) << "the solo clock is cancelled";
  advance(400);
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowResume, IntroStartsNothingWhileTheExtendScreenIsUp) {
  makeApp();
  writeTileSet(knownTileSet(50, 60));
  enterGame();
  // Set while the intro is still running; its end has to look at the flag, or the clock would
  // start under the extend screen.
  game().soloGame.extendOn = true;
  advance(5000);
  EXPECT_FALSE(game().soloGame.timerOn());
  EXPECT_FALSE(inputOn());
}

TEST_F(FlowResume, ShortMessagesAreNotRestored) {
  makeApp();
  auto ts = knownTileSet(100, 60);
  ts["CMSG"] = "HELLO";  // five characters
  writeTileSet(ts);
  enterAndSettle();
  EXPECT_FALSE(showsText("HELLO"));
  EXPECT_EQ(game().gfx.messageGroup->alpha, 0);
}

TEST_F(FlowResume, BoardWithoutPayoutSpinsAndOneWithPayoutFadesIn) {
  makeApp();
  writeTileSet(knownTileSet(100, 0));
  enterGame();
  EXPECT_TRUE(app->module<tz::GameRunState>().special);
  EXPECT_TRUE(game().spinGroup.spinOn());
  leaveGame();

  makeApp();
  writeTileSet(knownTileSet(100, 60));
  enterGame();
  EXPECT_FALSE(game().spinGroup.spinOn());
  advance(1500);
  EXPECT_FLOAT_EQ(game().board.tile(4).combo->alpha, 0.85f);
  EXPECT_FLOAT_EQ(game().board.tile(4).letter->alpha, 1.f);
}

// Every record that cannot be resumed leads to a new, sound board.
TEST_F(FlowResume, BrokenOrMissingRecordGivesANewBoard) {
  auto withBoard = [](const char* key, nlohmann::json v) {
    auto ts = knownTileSet();
    ts[key] = std::move(v);
    return ts.dump();
  };
  std::vector<int> letters27(20, 3), twoWild(20, 1), gem0(20, 1), short19(19, 1);
  letters27[4] = 27;
  twoWild[3] = twoWild[9] = 6;
  gem0[0] = 0;
  auto mixed = knownTileSet()["CLTT"];
  mixed[2] = "A";
  struct Case {
    const char* what;
    std::string text;  // empty: no file
  };
  const std::vector<Case> cases = {
      {"missing", ""},
      {"not JSON", "{\"MT\": 12, \"CLTT\": [1,2"},
      {"not an object", "[1,2,3]"},
      {"letter 27", withBoard("CLTT", letters27)},
      {"two wild gems", withBoard("CCB", twoWild)},
      {"gem 0", withBoard("CCB", gem0)},
      {"19 tiles", withBoard("CLTT", short19)},
      {"a text among the letters", withBoard("CLTT", mixed)},
      {"fractional letter", withBoard("CLTT", nlohmann::json::array({1.5, 2, 3, 4, 5, 6, 7, 8, 9,
                                                                     10, 11, 12, 13, 14, 15, 16,
                                                                     17, 18, 19, 20}))},
  };
  for (const Case& c : cases) {
    for (double sp : {0.0, 7.0}) {
      SCOPED_TRACE(std::string(c.what) + ", games played " + std::to_string(sp));
      std::filesystem::remove(std::filesystem::path(docs()) / "data.json");
      std::filesystem::remove(std::filesystem::path(docs()) / "tileSet.json");
      makeApp(flagsFor(StoreBuild::Google), sp);
      if (!c.text.empty()) writeDoc("tileSet.json", c.text);
      enterAndSettle();
      // A visit without a saved game opens with the tutorial; the board
      // comes when it closes.
      ASSERT_TRUE(app->module<tz::Tips>().isOpen());
      tap(find("tips:close"));
      advance(5000);
      EXPECT_TRUE(rt->errors().empty()) << (rt->errors().empty() ? "" : rt->errors().front());
      EXPECT_EQ(app->data.SP, sp + 1) << "a new game was counted and dealt";
      auto saved = readDoc("tileSet.json");
      ASSERT_TRUE(saved.is_object());
      EXPECT_TRUE(validBoard(saved["CLTT"], saved["CCB"]));
      EXPECT_EQ(saved["CGS"], true);
      EXPECT_TRUE(game().word.initTiles());
      leaveGame();
    }
  }
}

}  // namespace
}  // namespace tz::testing
