// REMOVE ADS on a house advert buys the ad removal through the store; every
// outcome ends the advert and runs its step once.
#include <gtest/gtest.h>

#include "store/show_ads.h"
#include "store_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

class AdsRemovalTest : public tztest::StoreFixture {};

TEST_F(AdsRemovalTest, RemoveAdsBuysTheRemovalAndEndsTheAdvert) {
  struct Case {
    Outcome outcome;
    bool removed;
  };
  for (const Case c : {Case{Outcome::Approve, true}, Case{Outcome::Cancel, false}}) {
    SCOPED_TRACE(c.removed ? "approved" : "cancelled");
    startStore(StoreBuild::Google);
    int runs = 0;
    online = false;  // a house advert
    rt->store().scriptOutcome(tz::productId(1), c.outcome, 300);
    app->module<tz::ShowAds>().show([&runs] { ++runs; }, "full");
    advance(1500);
    ASSERT_TRUE(find("advertRemoveAds"));
    online = true;  // the store needs the connection
    tap(find("advertRemoveAds"));
    advance(3000);
    if (!c.removed) {
      EXPECT_TRUE(showsText("Your transaction was\ncancelled. Visit the\nstore to remove ads."));
      tapAt(240, 160);  // its OK
      advance(100);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(find("houseAdvert"));
    EXPECT_EQ(app->data.ADP == 1, c.removed);
    EXPECT_EQ(readDoc("data.json").value("ADP", 0) == 1, c.removed);
  }
}

// The store never answers REMOVE ADS: the advert's CLOSE still ends it (with
// its indicator) and runs its step once; the unanswered request no longer
// blocks the next purchases, and its late answer removes the adverts once.
TEST_F(AdsRemovalTest, AnUnansweredRemovalNeitherBlocksCloseNorLaterPurchases) {
  startStore(StoreBuild::Google);
  int runs = 0;
  online = false;  // a house advert
  app->module<tz::ShowAds>().show([&runs] { ++runs; }, "full");
  advance(1500);
  online = true;
  rt->store().scriptOutcome(tz::productId(1), Outcome::None);
  ASSERT_TRUE(tap(find("advertRemoveAds")));
  EXPECT_EQ(purchases(), 1);
  advance(20000);
  ASSERT_TRUE(find("advertClose"));
  ASSERT_TRUE(tap(find("advertClose")));
  advance(100);
  EXPECT_FALSE(find("houseAdvert"));
  EXPECT_FALSE(rt->native().activityIndicator());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  EXPECT_FALSE(app->module<tz::Purchases>().busy()) << "the advert's request went with it";

  // A pack in the store is asked for, not refused as busy.
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(2), Outcome::Approve, 200);
  ASSERT_TRUE(tap(find("shop pack 3")));  // 15,000 gems
  EXPECT_EQ(purchases(), 2);
  advance(5000);
  EXPECT_EQ(savedGems(), 115000);
  dismissAlerts();
  ASSERT_TRUE(tap(find("shop close")));
  advance(1000);

  // The next advert's REMOVE ADS is asked for, not refused as busy.
  online = false;
  app->module<tz::ShowAds>().show([&runs] { ++runs; }, "full");
  advance(1500);
  online = true;
  rt->store().scriptOutcome(tz::productId(1), Outcome::None);
  ASSERT_TRUE(tap(find("advertRemoveAds")));
  EXPECT_EQ(purchases(), 3);
  EXPECT_FALSE(showsText("Your transaction was\ncancelled. Visit the\nstore to remove ads."));
  ASSERT_TRUE(tap(find("advertClose")));
  advance(100);
  EXPECT_EQ(runs, 2);

  // The first request's answer at last: the adverts go, once.
  transaction("purchased", 1, {{"identifier", "LATE-ADS"}});
  EXPECT_EQ(app->data.ADP, 1);
  EXPECT_EQ(readDoc("data.json").value("ADP", 0), 1);
  ASSERT_EQ(alerts().size(), 1u);
  dismissAlerts();
  transaction("purchased", 1, {{"identifier", "LATE-ADS"}});
  EXPECT_TRUE(alerts().empty()) << "granted once";
  EXPECT_EQ(runs, 2) << "no advert step runs again";
  noErrors();
}

}  // namespace
