// The new-high-score notice: its texts, the five bursts, OK armed with the
// last one, and nothing firing after it has gone.
#include <cstddef>
#include <memory>
#include <new>

#include "store/top_spin.h"
#include "store_fixture.h"

namespace {

using tz::StoreBuild;

// Steps the app's clock to the exact millisecond at which the notice should change, then reads two
// signs: oks, raised by the continuation given to showHighScore, and the count of played sounds
// whose path holds "Fireworks". show and the count reach through the app and runtime that
// startStore makes, so a test starts the store first.
class NoticeTest : public tztest::StoreFixture {
 protected:
  int oks = 0;
  void show(int64_t score) { app->module<tz::TopSpin>().showHighScore(score, [this] { ++oks; }); }
  int fireworkSounds() {
    int n = 0;
    for (const auto& p : rt->audio().played()) n += p.path.find("Fireworks") != std::string::npos;
    return n;
  }
};

TEST_F(NoticeTest, OkIsArmedWithTheLastBurst) {
  startStore(StoreBuild::Google);
  show(1234567);
  EXPECT_TRUE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_TRUE(showsText("Congratulations!"));
  EXPECT_TRUE(showsText("You made a new high\nscore of 1,234,567!"));
  EXPECT_TRUE(showsText("OK"));
  // The last burst comes at 1000 ms. At 999 the tap still lands on the button, so ASSERT_TRUE
  // holds, but the continuation must not run; one millisecond later the same tap counts.
  advance(999);
  ASSERT_TRUE(tap(find("notice ok")));
  EXPECT_EQ(oks, 0);
  EXPECT_TRUE(app->module<tz::TopSpin>().highScoreOn());
  advance(1);
  ASSERT_TRUE(tap(find("notice ok")));
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_FALSE(showsText("Congratulations!"));
  tapAt(240, 235);
  EXPECT_EQ(oks, 1);
  noErrors();
}

TEST_F(NoticeTest, FiveBurstsWithTheirSoundAndParticles) {
  startStore(StoreBuild::Google);
  show(500);
  EXPECT_EQ(fireworkSounds(), 1);
  advance(20);
  EXPECT_GT(rt->particles().liveParticles(), 0u) << "the first burst flies";
  const int64_t at[] = {100, 400, 650, 1000};
  int64_t now = 20;
  // Each round stops 1 ms before a burst is due, checks that the count has not moved, then steps
  // the last millisecond. For k = 1, now is 100, so advance(299) reaches 399 with two sounds
  // heard, and the third comes at 400.
  for (int k = 0; k < 4; ++k) {
    advance(at[k] - now - 1);
    EXPECT_EQ(fireworkSounds(), k + 1);
    advance(1);
    EXPECT_EQ(fireworkSounds(), k + 2);
    now = at[k];
  }
  advance(3000);
  EXPECT_EQ(fireworkSounds(), 5);
}

TEST_F(NoticeTest, NoSoundWithSoundEffectsOff) {
  startStore(StoreBuild::Google, R"({"SP": 3, "SFX": false})");
  show(500);
  // Past the last burst at 1000 ms, so OK must be armed even though nothing sounded.
  advance(1500);
  EXPECT_EQ(fireworkSounds(), 0);
  EXPECT_TRUE(tap(find("notice ok")));
  EXPECT_EQ(oks, 1);
}

TEST_F(NoticeTest, ClosedNoticeFiresNothingMore) {
  startStore(StoreBuild::Google);
  show(800);
  // Falls between the bursts at 100 and 400 ms, so some are still pending when the notice closes.
  advance(300);
  app->module<tz::TopSpin>().closeCongrats();  // the back key
  EXPECT_FALSE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_FALSE(find("notice ok"));
  const int sounds = fireworkSounds();
  advance(2000);
  EXPECT_EQ(fireworkSounds(), sounds);
  EXPECT_EQ(oks, 0) << "its continuation does not run";

  // Left by a scene change: the remaining bursts stop, nothing is touched.
  show(900);
  rt->scenes().gotoScene("menu_store", rt::SceneEffect::None);
  rt->particles().cleanUp();  // as the game scene's exit does
  advance(2000);
  EXPECT_FALSE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_EQ(fireworkSounds(), sounds + 1);
  EXPECT_EQ(oks, 0);
  noErrors();
}

// A scene left and entered again is a new visit, though it takes the old
// one's place in memory: the notice over the old visit ends.
struct SceneInOnePlace : rt::Scene {
  // Hands out the same static buffer each time, so one instance may live at a time. The test goes
  // through menu_store in between to end the first before the second is made.
  static void* operator new(size_t n) {
    alignas(std::max_align_t) static unsigned char place[4096];
    if (n > sizeof place) throw std::bad_alloc();
    return place;
  }
  static void operator delete(void*) {}
};

TEST_F(NoticeTest, ANewVisitInTheOldVisitsPlaceEndsTheNotice) {
  startStore(StoreBuild::Google);
  rt->scenes().define("one place", [] { return std::make_unique<SceneInOnePlace>(); });
  rt->scenes().gotoScene("one place", rt::SceneEffect::None);
  rt->runPosted();
  const rt::Scene* before = rt->scenes().currentScene();
  show(900);
  rt->scenes().gotoScene("menu_store", rt::SceneEffect::None);
  rt->runPosted();
  rt->scenes().gotoScene("one place", rt::SceneEffect::None);
  rt->runPosted();
  // Compares addresses alone; the scene that before pointed to has ended and must not be read
  // through it.
  ASSERT_EQ(rt->scenes().currentScene(), before) << "the same place";
  advance(2000);
  EXPECT_FALSE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_EQ(fireworkSounds(), 1) << "no burst after the first";
  EXPECT_EQ(oks, 0);
  noErrors();
}

}  // namespace
