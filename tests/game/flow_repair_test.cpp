// Faults of the game scene's flow found in review, each shown on the real
// scene: the next board's tiles, the message line after a MENU tap, the gem
// store's way back to the extend screen, the first game's path, the
// posting flags, and a board whose save failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "flow_fixture.h"
#include "extras/tips.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/spin.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class FlowRepair : public FlowFixture {
 protected:
  void drag(const std::vector<int>& tiles) { tztest::dragThrough(*rt, game(), tiles); }
  void settleInput() {
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  }
  // Resumes knownTileSet with `mt` seconds left and `mmt` granted.
  void resume(int64_t mt, int64_t mmt, BuildFlags flags = flagsFor(StoreBuild::Google)) {
    makeApp(flags);
    auto ts = knownTileSet(mt, 60);
    ts["MMT"] = mmt;
    writeTileSet(ts);
    enterAndSettle();
  }
  void runOut() { advance(1000 * (game().soloGame.time() + 1)); }
};

TEST_F(FlowRepair, EveryWayOutOfABoardLeadsToANextBoardWithItsTiles) {
  struct Case {
    const char* way;
    int64_t mt, mmt;
    bool purchases;
  } cases[] = {{"NO THANKS", 0, 120, true},
               {"YES to the end question", 40, 120, true},
               {"no offer left", 0, 2100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    resume(c.mt, c.mmt, flagsFor(StoreBuild::Google, Edition::Standard, c.purchases));
    const double games = app->data.SP;
    if (c.mt > 0) {
      ASSERT_TRUE(tap(game().btn.spin.button));
      ASSERT_TRUE(tap(app->popup().YesNo.yes));
    } else {
      runOut();
      if (c.mmt < 2100) {
        ASSERT_TRUE(tap(find("NO THANKS")));
      }
    }
    ASSERT_TRUE(nextBoard());
    ASSERT_EQ(app->data.SP, games + 1) << "the next board was dealt";
    settleInput();
    ASSERT_TRUE(inputOn());
    GameVisit& g = game();
    for (int i = 1; i <= 20; ++i) {
      EXPECT_FLOAT_EQ(g.board.tile(i).tile->alpha, 0.85f) << "tile " << i;
      EXPECT_FLOAT_EQ(g.board.tile(i).combo->alpha, 0.85f) << "gem " << i;
      EXPECT_FLOAT_EQ(g.board.tile(i).letter->alpha, 1) << "letter " << i;
    }
    leaveGame();
  }
}

TEST_F(FlowRepair, TheMessageLineComesBackAfterLeavingDuringAWordPopup) {
  makeApp();
  writeTileSet(knownTileSet(100, 60));
  app->myDict.insert("DOG");
  app->myDict.insert("GOD");
  enterGame();
  settleInput();
  drag({6, 7, 8});
  advance(200);  // the word popup is up
  ASSERT_TRUE(find("wordPopup"));
  leaveGame();
  enterGame();
  settleInput();
  drag({8, 7, 6});
  advance(3000);  // every popup is gone
  EXPECT_FALSE(find("wordPopup"));
  EXPECT_TRUE(showsText("GOD (60 coins)"));
  EXPECT_EQ(game().gfx.messageGroup->alpha, 1);
}

TEST_F(FlowRepair, GettingGemsFromTheExtendScreenComesBackToIt) {
  resume(0, 120);
  app->data.GLD = 0;
  app->data.CN = 0;
  game().coins.reloadTotal();
  runOut();
  ASSERT_TRUE(tap(find("offer:3 minutes")));
  ASSERT_TRUE(showsText("You don't have enough gems. Do you want to get some?"));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  advance(100);
  // The gem store opens over the extend screen; its close brings the
  // extend screen back, and it takes its taps.
  ASSERT_TRUE(app->module<tz::Shop>().shopOpen);
  ASSERT_TRUE(tap(find("shop close")));
  advance(300);
  EXPECT_TRUE(showsText("Extend game by..."));
  EXPECT_FALSE(app->module<tz::Shop>().shopOpen);
  const double games = app->data.SP;
  ASSERT_TRUE(tap(find("NO THANKS")));
  ASSERT_TRUE(pressNewGame());
  EXPECT_EQ(app->data.SP, games + 1) << "the next board was dealt";
}

TEST_F(FlowRepair, NoSavedBoardAlwaysOpensTheHelpPagesBeforeTheDeal) {
  for (double sp : {0.0, 3.0}) {
    SCOPED_TRACE(sp);
    std::filesystem::remove(std::filesystem::path(docs()) / "data.json");
    std::filesystem::remove(std::filesystem::path(docs()) / "tileSet.json");
    makeApp(flagsFor(StoreBuild::Google), sp);
    rt->scenes().gotoScene("game", rt::SceneEffect::None);
    EXPECT_TRUE(app->module<tz::Tips>().isOpen()) << "the help pages open first";
    EXPECT_EQ(app->data.SP, sp) << "no board before they close";
    rt->runPosted();
    advance(3000);
    EXPECT_EQ(app->data.SP, sp) << "no board while they are up";
    ASSERT_TRUE(tap(find("tips:close")));
    advance(3000);
    EXPECT_FALSE(app->module<tz::Tips>().isOpen());
    EXPECT_EQ(app->data.SP, sp + 1);
    EXPECT_EQ(readDoc("tileSet.json").value("CGS", false), true);
    leaveGame();
  }
}

TEST_F(FlowRepair, PostedFlagsSetDuringAVisitSurviveTheNextWord) {
  makeApp();
  writeTileSet(knownTileSet(100, 60));
  app->myDict.insert("DOG");
  enterGame();
  settleInput();
  // What posting an achievement does while the board is up.
  app->data.GCA.L20 = true;
  drag({6, 7, 8});
  advance(1500);
  ASSERT_TRUE(showsText("DOG (60 coins)"));
  EXPECT_TRUE(app->data.GCA.L20);
  EXPECT_EQ(readDoc("data.json")["GCA"].value("L20", false), true);
}

TEST_F(FlowRepair, AFailedSaveKeepsTheBoardInMemoryUntilASaveSucceeds) {
  makeApp();
  writeTileSet(knownTileSet(100, 60));  // CAT made already
  app->myDict.insert("DOG");
  app->myDict.insert("GOD");
  enterGame();
  settleInput();
  // The disk refuses every write while DOG is made.
  const std::filesystem::path folder = docs(), away = folder.string() + ".away";
  std::filesystem::rename(folder, away);
  { std::ofstream(folder) << "not a folder"; }
  advance(5000);
  drag({6, 7, 8});
  advance(1500);
  ASSERT_TRUE(showsText("DOG (60 coins)"));
  EXPECT_FALSE(rt->storage().flush()) << "the write had nowhere to go";
  EXPECT_FALSE(rt->storage().writeError("tileSet.json").empty());
  ASSERT_EQ(nlohmann::json::parse(std::ifstream(away / "tileSet.json"))["CWT"],
            nlohmann::json::array({"CAT"}))
      << "the older board";
  std::filesystem::remove(folder);
  std::filesystem::rename(away, folder);
  // The player was told, and closes the box.
  advance(0);
  ASSERT_TRUE(app->popup().OK.isShowing());
  key("back");

  // Back from the menu: DOG stays used and the clock does not go back.
  leaveGame();
  enterGame();
  settleInput();
  GameVisit& g = game();
  EXPECT_LE(g.soloGame.time(), 95);
  drag({6, 7, 8});
  EXPECT_TRUE(showsText("DOG is already used."));
  EXPECT_EQ(g.coins.currentPayout(), 120);
  // The next save goes through with the whole board.
  drag({8, 7, 6});
  advance(1500);
  EXPECT_EQ(readDoc("tileSet.json")["CWT"], nlohmann::json::array({"CAT", "DOG", "GOD"}));
  EXPECT_EQ(readDoc("tileSet.json")["CPO"], 180);
}

TEST_F(FlowRepair, ALeftVisitArmsNothingWhileItsBoardFadesOut) {
  resume(40, 120);
  GameVisit* v = &game();
  Step held = v->hold([v] { v->soloGame.showOver(); });
  rt->scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
  rt->runPosted();
  advance(100);
  ASSERT_TRUE(rt->scenes().changing());
  // A step held outside (a box, the store) or a late call into a part:
  // neither may arm a timer that would fire after the visit is dropped.
  const size_t timers = rt->timers().count(), tweens = rt->transitions().count();
  held();
  v->spinGroup.spinBoard();
  v->soloGame.clockIntro(IntroClock::Solo);
  v->soloGame.startTimer();
  EXPECT_EQ(rt->timers().count(), timers);
  EXPECT_EQ(rt->transitions().count(), tweens);
  EXPECT_FALSE(showsText("Are you sure you want to end this game?"));
  advance(5000);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_EQ(currentGameVisit(*app), nullptr);
  EXPECT_LE(rt->timers().count(), timers);
}

}  // namespace
}  // namespace tz::testing
