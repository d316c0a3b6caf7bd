// The game scene's hardware keys: the back key closes the topmost thing, one
// a press, or leaves the game; the volume keys step the volume; every other
// key is swallowed.
#include <functional>

#include "extras/tips.h"
#include "flow/key_handler.h"
#include "flow_fixture.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"

namespace tz::testing {
namespace {

class FlowKeys : public FlowFixture {
 protected:
  void playBoard(int64_t cpo = 60, double games = 12, int64_t mt = 40) {
    makeApp(flagsFor(StoreBuild::Google), games);
    app->data.SP = games;
    writeTileSet(knownTileSet(mt, cpo));
    enterGame();
    settleInput();
  }
  void settleInput() {
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  }
  bool inGame() { return rt->scenes().current() == "game" && !game().txt.onBackCalled; }
  // Runs `n` back presses and lets a scene change finish.
  void back(int n = 1) {
    for (int k = 0; k < n; ++k) EXPECT_TRUE(key("back"));
    advance(500);
  }
};

TEST_F(FlowKeys, EachPressClosesTheTopmostThingAndStaysInTheGame) {
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<bool()> closed;
  };
  int ran = 0;
  const std::vector<Case> cases = {
      {"small help box",
       [this] { game().helpBox.show(200, 100, "Tap the tiles."); },
       [this] { return !game().helpBox.isShowing; }},
      {"a box of the scene, its close parked in doNext",
       [this, &ran] {
         game().showMessage.popup = true;
         app->doNext = [&ran] {
           ++ran;
           return true;
         };
       },
       [this, &ran] { return ran == 1 && !game().showMessage.popup; }},
      {"special-sale offer",
       [this] {
         app->sceneState.localGroup = game().localGroup.group;
         app->shop().offerSpecial(nullptr);
       },
       [this] { return !app->shop().specialOpen && game().localGroup.alpha() == 1; }},
      {"stats panel",
       [this] { tap(game().btn.showStats.button); },
       [this] {
         return !app->stats().statsOpen && game().touchGroup.awardCount == 0 && inputOn();
       }},
      {"letter-bonus overlay",
       [this, &ran] {
         game().txt.bonusGroup = true;
         app->doNext = [&ran] {
           ++ran;
           return true;
         };
       },
       [this, &ran] { return ran == 2 && !game().txt.bonusGroup; }},
      {"the end question",
       [this] { tap(game().btn.spin.button); },
       [this] {
         return !app->popup().YesNo.isShowing && !game().txt.endNow &&
                game().soloGame.timerOn && inputOn();
       }},
      {"the quit question of a match's wait screen",
       [this] {
         game().txt.quitQ = true;
         app->popup().YesNo.show(320, 200, "Quit?", 1);
       },
       [this] { return !app->popup().YesNo.isShowing && !game().txt.quitQ; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    playBoard();
    c.open();
    back();
    advance(100);
    EXPECT_TRUE(c.closed());
    EXPECT_TRUE(inGame());
    leaveGame();
  }
}

TEST_F(FlowKeys, WithNothingOpenTheBoardIsSavedAndTheGameLeft) {
  playBoard(60, 12, 40);
  advance(3000);
  const int64_t left = game().soloGame.time;
  app->data.GLD = 4242;
  back();
  EXPECT_EQ(readDoc("tileSet.json")["MT"], left);
  EXPECT_EQ(readDoc("data.json")["GLD"], 4242) << "saved at once";
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheGemGiftGoesFirstAndThePressGoesOn) {
  playBoard();
  int ran = 0;
  game().showMessage.giftOn = true;
  app->doNext = [&] {
    ++ran;
    game().showMessage.giftOn = false;
    return true;
  };
  back();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(rt->scenes().current(), "menu") << "nothing else was open";
}

TEST_F(FlowKeys, TheEndScreenWaitsForItsStarsThenLeaves) {
  playBoard(32001);
  ASSERT_TRUE(tap(game().btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(game().userStats.isOn);
  EXPECT_TRUE(key("back"));
  EXPECT_TRUE(game().userStats.isOn) << "nothing while the stars light";
  advance(3000);
  back();
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_EQ(readDoc("tileSet.json")["CGS"], true) << "the ended board waits for its resume";
}

TEST_F(FlowKeys, TheBoostChoiceClosesAndTheGameIsLeft) {
  playBoard(60, 8);
  ASSERT_TRUE(tap(game().btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(pressNewGame());
  ASSERT_TRUE(app->topSpin().choiceOn);
  back();
  EXPECT_FALSE(app->topSpin().choiceOn);
  EXPECT_FALSE(find("boostChoice"));
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheGemStoreOverTheExtendScreenGivesTheScreenBack) {
  playBoard(60, 12, 0);
  app->data.GLD = 0;
  game().coins.total = 0;
  advance(2000);
  ASSERT_TRUE(game().soloGame.extendOn);
  ASSERT_TRUE(tap(find("offer:3 minutes")));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  advance(100);
  ASSERT_TRUE(app->shop().shopOpen);
  back();
  EXPECT_FALSE(app->shop().shopOpen);
  EXPECT_TRUE(showsText("Extend game by..."));
  // The next press takes the extend screen down and leaves.
  back();
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheHelpPagesCloseBackIntoTheGame) {
  playBoard(60, 5);  // the third button is the help button
  ASSERT_TRUE(tap(game().btn.showStats.button));
  ASSERT_TRUE(app->tips().isOpen);
  back();
  EXPECT_FALSE(app->tips().isOpen);
  EXPECT_EQ(game().localGroup.alpha(), 1);
  settleInput();
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(inGame());
}

TEST_F(FlowKeys, TheFirstGamesTutorialGivesWayToTheFirstBoard) {
  makeApp(flagsFor(StoreBuild::Google), 0);
  writeDoc("tileSet.json", QEX_init::soloTilesRecord().dump());
  enterGame();
  ASSERT_TRUE(app->tips().isOpen);
  back();
  EXPECT_FALSE(app->tips().isOpen);
  EXPECT_EQ(app->data.SP, 1) << "the first board is dealt";
  EXPECT_TRUE(inGame());
  settleInput();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowKeys, ABoardSpinningInStopsAndLeaves) {
  playBoard(0);  // a board without payout spins in
  leaveGame();
  writeTileSet(knownTileSet(40, 0));
  enterGame();
  ASSERT_TRUE(game().spinGroup.spinOn);
  EXPECT_TRUE(key("back"));
  EXPECT_TRUE(game().txt.backKeyTapped);
  advance(5000);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheAdvertBetweenBoardsEndsAndTheGameIsLeftWithoutADeal) {
  playBoard(60, 4);
  app->isAdsOn = true;
  ASSERT_TRUE(tap(game().btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(pressNewGame());
  ASSERT_TRUE(app->showAds().adsOn);
  back();
  EXPECT_FALSE(app->showAds().adsOn);
  EXPECT_FALSE(find("advertClose"));
  EXPECT_EQ(rt->scenes().current(), "menu");
  advance(5000);
  EXPECT_EQ(app->data.SP, 4) << "the advert's step went with the scene";
}

TEST_F(FlowKeys, TheGemStoreFromThePowerupPanelComesBackToThePanel) {
  playBoard();
  GameVisit& g = game();
  g.powerUp.ready = true;
  app->sceneState.scene = "game";
  app->shop().create();
  ASSERT_TRUE(app->shop().shopOpen);
  back();
  EXPECT_FALSE(app->shop().shopOpen);
  EXPECT_TRUE(g.powerUp.ready) << "the panel stays";
  back();
  EXPECT_FALSE(g.powerUp.ready);
  EXPECT_TRUE(inGame());
}

TEST_F(FlowKeys, VolumeKeysStepByTenthsWithinBounds) {
  struct Case {
    const char* key;
    float from, to;
  } cases[] = {{"volumeUp", 0.3f, 0.4f},  {"volumeUp", 1.f, 1.f},   {"volumeUp", 0.95f, 1.f},
               {"volumeDown", 0.3f, 0.2f}, {"volumeDown", 0.f, 0.f}, {"volumeDown", 0.05f, 0.f}};
  playBoard();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.from));
    rt->audio().setVolume(c.from);
    EXPECT_FALSE(key(c.key)) << "the device hears the volume keys too";
    EXPECT_FLOAT_EQ(rt->audio().volume(), c.to);
  }
  // Any other key, and any other phase, is taken and changes nothing.
  rt->audio().setVolume(0.5f);
  EXPECT_TRUE(key("volumeUp", "up"));
  EXPECT_TRUE(key("back", "up"));
  EXPECT_TRUE(key("menu"));
  EXPECT_FLOAT_EQ(rt->audio().volume(), 0.5f);
  EXPECT_TRUE(inGame());
}

TEST_F(FlowKeys, BuildsWithoutABackKeyLeaveTheKeysAlone) {
  makeApp(flagsFor(StoreBuild::Apple), 12);
  writeTileSet(knownTileSet(40, 60));
  enterGame();
  settleInput();
  EXPECT_FALSE(key("back"));
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "game");
}

}  // namespace
}  // namespace tz::testing
