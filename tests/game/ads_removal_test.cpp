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
    app->showAds().show([&runs] { ++runs; }, "full");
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

}  // namespace
