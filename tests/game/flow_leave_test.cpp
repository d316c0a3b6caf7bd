// The ways out of the game scene: the menu button with its advert, and the
// way back to a match lobby.
#include "flow_fixture.h"
#include "shell/popup.h"
#include "store/show_ads.h"
#include "game/change_scene.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Both tests run each case on a fresh app from playBoard(), so whatever a case sets on `app` has
// to come after that call.
class FlowLeave : public FlowFixture {
 protected:
  void playBoard(double games, BuildFlags flags = flagsFor(StoreBuild::Google)) {
    makeApp(flags, games);
    app->data.SP = games;
    // Empty scenes under both lobby names give the lobby exit somewhere to go; the tests check
    // only which one is current.
    for (const char* s : {"matchGC", "matchGPGS"})
      rt->scenes().define(s, [] { return std::make_unique<rt::Scene>(); });
    writeTileSet(knownTileSet(40, 60));
    enterGame();
    // Waits at most 100 steps of 100 ms, 10 s of game time, and ends as soon as the board takes
    // input.
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  }
  void closeAdvert() {
    // The close button is looked for only after 1.5 s; the 500 ms after the tap let the scene
    // change finish.
    advance(1500);
    ASSERT_TRUE(find("advertClose"));
    tap(find("advertClose"));
    advance(500);
  }
};

TEST_F(FlowLeave, TheMenuButtonShowsAnAdvertEveryFourthGame) {
  // 8 and 12 divide by four and bring the advert; 9 leaves a remainder of 1 and goes straight to
  // the menu.
  struct Case {
    double games;
    bool advert;
  } cases[] = {{8, true}, {9, false}, {12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.games);
    playBoard(c.games);
    app->isAdsOn = true;
    app->data.GLD = 31;
    ASSERT_TRUE(tap(game().btn.menu.button));
    // Read before time advances, so the 31 set only in memory must have been written by the tap
    // itself.
    EXPECT_EQ(readDoc("data.json")["GLD"], 31) << "the record is saved at once";
    advance(500);
    if (c.advert) {
      EXPECT_EQ(rt->scenes().current(), "game") << "the advert comes first";
      EXPECT_EQ(game().localGroup.alpha(), 0);
      closeAdvert();
    }
    EXPECT_EQ(rt->scenes().current(), "menu");
  }
}

TEST_F(FlowLeave, TheLobbyExitByBuildAndAdvert) {
  // Game 0 divides by four too, yet shows no advert. On Apple, game 4 goes either way, depending
  // on `newGame`.
  struct Case {
    const char* what;
    StoreBuild store;
    double games;
    bool newGame;  // the turn-based player still has a turn
    bool advert;
    const char* lobby;
  } cases[] = {
      {"Google, game 0: no advert", StoreBuild::Google, 0, false, false, "matchGPGS"},
      {"Google, game 4", StoreBuild::Google, 4, false, true, "matchGPGS"},
      {"Google, game 5", StoreBuild::Google, 5, false, false, "matchGPGS"},
      {"Apple, game 4, turn played", StoreBuild::Apple, 4, false, false, "matchGC"},
      {"Apple, game 4, turn to play", StoreBuild::Apple, 4, true, true, "matchGC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    playBoard(c.games, flagsFor(c.store));
    app->isAdsOn = true;
    app->myMatch.extra["matchID"] = "M-1";
    game().matchGame.newGame = c.newGame;
    // An open question box, so the check after matchmenu() proves that the exit closes it without
    // waiting.
    app->popup().YesNo.show(260, 200, "Quit?", 1);
    game().changeScene.matchmenu();
    EXPECT_FALSE(app->popup().YesNo.isShowing());
    EXPECT_TRUE(app->myMatch.isMatch);
    advance(500);
    if (c.advert) {
      EXPECT_EQ(rt->scenes().current(), "game");
      closeAdvert();
    }
    EXPECT_EQ(rt->scenes().current(), c.lobby);
    // Only the Apple exit is held to dropping the match ID set above.
    if (c.store == StoreBuild::Apple) {
      EXPECT_FALSE(app->myMatch.extra.contains("matchID"));
    }
    app->myMatch.isMatch = false;
  }
}

}  // namespace
}  // namespace tz::testing
