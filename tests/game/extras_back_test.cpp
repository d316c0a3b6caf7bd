// The tutorial and the cross-promotion panels on the stage's overlay stack:
// each is an entry while it is up, the back key over it does what its host's
// back key does, and once it is gone the screen below takes taps again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extras/ac_option.h"
#include "extras/moregames.h"
#include "extras/more.h"
#include "extras/tips.h"
#include "extras/vornwick.h"
#include "flow_fixture.h"
#include "main/menu.h"
#include "shell/popup.h"
#include "tips_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

// How the back key reaches the overlay: through the scene's key listener,
// or straight from the stack (as a host that asks the stack first does).
enum class Route { SceneKey, Stack };

class ExtrasBack : public tztest::AppFixture {
 protected:
  void startOn(const std::string& scene) {
    writeDoc("data.json", R"({"SP": 3})");
    makeApp(flagsFor(StoreBuild::Google));
    start();
    rt->scenes().gotoScene(scene);
    advance(500);
    ASSERT_EQ(rt->scenes().current(), scene);
  }
  rt::OverlayStack& stack() { return rt->stage().overlayStack(); }
  void press(Route r) {
    if (r == Route::SceneKey)
      EXPECT_TRUE(key("back"));
    else
      EXPECT_TRUE(stack().back());
    rt->runPosted();
  }
};

TEST_F(ExtrasBack, EachPanelIsOnTheStackAndBackLeavesForAMenuThatTakesTaps) {
  struct Case {
    const char* scene;
    const char* opener;  // the scene's button
    const char* entry;   // its overlay's name (and its group's)
  } cases[] = {{"acOption", "button:Games", "moregames"},
               {"acOption", "button:More", "vornwick"},
               {"more", "button:Games", "moregames"},
               {"more", "button:More", "vornwick"},
               {"more", "button:Tips", "tips"}};
  for (const Case& c : cases)
    for (Route route : {Route::SceneKey, Route::Stack}) {
      SCOPED_TRACE(std::string(c.scene) + " " + c.entry +
                   (route == Route::Stack ? " stack" : " key"));
      TearDown();
      startOn(c.scene);
      ASSERT_TRUE(stack().empty());
      ASSERT_TRUE(tap(find(c.opener)));
      rt::ObjectPtr group = find(c.entry);
      ASSERT_TRUE(group);
      ASSERT_EQ(stack().names(), std::vector<std::string>{c.entry});
      EXPECT_EQ(stack().top()->view.lock(), group);
      EXPECT_TRUE(stack().top()->blocksInput);

      press(route);
      EXPECT_TRUE(stack().empty());
      EXPECT_FALSE(find(c.entry));
      EXPECT_TRUE(group->removed());
      advance(500);
      ASSERT_EQ(rt->scenes().current(), "menu");
      // The menu below takes a tap: its settings icon leads on.
      ASSERT_TRUE(tap(app->module<tz::Menu>().iconButtons["settings"]));
      advance(500);
      EXPECT_EQ(rt->scenes().current(), "acOption");
      EXPECT_TRUE(rt->errors().empty());
    }
}

TEST_F(ExtrasBack, APanelsXPopsItsEntryAndTheSceneTakesTapsAgain) {
  for (const char* entry : {"moregames", "vornwick"}) {
    SCOPED_TRACE(entry);
    TearDown();
    startOn("acOption");
    ASSERT_TRUE(tap(find(std::string(entry) == "moregames" ? "button:Games" : "button:More")));
    ASSERT_TRUE(stack().has(entry));
    ASSERT_TRUE(tap(find(std::string(entry) + ":close")));
    EXPECT_TRUE(stack().empty());
    EXPECT_EQ(rt->scenes().current(), "acOption");
    // The unlocked scene hears its buttons: the sound switch turns.
    auto& settings = *dynamic_cast<tz::AcOption*>(rt->scenes().currentScene());
    ASSERT_EQ(settings.soundSwitch().label->text(), "Sound On");
    ASSERT_TRUE(tap(settings.soundSwitch().button));
    EXPECT_EQ(settings.soundSwitch().label->text(), "Music Off");
  }
}

TEST_F(ExtrasBack, BackOverABoxOnTheSettingsSceneStillLeavesWithTheBoxGone) {
  startOn("acOption");
  online = false;
  ASSERT_TRUE(tap(find("button:Feedback")));
  ASSERT_TRUE(app->popup().OK.isShowing());
  press(Route::SceneKey);
  EXPECT_FALSE(app->popup().OK.isShowing());
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_TRUE(stack().empty());
}

// A link that nothing opened says so in a box of its own: the back key
// takes that box only, and the screen it was opened from stays.
TEST_F(ExtrasBack, BackOverTheLinkFailureBoxClosesOnlyTheBox) {
  struct Case {
    const char* scene;
    std::vector<const char*> taps;
    const char* stays;  // the entry left under the box ("" : none)
  } cases[] = {{"acOption", {"button:Feedback"}, ""},
               {"more", {"button:Feedback"}, ""},
               {"acOption", {"button:Games", "moregames:icon"}, "moregames"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.taps.back());
    TearDown();
    startOn(c.scene);
    online = true;
    // A desktop with no program for the address.
    rt->native().urlOpener = [this](const std::string& url) {
      rt->native().failureReporter(url)("no program");
    };
    for (const char* t : c.taps) ASSERT_TRUE(tap(find(t))) << t;
    advance(100);
    ASSERT_TRUE(app->popup().OK.isShowing());
    ASSERT_EQ(stack().top()->name, "popupOK");
    // A whole press, as a keyboard sends it: down, then up.
    EXPECT_TRUE(key("back"));
    EXPECT_TRUE(key("back", "up"));
    EXPECT_FALSE(app->popup().OK.isShowing());
    advance(500);
    EXPECT_EQ(rt->scenes().current(), c.scene);
    EXPECT_EQ(stack().names(),
              std::string(c.stays).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.stays});
    // The next press leaves, as it does with nothing open.
    press(Route::SceneKey);
    advance(500);
    EXPECT_EQ(rt->scenes().current(), "menu");
    EXPECT_TRUE(stack().empty());
  }
}

TEST_F(ExtrasBack, ReopeningAPanelKeepsOneEntry) {
  startOn("more");
  ASSERT_TRUE(tap(find("button:Games")));
  ASSERT_TRUE(tap(find("moregames:close")));
  ASSERT_TRUE(tap(find("button:Games")));
  EXPECT_EQ(stack().names(), std::vector<std::string>{"moregames"});
  ASSERT_TRUE(tap(find("moregames:close")));
  EXPECT_TRUE(stack().empty());
}

class TipsBack : public tztest::TipsFixture {};

TEST_F(TipsBack, TheTutorialTakesTapsOnItsBoardAndNothingBelowIt) {
  startApp();
  // Something of a host that would take a tap where the tutorial shows no
  // button nor tile: the panel's lower left corner.
  int below = 0;
  auto under = rt::newRect(&rt->stage().scenes(), 45, 245, 40, 40);
  under->setTouchListener([&below](rt::TouchEvent& e) {
    if (e.phase == rt::TouchPhase::Began) ++below;
    return true;
  });
  open();
  ASSERT_EQ(rt->stage().overlayStack().names(), std::vector<std::string>{"tips"});
  tapAt(65, 265);
  EXPECT_EQ(below, 0);
  // Its own board still takes the player's trace.
  goToPage(2);
  trace({1, 2, 6}, false);
  EXPECT_EQ(tips().tipSpelled(), "DOG");
  rt->touch("ended", tileCentre(6).x, tileCentre(6).y);
  advance(600);  // the word's effects end and the buttons come back
  tap(tips().closeTip().button);
  ASSERT_FALSE(tips().isOpen());
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  tapAt(65, 265);
  EXPECT_EQ(below, 1);
}

TEST_F(TipsBack, OverTheMenuTheStacksBackShowsTheMenuAgainWhichTakesTaps) {
  startApp();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.mainButtons[3]);  // TIPS & MORE below six games
  ASSERT_TRUE(tips().isOpen());
  goToPage(2);
  EXPECT_TRUE(rt->stage().overlayStack().back());
  EXPECT_FALSE(tips().isOpen());
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  EXPECT_EQ(m.view->alpha, 1);
  advance(600);
  ASSERT_EQ(rt->scenes().current(), "menu") << "only its X goes on to Tips & More";
  ASSERT_TRUE(tap(m.iconButtons["settings"]));
  advance(500);
  EXPECT_EQ(rt->scenes().current(), "acOption");
  EXPECT_TRUE(rt->errors().empty());
}

TEST_F(TipsBack, WithoutABackStepTheStacksBackRunsTheCloseStepOnce) {
  startApp();
  open();
  EXPECT_TRUE(rt->stage().overlayStack().back());
  EXPECT_FALSE(tips().isOpen());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(rt->stage().overlayStack().back()) << "nothing is left on the stack";
  EXPECT_EQ(closes, 1);
}

}  // namespace

namespace tz::testing {
namespace {

class TipsBackInTheGame : public FlowFixture {
 protected:
  void settleInput() {
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  }
};

// The stack's back over the game's help does what the game's back key does.
TEST_F(TipsBackInTheGame, TheHelpClosesIntoTheGameAndTheFirstHelpDealsTheFirstBoard) {
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "first game" : "help button");
    TearDown();
    if (first) {
      makeApp(flagsFor(StoreBuild::Google), 0);
      writeDoc("tileSet.json", QEX_init::soloTilesRecord().dump());
      enterGame();
    } else {
      makeApp(flagsFor(StoreBuild::Google), 5);
      app->data.SP = 5;
      writeTileSet(knownTileSet(40, 60));
      enterGame();
      settleInput();
      ASSERT_TRUE(tap(game().btn.showStats.button));  // the help button below six games
    }
    ASSERT_TRUE(app->module<tz::Tips>().isOpen());
    ASSERT_TRUE(rt->stage().overlayStack().has("tips"));
    EXPECT_TRUE(rt->stage().overlayStack().back());
    rt->runPosted();
    EXPECT_FALSE(app->module<tz::Tips>().isOpen());
    EXPECT_FALSE(rt->stage().overlayStack().has("tips"));
    if (first) {
      EXPECT_EQ(app->data.SP, 1) << "the first board is dealt";
    }
    EXPECT_EQ(game().localGroup.alpha(), 1);
    EXPECT_EQ(rt->scenes().current(), "game");
    settleInput();
    EXPECT_TRUE(inputOn()) << "the board takes the player's traces again";
  }
}

}  // namespace
}  // namespace tz::testing
