// The one purchase procedure: the busy test, the request by build, the poll
// on the runtime's clock and each member's steps at every outcome.
#include "store_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

constexpr const char* kNotAvailable = "Store is not available\nat this time. Please\ntry again later.";

class PurchaseTest : public tztest::StoreFixture {
 protected:
  int buySounds() {
    int n = 0;
    for (const auto& p : rt->audio().played()) n += p.path.find("Kaching") != std::string::npos;
    return n;
  }
  bool boxShows(const std::string& text) {
    return app->popup().OK.isShowing() && app->popup().OK.text && app->popup().OK.text->text() == text;
  }
  // The hour as the extend screen's Buy Now asks for it.
  int hourSteps = 0;
  void buyHour() {
    app->myIAP.bought60min = false;
    app->myIAP.buy = true;
    shop().buy60Min([this] { ++hourSteps; });
  }
  float priceAlpha(int slot) {
    auto o = find("shop price " + std::to_string(slot));
    return o ? o->alpha : -1;
  }
};

TEST_F(PurchaseTest, PackOutcomeAt500IsSeenAt4000AndRedrawnAt5000) {
  startStore(StoreBuild::Google);
  openStoreScene();
  ASSERT_EQ(textOf("shop balance"), "My Gems: 100,000");
  rt->store().scriptOutcome(tz::productId(2), Outcome::Approve, 500);
  ASSERT_TRUE(tap(find("shop pack 3")));  // 15,000 gems
  EXPECT_EQ(purchases(), 1);
  EXPECT_EQ(priceAlpha(3), 0) << "the slot's price hides while it is bought";
  advance(500);
  EXPECT_EQ(savedGems(), 115000) << "granted and saved when the store answers";
  advance(3499);
  EXPECT_EQ(buySounds(), 0);
  advance(1);  // 4000 ms after the tap
  EXPECT_EQ(buySounds(), 1);
  EXPECT_EQ(textOf("shop balance"), "My Gems: 100,000");
  advance(999);
  EXPECT_EQ(priceAlpha(3), 0);
  advance(1);  // 5000
  EXPECT_EQ(textOf("shop balance"), "My Gems: 115,000");
  EXPECT_EQ(priceAlpha(3), 1);
  EXPECT_FALSE(busy());
  noErrors();
}

TEST_F(PurchaseTest, SecondPackWhileOneIsInFlightSendsNothing) {
  startStore(StoreBuild::Google);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(3), Outcome::Cancel, 2500);
  ASSERT_TRUE(tap(find("shop pack 1")));
  ASSERT_TRUE(tap(find("shop pack 4")));
  EXPECT_EQ(purchases(), 1);
  advance(2500);  // the answer frees the store
  dismissAlerts();
  rt->store().scriptOutcome(tz::productId(4), Outcome::Approve);
  ASSERT_TRUE(tap(find("shop pack 4")));
  EXPECT_EQ(purchases(), 2);
  advance(1);
  EXPECT_EQ(savedGems(), 105000);
}

TEST_F(PurchaseTest, AStaleOutcomeNeverCompletesALaterRequest) {
  startStore(StoreBuild::Google);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(4), Outcome::Approve, 100);
  ASSERT_TRUE(tap(find("shop pack 4")));
  // The player leaves before the look; the outcome stays unread.
  tap(find("shop close"));
  advance(600);
  EXPECT_EQ(savedGems(), 105000) << "a late outcome still grants and saves";
  dismissAlerts();
  // A new request waits for its own answer.
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(3), Outcome::None);
  ASSERT_TRUE(tap(find("shop pack 1")));
  advance(10000);
  EXPECT_EQ(buySounds(), 0);
  EXPECT_TRUE(busy()) << "still waiting for the store";
  EXPECT_EQ(priceAlpha(1), 0);
  noErrors();
}

TEST_F(PurchaseTest, PollEndsWhenTheGameSceneClosesThePanel) {
  startStore(StoreBuild::Google);
  shop().create({.from = tz::ShopOpener::From::Game, .back = [] {}});
  rt->store().scriptOutcome(tz::productId(5), Outcome::Approve, 3000);
  ASSERT_TRUE(tap(find("shop pack 2")));
  shop().closeGems();  // the game scene's own close: myIAP.buy stays true
  advance(250);
  EXPECT_FALSE(shop().shopOpen);
  advance(6000);
  EXPECT_EQ(savedGems(), 150000);
  EXPECT_EQ(buySounds(), 0) << "no look after the view went";
  EXPECT_FALSE(busy());
  noErrors();
}

TEST_F(PurchaseTest, GoogleWithoutAConnectionShowsTheBoxAndKeepsNoFlag) {
  startStore(StoreBuild::Google);
  online = false;
  shop().removeAds("android", false, [] {});
  EXPECT_TRUE(boxShows(kNotAvailable));
  app->popup().closeOK();
  buyHour();
  EXPECT_TRUE(boxShows(kNotAvailable));
  EXPECT_EQ(hourSteps, 0) << "the hour's step runs when the box closes";
  tapAt(240, 160);
  EXPECT_EQ(hourSteps, 1);
  EXPECT_FALSE(app->myIAP.bought60min.has_value());
  EXPECT_FALSE(app->myIAP.buy);
  EXPECT_FALSE(busy());
  EXPECT_EQ(purchases(), 0);
  online = true;
  rt->store().scriptOutcome(tz::productId(11), Outcome::None);
  buyHour();
  EXPECT_EQ(purchases(), 1);
}

TEST_F(PurchaseTest, HourOutcomes) {
  struct Case {
    Outcome outcome;
    std::optional<bool> bought;
    int addsSeconds;
  } cases[] = {{Outcome::Approve, true, 3600}, {Outcome::Cancel, false, 0}, {Outcome::Fail, false, 0}};
  for (const auto& c : cases) {
    TearDown();
    hourSteps = 0;
    startStore(StoreBuild::Google);
    writeDoc("tileSet.json", R"({"MT": 0, "MMT": 120})");
    rt->store().scriptOutcome(tz::productId(11), c.outcome, 500);
    buyHour();
    EXPECT_TRUE(rt->native().activityIndicator());
    advance(1999);
    EXPECT_EQ(hourSteps, 0);
    advance(1);  // the first look, 2000 ms after the request
    EXPECT_EQ(hourSteps, 1);
    EXPECT_EQ(app->myIAP.bought60min, c.bought);
    EXPECT_FALSE(app->myIAP.buy);
    EXPECT_FALSE(rt->native().activityIndicator());
    EXPECT_EQ(readDoc("tileSet.json")["MT"], c.addsSeconds);
    EXPECT_EQ(buySounds(), c.addsSeconds ? 1 : 0);
    advance(5000);
    EXPECT_EQ(hourSteps, 1) << "once";
  }
}

// A refused purchase's alert closes before the view's first look: the
// activity indicator goes with the alert, and the step still comes at the
// look. A request started meanwhile keeps its own indicator past the alert.
TEST_F(PurchaseTest, TheIndicatorGoesWithTheRefusalsAlert) {
  struct Case {
    Outcome outcome;
    const char* title;
    bool another;  // an ad removal is asked for before the alert closes
  } cases[] = {{Outcome::Cancel, "Cancelled", false},
               {Outcome::Fail, "Transaction Failed", false},
               {Outcome::Cancel, "Cancelled", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.another ? ", another request" : ""));
    TearDown();
    hourSteps = 0;
    startStore(StoreBuild::Google);
    rt->store().scriptOutcome(tz::productId(11), c.outcome, 300);
    buyHour();
    advance(400);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, c.title);
    EXPECT_TRUE(rt->native().activityIndicator());
    if (c.another) {
      rt->store().scriptOutcome(tz::productId(1), Outcome::None);
      shop().removeAds("android", false, nullptr);
      ASSERT_EQ(purchases(), 2);
    }
    dismissAlerts();
    EXPECT_EQ(rt->native().activityIndicator(), c.another);
    EXPECT_EQ(hourSteps, 0);
    advance(1700);  // the first look, 2000 ms after the request
    EXPECT_EQ(hourSteps, 1);
    if (!c.another) {
      EXPECT_FALSE(rt->native().activityIndicator());
    }
  }
}

TEST_F(PurchaseTest, HourRefusedAsBusyGoesStraightBack) {
  startStore(StoreBuild::Google);
  inFlight(4);
  buyHour();
  EXPECT_EQ(hourSteps, 1);
  EXPECT_FALSE(app->myIAP.bought60min.has_value());
  EXPECT_FALSE(app->popup().OK.isShowing());
  EXPECT_FALSE(rt->native().activityIndicator());
  EXPECT_EQ(purchases(), 1) << "only the pack's";
}

TEST_F(PurchaseTest, RemoveAdsFromTheHouseAdvert) {
  startStore(StoreBuild::Google);
  int done = 0;
  // Busy: the cancel box, whose closing runs the step.
  inFlight(2);
  app->myIAP.buy = true;
  shop().removeAds("android", true, [&] { ++done; });
  EXPECT_TRUE(boxShows("Your transaction was\ncancelled. Visit the\nstore to remove ads."));
  EXPECT_EQ(done, 0);
  tapAt(240, 160);
  EXPECT_EQ(done, 1);
  transaction("cancelled", 2);
  dismissAlerts();
  ASSERT_FALSE(busy());

  // Cancelled at the store: the step, then the cancel box.
  rt->store().scriptOutcome(tz::productId(1), Outcome::Cancel, 100);
  shop().removeAds("android", true, [&] { ++done; });
  advance(2000);
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(boxShows("Your transaction was\ncancelled. Visit the\nstore to remove ads."));
  EXPECT_FALSE(app->myIAP.buy);
  app->popup().closeOK();
  dismissAlerts();

  // Bought.
  app->myIAP.buy = true;
  rt->store().scriptOutcome(tz::productId(1), Outcome::Approve, 100);
  shop().removeAds("android", true, [&] { ++done; });
  advance(2000);
  EXPECT_EQ(done, 3);
  EXPECT_FALSE(app->isAdsOn);
  EXPECT_EQ(readDoc("data.json")["ADP"], 1);
}

TEST_F(PurchaseTest, NoSoundWithSoundEffectsOff) {
  startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 0, "SFX": false})");
  writeDoc("tileSet.json", R"({"MT": 0, "MMT": 120})");
  rt->store().scriptOutcome(tz::productId(11), Outcome::Approve);
  buyHour();
  advance(2000);
  EXPECT_EQ(app->myIAP.bought60min, std::optional<bool>(true));
  EXPECT_EQ(buySounds(), 0);
}

TEST_F(PurchaseTest, KindleCancelShowsNothingYetThePackIsFreed) {
  startStore(StoreBuild::Kindle);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(5), Outcome::Cancel, 200);
  ASSERT_TRUE(tap(find("shop pack 2")));
  advance(4000);
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(busy());
  advance(1000);
  EXPECT_EQ(priceAlpha(2), 1);
  EXPECT_EQ(savedGems(), 100000);
}

TEST_F(PurchaseTest, AppleStoreThatCannotPurchaseIsNotAvailable) {
  startStore(StoreBuild::Apple);
  openStoreScene();
  rt->store().canPurchase = false;
  ASSERT_TRUE(tap(find("shop pack 4")));
  EXPECT_TRUE(boxShows(kNotAvailable));
  EXPECT_EQ(purchases(), 0);
  EXPECT_FALSE(busy());
  EXPECT_EQ(priceAlpha(4), 1);
}

}  // namespace

// The game keeps the transaction ids it granted with the record, so the
// desktop store must not hand the same id out again in a later run.
TEST_F(PurchaseTest, APackBoughtInALaterRunIsGrantedToo) {
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    startStore(StoreBuild::Google, run == 1 ? R"({"SP": 3, "GLD": 100000})" : nullptr);
    openStoreScene();
    rt->store().scriptOutcome(tz::productId(2), Outcome::Approve, 500);
    ASSERT_TRUE(tap(find("shop pack 3")));  // 15,000 gems
    advance(5000);
    EXPECT_EQ(savedGems(), 100000 + 15000 * run);
  }
}
