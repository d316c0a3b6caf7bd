// Entering and leaving the game scene: the state a visit starts from, and
// nothing of a visit that goes on after it.
#include "extras/tips.h"
#include "flow_fixture.h"
#include "store/shop.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class FlowExit : public FlowFixture {};

TEST_F(FlowExit, NothingTicksAfterTheSceneIsLeft) {
  struct Case {
    const char* when;
    int64_t settleMs;  // time in the scene before leaving
  };
  // Mid-intro (block and flight under way), mid-play, and with the extend
  // screen and its invite cover timer up.
  for (const Case& c : {Case{"during the intro", 1200}, Case{"while playing", 6000},
                        Case{"extend screen", 9000}}) {
    SCOPED_TRACE(c.when);
    makeApp(flagsFor(StoreBuild::Google), 14);
    auto ts = knownTileSet(5, 60);
    ts["MMT"] = 300;
    writeTileSet(ts);
    const size_t timersBefore = rt->timers().count();
    enterGame();
    advance(c.settleMs);
    GameVisit& g = game();
    if (g.soloGame.extendOn) {
      online = true;
      ASSERT_TRUE(tap(find("invite")));  // arms the 5000 ms cover step
    }
    bool fired = false;
    rt->timers().after(100, [&] { fired = true; }, g.owner);
    leaveGame();
    EXPECT_EQ(rt->timers().count(), timersBefore) << "every timer of the visit is gone";
    EXPECT_EQ(rt->transitions().count(), 0u);
    // The visit went with its view: nothing of it is left to call.
    EXPECT_EQ(currentGameVisit(*app), nullptr);
    const auto saved = readDoc("tileSet.json");
    advance(20'000);
    EXPECT_FALSE(fired);
    EXPECT_EQ(readDoc("tileSet.json"), saved) << "no clock ticks on the menu";
    EXPECT_TRUE(rt->errors().empty());
  }
}

TEST_F(FlowExit, TheMenuButtonSavesTheClockAndLeaves) {
  resumeKnownBoard(60, 60);
  advance(4000);
  GameVisit& g = game();
  const int64_t left = g.soloGame.time();
  app->data.SP = 5;
  ASSERT_TRUE(tap(g.btn.menu.button));
  EXPECT_TRUE(g.txt.sceneChange);
  EXPECT_TRUE(g.word.usedWords().empty());
  EXPECT_EQ(readDoc("tileSet.json")["MT"], left);
  advance(1000);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowExit, EnterResetsTheStateOfTheLastVisit) {
  resumeKnownBoard(60, 60);
  GameVisit& g = game();
  g.soloGame.extendOn = true;
  g.soloGame.runOrPark([] {});
  for (int k = 0; k < 3; ++k) g.touchGroup.awardStarted();
  g.txt.sceneChange = true;
  g.word.recordValid("ZZZ");
  g.showAward.setPending(PendingAward::ChestTwo);
  leaveGame();
  enterGame();
  GameVisit& h = game();
  EXPECT_FALSE(h.soloGame.extendOn);
  EXPECT_EQ(h.soloGame.parkedCount(), 0u);
  EXPECT_EQ(h.touchGroup.awardCount(), 0);
  EXPECT_FALSE(h.txt.sceneChange);
  EXPECT_EQ(h.showAward.pending(), PendingAward::None);
  EXPECT_EQ(h.scoreFx.showWordCount, 0);
  EXPECT_EQ(h.word.usedWords(), std::vector<std::string>{"CAT"}) << "only the saved words return";
}

// What the player record holds when the scene is entered, not what the
// last visit held: the store or the menu may have changed it in between.
TEST_F(FlowExit, EachPartReadsThePlayerRecordOnEnter) {
  resumeKnownBoard(60, 60);
  app->data.WC = 3;
  game().word.enter();
  app->data.WL = 2;
  game().userStats.enter();
  leaveGame();
  app->data.WC = 41;
  app->data.LW = 9;
  app->data.CN = 500;
  app->data.WL = 7;  // above what 500 coins rate: the level never falls
  app->data.BPT = {{5000, 3}, {1200, 2}};
  enterGame();
  GameVisit& h = game();
  EXPECT_EQ(h.word.wordCount(), 41);
  EXPECT_EQ(h.word.longWord(), 9);
  EXPECT_EQ(h.coins.total(), 500);
  EXPECT_EQ(h.userStats.wealth(), 7);
  EXPECT_EQ(h.coins.bestPayout()[1], (PayoutRow{5000, 3}));
  EXPECT_EQ(h.coins.bestPayout()[2], (PayoutRow{1200, 2}));
  // The resumed board's 60 coins come in below them.
  EXPECT_EQ(h.coins.bestPayout()[3].payout, 60);
}

// Leaving takes every part's touch listeners off: the board's zones and
// the blocker.
TEST_F(FlowExit, LeavingTakesEveryListenerOff) {
  makeApp(flagsFor(StoreBuild::Google));
  writeTileSet(knownTileSet(60, 60));
  enterAndSettle();
  GameVisit& g = game();
  // The objects outlive the visit here so that they can be looked at.
  std::vector<rt::ObjectPtr> listened = {g.gfx.blockTouch, g.board.outerZone(1).rect,
                                         g.board.touchZone().ignore[1].rect};
  for (int i = 1; i <= kTileCount; ++i) listened.push_back(g.board.touchZone().core[i].rect);
  for (auto& o : listened) ASSERT_TRUE(o && o->hasTouchListener());
  leaveGame();
  for (auto& o : listened) EXPECT_FALSE(o->hasTouchListener());
}

TEST_F(FlowExit, SoundsAreTakenOnlyWithSoundEffectsOn) {
  for (bool sfx : {true, false}) {
    SCOPED_TRACE(sfx);
    makeApp();
    app->data.SFX = sfx;
    app->sceneState.sounds["goodWordAudio"] = std::make_shared<rt::Sound>();
    writeTileSet(knownTileSet(60, 60));
    enterGame();
    EXPECT_EQ(game().sounds.goodWordAudio != nullptr, sfx);
    leaveGame();
  }
}

TEST_F(FlowExit, FirstGameShowsTheHelpThenDealsTheFirstBoard) {
  makeApp(flagsFor(StoreBuild::Google), 0);
  writeDoc("tileSet.json", QEX_init::soloTilesRecord().dump());
  enterGame();
  // The tutorial is up (over a hidden scene) until its close.
  GameVisit& g = game();
  EXPECT_TRUE(g.txt.helpAtStart);
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(app->data.SP, 0) << "no board is dealt before the tutorial closes";
  tap(find("tips:close"));
  advance(5000);
  EXPECT_FALSE(g.txt.helpAtStart);
  EXPECT_EQ(app->data.SP, 1);
  EXPECT_EQ(g.localGroup.alpha(), 1);
  EXPECT_TRUE(g.userStats.tileReady());
  EXPECT_EQ(readDoc("tileSet.json")["CGS"], true);
  EXPECT_TRUE(inputOn());
}

}  // namespace
}  // namespace tz::testing
