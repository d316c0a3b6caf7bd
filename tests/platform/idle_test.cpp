// The window draws only when the tree changed: every drawn change marks the
// stage dirty, an idle tree stays clean, and the main loop waits until the
// next deadline instead of spinning.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/backends/headless.h"
#include "platform/core/main_loop.h"
#include "platform/core/runtime.h"
#include "support/temp_dir.h"

namespace {

rt::RuntimeConfig testConfig() {
  rt::RuntimeConfig c;
  c.documentsDir = tztest::scratchTempDir("tz_idle_").string();
  c.resourceDir = TZ_TEST_RESOURCES;
  c.seed = 3;
  c.logEcho = false;
  return c;
}

struct Idle : ::testing::Test {
  rt::Runtime rt{testConfig(), rt::desktopParts()};
  rt::Stage& stage = rt.stage();
  rt::Group& scenes = rt.stage().scenes();

  // Advances until the stage is clean (the first frame after set-up).
  void settle() {
    rt.advance(20);
    stage.clearDirty();
  }
};

TEST_F(Idle, EveryDrawnChangeMarksTheStage) {
  auto sheet = rt::newImageSheet("PNG/sheet.png", 10, 10, 4);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  auto group = rt::newGroup(&scenes);
  auto rect = rt::newRect(group.get(), 10, 10, 20, 20);
  auto text = rt::newText(group.get(), "one", 50, 50, "", 12);
  auto image = rt::newImageRect(group.get(), "PNG/a.png", 10, 10);
  auto sprite = rt::newSprite(group.get(), sheet, {{"run", {1, 2, 3}, 300, 0}});
  auto other = rt::newRect(group.get(), 0, 0, 5, 5);
  const std::vector<Case> cases = {
      {"x", [&] { rect->x = 11; }},
      {"y +=", [&] { rect->y += 1; }},
      {"alpha *=", [&] { rect->alpha *= 0.5f; }},
      {"xScale", [&] { rect->xScale = 2; }},
      {"rotation -=", [&] { rect->rotation -= 45; }},
      {"anchor", [&] { rect->anchorX = 0; }},
      {"isVisible", [&] { rect->isVisible = false; }},
      {"group alpha", [&] { group->alpha = 0.3f; }},
      {"fill", [&] { rect->fill = rt::Color::rgb(1, 0, 0); }},
      {"stroke", [&] { rect->stroke = rt::Color::rgb(0, 0, 1); }},
      {"size", [&] { rect->setSize(30, 30); }},
      {"text", [&] { text->setText("two"); }},
      {"font", [&] { text->setFont("Coaster", 14); }},
      {"text colour", [&] { text->color = rt::Color::rgb(0, 1, 0); }},
      {"gradient", [&] { text->gradientBottom = rt::Color::rgb(0, 0, 0); }},
      {"align", [&] { text->align = rt::TextAlign::Right; }},
      {"wrap box", [&] { text->setWrapBox(100, 0); }},
      {"image file", [&] { image->file = "PNG/b.png"; }},
      {"tint", [&] { image->tint = rt::Color::rgb(1, 1, 0); }},
      {"sprite frame", [&] { sprite->setFrame(3); }},
      {"sequence", [&] { sprite->setSequence("run"); }},
      {"sheet", [&] { sprite->sheet = rt::newImageSheet("PNG/other.png", 10, 10, 4); }},
      {"insert", [&] { rt::newRect(group.get(), 1, 1, 1, 1); }},
      {"to front", [&] { other->toBack(); }},
      {"remove", [&] { other->removeSelf(); }},
      {"content size", [&] { stage.setContentSize(480, 360); }},
  };
  for (const Case& c : cases) {
    stage.clearDirty();
    c.change();
    EXPECT_TRUE(stage.dirty()) << c.what;
  }
}

TEST_F(Idle, SameValueOrADetachedObjectLeavesTheStageClean) {
  auto rect = rt::newRect(&scenes, 10, 10, 20, 20);
  auto text = rt::newText(&scenes, "same", 50, 50, "", 12);
  settle();
  rect->x = 10;
  rect->alpha = 1;
  rect->fill = rect->fill;
  text->setText("same");
  rect->name = "only a label";
  rect->fields["k"] = 1;
  EXPECT_FALSE(stage.dirty());

  // Off the stage nothing shows; putting it on does.
  auto loose = rt::newRect(nullptr, 0, 0, 5, 5);
  loose->x = 40;
  loose->alpha = 0.2f;
  EXPECT_FALSE(stage.dirty());
  scenes.insert(loose);
  EXPECT_TRUE(stage.dirty());
  // A removed object's late changes do not show either.
  stage.clearDirty();
  loose->removeSelf();
  stage.clearDirty();
  loose->x = 99;
  EXPECT_FALSE(stage.dirty());
}

// Field reads and arithmetic keep working as plain numbers.
TEST_F(Idle, TrackedFieldsReadAsTheirValues) {
  auto rect = rt::newRect(&scenes, 10, 20, 20, 20);
  rect->x += 5;
  rect->y = rect->y * 2 - 10;
  rect->alpha = std::max(0.25f, rect->alpha - 0.5f);
  float sum = rect->x + rect->y;
  EXPECT_FLOAT_EQ(sum, 45);
  EXPECT_EQ(rect->x, 15);
  EXPECT_FLOAT_EQ(rect->alpha, 0.5f);
  rect->isVisible = !rect->isVisible;
  EXPECT_FALSE(rect->isVisible);
  auto other = rt::newRect(&scenes, 0, 0, 1, 1);
  other->x = rect->x;  // copies the value, not the owner
  other->x += 1;
  EXPECT_EQ(rect->x, 15);
  EXPECT_EQ(other->x, 16);
}

TEST_F(Idle, AnIdleTreeStaysCleanWhileTimersTick) {
  auto clock = rt::newText(&scenes, "01:00", 240, 20, "", 14);
  int ticks = 0;
  std::function<void()> tick = [&] {
    ++ticks;
    rt.after(1000, tick);
  };
  rt.after(1000, tick);
  settle();
  rt.advance(5000);
  EXPECT_EQ(ticks, 5);
  EXPECT_FALSE(stage.dirty());

  // A tick that changes the clock's text is one frame to draw.
  rt.after(500, [&] { clock->setText("00:59"); });
  rt.advance(400);
  EXPECT_FALSE(stage.dirty());
  rt.advance(200);
  EXPECT_TRUE(stage.dirty());
}

TEST_F(Idle, ATransitionKeepsTheStageDirtyWhileItRuns) {
  auto rect = rt::newRect(&scenes, 10, 10, 20, 20);
  settle();
  rt::Tween t;
  t.time = 200;
  t.delay = 100;
  t.x = 110;
  rt.to(rect, t);
  rt.advance(90);
  EXPECT_FALSE(stage.dirty()) << "nothing moves during the delay";
  rt.advance(20);
  while (rt.now() < 300) {
    stage.clearDirty();
    rt.advance(20);
    EXPECT_TRUE(stage.dirty()) << "at " << rt.now();
  }
  rt.advance(20);  // past its end
  stage.clearDirty();
  rt.advance(500);
  EXPECT_FLOAT_EQ(rect->x, 110);
  EXPECT_FALSE(stage.dirty());
}

TEST_F(Idle, PlayingSpritesAndParticlesMarkTheStage) {
  auto sheet = rt::newImageSheet("PNG/sheet.png", 10, 10, 4);
  auto sprite = rt::newSprite(&scenes, sheet, {{"run", {1, 2, 3, 4}, 400, 1}});
  sprite->setSequence("run");
  settle();
  sprite->play(rt.now());
  stage.clearDirty();
  rt.advance(150);  // the second frame is up
  EXPECT_EQ(sprite->frame(), 2);
  EXPECT_TRUE(stage.dirty());
  rt.advance(500);  // the one pass is over
  stage.clearDirty();
  rt.advance(500);
  EXPECT_FALSE(stage.dirty());

  rt::ParticleProps p;
  p.image = "PNG/p_star.png";
  p.lifeMs = 300;
  rt.particles().createType("t", p);
  rt.particles().createEmitter("e", 100, 100, 0, false);
  rt.particles().attach("e", "t", 20, 200);
  rt.particles().startUpdate();
  rt.particles().start("e");
  EXPECT_LE(rt.nextWake(), rt.now() + 17) << "particles to emit are frames to run";
  rt.advance(100);
  EXPECT_TRUE(stage.dirty());
  // Once the last particle is gone, an updating system costs no frames.
  rt.advance(1000);
  EXPECT_TRUE(rt.particles().updating());
  EXPECT_EQ(rt.particles().liveParticles(), 0u);
  EXPECT_EQ(rt.nextWake(), -1);
}

TEST_F(Idle, NextWakeIsTheNextTimerWhenNothingMoves) {
  EXPECT_EQ(rt.nextWake(), -1);
  rt.after(700, [] {});
  EXPECT_EQ(rt.nextWake(), 700);
  rt::Tween t;
  t.time = 100;
  t.alpha = 0;
  rt.to(rt::newRect(&scenes, 0, 0, 5, 5), t);
  int64_t wake = rt.nextWake();
  EXPECT_GE(wake, rt.now());
  EXPECT_LE(wake, rt.now() + 17) << "a tween runs at the frame rate";
  rt.advance(200);
  EXPECT_EQ(rt.nextWake(), 700);
  int id = rt.addFrameListener([](int64_t) {});
  EXPECT_LE(rt.nextWake(), rt.now() + 17);
  rt.removeFrameListener(id);
  rt.advance(600);
  EXPECT_EQ(rt.nextWake(), -1);
}

TEST_F(Idle, PollListenerRunsEveryFrameButKeepsNoFrameComing) {
  int polls = 0;
  int id = rt.addPollListener([&](int64_t) { ++polls; });
  rt.after(1000, [] {});
  // Nothing moves: the next wake is the idle poll, not the next frame.
  EXPECT_EQ(rt.nextWake(), rt.now() + rt::Runtime::kIdlePollMs);
  rt.advance(100);
  EXPECT_GE(polls, 6) << "it still runs with the frames the clock passes";
  // While something moves it runs at the frame rate with the rest.
  int frame = rt.addFrameListener([](int64_t) {});
  EXPECT_LE(rt.nextWake(), rt.now() + 17);
  rt.removeFrameListener(frame);
  rt.removeFrameListener(id);
  EXPECT_EQ(rt.nextWake(), 1000);
}

TEST_F(Idle, HiddenPlayingSpriteCostsNoFrames) {
  auto sheet = std::make_shared<rt::ImageSheet>();
  sheet->frameW = sheet->frameH = 4;
  sheet->count = 2;
  auto group = rt::newGroup(&scenes);
  auto s = rt::newSprite(group.get(), sheet, {{"spin", {1, 2}, 200, 0}});
  s->setSequence("spin");
  s->play(rt.now());
  EXPECT_LE(rt.nextWake(), rt.now() + 17);
  struct Case {
    const char* what;
    std::function<void()> hide, show;
  } cases[] = {
      {"hidden", [&] { s->isVisible = false; }, [&] { s->isVisible = true; }},
      {"transparent", [&] { s->alpha = 0; }, [&] { s->alpha = 1; }},
      {"hidden parent", [&] { group->isVisible = false; }, [&] { group->isVisible = true; }},
  };
  for (auto& c : cases) {
    c.hide();
    EXPECT_EQ(rt.nextWake(), -1) << c.what;
    c.show();
    EXPECT_LE(rt.nextWake(), rt.now() + 17) << c.what;
  }
}

// A backend that draws, counts what the loop asks of it and stops it after
// a number of input polls. Waits sleep for real, but briefly.
class CountingBackend : public rt::Backend {
 public:
  explicit CountingBackend(int polls) : pollsLeft(polls) {}
  rt::AudioSink& audioSink() override { return sink; }
  bool draws() const override { return drawing; }
  void present(rt::Runtime&) override { ++presents; }
  bool pollInput(rt::Runtime& r) override {
    if (onPoll) onPoll(r);
    runtime = &r;
    return pollsLeft-- > 0;
  }
  void waitInput(int64_t ms) override {
    waits.push_back(ms);
    // Whether something moves is read as the loop goes to sleep: a slow
    // machine may have finished the tween in the advance just before.
    if (runtime && runtime->transitions().count() > 0) movingWaits.push_back(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(ms, 20)));
  }
  rt::NullAudioSink sink;
  bool drawing = true;
  int pollsLeft;
  int presents = 0;
  std::vector<int64_t> waits, movingWaits;
  rt::Runtime* runtime = nullptr;
  std::function<void(rt::Runtime&)> onPoll;
};

TEST(MainLoop, AnIdleWindowDrawsOnceThenWaitsForTheNextDeadline) {
  auto owned = std::make_unique<CountingBackend>(8);
  CountingBackend& b = *owned;
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  rt::newRect(&r.stage().scenes(), 10, 10, 20, 20);
  r.after(60000, [] {});
  rt::MainLoop loop(r);
  loop.run();
  EXPECT_EQ(b.presents, 1);
  EXPECT_EQ(loop.framesPresented(), 1);
  ASSERT_FALSE(b.waits.empty());
  // Nothing but the timer is due: every wait runs to it, with no wake before.
  for (int64_t w : b.waits) {
    EXPECT_GT(w, 59000);
    EXPECT_LE(w, 60000);
  }
  EXPECT_FALSE(r.stage().dirty());
}

TEST(MainLoop, WaitsNoLongerThanTheNextTimer) {
  auto owned = std::make_unique<CountingBackend>(3);
  CountingBackend& b = *owned;
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  r.after(100, [] {});
  rt::MainLoop(r).run();
  ASSERT_FALSE(b.waits.empty());
  EXPECT_LE(b.waits.front(), 100);
  EXPECT_GE(b.waits.front(), 50);
}

TEST(MainLoop, MovingTreeDrawsAtMostSixtyFramesASecond) {
  auto owned = std::make_unique<CountingBackend>(1000000);
  CountingBackend& b = *owned;
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  auto rect = rt::newRect(&r.stage().scenes(), 10, 10, 20, 20);
  rt::Tween t;
  t.time = 300;
  t.x = 400;
  r.to(rect, t);
  rt::MainLoop loop(r);
  // Stops once the clock passed the tween's end.
  b.onPoll = [&](rt::Runtime& rr) {
    if (rr.now() >= 320) loop.stop();
  };
  auto start = std::chrono::steady_clock::now();
  loop.run();
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FLOAT_EQ(rect->x, 400);
  EXPECT_GE(b.presents, 2);
  EXPECT_LE(b.presents, int(seconds * 60) + 2);
  ASSERT_FALSE(b.movingWaits.empty());
  for (int64_t w : b.movingWaits) EXPECT_LE(w, 17) << "frames are due while the tween runs";
}

// A backend whose waits sleep as long as asked, plus a stall of its own
// (a debugger, a dragged window), and that records the clock at each wake.
class SleepingBackend : public rt::Backend {
 public:
  explicit SleepingBackend(int64_t stallMs) : stall(stallMs) {}
  rt::AudioSink& audioSink() override { return sink; }
  void waitInput(int64_t ms) override {
    waits.push_back(ms);
    if (stall > 0) std::this_thread::sleep_for(std::chrono::milliseconds(stall));
    rt::Backend::waitInput(ms);  // a wake() or stop() ends it, as in the window
  }
  rt::NullAudioSink sink;
  int64_t stall;
  std::vector<int64_t> waits;
};

// The clock follows the time slept for the next timer: an idle wait of
// 700 ms used to move it on by a stall's 250 ms only, so a lone timer in a
// quiet window fired seconds late.
TEST(MainLoop, AnIdleWaitMovesTheClockOnByTheTimeSlept) {
  auto owned = std::make_unique<SleepingBackend>(0);
  SleepingBackend& b = *owned;
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  rt::MainLoop loop(r);
  bool fired = false;
  r.after(700, [&] {
    fired = true;
    loop.stop();
  });
  r.after(60000, [&] { loop.stop(); });  // never reached when it works
  loop.run();
  EXPECT_TRUE(fired);
  EXPECT_LT(r.now(), 2000);
  // One wait for the timer, at most one more for a rounding remainder.
  EXPECT_LE(b.waits.size(), 2u);
}

// A stall beyond the planned wait still does not fast-forward the game.
TEST(MainLoop, AStallBeyondTheWaitIsNotGameTime) {
  auto owned = std::make_unique<SleepingBackend>(800);
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  rt::MainLoop loop(r);
  bool fired = false;
  r.after(100, [&] {
    fired = true;
    loop.stop();
  });
  loop.run();
  EXPECT_TRUE(fired);
  // The 100 ms asked for and a stall's 250 ms at most; not the 0.9 s slept.
  EXPECT_LT(r.now(), 100 + 250 + 50);
}

TEST(MainLoop, WithoutADrawingBackendNothingIsPresented) {
  auto owned = std::make_unique<CountingBackend>(4);
  CountingBackend& b = *owned;
  b.drawing = false;
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  rt::newRect(&r.stage().scenes(), 10, 10, 20, 20);
  rt::MainLoop(r).run();
  EXPECT_EQ(b.presents, 0);
}

TEST(MainLoop, EndsOnTheAppsExitRequest) {
  auto owned = std::make_unique<CountingBackend>(1000000);
  rt::Runtime r(testConfig(), rt::desktopParts(std::move(owned)));
  r.after(30, [&] { r.native().requestExit(); });
  rt::MainLoop(r).run();
  EXPECT_TRUE(r.quitRequested());
  EXPECT_GE(r.now(), 30);
}

}  // namespace
