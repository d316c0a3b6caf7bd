#include <gtest/gtest.h>

#include "store/store.h"
#include "support/app_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

class StoreTest : public tztest::AppFixture {
 protected:
  void startStore(StoreBuild s, const char* record = R"({"SP": 3, "GLD": 100000})") {
    writeDoc("data.json", record);
    makeApp(flagsFor(s));
    for (int n = 1; n <= 11; ++n) {
      rt::StoreProduct p;
      p.productIdentifier = tz::productId(n);
      p.title = "P" + std::to_string(n);
      p.price = 0.99 * n;
      p.localizedPrice = n == 3 ? "" : "$" + std::to_string(n) + ".99";
      rt->store().catalogue.push_back(p);
    }
    start(1500);
  }
  void transaction(const std::string& state, int n, nlohmann::json extra = nullptr) {
    rt->store().injectTransaction(state, tz::productId(n), std::move(extra));
    advance(1);
    for (const auto& e : rt->errors()) ADD_FAILURE() << e;
  }
  std::vector<rt::AlertInfo> alerts() { return rt->native().openAlerts(); }
};

TEST_F(StoreTest, ProductListIsLoaded) {
  startStore(StoreBuild::Apple);
  ASSERT_EQ(app->myIAP.validProducts.size(), 11u);
  EXPECT_EQ(app->myIAP.validProducts[1].productIdentifier, "com.vornwick.tazzerin.gem15");
  EXPECT_TRUE(app->myIAP.invalidProducts.empty());
}

TEST_F(StoreTest, KindleCopiesPricesByProductNumber) {
  startStore(StoreBuild::Kindle);
  ASSERT_EQ(app->myIAP.kindleProducts.size(), 11u);
  EXPECT_EQ(app->myIAP.kindleProducts[4]["productIdentifier"], "com.vornwick.tazzerin.gem50");
  EXPECT_EQ(app->myIAP.kindleProducts[4]["localizedPrice"], "$5.99");
}

TEST_F(StoreTest, GrantsPutTheProductIntoTheRecord) {
  struct Case {
    int n;
    const char* key;
    nlohmann::json value;
  } cases[] = {{1, "ADP", 1},          {2, "GLD", 115000},  {3, "GLD", 350000},
               {4, "GLD", 105000},     {5, "GLD", 150000},  {6, "GLD", 150000},
               {8, "SWP", true},       {9, "SMP", true},    {10, "VWP", true}};
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    startStore(StoreBuild::Google);
    app->myIAP.processingStore[c.n] = true;
    app->myIAP.productBought = c.n;
    transaction("purchased", c.n);
    EXPECT_EQ(app->myIAP.isPaid, tz::PaidState::Yes) << c.n;
    EXPECT_FALSE(app->myIAP.processingStore[c.n]);
    EXPECT_EQ(readDoc("data.json")[c.key], c.value) << c.n;  // saved at once
    EXPECT_EQ(app->isAdsOn, c.n != 1) << c.n;
    // Consumables are consumed on Google builds.
    const bool consumed = rt->store().called("consumePurchase");
    EXPECT_EQ(consumed, c.n >= 2 && c.n <= 6) << c.n;
  }
}

TEST_F(StoreTest, PurchaseAlertsByBuild) {
  startStore(StoreBuild::Apple);
  app->myIAP.productBought = 2;
  transaction("purchased", 2);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "Transction Successful");
  EXPECT_EQ(alerts()[0].message, "You purchased 15,000 Gem Pack Pack for $2.99");
  rt->native().pressAlert(1);
  // No localized price: the plain price.
  app->myIAP.productBought = 3;
  transaction("purchased", 3);
  EXPECT_EQ(alerts()[0].message, "You purchased 250,000 Gem Pack for 2.97");
  EXPECT_TRUE(rt->store().called("finishTransaction"));
  EXPECT_FALSE(rt->store().called("consumePurchase"));

  TearDown();
  dir.clear();
  startStore(StoreBuild::Google);
  app->myIAP.productBought = 6;
  transaction("purchased", 6);
  EXPECT_EQ(alerts()[0].message, "You purchased 50,000 Gem Pack at Special Discount.");
  EXPECT_FALSE(rt->store().called("finishTransaction"));
}

TEST_F(StoreTest, STileStepRunsWhenTheAlertIsDismissed) {
  startStore(StoreBuild::Apple);
  int placed = 0;
  app->myIAP.tileS = [&] { ++placed; };
  app->myIAP.productBought = 7;
  transaction("purchased", 7);
  EXPECT_EQ(placed, 0);
  EXPECT_FALSE(app->myIAP.tileS);  // cleared by the grant
  rt->native().pressAlert(1);
  rt->runPosted();
  EXPECT_EQ(placed, 1);

  TearDown();
  dir.clear();
  startStore(StoreBuild::Kindle);
  placed = 0;
  app->myIAP.tileS = [&] { ++placed; };
  app->myIAP.productBought = 7;
  transaction("purchased", 7);
  EXPECT_EQ(placed, 1);  // at once, no alert
  EXPECT_TRUE(alerts().empty());
}

TEST_F(StoreTest, HourIsAddedToTheSavedBoardAndTakenBack) {
  startStore(StoreBuild::Google);
  writeDoc("tileSet.json", R"({"MT": 1200, "MMT": "4200", "CGS": true})");
  app->myIAP.productBought = 11;
  transaction("purchased", 11);
  nlohmann::json t = readDoc("tileSet.json");
  EXPECT_EQ(t["MT"], 4800);
  EXPECT_EQ(t["MMT"], 7800);  // a numeric text counts
  EXPECT_EQ(t["CGS"], true);
  ASSERT_TRUE(app->myIAP.bought60min.has_value());
  EXPECT_TRUE(*app->myIAP.bought60min);

  writeDoc("tileSet.json", R"({"MT": 1200, "MMT": 4200})");
  transaction("revoked", 11);
  t = readDoc("tileSet.json");
  EXPECT_EQ(t["MT"], 0);
  EXPECT_EQ(t["MMT"], 600);
  EXPECT_EQ(alerts().back().title, "Purchase Revoked");
  EXPECT_EQ(alerts().back().message, "You have revoked your purchase of 60 minutes extension.");
}

TEST_F(StoreTest, RefundHasNoFloorUnderGems) {
  startStore(StoreBuild::Apple);
  transaction("refunded", 3);
  EXPECT_EQ(readDoc("data.json")["GLD"], -150000);
  EXPECT_EQ(alerts().back().title, "Refund Made");
  EXPECT_EQ(alerts().back().message,
            "As you requested, we refunded your money and cancelled your purchase of 250,000 "
            "gems.");
  EXPECT_EQ(app->myIAP.isPaid, tz::PaidState::No);
}

TEST_F(StoreTest, RestoresByBuild) {
  // Google: a purchased event without a request is a restore of permanent products.
  startStore(StoreBuild::Google);
  transaction("purchased", 8);
  transaction("purchased", 3);
  EXPECT_EQ(readDoc("data.json")["SWP"], true);
  EXPECT_EQ(readDoc("data.json")["GLD"], 100000);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "Successfully Restored");
  EXPECT_EQ(alerts()[0].message, "Permanent Swap Powerup is restored.");
  transaction("restored", 9);
  EXPECT_EQ(readDoc("data.json")["SMP"], false);

  TearDown();
  dir.clear();
  startStore(StoreBuild::Apple);
  transaction("purchased", 1);  // no request in flight: nothing granted
  EXPECT_EQ(readDoc("data.json")["ADP"], 0);
  EXPECT_TRUE(rt->store().called("finishTransaction"));
  transaction("restored", 1);
  EXPECT_EQ(readDoc("data.json")["ADP"], 1);
  EXPECT_EQ(alerts().back().message, "Play Ad Free status is restored.");
}

TEST_F(StoreTest, CancelsAndFailuresFreeTheStore) {
  struct Case {
    StoreBuild store;
    const char* state;
    nlohmann::json extra;
    tz::PaidState paid;
    const char* alert;  // nullptr: none
  } cases[] = {
      {StoreBuild::Kindle, "cancelled", nullptr, tz::PaidState::Cancelled, nullptr},
      {StoreBuild::Apple, "cancelled", nullptr, tz::PaidState::Cancelled, "Transaction has been cancelled."},
      {StoreBuild::Google, "failed", {{"errorString", "card declined"}}, tz::PaidState::Failed,
       "Your purchase did not go through for the following reason:  card declined"},
      {StoreBuild::Apple, "failed", {{"errorType", "restoredFailed"}}, tz::PaidState::Failed,
       "Your request to restore purchased items failed"},
      {StoreBuild::Apple, "failed", nullptr, tz::PaidState::Failed, nullptr},
      {StoreBuild::Google, "weird", nullptr, tz::PaidState::Failed,
       "Your purchase did not go through for unknown reason."},
  };
  for (const auto& c : cases) {
    TearDown();
    dir.clear();
    startStore(c.store);
    app->myIAP.processingStore[4] = true;
    app->myIAP.productBought = 4;
    transaction(c.state, 4, c.extra);
    EXPECT_EQ(app->myIAP.isPaid, c.paid) << c.state;
    EXPECT_FALSE(app->myIAP.processingStore[4]) << c.state;
    if (c.alert) {
      ASSERT_EQ(alerts().size(), 1u) << c.state;
      EXPECT_EQ(alerts()[0].message, c.alert);
    } else {
      EXPECT_TRUE(alerts().empty()) << c.state;
    }
    EXPECT_EQ(readDoc("data.json")["GLD"], 100000);
  }
}

TEST_F(StoreTest, UnknownProductChangesNothing) {
  startStore(StoreBuild::Kindle);
  rt->store().injectTransaction("refunded", "com.other.thing");
  advance(1);
  EXPECT_EQ(readDoc("data.json")["GLD"], 100000);
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(rt->store().called("finishTransaction"));
}

}  // namespace
