#include <gtest/gtest.h>

#include "store/show_ads.h"
#include "support/app_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

class AdsTest : public tztest::HeadlessAppFixture {
 protected:
  tz::ShowAds& make(tz::BuildFlags f) {
    newApp(5, f);
    rt->probeOverride = [this] { return online; };
    app->module<tz::ShowAds>().startAds();
    return app->module<tz::ShowAds>();
  }
  tz::ShowAds& ads() { return app->module<tz::ShowAds>(); }
  tz::Step step() {
    return [this] { ++runs; };
  }
  void showOne() { ads().show(step(), "full"); }
  // The house advert on show is closed once its CLOSE works.
  void closeHouseAdvert() {
    advance(1500);
    ASSERT_TRUE(find("advertClose"));
    tap(find("advertClose"));
  }
  size_t videoShows() const {
    size_t n = 0;
    for (const auto& c : rt->ads().calls())
      if (c.what == "show") ++n;
    return n;
  }
  std::vector<rt::AdEvent> script(std::initializer_list<rt::AdEvent> events) { return events; }

  bool online = true;
  int runs = 0;
};

TEST_F(AdsTest, RemovedAdvertsRunTheStepBeforeShowReturns) {
  make(flagsFor(StoreBuild::Google));
  app->data.ADP = 1;
  showOne();
  // The clock is not moved between the show and this check, so a step put off to a timer would
  // fail here.
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(showsText("LOADING..."));
  EXPECT_FALSE(find("houseAdvert"));
  EXPECT_FALSE(ads().adsOn);
  EXPECT_EQ(ads().vungleView, "none");
  EXPECT_EQ(videoShows(), 0u);
  ads().nextAction();  // the do-nothing step now
  ads().goFirst();
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, OfflineHouseAdvertsRotateThroughTheFourGames) {
  make(flagsFor(StoreBuild::Google));
  online = false;
  // Shows 3 and 6 differ while the other places repeat the same two games, so it takes six shows
  // to meet all four and a seventh to see the round begin again.
  const char* expected[] = {"Fathomlark", "Skirrowfen", "Drossamer", "Fathomlark",
                            "Skirrowfen", "Pellucor",   "Fathomlark"};
  const char* pictures[] = {"PNG/advert_fm.png", "PNG/advert_sk.png", "PNG/advert_dro.png",
                            "PNG/advert_fm.png", "PNG/advert_sk.png", "PNG/advert_pel.png",
                            "PNG/advert_fm.png"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    showOne();
    EXPECT_EQ(ads().houseProduct, expected[i]);
    auto pic = std::static_pointer_cast<rt::Button>(find("houseAdvert"));
    ASSERT_TRUE(pic);
    EXPECT_EQ(std::static_pointer_cast<rt::ImageRect>(pic->upFace())->file, pictures[i]);
    closeHouseAdvert();
    EXPECT_EQ(runs, i + 1);
    EXPECT_FALSE(find("houseAdvert"));
    EXPECT_FALSE(showsText("LOADING..."));
  }
  EXPECT_EQ(videoShows(), 0u);
  EXPECT_EQ(app->data.ADHT, 0) << "offline shows leave the pacing alone";
}

TEST_F(AdsTest, APictureTapOpensTheGamesPageForTheBuild) {
  struct Case {
    tz::BuildFlags flags;
    int shows;  // the advert to tap: 1 Fathomlark, 3 Drossamer
    const char* url;
  } cases[] = {
      {flagsFor(StoreBuild::Google), 1, "market://details?id=com.vornwick.fathomlark"},
      {flagsFor(StoreBuild::Kindle), 1, "amzn://apps/android?p=com.vornwick.fathomlark"},
      {flagsFor(StoreBuild::Apple), 1, "itms-apps://itunes.apple.com/app/id000000000"},
      {flagsFor(StoreBuild::Google), 3, "https://www.vornwick.example/drossamer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // gtest calls TearDown() only after the whole test body, so each pass of the loop calls it by
    // hand before building its own app.
    TearDown();
    make(c.flags);
    online = false;
    runs = 0;
    for (int i = 1; i < c.shows; ++i) {
      showOne();
      closeHouseAdvert();
    }
    showOne();
    advance(1500);
    tap(find("houseAdvert"));
    ASSERT_FALSE(rt->native().urls().empty());
    EXPECT_EQ(rt->native().urls().back(), c.url);
    // The tap on the picture ends the advert and runs its step as well. With shows = 3, two closes
    // and one tap give 3.
    EXPECT_EQ(runs, c.shows);
    EXPECT_FALSE(find("houseAdvert"));
  }
}

TEST_F(AdsTest, CloseWorksFromFifteenHundredMillisecondsAndRunsTheStepOnce) {
  make(flagsFor(StoreBuild::Google));
  online = false;
  showOne();
  auto close = find("advertClose");
  auto remove = find("advertRemoveAds");
  ASSERT_TRUE(close);
  ASSERT_TRUE(remove);
  EXPECT_FLOAT_EQ(close->x, 240 - 190);
  EXPECT_FLOAT_EQ(remove->x, 240 + 190);
  // One millisecond short of 1500: both buttons are already there, but neither tap may act, so no
  // step runs and no purchase begins. The next millisecond makes the same CLOSE work.
  advance(1499);
  tap(close);
  tap(remove);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(find("houseAdvert"));
  EXPECT_FALSE(app->myIAP.buy);
  advance(1);
  tap(close);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(find("houseAdvert"));
  EXPECT_FALSE(ads().adsOn);
  EXPECT_FALSE(ads().vornOn);
  // Ending calls that come after the advert has gone must find no step left to run.
  ads().closeAdsNow();
  ads().goFirst();
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, WithoutPurchasesCloseStandsOnTheRightAndThereIsNoRemoveAds) {
  make(flagsFor(StoreBuild::Google, tz::Edition::Standard, false));
  online = false;
  showOne();
  EXPECT_FALSE(find("advertRemoveAds"));
  EXPECT_FALSE(showsText("REMOVE ADS"));
  ASSERT_TRUE(find("advertClose"));
  // Without REMOVE ADS, CLOSE takes its place at x = 430 instead of standing at x = 50.
  EXPECT_FLOAT_EQ(find("advertClose")->x, 240 + 190);
  closeHouseAdvert();
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, FourVideosThenAHouseAdvertWhenVideosAreAlwaysThere) {
  make(flagsFor(StoreBuild::Google));
  std::vector<int64_t> adht;
  std::vector<bool> house;
  for (int i = 0; i < 6; ++i) {
    // The count is taken afresh for each show, so the check below ties one video request to this
    // very show, or none when a house advert came up.
    const size_t before = videoShows();
    showOne();
    adht.push_back(app->data.ADHT);
    house.push_back(find("houseAdvert") != nullptr);
    EXPECT_EQ(videoShows(), before + (house.back() ? 0 : 1));
    if (house.back())
      closeHouseAdvert();
    else
      advance(3000);  // the stand-in's video ends by itself
    EXPECT_EQ(runs, i + 1);
    EXPECT_FALSE(rt->ads().cardUp());
  }
  // ADHT rises with each video. At 4 the fifth show is a house advert and sets it back to 0, so
  // the sixth is a video again and leaves 1.
  EXPECT_EQ(adht, (std::vector<int64_t>{1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(house, (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_F(AdsTest, UnavailableVideosFallBackToAHouseAdvert) {
  struct Case {
    std::vector<bool> answers;
    int64_t adhtAfter;
    bool house;
  } cases[] = {{{false, false}, 2, true}, {{false, true}, 3, true}, {{true}, 3, false}};
  // Every case starts from ADHT = 2. Two refusals leave it at 2; a refusal followed by a yes
  // raises it to 3 but still shows the house advert; an immediate yes raises it to 3 and plays the
  // video. The emptied queue proves that a refusal is followed by a second question.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adhtAfter);
    TearDown();
    make(flagsFor(StoreBuild::Google));
    runs = 0;
    app->data.ADHT = 2;
    for (bool a : c.answers) rt->ads().availability.push_back(a);
    showOne();
    EXPECT_EQ(app->data.ADHT, c.adhtAfter);
    EXPECT_EQ(find("houseAdvert") != nullptr, c.house);
    EXPECT_TRUE(rt->ads().availability.empty());
  }
}

TEST_F(AdsTest, KindleShowsOnlyHouseAdverts) {
  make(flagsFor(StoreBuild::Kindle));
  EXPECT_FALSE(rt->ads().started());
  // Six shows go past the fifth, where the video builds change over, and the connection is up, so
  // the house adverts here come from the build and not from being offline.
  for (int i = 0; i < 6; ++i) {
    showOne();
    EXPECT_TRUE(find("houseAdvert"));
    closeHouseAdvert();
  }
  EXPECT_EQ(runs, 6);
  EXPECT_EQ(videoShows(), 0u);
}

TEST_F(AdsTest, TheStepRunsAtTheEndOfTheVideoByBuild) {
  struct Case {
    tz::BuildFlags flags;
    int runsAfterAdEnd;
    const char* viewAfterAdEnd;
  } cases[] = {{flagsFor(StoreBuild::Google), 0, "completed"},
               {flagsFor(StoreBuild::Apple), 1, "none"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.viewAfterAdEnd);
    TearDown();
    make(c.flags);
    runs = 0;
    rt->ads().scripts.push_back(
        {{"adStart", false, "", 0}, {"adEnd", false, "", 1000}, {"adView", false, "", 1500}});
    showOne();
    advance(500);
    EXPECT_EQ(ads().vungleView, "video");
    EXPECT_TRUE(ads().adsOn);
    EXPECT_TRUE(showsText("LOADING..."));
    // The clock now stands at 1200 ms, between adEnd at 1000 and adView at 1500. The Google build
    // still waits for adView, while the Apple build has already run its step; at 1700 ms the late
    // adView must not run it again.
    advance(700);
    EXPECT_EQ(runs, c.runsAfterAdEnd);
    EXPECT_EQ(ads().vungleView, c.viewAfterAdEnd);
    advance(500);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ads().vungleView, "none");
    EXPECT_FALSE(showsText("LOADING..."));
    EXPECT_FALSE(ads().adsOn);
  }
}

TEST_F(AdsTest, AnotherProvidersEventEndsTheShowTwoSecondsLater) {
  make(flagsFor(StoreBuild::Google));
  rt->ads().scripts.push_back({{"adStart", false, "othernet", 100}});
  showOne();
  advance(100);
  EXPECT_EQ(ads().adNetwork, "othernet");
  // The foreign event came at 100 ms. The text changes 500 ms after it, at 600, and the step runs
  // 2000 ms after it, at 2100; each limit is checked one millisecond early and then on time.
  advance(499);
  EXPECT_FALSE(showsText("ALMOST THERE..."));
  advance(1);
  EXPECT_TRUE(showsText("ALMOST THERE..."));
  advance(1499);
  EXPECT_EQ(runs, 0);
  advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(showsText("ALMOST THERE..."));
}

TEST_F(AdsTest, AnErrorDrawsOneHouseAdvertAndItsCloseRunsTheStepOnce) {
  make(flagsFor(StoreBuild::Google));
  rt->ads().scripts.push_back({{"adStart", false, "", 0}, {"adStart", true, "", 200}});
  showOne();
  advance(200);
  ASSERT_TRUE(find("houseAdvert"));
  EXPECT_EQ(app->data.ADH, 1);
  EXPECT_EQ(app->data.ADHT, 2) << "one more after the video's 1";
  rt->ads().injectEvent("adStart", true);  // a second error only hides the video
  advance(0);
  EXPECT_EQ(app->data.ADH, 1);
  EXPECT_EQ(app->data.ADHT, 2);
  closeHouseAdvert();
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, EventsAfterTheEndOfAShowChangeNothing) {
  make(flagsFor(StoreBuild::Apple));
  // A repeated end and a late error of the same video.
  rt->ads().scripts.push_back({{"adStart", false, "", 0},
                               {"adEnd", false, "", 500},
                               {"adEnd", false, "", 700},
                               {"adStart", true, "", 900}});
  showOne();
  // On this build the adEnd at 500 ms finishes the show, so the events at 700 and 900 arrive with
  // no show to act on.
  advance(1000);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(find("houseAdvert"));
  // Events of no show, and a stray error, once nothing is under way.
  rt->ads().injectEvent("adEnd");
  rt->ads().injectEvent("adStart", true);
  rt->ads().injectEvent("adStart", false, "othernet");
  advance(3000);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(find("houseAdvert"));
  EXPECT_FALSE(showsText("LOADING..."));
}

TEST_F(AdsTest, EventsBeforeTheFirstShowChangeNothing) {
  make(flagsFor(StoreBuild::Google));
  // startAds() has already run in make(), so only the lack of a show keeps this error from drawing
  // a house advert or changing the network name.
  rt->ads().injectEvent("adStart", true, "othernet");
  advance(100);
  EXPECT_EQ(ads().adNetwork, "vornwick");
  EXPECT_FALSE(find("houseAdvert"));
  EXPECT_EQ(app->data.ADHT, 0);
}

TEST_F(AdsTest, AVideoThatNeverEndsIsClosedAfterThirtySeconds) {
  make(flagsFor(StoreBuild::Google));
  rt->ads().scripts.push_back({{"adStart", false, "", 0}});
  rt->ads().scripts.back().push_back({"adClick", false, "", 40000});  // keeps the card up
  showOne();
  advance(29999);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(showsText("LOADING..."));
  EXPECT_TRUE(rt->ads().cardUp());
  advance(1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(showsText("LOADING..."));
  EXPECT_FALSE(rt->ads().cardUp());
  // Moves the clock to 50000 ms, past the click scripted for 40000, to prove that nothing left of
  // the closed video runs the step again.
  advance(20000);
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, TheBackKeysStepEndsTheVideoAndTheEndDoesNotRunItAgain) {
  make(flagsFor(StoreBuild::Google));
  rt->ads().scripts.push_back(
      {{"adStart", false, "", 0}, {"adEnd", false, "", 1000}, {"adView", false, "", 1500}});
  showOne();
  advance(100);
  rt::OverlayStack& stack = rt->stage().overlayStack();
  ASSERT_TRUE(stack.has("advert"));
  ASSERT_TRUE(stack.back());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(stack.has("advert"));
  // Passes the times of the scripted adEnd and adView, either of which could otherwise end the
  // show a second time.
  advance(2000);
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsTest, EachShowRunsItsOwnStep) {
  make(flagsFor(StoreBuild::Google));
  online = false;
  int first = 0, second = 0;
  // The steps hold references to local counters, so each show is closed before the test returns. A
  // presenter that kept the first step would count 2 and 0 here.
  ads().show([&] { ++first; });
  closeHouseAdvert();
  ads().show([&] { ++second; });
  closeHouseAdvert();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

}  // namespace
