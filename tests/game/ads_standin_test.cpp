#include <gtest/gtest.h>

#include <sstream>

#include "platform/backends/script.h"
#include "support/app_fixture.h"

namespace {

class AdsStandInTest : public tztest::HeadlessAppFixture {
 protected:
  void SetUp() override {
    newApp(3, tztest::flagsFor(tz::StoreBuild::Google));
    rt->ads().init("vungle", "app", [this](const rt::ServiceEvent& e) {
      // The form is type, "!" for an error, "/provider" and "#show", as in "adStart!/othernet#2".
      // A missing show number prints as -1.
      seen.push_back(e.type + (e.isError ? "!" : "") + "/" + e.data.value("provider", "") + "#" +
                     std::to_string(e.data.value("show", -1)));
    });
  }
  std::vector<std::string> seen;
};

TEST_F(AdsStandInTest, AvailabilityAnswersComeFromTheQueueThenTheDefault) {
  rt->ads().availability = {false, true, false};
  rt->ads().available = true;
  std::vector<bool> got;
  for (int i = 0; i < 5; ++i) got.push_back(rt->ads().isAdAvailable());
  // The three queued answers are used up from the front; the fourth and fifth questions get the
  // default, true.
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true, true}));
}

TEST_F(AdsStandInTest, TheDefaultVideoIsACardThatEndsByItself) {
  const int n = rt->ads().show("interstitial");
  EXPECT_EQ(n, 1);
  advance(0);
  EXPECT_TRUE(rt->ads().cardUp());
  EXPECT_TRUE(showsText("VIDEO ADVERT"));
  // The card takes the taps meant for the screen beneath.
  EXPECT_TRUE(tapAt(240, 160));
  advance(rt->ads().cardMs + 100);
  EXPECT_FALSE(rt->ads().cardUp());
  EXPECT_FALSE(showsText("VIDEO ADVERT"));
  EXPECT_EQ(seen, (std::vector<std::string>{"adStart/vungle#1", "adEnd/vungle#1",
                                            "adView/vungle#1"}));
}

TEST_F(AdsStandInTest, HideStopsTheShowsEventsAndTheNextShowHasItsOwnNumber) {
  rt->ads().scripts.push_back({{"adStart", false, "", 0}, {"adEnd", false, "", 500}});
  rt->ads().show("interstitial");
  advance(100);
  rt->ads().hide();
  EXPECT_FALSE(rt->ads().cardUp());
  // Reaches 1100 ms, well past the adEnd set for 500, so its absence from `seen` is due to hide().
  advance(1000);
  EXPECT_EQ(seen, (std::vector<std::string>{"adStart/vungle#1"}));
  rt->ads().scripts.push_back({{"adStart", true, "othernet", 0}});
  EXPECT_EQ(rt->ads().show("interstitial"), 2);
  advance(0);
  EXPECT_EQ(seen.back(), "adStart!/othernet#2");
  EXPECT_FALSE(rt->ads().cardUp()) << "an error is no video";
}

TEST_F(AdsStandInTest, ScriptLinesQueueAnswersAndShows) {
  std::ostringstream out, err;
  rt::ScriptDriver d(*rt, out, err);
  std::istringstream in(
      "ad-available no yes\n"
      "ad-script adStart adEnd@300 adView/othernet@400!\n"
      "ad-event adClick\n");
  EXPECT_EQ(d.run(in), 0) << err.str();
  ASSERT_EQ(rt->ads().availability.size(), 2u);
  EXPECT_FALSE(rt->ads().availability[0]);
  ASSERT_EQ(rt->ads().scripts.size(), 1u);
  const auto& s = rt->ads().scripts[0];
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].delayMs, 300);
  EXPECT_EQ(s[2].provider, "othernet");
  EXPECT_TRUE(s[2].isError);
  // An event sent outside a show carries the number 0.
  EXPECT_EQ(seen.back(), "adClick/vungle#0");
  // Each bad line gets its own driver and streams, so the result 2 and the error text can come
  // from that line alone. A delay is refused for ad-event though ad-script accepts it.
  for (const char* bad : {"ad-available maybe\n", "ad-script adEnd@x\n", "ad-script @5\n",
                          "ad-event adEnd@100\n", "ad-script a/b/c$\n"}) {
    SCOPED_TRACE(bad);
    std::ostringstream o, e;
    rt::ScriptDriver d2(*rt, o, e);
    std::istringstream i(bad);
    EXPECT_EQ(d2.run(i), 2);
    EXPECT_FALSE(e.str().empty());
  }
}

}  // namespace
