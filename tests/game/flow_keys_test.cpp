// The game scene's hardware keys: the back key closes the top of the
// overlay stack, one entry a press, or leaves the game; the volume keys step
// the volume; every other key is swallowed.
#include <functional>

#include "extras/tips.h"
#include "game/key_handler.h"
#include "flow_fixture.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/transactions.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "game/coins.h"
#include "game/help_box.h"
#include "game/show_award.h"
#include "game/spin.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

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
  // The extend screen of a board whose three minutes were bought, the hour's
  // Buy Now tapped: its purchase sheet is up.
  void openHoursSheet() {
    makeApp(flagsFor(StoreBuild::Google), 12);
    auto board = knownTileSet(0, 60);
    board["MMT"] = 300;
    writeTileSet(board);
    enterGame();
    online = true;
    tz::fillStoreRecord(*app);
    tz::startStore(*app);
    rt->store().showsSheet = true;
    for (int k = 0; k < 20 && !game().soloGame.extendOn; ++k) advance(500);
    ASSERT_TRUE(game().soloGame.extendOn);
    ASSERT_TRUE(tap(find("offer:60 min")));
    advance(100);
    ASSERT_EQ(top(), "purchase sheet");
  }
  bool inGame() { return rt->scenes().current() == "game" && !game().txt.onBackCalled; }
  rt::OverlayStack& stack() { return rt->stage().overlayStack(); }
  std::string top() { return stack().top() ? stack().top()->name : std::string(); }
  // Runs `n` back presses and lets a scene change finish.
  void back(int n = 1) {
    for (int k = 0; k < n; ++k) EXPECT_TRUE(key("back"));
    advance(500);
  }
  void openPanel() {
    ASSERT_TRUE(tap(find("btn.powerUp")));
    ASSERT_TRUE(game().powerUp.ready);
  }
  // The board takes a tap again: the stats button opens its panel, which
  // then closes through the back key.
  bool boardTakesTaps() {
    if (!stack().empty() || !tap(game().btn.showStats.button) || !stack().has("statsPanel"))
      return false;
    key("back");
    advance(100);
    return stack().empty() && !app->module<tz::Stats>().statsOpen();
  }
};

TEST_F(FlowKeys, EachPressClosesTheTopOverlayAndTheScreenBelowTakesTapsAgain) {
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* entry;                 // the overlay's entry on the stack
    std::function<bool()> closed;      // gone from the screen, and its close ran
    std::vector<std::string> below;    // what stays on the stack
  };
  const std::vector<Case> cases = {
      {"small help box", [this] { game().helpBox.show(200, 100, "Tap the tiles."); }, "help box",
       [this] { return !game().helpBox.isShowing() && !showsText("Tap the tiles."); }, {}},
      {"a box over the powerup panel",
       [this] {
         openPanel();
         app->data.CN = 0;
         game().powerUp.createNow();  // the cards read the balance
         ASSERT_TRUE(tap(find("power Top Flip")));
       },
       "popupOK",
       [this] { return !app->popup().OK.isShowing() && !showsText("You don't have enough coins."); },
       {"powerUp panel"}},
      {"special-sale offer",
       [this] {
         app->module<tz::Shop>().offerSpecial(nullptr, game().localGroup.group);
       },
       "offer", [this] { return !app->module<tz::Shop>().specialOpen() && game().localGroup.alpha() == 1; }, {}},
      {"stats panel", [this] { ASSERT_TRUE(tap(game().btn.showStats.button)); }, "statsPanel",
       [this] {
         return !app->module<tz::Stats>().statsOpen() && !find("statsPanel") &&
                game().touchGroup.awardCount() == 0 && inputOn();
       },
       {}},
      {"letter-bonus overlay", [this] { game().showAward.letterbonus(); }, "letterBonusOverlay",
       [this] {
         return !game().showAward.letterBonusOpen() && !find("letterBonusClose") &&
                game().soloGame.timerOn() && inputOn();
       },
       {}},
      {"chest overlay", [this] { game().showAward.specialOne(); }, "chestOverlay",
       [this] { return !game().showAward.chestOpen() && !find("chestOverlay") && inputOn(); }, {}},
      {"the end question", [this] { ASSERT_TRUE(tap(game().btn.spin.button)); }, "popupYesNo",
       [this] {
         return !app->popup().YesNo.isShowing() && game().soloGame.timerOn() && inputOn();
       },
       {}},
      {"a question box over the board",
       [this] { app->popup().YesNo.show(320, 200, "Quit?", 1); }, "popupYesNo",
       [this] { return !app->popup().YesNo.isShowing() && !showsText("Quit?"); }, {}},
      {"powerup panel", [this] { openPanel(); }, "powerUp panel",
       [this] { return !game().powerUp.ready && !find("powerUp panel") && inputOn(); }, {}},
      {"a powerup's help card",
       [this] {
         openPanel();
         ASSERT_TRUE(tap(find("power help Swap")));
       },
       "power help",
       [this] {
         return !game().powerUp.power.helpOpen() && !find("power help") &&
                game().powerUp.group->alpha == 1;
       },
       {"powerUp panel"}},
      {"hint bubble", [this] { game().showMessage.tryPowerup(); }, "hint",
       [this] { return !find("prompt catcher") && inputOn(); }, {}},
      {"rating request", [this] { game().showMessage.reviewRequest(nullptr); }, "rating request",
       [this] {
         return !game().showMessage.reviewOn && !find("review sure") &&
                game().localGroup.alpha() == 1;
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    playBoard();
    c.open();
    EXPECT_EQ(top(), c.entry);
    back();
    advance(100);
    EXPECT_TRUE(c.closed());
    EXPECT_FALSE(stack().has(c.entry));
    EXPECT_EQ(stack().names(), c.below);
    EXPECT_TRUE(inGame());
    if (c.below.empty()) {
      EXPECT_TRUE(boardTakesTaps());
    }
    leaveGame();
    EXPECT_TRUE(stack().empty()) << "the scene's entries go with it";
  }
}

TEST_F(FlowKeys, WithNothingOpenTheBoardIsSavedAndTheGameLeft) {
  playBoard(60, 12, 40);
  // Three seconds of play let the clock move on from the loaded 40, so the MT compared below is
  // the time at the press and not the value already in the file.
  advance(3000);
  const int64_t left = game().soloGame.time();
  // Changed in memory only, so 4242 can reach data.json only through a save made on the way out.
  app->data.GLD = 4242;
  back();
  EXPECT_EQ(readDoc("tileSet.json")["MT"], left);
  EXPECT_EQ(readDoc("data.json")["GLD"], 4242) << "saved at once";
  EXPECT_EQ(rt->scenes().current(), "menu");
}

// The gift is on the stack but does not use up the press. With nothing under it, the same press
// goes on to leave the game.
TEST_F(FlowKeys, TheGemGiftGoesFirstAndThePressGoesOn) {
  playBoard();
  game().showMessage.giftPowerup();
  ASSERT_TRUE(stack().has("gift"));
  back();
  EXPECT_FALSE(find("prompt catcher"));
  EXPECT_EQ(rt->scenes().current(), "menu") << "nothing else was open";
}

TEST_F(FlowKeys, TheGemGiftGoesWithTheOverlayBelowItInOnePress) {
  playBoard();
  game().helpBox.show(200, 100, "Tap the tiles.");
  game().showMessage.giftPowerup();
  back();
  EXPECT_FALSE(game().showMessage.giftOn());
  EXPECT_FALSE(game().helpBox.isShowing());
  EXPECT_TRUE(stack().empty());
  EXPECT_TRUE(inGame());
}

TEST_F(FlowKeys, TheEndScreenWaitsForItsStarsThenLeaves) {
  playBoard(32001);
  ASSERT_TRUE(tap(game().btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(game().userStats.isOn());
  EXPECT_EQ(top(), "end screen");
  EXPECT_TRUE(key("back"));
  EXPECT_TRUE(game().userStats.isOn()) << "nothing while the stars light";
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
  ASSERT_TRUE(app->module<tz::TopSpin>().choiceOn);
  EXPECT_EQ(top(), "boostChoice");
  back();
  EXPECT_FALSE(app->module<tz::TopSpin>().choiceOn);
  EXPECT_FALSE(find("boostChoice"));
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheGemStoreOverTheExtendScreenGivesTheScreenBack) {
  playBoard(60, 12, 0);
  app->data.GLD = 0;
  app->data.CN = 0;
  game().coins.reloadTotal();
  advance(2000);
  ASSERT_TRUE(game().soloGame.extendOn);
  EXPECT_EQ(top(), "extendGroup");
  ASSERT_TRUE(tap(find("offer:3 minutes")));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  advance(100);
  ASSERT_TRUE(app->module<tz::Shop>().shopOpen);
  EXPECT_EQ(top(), "gem store");
  back();
  EXPECT_FALSE(app->module<tz::Shop>().shopOpen);
  EXPECT_TRUE(showsText("Extend game by..."));
  EXPECT_EQ(top(), "extendGroup");
  // The next press takes the extend screen down and leaves.
  back();
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(FlowKeys, TheHelpPagesCloseBackIntoTheGame) {
  playBoard(60, 5);  // the third button is the help button
  ASSERT_TRUE(tap(game().btn.showStats.button));
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  back();
  EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(game().localGroup.alpha(), 1);
  settleInput();
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(inGame());
}

TEST_F(FlowKeys, TheFirstGamesTutorialGivesWayToTheFirstBoard) {
  makeApp(flagsFor(StoreBuild::Google), 0);
  writeDoc("tileSet.json", QEX_init::soloTilesRecord().dump());
  enterGame();
  ASSERT_TRUE(app->module<tz::Tips>().isOpen());
  back();
  EXPECT_FALSE(app->module<tz::Tips>().isOpen());
  EXPECT_EQ(app->data.SP, 1) << "the first board is dealt";
  EXPECT_TRUE(inGame());
  settleInput();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowKeys, ABoardSpinningInStopsAndLeaves) {
  playBoard(0);  // a board without payout spins in
  // playBoard waits until input is on, which is too late to catch the spin. Leaving and entering
  // again over another tile set with CPO 0, this time without settling, puts the press in the
  // middle of it.
  leaveGame();
  writeTileSet(knownTileSet(40, 0));
  enterGame();
  ASSERT_TRUE(game().spinGroup.spinOn());
  EXPECT_TRUE(key("back"));
  EXPECT_TRUE(game().txt.backKeyTapped);
  advance(5000);
  EXPECT_EQ(rt->scenes().current(), "menu");
}

// Past the reels' last row nothing reads a stop, so a press then leaves at
// once instead of waiting to stop the next board's spin.
TEST_F(FlowKeys, ABackPressLateInTheSpinLeavesAtOnce) {
  for (int64_t at : {1600, 2000, 2500}) {
    SCOPED_TRACE(at);
    playBoard(0);
    leaveGame();
    writeTileSet(knownTileSet(40, 0));
    enterGame();
    advance(at);
    ASSERT_TRUE(game().spinGroup.spinOn());
    EXPECT_TRUE(key("back"));
    advance(500);
    EXPECT_EQ(rt->scenes().current(), "menu");
    EXPECT_TRUE(stack().empty());
  }
}

// The hour's purchase sheet over the extend screen: the first press cancels
// it, and a second before the store's answer waits for it; the "Cancelled"
// alert then takes the next press, and nothing of the store stays over the
// screen or the menu after it.
TEST_F(FlowKeys, EachPressOverTheCancelledHourTakesOneThingAndLeavesNoAlert) {
  ASSERT_NO_FATAL_FAILURE(openHoursSheet());
  // Two quick presses: the second comes before the store has answered.
  EXPECT_TRUE(key("back"));
  EXPECT_FALSE(stack().has("purchase sheet"));
  EXPECT_TRUE(key("back"));
  advance(1000);
  EXPECT_EQ(rt->scenes().current(), "game");
  ASSERT_EQ(rt->native().openAlerts().size(), 1u);
  EXPECT_EQ(top(), "alert");
  EXPECT_TRUE(key("back"));
  advance(1000);
  EXPECT_TRUE(rt->native().openAlerts().empty());
  EXPECT_TRUE(game().soloGame.extendOn) << "the alert's press gives the screen back";
  EXPECT_EQ(top(), "extendGroup");
  back();
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_TRUE(rt->native().openAlerts().empty());
  EXPECT_TRUE(stack().empty()) << (stack().empty() ? "" : top());
}

TEST_F(FlowKeys, TheAdvertBetweenBoardsEndsAndTheGameIsLeftWithoutADeal) {
  playBoard(60, 4);
  app->isAdsOn = true;
  ASSERT_TRUE(tap(game().btn.spin.button));
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(pressNewGame());
  ASSERT_TRUE(app->module<tz::ShowAds>().adsOn);
  EXPECT_EQ(top(), "advert");
  back();
  EXPECT_FALSE(app->module<tz::ShowAds>().adsOn);
  EXPECT_FALSE(find("advertClose"));
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(rt->scenes().current(), "menu");
  advance(5000);
  EXPECT_EQ(app->data.SP, 4) << "the advert's step went with the scene";
}

// The store leaves the stack as its fade starts: a second press at once
// reaches the panel below it and closes that.
TEST_F(FlowKeys, TheGemStoreFromThePowerupPanelComesBackToThePanelAndTheNextPressClosesIt) {
  playBoard();
  GameVisit& g = game();
  openPanel();
  ASSERT_TRUE(tap(find("powerUp add gems")));
  ASSERT_TRUE(app->module<tz::Shop>().shopOpen);
  EXPECT_EQ(stack().names(), (std::vector<std::string>{"powerUp panel", "gem store"}));
  EXPECT_TRUE(key("back"));
  EXPECT_FALSE(stack().has("gem store")) << "off the stack as its close starts";
  EXPECT_TRUE(g.powerUp.ready) << "the panel is built again";
  EXPECT_TRUE(find("powerUp panel"));
  advance(50);  // the store still fades
  EXPECT_TRUE(key("back"));
  EXPECT_FALSE(g.powerUp.ready);
  EXPECT_FALSE(find("powerUp panel"));
  advance(500);
  EXPECT_TRUE(stack().empty());
  EXPECT_FALSE(find("gem store"));
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(inGame());
}

// A box the store opens lies on top: the back key closes it first, then the
// store, then the panel, and nothing is left over the running board.
TEST_F(FlowKeys, TheStoresBoxClosesFirstAndNothingStaysOverTheBoard) {
  playBoard();
  GameVisit& g = game();
  app->data.CN = 10;
  app->data.CN = 10;
  g.coins.reloadTotal();
  openPanel();
  ASSERT_TRUE(tap(find("powerUp add gems")));
  ASSERT_TRUE(tap(find("shop trade")));
  ASSERT_TRUE(showsText("Sorry, you don't have enough coins to trade."));
  EXPECT_EQ(top(), "popupOK");
  back();
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_TRUE(app->module<tz::Shop>().shopOpen) << "the store stays under its box";
  back();
  EXPECT_FALSE(app->module<tz::Shop>().shopOpen);
  EXPECT_TRUE(g.powerUp.ready);
  back();
  EXPECT_FALSE(g.powerUp.ready);
  EXPECT_TRUE(stack().empty());
  EXPECT_FALSE(showsText("Sorry, you don't have enough coins to trade."));
  const int64_t t = g.soloGame.time();
  advance(2000);
  EXPECT_LT(g.soloGame.time(), t) << "the clock runs";
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(boardTakesTaps());
}

// After SURE the request waits 500 ms before it goes; a back press in that
// wait takes it down at once and resumes the board, and no press saves a
// board the resume has not filled.
TEST_F(FlowKeys, BackInTheRatingRequestsWaitResumesTheBoardAndSavesNoEmptyOne) {
  makeApp(flagsFor(StoreBuild::Google), 15);
  app->data.SP = 15;
  const nlohmann::json saved = knownTileSet(40, 60);
  writeTileSet(saved);
  enterGame();
  advance(100);
  ASSERT_TRUE(game().showMessage.reviewOn);
  // The board is not filled while the request is up. A save at this point would write empty tiles
  // over the good file.
  ASSERT_FALSE(game().userStats.tileReady());
  ASSERT_TRUE(tap(find("review sure")));
  advance(100);
  EXPECT_TRUE(key("back"));
  // Only 150 ms have passed since SURE, well inside its 500 ms wait, so the request can be gone
  // only because of the press.
  advance(50);
  EXPECT_FALSE(find("review sure"));
  EXPECT_TRUE(inGame()) << "the press took the request, not the game";
  auto onDisk = readDoc("tileSet.json");
  EXPECT_EQ(onDisk["CLTT"], saved["CLTT"]);
  EXPECT_EQ(onDisk["CPO"], 60);
  settleInput();
  // From here a save is allowed: the resume has filled the board, so the next press leaves the
  // game and must write the same letters and CPO back.
  ASSERT_TRUE(game().userStats.tileReady());
  back();
  EXPECT_EQ(rt->scenes().current(), "menu");
  onDisk = readDoc("tileSet.json");
  EXPECT_EQ(onDisk["CLTT"], saved["CLTT"]);
  EXPECT_EQ(onDisk["CPO"], 60);
  EXPECT_GT(onDisk["MT"].get<int64_t>(), 0);
}

TEST_F(FlowKeys, VolumeKeysStepByTenthsWithinBounds) {
  // A step is 0.1 and the result is held between 0 and 1: from 0.95 up gives 1 rather than 1.05,
  // and from 0.05 down gives 0 rather than -0.05.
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
  // A result of true means the key was swallowed. The release of a volume key is swallowed
  // although its press is passed on, and the release of the back key must not leave the game.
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
  // False means the key was not taken. The scene must still be the game after a wait long enough
  // for a scene change to finish.
  EXPECT_FALSE(key("back"));
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "game");
}

TEST_F(FlowKeys, TheCancelledHoursAlertTakesTheBackKeyHoweverLongItWaits) {
  ASSERT_NO_FATAL_FAILURE(openHoursSheet());
  EXPECT_TRUE(key("back"));
  // The player reads the alert before pressing again.
  advance(4000);
  ASSERT_EQ(rt->native().openAlerts().size(), 1u);
  EXPECT_EQ(top(), "alert");
  EXPECT_TRUE(key("back"));
  advance(1000);
  EXPECT_TRUE(rt->native().openAlerts().empty());
  EXPECT_EQ(rt->scenes().current(), "game");
  EXPECT_TRUE(game().soloGame.extendOn) << "the alert's press gives the screen back";
}

}  // namespace
}  // namespace tz::testing
