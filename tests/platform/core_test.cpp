// The runtime core the game relies on: touch dispatch, buttons, timers,
// transitions, scenes and the error guard.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/core/runtime.h"
#include "support/temp_dir.h"

namespace {

rt::RuntimeConfig testConfig() {
  rt::RuntimeConfig c;
  c.documentsDir = tztest::scratchTempDir("tz_core_").string();
  c.resourceDir = TZ_TEST_RESOURCES;
  c.seed = 7;
  c.logEcho = false;
  return c;
}

struct Core : ::testing::Test {
  // The member and the namespace share the name rt. A name before :: is looked up only among
  // namespaces and types, so rt::newRect still finds the namespace, while rt.touch means this
  // runtime.
  rt::Runtime rt{testConfig(), rt::desktopParts()};
  std::vector<std::string> log;

  std::shared_ptr<rt::Rect> target(const std::string& name, float x, float y, float w, float h,
                                    bool takes = true) {
    // The scenes group holds the new rectangle too, so a test may drop the returned pointer and
    // the target still takes touches.
    auto r = rt::newRect(&rt.stage().scenes(), x, y, w, h);
    r->name = name;
    // Logs the name and the phase, as in "above:began". The returned value decides whether the
    // touch stops here or goes on to the object below.
    r->setTouchListener([this, name, takes](rt::TouchEvent& e) {
      log.push_back(name + ":" + rt::touchPhaseWord(e.phase));
      return takes;
    });
    return r;
  }
};

// ---------------------------------------------------------------- touch

TEST_F(Core, TopmostVisibleObjectTakesTheTouch) {
  // Siblings stack in the order they are made, so the second rectangle covers the first. Its true
  // ends the search, which is why the log has a single entry.
  auto below = target("below", 100, 100, 50, 50);
  auto above = target("above", 100, 100, 50, 50);
  rt.touch("began", 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"above:began"}));
}

TEST_F(Core, HitEligibilityByAlphaVisibilityAndHitTestable) {
  struct Case {
    float alpha;
    bool visible;
    bool hitTestable;
    bool parentVisible;
    std::string expect;
  } cases[] = {
      {1, true, false, true, "above"},
      {0, true, false, true, "below"},     // fully transparent: not hit
      {1, false, false, true, "below"},    // hidden: not hit
      {0, true, true, true, "above"},      // hit-testable though transparent
      {1, false, true, true, "above"},     // hit-testable though hidden
      {1, true, false, false, "below"},    // hidden parent hides it
  };
  for (const auto& c : cases) {
    // A fresh runtime for each case, so that rectangles from earlier cases do not lie under the
    // touch.
    rt::Runtime r(testConfig(), rt::desktopParts());
    std::vector<std::string> got;
    auto mk = [&](rt::Group* parent, const std::string& name) {
      auto o = rt::newRect(parent, 60, 60, 40, 40);
      o->setTouchListener([&got, name](rt::TouchEvent&) {
        got.push_back(name);
        return true;
      });
      return o;
    };
    // This one can be hit in every case and catches whatever "above" lets through. So each case
    // yields exactly one name, and the size check guards the got[0] that follows.
    mk(&r.stage().scenes(), "below");
    auto g = rt::newGroup(&r.stage().scenes());
    g->isVisible = c.parentVisible;
    auto a = mk(g.get(), "above");
    a->alpha = c.alpha;
    a->isVisible = c.visible;
    a->isHitTestable = c.hitTestable;
    r.touch("began", 60, 60);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.expect) << "alpha " << c.alpha << " visible " << c.visible << " hit "
                                << c.hitTestable << " parent " << c.parentVisible;
  }
}

TEST_F(Core, EffectiveAlphaMultipliesThroughParents) {
  // The child keeps its own visible state and is ruled out by its parent alone: an alpha of 0 on
  // the group makes the product 0, whatever the child has.
  auto g = rt::newGroup(&rt.stage().scenes());
  g->alpha = 0;  // a hidden scene view
  auto inner = rt::newRect(g.get(), 10, 10, 20, 20);
  inner->setTouchListener([this](rt::TouchEvent&) {
    log.push_back("inner");
    return true;
  });
  rt.touch("began", 10, 10);
  EXPECT_TRUE(log.empty());
}

TEST_F(Core, ListenerReturningFalsePassesTheTouchOn) {
  auto below = target("below", 100, 100, 50, 50, true);
  auto above = target("above", 100, 100, 50, 50, false);
  EXPECT_TRUE(rt.touch("began", 100, 100));
  EXPECT_EQ(log, (std::vector<std::string>{"above:began", "below:began"}));
  log.clear();
  below->setTouchListener([this](rt::TouchEvent&) {
    log.push_back("below");
    return false;
  });
  // Both listeners now return false, so touch does too: its result says whether some object took
  // the touch.
  EXPECT_FALSE(rt.touch("began", 100, 100));
}

TEST_F(Core, DragAcrossThreeTargetsDeliversMovedToEach) {
  target("a", 50, 100, 40, 40);
  target("b", 100, 100, 40, 40);
  target("c", 150, 100, 40, 40);
  rt.touch("began", 50, 100);
  // Moves of 5 px from 55 to 150 make 20 steps, fine enough to land several times on each 40 px
  // square. A stride wider than a square could jump over one.
  for (float x = 55; x <= 150; x += 5) rt.touch("moved", x, 100);
  rt.touch("ended", 150, 100);
  // Looks only for presence; how many moves each target gets, and in what order, is left open.
  auto has = [&](const std::string& s) { return std::count(log.begin(), log.end(), s) > 0; };
  EXPECT_TRUE(has("a:began"));
  EXPECT_TRUE(has("a:moved"));
  EXPECT_TRUE(has("b:moved"));
  EXPECT_TRUE(has("c:moved"));
  EXPECT_TRUE(has("c:ended"));
  EXPECT_FALSE(has("a:ended"));  // nothing keeps the finger to itself
}

TEST_F(Core, RotatedSquareHitsLikeADiamond) {
  // 50x50 turned 45 degrees: points ~35.4 px from the centre.
  auto d = rt::newHitRect(&rt.stage().scenes(), 200, 150, 50, 50, true);
  d->setTouchListener([this](rt::TouchEvent&) {
    log.push_back("d");
    return true;
  });
  // The centre is at 200, 150, and 34 is just inside the 35.4 px reach of the point.
  EXPECT_TRUE(rt.touch("began", 200 + 34, 150));  // near the right point
  rt.touch("ended", 200 + 34, 150);
  // Inside the diamond the two distances from the centre add up to at most about 35.4. Here they
  // make 24 + 24 = 48, a miss, although the unturned square reaches 25 px each way.
  EXPECT_FALSE(rt.touch("began", 200 + 24, 150 - 24));  // the square's old corner
  EXPECT_FALSE(rt.touch("began", 200 + 37, 150));
}

TEST_F(Core, SyntheticPhaseGoesToOneObjectSynchronously) {
  auto a = target("a", 0, 0, 10, 10);
  // No position is set: the object is handed to dispatchTouch directly, so no hit test is needed
  // to find it. The log is already filled when the call returns.
  rt::TouchEvent e;
  e.phase = rt::TouchPhase::ProgramCancelled;
  EXPECT_TRUE(rt.dispatchTouch(*a, e));
  // The program's own cancel is spelled iCancelled, which keeps it apart from the "cancelled" that
  // arrives as an input word.
  EXPECT_EQ(log, (std::vector<std::string>{"a:iCancelled"}));
}

TEST_F(Core, ReplayedTouchIsDispatchedAndLeavesTheFingersAsTheyAre) {
  target("a", 50, 100, 40, 40);
  target("b", 150, 100, 40, 40);
  // No touch in this test starts at -1, so a later 10 or 50 must have been written by the
  // listener.
  float startSeen = -1;
  target("c", 250, 100, 40, 40)->setTouchListener([&](rt::TouchEvent& e) {
    startSeen = e.xStart;
    return true;
  });
  rt.touch("began", 50, 100);  // the finger is down on a
  // A finished touch of the same finger, kept from before, lands where it was.
  rt::TouchEvent kept;
  kept.phase = rt::TouchPhase::Ended;
  kept.x = 150;
  kept.y = 100;
  EXPECT_TRUE(rt.replayTouch(kept));
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:ended"}));
  // The replayed event was an Ended, yet finger 0 still counts as down: a replay reaches the
  // listeners without changing the finger state.
  EXPECT_TRUE(rt.touchDown(0));
  // It carries its own start; the live finger keeps its start too.
  kept.phase = rt::TouchPhase::Moved;
  kept.x = 250;
  kept.xStart = 10;
  EXPECT_TRUE(rt.replayTouch(kept));
  // The replay hands over the event's own xStart of 10, not the 50 where the live finger went
  // down.
  EXPECT_EQ(startSeen, 10);
  rt.touch("moved", 250, 100);
  // The live move reports 50, the x of the "began" above, so the replay's 10 did not overwrite the
  // stored start.
  EXPECT_EQ(startSeen, 50);
  // Nothing under it: nothing takes it.
  kept.x = 400;
  EXPECT_FALSE(rt.replayTouch(kept));
}

TEST_F(Core, TouchWordsBecomePhasesOnceAndUnknownWordsAreDropped) {
  auto a = target("a", 0, 0, 10, 10);
  struct Case {
    const char* word;
    bool delivered;
  } cases[] = {{"began", true},  {"moved", true},   {"ended", true}, {"cancelled", true},
               {"Began", false}, {"lifted", false}, {"", false}};
  for (const auto& c : cases) {
    // Both logs are cleared each round; otherwise the message about one unknown word would satisfy
    // the check for the next.
    log.clear();
    rt.log().clear();
    // Words are matched exactly, so "Began" is refused. "cancelled" is delivered even though the
    // finger was already lifted by the "ended" before it.
    EXPECT_EQ(rt.touch(c.word, 5, 5), c.delivered) << c.word;
    if (c.delivered) {
      EXPECT_EQ(log, (std::vector<std::string>{std::string("a:") + c.word}));
    } else {
      EXPECT_TRUE(log.empty()) << c.word;
      EXPECT_TRUE(rt.log().contains("unknown phase")) << c.word;
    }
  }
}

TEST_F(Core, ObjectRemovedInsideItsOwnHandlerIsSafe) {
  auto a = rt::newRect(&rt.stage().scenes(), 20, 20, 10, 10);
  // Watches the object without keeping it alive, so the test can tell when the last owner has let
  // go.
  std::weak_ptr<rt::DisplayObject> weak = a;
  int calls = 0;
  a->setTouchListener([&](rt::TouchEvent& e) {
    ++calls;
    // This drops the parent's hold while the object's own listener is still running. The dispatch
    // has to keep the object alive until the listener returns, or the running closure would be
    // destroyed under it.
    e.target->removeSelf();
    return true;
  });
  a.reset();  // only the parent holds it now
  rt.touch("began", 20, 20);
  EXPECT_EQ(calls, 1);
  // Once the touch is over nothing may hold the object any longer, the dispatcher included.
  EXPECT_TRUE(weak.expired());
  rt.touch("began", 20, 20);
  EXPECT_EQ(calls, 1);
}

TEST_F(Core, ChildOutlivingItsGroupCanStillBeRemoved) {
  std::shared_ptr<rt::Rect> kept;
  {
    // Without a parent the group is owned by g alone, so it is destroyed at the end of the block
    // while the child lives on.
    auto g = rt::newGroup(nullptr);
    kept = rt::newRect(g.get(), 0, 0, 5, 5);
  }  // the group is gone; the child is still held
  // The dying group has to clear its children's parent link; a link left behind would dangle, and
  // removeSelf would follow it.
  EXPECT_EQ(kept->parent(), nullptr);
  kept->removeSelf();  // must not touch the freed group
  EXPECT_TRUE(kept->removed());
}

// ---------------------------------------------------------------- buttons

struct ButtonTest : Core {
  int released = 0;
  rt::ButtonPtr button;
  void SetUp() override {
    rt::ButtonLook look;
    look.upFile = "PNG/btnBlue120x40.png";
    look.overFile = "PNG/btnBlue120x40.png";
    look.width = 100;
    look.height = 40;
    look.label = "PLAY";
    // Counts releases in the fixture, so a derived test can tell one release from none or two.
    button = rt::newButton(&rt.stage().scenes(), look, 240, 160, [this](rt::Button&) { ++released; });
  }
};

TEST_F(ButtonTest, ReleaseFiresOnlyWhenTheTouchEndsOnIt) {
  rt.touch("began", 240, 160);
  EXPECT_TRUE(button->pressed());
  rt.touch("moved", 400, 300);
  EXPECT_FALSE(button->pressed());  // looks up when the finger left it
  rt.touch("ended", 400, 300);
  EXPECT_EQ(released, 0);

  // Leaving the button does not give up the press. When the finger comes back before it is lifted,
  // the release counts, so this second gesture adds the only one.
  rt.touch("began", 240, 160);
  rt.touch("moved", 400, 300);
  rt.touch("moved", 245, 165);
  rt.touch("ended", 245, 165);
  EXPECT_EQ(released, 1);
}

TEST_F(ButtonTest, SlideThatBeganElsewhereDoesNotPress) {
  auto under = target("under", 60, 160, 60, 60);
  rt.touch("began", 60, 160);
  // The button sees this finger move over it and lift on it, but never saw it begin there, so
  // neither the pressed look nor the release may follow.
  rt.touch("moved", 240, 160);
  rt.touch("ended", 240, 160);
  EXPECT_EQ(released, 0);
  EXPECT_FALSE(button->pressed());
}

TEST_F(ButtonTest, ButtonKeepsItsTouchFromObjectsAbove) {
  rt.touch("began", 240, 160);
  // The new rectangle lies over the button and would win an ordinary hit test. The button took the
  // "began", so the "ended" still goes to it, and the empty log shows that the cover heard
  // nothing.
  auto cover = target("cover", 240, 160, 200, 200);  // appears mid-press
  rt.touch("ended", 240, 160);
  EXPECT_EQ(released, 1);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, ReleaseActionCanBeReplacedAndCanRemoveTheButton) {
  // Adding 10 instead of 1 shows which action ran. The action removes the button during its own
  // call, so code that runs after onRelease must cope with a button that has left the stage.
  button->onRelease = [this](rt::Button& b) {
    released += 10;
    b.removeSelf();
  };
  rt.touch("began", 240, 160);
  rt.touch("ended", 240, 160);
  EXPECT_EQ(released, 10);
  // The fixture's pointer still owns the button, so it can be asked after it has left the stage.
  EXPECT_TRUE(button->removed());
  rt.touch("began", 240, 160);
  rt.touch("ended", 240, 160);
  EXPECT_EQ(released, 10);
}

// ---------------------------------------------------------------- timers

TEST_F(Core, TimersFireInDueOrderAndRepeat) {
  rt.after(300, [&] { log.push_back("c300"); });
  rt.after(100, [&] { log.push_back("a100"); });
  rt.after(100, [&] { log.push_back("b100"); });
  rt.timers().start(
      150, [&](const rt::TimerEvent& e) { log.push_back("r" + std::to_string(e.count)); }, 3);
  // One advance runs all that falls due within it, in time order. The repeating timer is due at
  // 150, 300 and 450. Ties go to the timer started first: a100 before b100, and c300 before r2.
  rt.advance(500);
  EXPECT_EQ(log, (std::vector<std::string>{"a100", "b100", "r1", "c300", "r2", "r3"}));
  // Timers that have run out leave the list by themselves.
  EXPECT_EQ(rt.timers().count(), 0u);
}

TEST_F(Core, TimerSeesTheClockAtItsDueTime) {
  int64_t at = -1;
  rt.after(1234, [&] { at = rt.now(); });
  rt.advance(5000);
  // During the callback the clock reads 1234, not the 5000 that advance is heading for, so work
  // started there is timed from the right moment.
  EXPECT_EQ(at, 1234);
}

TEST_F(Core, RepeatingTimerCancelsItselfFromItsCallback) {
  int n = 0;
  rt.timers().start(
      100,
      [&](const rt::TimerEvent& e) {
        // The count of 0 given to start sets no limit, so this cancel is what ends the timer. The
        // event carries the id, so the callback does not need the value that start returned.
        if (++n == 2) rt.timers().cancel(e.id);
      },
      0);
  rt.advance(1000);
  EXPECT_EQ(n, 2);
}

TEST_F(Core, PausedTimerKeepsItsRemainingTime) {
  int64_t at = -1;
  auto id = rt.after(1000, [&] { at = rt.now(); });
  rt.advance(400);
  rt.timers().pause(id);
  rt.advance(5000);
  EXPECT_EQ(at, -1);
  rt.timers().resume(id);
  rt.advance(600);
  // At 400 there were 600 ms left. The pause holds that remainder while the clock runs on to 5400,
  // and resuming there makes the timer due at 5400 + 600 = 6000.
  EXPECT_EQ(at, 6000);
}

// A delay past the end of the clock is due never: it neither wraps into the
// past (firing at once) nor overflows.
TEST_F(Core, TimerDelaysNearTheEndOfTheClockNeverWrap) {
  const int64_t huge = std::numeric_limits<int64_t>::max();
  int fired = 0;
  // Moves the clock off zero first, so that adding it to the delays of huge and huge - 10 goes
  // past the largest int64_t.
  rt.advance(1000);
  rt.after(huge, [&] { ++fired; });
  rt.after(huge - 10, [&] { ++fired; });
  // The interval is 2 to the power 62: one fits on the clock, but two in a row would already
  // overflow.
  auto repeating = rt.timers().start(huge / 2 + 1, [&](const rt::TimerEvent&) { ++fired; }, 0);
  auto paused = rt.after(huge, [&] { ++fired; });
  rt.timers().pause(paused);
  rt.advance(86400000);
  // The remainder kept by the pause is added to a clock that is now a day further on, so resuming
  // needs the same care as starting.
  rt.timers().resume(paused);
  rt.advance(86400000);
  EXPECT_EQ(fired, 0);
  // A sum that had wrapped would be negative and lie before now.
  EXPECT_GT(rt.timers().nextDue(), rt.now());
  EXPECT_TRUE(rt.timers().active(repeating));
}

TEST_F(Core, OwnerCancelStopsItsTimersAndTweensOnly) {
  auto owner = rt.newOwner();
  int mine = 0, other = 0;
  rt.after(100, [&] { ++mine; }, owner);
  // Started without an owner, so cancelling the other one must leave it running.
  rt.after(100, [&] { ++other; });
  auto r = rt::newRect(&rt.stage().scenes(), 0, 0, 10, 10);
  rt::Tween t;
  t.time = 100;
  t.x = 50;
  t.owner = owner;
  rt.to(r, t);
  rt.cancelOwner(owner);
  rt.advance(200);
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(other, 1);
  // The tween is cancelled before its first step, so x keeps its start value; it does not jump to
  // the target of 50.
  EXPECT_EQ(r->x, 0);
}

// ---------------------------------------------------------------- transitions

TEST_F(Core, TransitionValuesMidwayAndAtTheEnd) {
  auto r = rt::newRect(&rt.stage().scenes(), 0, 100, 10, 10);
  r->alpha = 1;
  int done = 0;
  // Only the fields that are set take part: y is left out of the tween and must still be 100 later
  // on.
  rt::Tween t;
  t.time = 1000;
  t.delay = 200;
  t.x = 100;
  t.alpha = 0;
  t.xScale = 3;
  t.onComplete = [&](rt::DisplayObject& o) {
    ++done;
    EXPECT_EQ(&o, r.get());
  };
  rt.to(r, t);
  rt.advance(200);
  // At 200 ms the delay has just run out, and the tween still stands at its start value.
  EXPECT_FLOAT_EQ(r->x, 0);
  rt.advance(500);  // halfway through the tween
  // The clock is at 700, which is 500 of the 1000 ms after the delay. Halfway gives x = 50, alpha
  // = 0.5 and, going from 1 to 3, xScale = 2.
  EXPECT_NEAR(r->x, 50, 0.01);
  EXPECT_NEAR(r->alpha, 0.5, 0.001);
  EXPECT_NEAR(r->xScale, 2, 0.001);
  EXPECT_FLOAT_EQ(r->y, 100);  // untouched
  rt.advance(600);
  // The clock is now at 1300, 100 ms past the end. The values must land on the targets without
  // overshooting, and onComplete must run just once.
  EXPECT_FLOAT_EQ(r->x, 100);
  EXPECT_FLOAT_EQ(r->alpha, 0);
  EXPECT_EQ(done, 1);
}

TEST_F(Core, TransitionOnRemovedObjectDoesNothing) {
  // The test's own pointer keeps the rectangle readable after removeSelf has taken it off the
  // stage.
  auto r = rt::newRect(&rt.stage().scenes(), 0, 0, 10, 10);
  int done = 0;
  rt::Tween t;
  t.time = 100;
  t.x = 100;
  t.onComplete = [&](rt::DisplayObject&) { ++done; };
  rt.to(r, t);
  rt.advance(50);
  r->removeSelf();
  rt.advance(100);
  // A removed object ends its tween quietly: onComplete is not called, the target value is not
  // forced in, and the entry leaves the list.
  EXPECT_EQ(done, 0);
  EXPECT_LT(r->x, 100);
  EXPECT_EQ(rt.transitions().count(), 0u);
}

TEST_F(Core, TransitionResizesRects) {
  auto r = rt::newRect(&rt.stage().scenes(), 0, 0, 10, 20);
  rt::Tween t;
  t.time = 100;
  t.width = 30;
  rt.to(r, t);
  rt.advance(50);
  // Halfway from 10 to 30 is 20. Height has no target in the tween and keeps its 20 to the end.
  EXPECT_NEAR(r->width(), 20, 0.01);
  rt.advance(60);
  EXPECT_FLOAT_EQ(r->width(), 30);
  EXPECT_FLOAT_EQ(r->height(), 20);
}

// ---------------------------------------------------------------- guard

TEST_F(Core, ExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
  std::vector<std::string> reported;
  rt.setErrorListener([&](const std::string& m) {
    reported.push_back(m);
    return true;
  });
  int later = 0;
  rt.after(10, [] { throw std::runtime_error("boom"); });
  // Due in the same advance as the throwing timer, but after it; it runs only if the exception is
  // caught around each callback and not around the whole advance.
  rt.after(20, [&] { ++later; });
  auto a = target("a", 5, 5, 10, 10);
  // The return type has to be written out: with only a throw in the body it would be deduced as
  // void, which does not fit a listener that returns bool.
  a->setTouchListener([](rt::TouchEvent&) -> bool { throw std::logic_error("touch boom"); });
  rt.advance(100);
  rt.touch("began", 5, 5);
  EXPECT_EQ(later, 1);
  // Timers and touches report through the same listener, which gets the text of what() in the
  // order the exceptions were thrown.
  EXPECT_EQ(reported, (std::vector<std::string>{"boom", "touch boom"}));
  rt.after(10, [&] { ++later; });
  rt.advance(10);
  EXPECT_EQ(later, 2);
}

TEST_F(Core, PostedWorkRunsAfterTheHandler) {
  rt.after(10, [&] {
    // Posting from inside a handler only queues the work. It runs once the handler has returned,
    // still within the same advance, hence "handler" before "posted".
    rt.post([&] { log.push_back("posted"); });
    log.push_back("handler");
  });
  rt.advance(10);
  EXPECT_EQ(log, (std::vector<std::string>{"handler", "posted"}));
}

// ---------------------------------------------------------------- keys

TEST_F(Core, KeysGoToTheNewestListenerFirstUntilHandled) {
  rt.addKeyListener([&](const rt::KeyEvent& e) {
    log.push_back(std::string("old:") + rt::keyNameWord(e.keyName));
    return true;
  });
  int id = rt.addKeyListener([&](const rt::KeyEvent& e) {
    log.push_back(std::string("new:") + rt::keyNameWord(e.keyName) + ":" + rt::keyPhaseWord(e.phase));
    return e.keyName == rt::KeyName::Back;
  });
  // The newer listener returns true for back, so the older one never hears of it. It returns false
  // for volumeUp, which therefore reaches the older one as well.
  EXPECT_TRUE(rt.key("back", "down"));
  EXPECT_TRUE(rt.key("volumeUp", "down"));
  // With the newer listener gone, back falls through to the older one.
  rt.removeKeyListener(id);
  rt.key("back", "up");
  EXPECT_EQ(log, (std::vector<std::string>{"new:back:down", "new:volumeUp:down", "old:volumeUp",
                                           "old:back"}));
}

TEST_F(Core, KeyWordsBecomeEnumsOnce) {
  std::vector<std::pair<rt::KeyName, rt::KeyPhase>> seen;
  rt.addKeyListener([&](const rt::KeyEvent& e) {
    seen.emplace_back(e.keyName, e.phase);
    return true;
  });
  EXPECT_TRUE(rt.key("volumeDown", "up"));
  EXPECT_TRUE(rt.key("menu", "down"));   // any other key is Other
  // The phase is checked before any listener is asked; the listener here would have returned true.
  EXPECT_FALSE(rt.key("back", "held"));  // not a phase: nobody is told
  EXPECT_TRUE(rt.log().contains("unknown phase 'held'"));
  EXPECT_EQ(seen, (std::vector<std::pair<rt::KeyName, rt::KeyPhase>>{
                      {rt::KeyName::VolumeDown, rt::KeyPhase::Up}, {rt::KeyName::Other, rt::KeyPhase::Down}}));
}

// ---------------------------------------------------------------- texts

// A text off the stage measures 0.6 of its size a character: ten characters
// at 20 points are 120 wide. Shrinking goes a point at a time and stops at
// the first size that fits, never below the floor, never growing.
TEST(TextShrink, StopsAtTheFirstSizeThatFitsAndNeverBelowTheFloor) {
  struct Case {
    float size, room, smallest, want;
    const char* what;
  };
  // With ten characters a size of n is 6n wide. For room 100, 17 points make 102 and 16 make 96,
  // so 16 is kept. With a floor of 14.7 the step from 15 to 14 would go below it, so 15 stays even
  // though it is still too wide.
  const Case cases[] = {
      {20, 125, 8, 20, "fits already"},
      {20, 100, 8, 16, "16 points are 96 wide"},
      {20, 10, 8, 8, "never below the floor"},
      {20, 10, 14.7f, 15, "a floor between sizes keeps the size above it"},
      {6, 10, 8, 6, "below the floor already: left alone"},
  };
  for (const Case& c : cases) {
    rt::Text t("ABCDEFGHIJ", "font", c.size);
    rt::shrinkToSize(t, c.room, c.smallest);
    EXPECT_FLOAT_EQ(t.fontSize(), c.want) << c.what;
  }
  // shrinkToWidth's floor is a share of the text's own size.
  rt::Text t21("ABCDEFGHIJ", "font", 21);
  // The share is 70% unless one is passed. Nothing fits into a room of 10 here, so the floor alone
  // decides where both calls stop.
  rt::shrinkToWidth(t21, 10);
  EXPECT_FLOAT_EQ(t21.fontSize(), 15) << "70% of 21 is 14.7";
  rt::Text t20("ABCDEFGHIJ", "font", 20);
  rt::shrinkToWidth(t20, 10, 0.5f);
  EXPECT_FLOAT_EQ(t20.fontSize(), 10);
}

// ---------------------------------------------------------------- scenes

struct Recorder : rt::Scene {
  // Borrowed from the test and not owned: scenes are destroyed while the test goes on reading the
  // log.
  std::vector<std::string>* log;
  std::string id;
  // Runs at the end of enter, after the event is logged; left empty, the scene only records.
  std::function<void(Recorder&)> onEnter;
  Recorder(std::vector<std::string>* l, std::string n) : log(l), id(std::move(n)) {}
  void create(rt::Group& view) override {
    log->push_back(id + ".create");
    rt::newRect(&view, 10, 10, 5, 5);
  }
  void enter() override {
    log->push_back(id + ".enter");
    if (onEnter) onEnter(*this);
  }
  void exit() override { log->push_back(id + ".exit"); }
  void didExit() override { log->push_back(id + ".didExit"); }
  void destroy() override { log->push_back(id + ".destroy"); }
};

TEST_F(Core, SceneEventOrderPurgeAndCrossFade) {
  int created = 0;
  rt.scenes().define("a", [&] {
    // Counts the scenes built, which tells a reused scene from one made again.
    ++created;
    return std::make_unique<Recorder>(&log, "a");
  });
  rt.scenes().define("b", [&] { return std::make_unique<Recorder>(&log, "b"); });
  rt.scenes().gotoScene("a", rt::SceneEffect::None);
  EXPECT_EQ(rt.scenes().current(), "a");
  // A plain pointer into scene a. It is good only until that scene is destroyed at the end of the
  // fade, so it is last read halfway through.
  rt::Group* aView = &rt.scenes().currentScene()->view();
  log.clear();

  rt.scenes().gotoScene("b", rt::SceneEffect::CrossFade, 400);
  // The new scene is built and the old one told to exit at once; didExit, destroy and enter wait
  // for the fade to end.
  EXPECT_EQ(log, (std::vector<std::string>{"b.create", "a.exit"}));
  rt.advance(200);
  EXPECT_NEAR(aView->alpha, 0.5, 0.05);
  // Scene b is already the current one during the fade. At 200 of 400 ms the two alphas cross at
  // 0.5.
  EXPECT_NEAR(rt.scenes().currentScene()->view().alpha, 0.5, 0.05);
  // Touches are held off for the length of the fade, while two views are on the stage.
  EXPECT_TRUE(rt.stage().inputBlocked);
  rt.advance(200);
  EXPECT_EQ(log, (std::vector<std::string>{"b.create", "a.exit", "a.didExit", "a.destroy",
                                           "b.enter"}));
  EXPECT_FALSE(rt.stage().inputBlocked);
  EXPECT_EQ(rt.stage().scenes().numChildren(), 1u);  // the old view is gone

  rt.scenes().gotoScene("a", rt::SceneEffect::Fade, 400);
  rt.advance(400);
  EXPECT_EQ(created, 2);  // purged, so built anew
}

TEST_F(Core, SceneChangeInsideAHandlerWaitsForIt) {
  rt.scenes().define("a", [&] {
    auto s = std::make_unique<Recorder>(&log, "a");
    s->onEnter = [this](Recorder&) {
      // Called from inside enter, this is only noted down. Scene b is built after enter has
      // returned, so "a.after-goto" is logged before "b.create" although no effect was asked for.
      rt.scenes().gotoScene("b", rt::SceneEffect::None);
      log.push_back("a.after-goto");
    };
    return s;
  });
  rt.scenes().define("b", [&] { return std::make_unique<Recorder>(&log, "b"); });
  rt.after(1, [&] { rt.scenes().gotoScene("a", rt::SceneEffect::None); });
  rt.advance(5);
  EXPECT_EQ(log, (std::vector<std::string>{"a.create", "a.enter", "a.after-goto", "b.create",
                                           "a.exit", "a.didExit", "a.destroy", "b.enter"}));
}

TEST_F(Core, LeavingASceneCancelsItsTimers) {
  int fired = 0;
  rt.scenes().define("a", [&] {
    auto s = std::make_unique<Recorder>(&log, "a");
    // The timer is tied to the scene's owner, and the owner is cancelled when the scene is left.
    // Without that last argument it would still fire in scene b.
    s->onEnter = [&](Recorder& me) { rt.after(1000, [&] { ++fired; }, me.owner()); };
    return s;
  });
  rt.scenes().define("b", [&] { return std::make_unique<Recorder>(&log, "b"); });
  rt.scenes().gotoScene("a", rt::SceneEffect::None);
  rt.scenes().gotoScene("b", rt::SceneEffect::None);
  rt.advance(2000);
  EXPECT_EQ(fired, 0);
}

// A scene that put up the busy sign and meant to take it down from a timer
// of its own: that timer dies with the scene, so the change takes it down.
TEST_F(Core, LeavingASceneTakesTheActivityIndicatorDown) {
  rt.scenes().define("a", [&] {
    auto s = std::make_unique<Recorder>(&log, "a");
    s->onEnter = [&](Recorder& me) {
      rt.native().setActivityIndicator(true);
      rt.after(1000, [&] { rt.native().setActivityIndicator(false); }, me.owner());
    };
    return s;
  });
  rt.scenes().define("b", [&] {
    auto s = std::make_unique<Recorder>(&log, "b");
    // A scene may put up its own sign as it enters; that one stays.
    s->onEnter = [&](Recorder&) { rt.native().setActivityIndicator(true); };
    return s;
  });
  rt.scenes().define("c", [&] { return std::make_unique<Recorder>(&log, "c"); });
  rt.scenes().gotoScene("a", rt::SceneEffect::None);
  ASSERT_TRUE(rt.native().activityIndicator());
  // 300 of the timer's 1000 ms have passed, so it is still waiting when the scene is left.
  rt.advance(300);
  rt.scenes().gotoScene("c", rt::SceneEffect::CrossFade, 400);
  // The sign goes down as the change begins, not when the 400 ms fade is over.
  EXPECT_FALSE(rt.native().activityIndicator());
  rt.advance(2000);
  EXPECT_FALSE(rt.native().activityIndicator());
  // Nothing of the sign may stay behind in the overlays group either.
  EXPECT_EQ(rt.stage().overlays().numChildren(), 0u);

  rt.scenes().gotoScene("b", rt::SceneEffect::None);
  // The change clears the old sign before the next scene enters; the other way round, it would
  // take down the one that b has just put up.
  EXPECT_TRUE(rt.native().activityIndicator());
}

}  // namespace
