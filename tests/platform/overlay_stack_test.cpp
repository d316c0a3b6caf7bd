// The overlay stack: the back key asks the top entry, taps reach only what
// the top entry lets through, and a scene's entries go with the scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/core/runtime.h"
#include "support/temp_dir.h"

namespace {

rt::RuntimeConfig testConfig() {
  rt::RuntimeConfig c;
  c.documentsDir = tztest::scratchTempDir("tz_overlay_").string();
  c.resourceDir = TZ_TEST_RESOURCES;
  c.logEcho = false;
  return c;
}

struct Overlays : ::testing::Test {
  rt::Runtime rt{testConfig(), rt::desktopParts()};
  rt::OverlayStack& stack = rt.stage().overlayStack();
  std::vector<std::string> log;

  std::shared_ptr<rt::Rect> target(rt::Group& parent, const std::string& name) {
    auto r = rt::newRect(&parent, 100, 100, 50, 50);
    r->setTouchListener([this, name](rt::TouchEvent& e) {
      if (e.phase == rt::TouchPhase::Began) log.push_back(name);
      return true;
    });
    return r;
  }
};

TEST_F(Overlays, BackRunsTheTopEntryOnlyAndItsClosePops) {
  rt::OverlayStack::Id lower = 0, upper = 0;
  lower = stack.push({.name = "panel", .back = [&] { log.push_back("panel"); stack.pop(lower); }});
  upper = stack.push({.name = "box", .back = [&] { log.push_back("box"); stack.pop(upper); }});
  EXPECT_TRUE(stack.back());
  EXPECT_EQ(stack.names(), std::vector<std::string>{"panel"});
  EXPECT_TRUE(stack.back());
  EXPECT_FALSE(stack.back());
  EXPECT_EQ(log, (std::vector<std::string>{"box", "panel"}));
  stack.pop(upper);  // a close step after the back key already popped it
  EXPECT_TRUE(stack.empty());
}

// A hint that lets the key pass closes wherever it stands, and the key goes
// on to the top entry, or (nothing else open) to the scene.
TEST_F(Overlays, AnEntryThatPassesTheKeyClosesAndTheKeyGoesOn) {
  rt::OverlayStack::Id hint = 0, box = 0;
  auto closeHint = [&] {
    log.push_back("hint");
    stack.pop(hint);
  };
  auto press = [&] {
    stack.passBack();
    return stack.back();
  };
  hint = stack.push({.name = "hint", .back = closeHint, .passesBack = true});
  EXPECT_FALSE(press()) << "nothing but the hint: the scene's own back runs";
  EXPECT_TRUE(stack.empty());

  hint = stack.push({.name = "hint", .back = closeHint, .passesBack = true});
  box = stack.push({.name = "box", .back = [&] { log.push_back("box"); stack.pop(box); }});
  EXPECT_TRUE(press()) << "the hint under the box closes, and the box answers";
  EXPECT_TRUE(stack.empty());
  // A passing entry whose back leaves it up is popped all the same.
  stack.push({.name = "bubble", .passesBack = true});
  EXPECT_FALSE(press());
  EXPECT_FALSE(stack.has("bubble"));
  EXPECT_EQ(log, (std::vector<std::string>{"hint", "hint", "box"}));
}

// Leaving closes what has a dismiss step, from the top, and nothing else;
// a dismiss that closes another entry too does not run it twice.
TEST_F(Overlays, DismissAllClosesWhatHasADismissStepFromTheTop) {
  rt::OverlayStack::Id low = 0, mid = 0, top = 0;
  low = stack.push({.name = "low", .dismiss = [&] { log.push_back("low"); stack.pop(low); }});
  stack.push({.name = "panel"});
  mid = stack.push({.name = "mid", .dismiss = [&] {
                      log.push_back("mid");
                      stack.pop(mid);
                      stack.pop(low);
                    }});
  top = stack.push({.name = "top", .dismiss = [&] { log.push_back("top"); stack.pop(top); }});
  stack.dismissAll();
  EXPECT_EQ(log, (std::vector<std::string>{"top", "mid"}));
  EXPECT_EQ(stack.names(), std::vector<std::string>{"panel"});
}

TEST_F(Overlays, AnEntryWithoutBackSwallowsTheKeyAndStays) {
  stack.push({.name = "advert"});
  EXPECT_TRUE(stack.back());
  EXPECT_TRUE(stack.has("advert"));
}

// An overlay that rebuilds its view changes its entry in place: it keeps its
// place under what was pushed after it, and taps reach the new view.
TEST_F(Overlays, AnEntryChangedInPlaceKeepsItsPlace) {
  auto panelView = rt::newGroup(&rt.stage().overlays());
  auto rebuilt = rt::newGroup(&rt.stage().overlays());
  auto inRebuilt = target(*rebuilt, "rebuilt");
  const rt::OverlayStack::Id panel = stack.push({.name = "panel", .view = panelView});
  const rt::OverlayStack::Id box = stack.push({.name = "box", .blocksInput = false});
  ASSERT_NE(stack.find(panel), nullptr);
  stack.find(panel)->view = rebuilt;
  EXPECT_EQ(stack.names(), (std::vector<std::string>{"panel", "box"}));
  EXPECT_EQ(stack.topId(), box);
  EXPECT_TRUE(stack.mayTouch(*inRebuilt));
  stack.pop(panel);
  EXPECT_EQ(stack.find(panel), nullptr) << "a gone id finds nothing";
}

// An entry pushed below answers only when nothing else is open, whenever the
// others came; it lets taps through to the scene.
TEST_F(Overlays, AnEntryPushedBelowAnswersOnlyWhenNothingElseIsOpen) {
  auto board = target(rt.stage().scenes(), "board");
  rt::OverlayStack::Id box = 0;
  box = stack.push({.name = "box", .back = [&] { log.push_back("box"); stack.pop(box); }});
  const rt::OverlayStack::Id wait =
      stack.pushBelow({.name = "wait", .back = [&] { log.push_back("wait"); }, .blocksInput = false});
  EXPECT_EQ(stack.names(), (std::vector<std::string>{"wait", "box"}));
  EXPECT_TRUE(stack.back());
  EXPECT_TRUE(stack.back());
  EXPECT_EQ(log, (std::vector<std::string>{"box", "wait"}));
  log.clear();
  rt.touch("began", 100, 100);
  EXPECT_EQ(log, std::vector<std::string>{"board"});
  stack.pop(wait);
  EXPECT_TRUE(stack.empty());
}

TEST_F(Overlays, ABackActionMayOpenAnotherOverlay) {
  rt::OverlayStack::Id first = 0;
  first = stack.push({.name = "store", .back = [&] {
                        stack.pop(first);
                        stack.push({.name = "box"});
                      }});
  stack.back();
  EXPECT_EQ(stack.names(), std::vector<std::string>{"box"});
}

TEST_F(Overlays, TapsReachOnlyWhatTheTopEntryLetsThrough) {
  auto board = target(rt.stage().scenes(), "board");
  auto panelGroup = rt::newGroup(&rt.stage().overlays());
  auto panelButton = target(*panelGroup, "panel");
  panelButton->y = 200;  // beside the board, not over it

  struct Case {
    bool blocks;
    bool letBoardThrough;
    std::vector<std::string> want;  // after a tap on the board, then on the panel
  };
  const Case cases[] = {
      {true, false, {"panel"}},
      {true, true, {"board", "panel"}},
      {false, false, {"board", "panel"}},
  };
  for (const Case& c : cases) {
    log.clear();
    rt::OverlayEntry e{.name = "panel", .blocksInput = c.blocks, .view = panelGroup};
    if (c.letBoardThrough) e.letThrough.push_back(board);
    auto id = stack.push(e);
    rt.touch("began", 100, 100);
    rt.touch("ended", 100, 100);
    rt.touch("began", 100, 200);
    rt.touch("ended", 100, 200);
    EXPECT_EQ(log, c.want) << "blocks " << c.blocks << " letThrough " << c.letBoardThrough;
    stack.pop(id);
  }
  log.clear();
  rt.touch("began", 100, 100);
  EXPECT_EQ(log, std::vector<std::string>{"board"});
}

TEST_F(Overlays, ABlockingEntryBelowANonBlockingOneStillGuardsTheScene) {
  auto board = target(rt.stage().scenes(), "board");
  auto panel = rt::newGroup(&rt.stage().overlays());
  stack.push({.name = "panel", .blocksInput = true, .view = panel});
  stack.push({.name = "hint", .blocksInput = false});
  rt.touch("began", 100, 100);
  EXPECT_TRUE(log.empty());
}

TEST_F(Overlays, AnAlertIsAnsweredBeforeTheScreenItWasShownOver) {
  rt::OverlayStack::Id store = 0;
  store = stack.push({.name = "store", .back = [&] {
                        log.push_back("store");
                        stack.pop(store);
                      }});
  rt.native().showAlert("Cancelled", "Transaction has been cancelled.", {"Yes", "No"},
                        [&](int b) { log.push_back("alert " + std::to_string(b)); });
  EXPECT_EQ(stack.names(), (std::vector<std::string>{"store", "alert"}));
  EXPECT_TRUE(stack.back());  // the last button, as a second button answers a box
  EXPECT_TRUE(rt.native().openAlerts().empty());
  EXPECT_EQ(stack.names(), std::vector<std::string>{"store"});
  EXPECT_TRUE(stack.back());
  EXPECT_EQ(log, (std::vector<std::string>{"alert 2", "store"}));
  // A button pressed by the player takes its entry off too.
  rt.native().showAlert("Done", "", {"OK"}, nullptr);
  EXPECT_TRUE(rt.native().pressAlert(1));
  EXPECT_TRUE(stack.empty());
}

TEST_F(Overlays, AScreenOpenedUnderAnAlertStaysBelowIt) {
  stack.push({.name = "extend"});
  rt.native().showAlert("Cancelled", "Transaction has been cancelled.", {"OK"}, nullptr);
  rt.native().showAlert("Second", "", {"OK"}, nullptr);
  // The screen behind comes back while the alerts are up.
  stack.push({.name = "extend again"});
  EXPECT_EQ(stack.names(), (std::vector<std::string>{"extend", "extend again", "alert", "alert"}));
  EXPECT_TRUE(stack.back());
  EXPECT_TRUE(stack.back());
  EXPECT_TRUE(rt.native().openAlerts().empty());
  EXPECT_EQ(stack.top()->name, "extend again");
}

TEST_F(Overlays, AnOwnersEntriesGoWithIt) {
  stack.push({.name = "menuBox", .owner = 0});
  stack.push({.name = "gameBox", .owner = 7});
  rt.cancelOwner(7);
  EXPECT_EQ(stack.names(), std::vector<std::string>{"menuBox"});
}

}  // namespace
