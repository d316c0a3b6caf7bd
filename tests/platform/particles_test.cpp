/*
 * Feeds rt::Particles frame times by hand and checks what it emits, moves and removes, with no
 * real clock or drawing. The usual path is to create a type and an emitter, attach one to the
 * other, call startUpdate and start, and then run frames; attaching comes after both exist,
 * because unknown names are ignored. Results are read twice, from the live count and from the
 * image objects in the display tree. Time in the fixture runs forward across calls, so the times
 * given to runTo are absolute within a test.
 */
#include "platform/core/particles.h"

#include <gtest/gtest.h>

#include "platform/core/util.h"

namespace {

using rt::ParticleProps;

class ParticlesTest : public ::testing::Test {
 protected:
  // layer_ is declared before fx_ and so is built first; swapping the two fields would dereference
  // an empty pointer here. 480 x 320 is the area outside which particles can be killed.
  ParticlesTest() : layer_(std::make_shared<rt::Group>()), fx_(*layer_, 480, 320) {}

  // Still particles that live long: counts show exactly what was emitted.
  static ParticleProps still(const std::string& image = "PNG/p_star.png", int64_t life = 10000) {
    ParticleProps p;
    p.image = image;
    p.lifeMs = life;
    // Left on, this could remove particles that a test places at or past the edge, and the counts
    // would no longer equal what was emitted.
    p.killOutsideScreen = false;
    return p;
  }
  // Emitter "e" at the origin sending still particles of type "t" at 10 a
  // second for `duration` ms.
  void plainEmitter(bool looping, int64_t duration, const std::string& image = "PNG/p_star.png") {
    fx_.createType("t", still(image));
    fx_.createEmitter("e", 0, 0, 0, looping);
    fx_.attach("e", "t", 10, duration);
  }
  // Runs frames at 60 a second up to t (ms).
  void runTo(int64_t t) {
    while (now_ < t) {
      // The last step is cut short so that the final frame lands exactly on t: runTo(40) from 0
      // updates at 16, 32 and 40. A t that is not later than now_ runs no frame.
      now_ = std::min<int64_t>(t, now_ + 16);
      fx_.update(now_);
    }
  }
  // Images under the emitters' groups in a layer.
  static std::vector<std::shared_ptr<rt::ImageRect>> images(const rt::Group& layer) {
    // Looks exactly two levels down, layer to emitter group to image, and keeps child order, so
    // the images of the first group come first. The shared pointers keep images alive after
    // removal, which lets tests ask removed() later.
    std::vector<std::shared_ptr<rt::ImageRect>> out;
    for (const auto& g : layer.children())
      if (auto grp = std::dynamic_pointer_cast<rt::Group>(g))
        for (const auto& c : grp->children())
          if (auto img = std::dynamic_pointer_cast<rt::ImageRect>(c)) out.push_back(img);
    return out;
  }

  rt::GroupPtr layer_;
  rt::Particles fx_;
  int64_t now_ = 0;
};

TEST_F(ParticlesTest, OneShotEmitterEmitsAtItsRateForItsDurationThenStops) {
  // The expected count is rate times duration in seconds: 20 a second for 750 ms gives 15, and 40
  // for 1500 ms gives 60.
  struct Case {
    float rate;
    int64_t duration;
    size_t expected;
  } cases[] = {{10, 500, 5}, {20, 750, 15}, {40, 1500, 60}};
  for (const auto& c : cases) {
    // Frees the names for the next case, since creating an existing name is ignored. It also stops
    // the update, which is why each case calls startUpdate again.
    fx_.cleanUp();
    fx_.createType("CoinScatter", still("PNG/coin.png"));
    fx_.createEmitter("COIN", 240, 130, 0, false);
    fx_.attach("COIN", "CoinScatter", c.rate, c.duration);
    fx_.startUpdate();
    fx_.start("COIN");
    EXPECT_TRUE(fx_.running("COIN"));
    // The extra 500 ms would show particles emitted past the end. The longest case takes 2000 ms,
    // well under the 10000 ms life, so none has died.
    runTo(now_ + c.duration + 500);
    EXPECT_FALSE(fx_.running("COIN"));
    EXPECT_EQ(fx_.liveParticles(), c.expected) << c.rate;
    EXPECT_EQ(images(*layer_).size(), c.expected);
    EXPECT_EQ(images(*layer_).front()->file, "PNG/coin.png");
  }
}

TEST_F(ParticlesTest, LoopingEmitterStartsAgainUntilStopped) {
  fx_.createType("Twinkle", still("PNG/p_star.png", 300));
  fx_.createEmitter("STAR_1", 100, 100, 0, true);
  // At 38 a second and a life of 300 ms, about 11 particles are alive at a time (38 x 0.3), which
  // leaves room above the 5 checked below.
  fx_.attach("STAR_1", "Twinkle", 38, 1000);
  fx_.startUpdate();
  fx_.start("STAR_1");
  runTo(3500);
  EXPECT_TRUE(fx_.running("STAR_1"));
  EXPECT_GT(fx_.liveParticles(), 5u) << "still twinkling in its fourth run";
  fx_.stop("STAR_1");
  EXPECT_FALSE(fx_.running("STAR_1"));
  // Particles born just before the stop at 3500 end by about 3800, so none is left at 4000.
  runTo(4000);
  EXPECT_EQ(fx_.liveParticles(), 0u) << "the last ones died and no new ones came";
  EXPECT_TRUE(images(*layer_).empty());
}

TEST_F(ParticlesTest, StartingARunningEmitterStartsItsDurationAfresh) {
  plainEmitter(false, 500);
  fx_.startUpdate();
  fx_.start("e");
  runTo(400);
  // The 500 ms now count from 400, so the run ends at 900: still going at 800, over at 1000.
  fx_.start("e");
  runTo(800);
  EXPECT_TRUE(fx_.running("e")) << "would have stopped at 500 without the restart";
  runTo(1000);
  EXPECT_FALSE(fx_.running("e"));
  EXPECT_EQ(fx_.liveParticles(), 9u);  // 4 in the first 400 ms, 5 in the fresh run
}

TEST_F(ParticlesTest, ExistingNamesAreLeftAsTheyAre) {
  fx_.createType("t", still("first.png"));
  fx_.createType("t", still("second.png"));
  fx_.createEmitter("e", 10, 20, 0, false);
  // Were this second call obeyed, the layer would hold two groups or the images would sit at (300,
  // 300).
  fx_.createEmitter("e", 300, 300, 0, false, layer_.get());
  fx_.attach("e", "t", 10, 500);
  fx_.attach("e", "t", 100, 500);  // attached already: rate stays 10
  EXPECT_EQ(layer_->numChildren(), 1u);
  fx_.startUpdate();
  fx_.start("e");
  runTo(1000);
  auto imgs = images(*layer_);
  // 10 a second for 500 ms gives 5; the ignored rate of 100 would give 50.
  ASSERT_EQ(imgs.size(), 5u);
  EXPECT_EQ(imgs[0]->file, "first.png");
  EXPECT_FLOAT_EQ(imgs[0]->x, 10);
  EXPECT_FLOAT_EQ(imgs[0]->y, 20);
}

TEST_F(ParticlesTest, MissingNamesDoNothing) {
  fx_.createType("t", still());
  fx_.createEmitter("e", 0, 0, 0, false);
  fx_.attach("e", "nope", 10, 500);
  fx_.attach("nope", "t", 10, 500);
  fx_.start("nope");
  fx_.stop("nope");
  fx_.setRate("nope", "t", 5);
  fx_.setRate("e", "nope", 5);
  fx_.setTypeStartColor("nope", {1, 0, 0, 1});
  EXPECT_FALSE(fx_.emitter("nope"));
  EXPECT_FALSE(fx_.running("nope"));
  EXPECT_FALSE(fx_.hasEmitter("nope"));
  fx_.startUpdate();
  fx_.start("e");  // nothing attached: nothing emitted
  runTo(1000);
  EXPECT_EQ(fx_.liveParticles(), 0u);
}

TEST_F(ParticlesTest, RateDelayAndMovingTheEmitter) {
  fx_.createType("t", still());
  fx_.createEmitter("e", 50, 60, 0, false);
  // The last argument is the delay in ms. The 1000 ms of emission come after it, from 300 to 1300,
  // so a run to 1400 sees all 20 particles at the changed rate.
  fx_.attach("e", "t", 10, 1000, 300);
  fx_.setRate("e", "t", 20);
  fx_.startUpdate();
  fx_.start("e");
  runTo(290);
  EXPECT_EQ(fx_.liveParticles(), 0u) << "nothing before the delay";
  // The view points at the emitter's own x and y, so writing through it moves the emitter. It is
  // moved before the first birth, so every particle must start at the new place.
  auto view = fx_.emitter("e");
  ASSERT_TRUE(view);
  *view->x = 400;
  *view->y = 10;
  runTo(1400);
  EXPECT_EQ(fx_.liveParticles(), 20u);
  for (const auto& img : images(*layer_)) {
    EXPECT_FLOAT_EQ(img->x, 400);
    EXPECT_FLOAT_EQ(img->y, 10);
  }
}

TEST_F(ParticlesTest, ParticlesLeaveAtEndOfLifeOrOffScreen) {
  ParticleProps shortLived = still("a.png", 200);
  ParticleProps fast = still("b.png", 10000);
  // Speed is in units a second, so from y = 160 the top edge is about 53 ms away.
  fast.speed = 3000;  // straight up, off the top within a few frames
  fast.killOutsideScreen = true;
  fx_.createType("short", shortLived);
  fx_.createType("fast", fast);
  fx_.createEmitter("s", 240, 160, 0, false);
  fx_.createEmitter("f", 240, 160, 0, false);
  fx_.attach("s", "short", 10, 100);
  fx_.attach("f", "fast", 10, 100);
  fx_.startUpdate();
  fx_.start("s");
  fx_.start("f");
  runTo(120);
  EXPECT_EQ(fx_.liveParticles(), 2u);
  // Taken while both particles live, so that their images can be checked after they have left the
  // layer.
  auto imgs = images(*layer_);
  runTo(400);
  EXPECT_EQ(fx_.liveParticles(), 0u);
  EXPECT_TRUE(images(*layer_).empty());
  for (const auto& img : imgs) EXPECT_TRUE(img->removed());
}

// Off-screen is judged in content terms, through every transform of the
// emitter's parents (moved, scaled, turned), not in the group's own frame.
TEST_F(ParticlesTest, OffScreenIsJudgedThroughTheParentsTransform) {
  // Worked in content units: 400 + 100 = 500 is past the 480 edge, 3 x 170 = 510 is too, and 3 x
  // 100 = 300 is not. Under the quarter turn, (0, -200) points right and lands at 240 + 200 = 440,
  // while (0, -300) lands at 540.
  struct Case {
    const char* what;
    float px, py, scale, rotation;  // the parent group
    float ex, ey;                   // the emitter in the parent's frame
    bool alive;
  } cases[] = {
      {"plain, on screen", 0, 0, 1, 0, 240, 160, true},
      {"moved right past the edge", 400, 0, 1, 0, 100, 160, false},
      {"scaled, still on screen", 0, 0, 3, 0, 100, 50, true},
      {"scaled past the edge", 0, 0, 3, 0, 170, 50, false},
      {"turned a quarter, on screen", 240, 160, 1, 90, 0, -200, true},
      {"turned a quarter, past the edge", 240, 160, 1, 90, 0, -300, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh system for each case lets its frame times begin at 0 again and its names be reused.
    rt::Particles fx(*layer_, 480, 320);
    auto parent = rt::newGroup(layer_.get());
    parent->x = c.px, parent->y = c.py;
    parent->xScale = parent->yScale = c.scale;
    parent->rotation = c.rotation;
    ParticleProps p = still();
    p.killOutsideScreen = true;
    fx.createType("t", p);
    fx.createEmitter("e", c.ex, c.ey, 0, false, parent.get());
    // 10 a second for 100 ms is a single particle, so the live count answers whether that one was
    // kept.
    fx.attach("e", "t", 10, 100);
    fx.startUpdate();
    fx.start("e");
    for (int64_t t = 0; t <= 160; t += 16) fx.update(t);  // the run ends at 100
    EXPECT_EQ(fx.liveParticles() > 0, c.alive);
    fx.cleanUp();
    parent->removeSelf();
  }
}

TEST_F(ParticlesTest, MotionFollowsSpeedDirectionAndWeight) {
  ParticleProps right = still("r.png");
  right.speed = 100;
  ParticleProps falling = still("w.png");
  falling.weight = 1;
  fx_.createType("right", right);
  fx_.createType("fall", falling);
  fx_.createEmitter("r", 100, 100, 90, false);  // 90 degrees: to the right
  fx_.createEmitter("w", 300, 100, 0, false);
  fx_.attach("r", "right", 10, 100);
  fx_.attach("w", "fall", 10, 100);
  fx_.startUpdate();
  fx_.start("r");
  fx_.start("w");
  runTo(80);  // first particle of each born
  auto imgs = images(*layer_);
  ASSERT_EQ(imgs.size(), 2u);
  float rx = imgs[0]->x, ry = imgs[0]->y, wy = imgs[1]->y;
  runTo(580);
  // 100 units a second over the 500 ms between the two samples is 50; the tolerance allows for
  // frame steps.
  EXPECT_NEAR(imgs[0]->x - rx, 50, 3);
  EXPECT_NEAR(imgs[0]->y, ry, 0.01);
  EXPECT_GT(imgs[1]->y - wy, 50) << "gravity pulls down";
  EXPECT_FLOAT_EQ(imgs[1]->x, 300);
}

TEST_F(ParticlesTest, StartColourAppliesToNewParticles) {
  fx_.createType("Explosion", still());
  fx_.createEmitter("e", 0, 0, 0, false);
  fx_.attach("e", "Explosion", 10, 100);
  // Set after attaching but before starting: the colour is looked up through the type when a
  // particle is born, not fixed by attach.
  fx_.setTypeStartColor("Explosion", {0.5f, 0.75f, 1, 1});
  fx_.startUpdate();
  fx_.start("e");
  runTo(200);
  auto imgs = images(*layer_);
  ASSERT_EQ(imgs.size(), 1u);
  EXPECT_EQ(imgs[0]->tint, (rt::Color{0.5f, 0.75f, 1, 1}));
}

TEST_F(ParticlesTest, EmittersDrawIntoTheirParentGroup) {
  // This group hangs under no layer, and the emitter still draws into it, leaving the default
  // layer empty.
  auto board = rt::newGroup(nullptr);
  board->x = 100;
  fx_.createType("t", still());
  fx_.createEmitter("e", 5, 5, 0, false, board.get());
  fx_.attach("e", "t", 10, 100);
  fx_.startUpdate();
  fx_.start("e");
  runTo(200);
  EXPECT_EQ(layer_->numChildren(), 0u);
  EXPECT_EQ(images(*board).size(), 1u);
}

TEST_F(ParticlesTest, UpdateStoppedFreezesEverything) {
  plainEmitter(true, 1000);
  // Starting an emitter is not enough: until startUpdate is called, frames passed to update have
  // no effect.
  fx_.start("e");
  runTo(1000);
  EXPECT_EQ(fx_.liveParticles(), 0u) << "no update started yet";
  fx_.startUpdate();
  runTo(1500);
  size_t n = fx_.liveParticles();
  EXPECT_GT(n, 0u);
  fx_.stopUpdate();
  runTo(3000);
  // A looping emitter at 10 a second would have added about 15 more in these 1500 ms.
  EXPECT_EQ(fx_.liveParticles(), n);
}

TEST_F(ParticlesTest, CleanUpDeletesParticlesTypesAndEmittersAndStopsTheUpdate) {
  plainEmitter(true, 1000);
  fx_.startUpdate();
  fx_.start("e");
  runTo(500);
  ASSERT_GT(fx_.liveParticles(), 0u);
  auto imgs = images(*layer_);
  fx_.cleanUp();
  EXPECT_FALSE(fx_.updating());
  EXPECT_FALSE(fx_.hasType("t"));
  EXPECT_FALSE(fx_.hasEmitter("e"));
  EXPECT_EQ(fx_.liveParticles(), 0u);
  EXPECT_EQ(layer_->numChildren(), 0u);
  for (const auto& img : imgs) EXPECT_TRUE(img->removed());
  // Everything can be built again under the same names.
  plainEmitter(false, 100, "again.png");
  fx_.startUpdate();
  fx_.start("e");
  runTo(1000);
  // One particle with the new file shows that the old type went with the clean-up; a surviving "t"
  // would have kept its first image.
  ASSERT_EQ(images(*layer_).size(), 1u);
  EXPECT_EQ(images(*layer_)[0]->file, "again.png");
}

TEST_F(ParticlesTest, OneShotBurstReleasesEveryRateAtOnceAndRemovesItsEmitter) {
  fx_.createType("StarsAndSmoke", still("PNG/fireStars.png", 400));
  fx_.createType("Explosion", still("PNG/fireExplode.png", 400));
  // A null parent means the default layer, and the final true marks the emitter for removal after
  // its burst.
  fx_.createEmitter("Fireworks1", 70, 40, 0, false, nullptr, true);
  fx_.attach("Fireworks1", "StarsAndSmoke", 3, 1000);
  fx_.attach("Fireworks1", "Explosion", 25, 1000);
  fx_.startUpdate();
  fx_.startOnce("Fireworks1");
  runTo(16);
  // In a burst the rate is a count, not a speed: 3 + 25 = 28 particles come in the first frame,
  // and the 1000 ms duration does not spread them out.
  EXPECT_EQ(fx_.liveParticles(), 28u);
  EXPECT_FALSE(fx_.hasEmitter("Fireworks1"));
  runTo(200);
  EXPECT_EQ(fx_.liveParticles(), 28u) << "released particles fly on";
  // The name is free again while the last burst is still in the air.
  fx_.createEmitter("Fireworks1", 0, 0, 0, false, nullptr, true);
  EXPECT_TRUE(fx_.hasEmitter("Fireworks1"));
  runTo(600);
  EXPECT_EQ(fx_.liveParticles(), 0u);
  // The old burst's group stays until its particles die at 400 ms of age, then goes too.
  EXPECT_EQ(layer_->numChildren(), 1u) << "only the new emitter's group is left";
}

TEST_F(ParticlesTest, AnEmitterWhoseParentWentEmitsNoMore) {
  auto sceneView = rt::newGroup(layer_.get());
  fx_.createType("t", still());
  fx_.createEmitter("e", 0, 0, 0, true, sceneView.get());
  fx_.attach("e", "t", 50, 1000);
  fx_.startUpdate();
  fx_.start("e");
  runTo(300);
  ASSERT_GT(fx_.liveParticles(), 0u);
  // Removing the parent takes the live particles with it and ends the run, though the emitter was
  // looping and nobody called stop.
  sceneView->removeSelf();
  runTo(600);
  EXPECT_EQ(fx_.liveParticles(), 0u);
  EXPECT_FALSE(fx_.running("e"));
  // The next visit builds the scene and its emitter anew under the same name.
  auto nextView = rt::newGroup(layer_.get());
  // The name must be free here without a cleanUp; if the dead emitter still held it, this call
  // would be ignored and nothing would appear in nextView. The type is still there and is not
  // created again.
  fx_.createEmitter("e", 0, 0, 0, true, nextView.get());
  fx_.attach("e", "t", 50, 1000);
  fx_.start("e");
  runTo(900);
  EXPECT_GT(images(*nextView).size(), 0u);
}

}  // namespace
