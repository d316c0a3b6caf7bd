// Purchases that no request waits for, requests the store never answers,
// take-backs of what was never granted, and the kept transaction ids.
#include "flow_fixture.h"
#include "store_fixture.h"

namespace {

using tz::StoreBuild;

class RequestTest : public tztest::StoreFixture {
 protected:
  int calls(const std::string& what) {
    int n = 0;
    for (const auto& c : rt->store().calls()) n += c.what == what;
    return n;
  }
};

// A purchase delivered with no request in flight (bought before a kill, or
// re-delivered by a Kindle restore) is granted by its own product, said in
// the build's alert, and then finished or consumed.
TEST_F(RequestTest, APurchaseNoRequestWaitsForIsGrantedByItsOwnProduct) {
  struct Case {
    StoreBuild store;
    bool alert, finished, consumed;
  } cases[] = {{StoreBuild::Apple, true, true, false},
               {StoreBuild::Google, true, false, true},
               {StoreBuild::Kindle, false, true, false}};
  for (const auto& c : cases) {
    TearDown();
    startStore(c.store);
    transaction("purchased", 2, {{"identifier", "KILLED-1"}});
    EXPECT_EQ(savedGems(), 115000) << int(c.store);
    if (c.alert) {
      ASSERT_EQ(alerts().size(), 1u) << int(c.store);
      EXPECT_EQ(alerts()[0].title, "Transction Successful");
      EXPECT_NE(alerts()[0].message.find("15,000 Gem Pack"), std::string::npos);
    } else {
      EXPECT_TRUE(alerts().empty());
    }
    EXPECT_EQ(calls("finishTransaction") > 0, c.finished) << int(c.store);
    EXPECT_EQ(calls("consumePurchase"), c.consumed ? 1 : 0) << int(c.store);
    // The same transaction again (a second re-delivery): no second grant,
    // still finished or consumed so the store stops sending it.
    dismissAlerts();
    transaction("purchased", 2, {{"identifier", "KILLED-1"}});
    EXPECT_EQ(savedGems(), 115000) << int(c.store);
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(calls("consumePurchase"), c.consumed ? 2 : 0) << int(c.store);
    // And in a later run on the same record.
    startStore(c.store, nullptr);
    transaction("purchased", 2, {{"identifier", "KILLED-1"}});
    EXPECT_EQ(savedGems(), 115000) << int(c.store);
  }
  noErrors();
}

// The hour bought before a kill reaches the saved board when it is delivered.
TEST_F(RequestTest, AnHourNoRequestWaitsForGoesIntoTheSavedBoard) {
  startStore(StoreBuild::Google);
  writeDoc("tileSet.json", R"({"MT": 30, "MMT": 120})");
  transaction("purchased", 11, {{"identifier", "KILLED-H"}});
  EXPECT_EQ(readDoc("tileSet.json")["MT"], 3630);
  EXPECT_EQ(calls("consumePurchase"), 1);
}

// The store never answers a pack; the player closes the panel. The next pack
// is asked for, and the late answer to the first is granted once.
TEST_F(RequestTest, ARequestTheStoreNeverAnswersNoLongerBlocksOnceItsViewCloses) {
  startStore(StoreBuild::Google);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(4), Outcome::None);
  ASSERT_TRUE(tap(find("shop pack 4")));  // 5,000 gems, never answered
  EXPECT_EQ(purchases(), 1);
  advance(20000);
  ASSERT_TRUE(tap(find("shop close")));
  advance(1000);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(2), Outcome::Approve, 200);
  ASSERT_TRUE(tap(find("shop pack 3")));  // 15,000 gems
  EXPECT_EQ(purchases(), 2) << "the unanswered request does not block";
  advance(5000);
  EXPECT_EQ(savedGems(), 115000);
  EXPECT_EQ(textOf("shop balance"), "My Gems: 115,000");
  dismissAlerts();
  // The first request's answer comes at last: granted once, as gem5.
  transaction("purchased", 4, {{"identifier", "LATE-1"}});
  EXPECT_EQ(savedGems(), 120000);
  transaction("purchased", 4, {{"identifier", "LATE-1"}});
  EXPECT_EQ(savedGems(), 120000);
  noErrors();
}

// A take-back takes only what was granted, once per grant.
TEST_F(RequestTest, TakeBackOnlyWhatWasGrantedOncePerGrant) {
  startStore(StoreBuild::Google);
  // Never granted: two refunds of gem5 take nothing, show nothing.
  transaction("refunded", 4, {{"identifier", "NEVER-1"}});
  transaction("refunded", 4, {{"identifier", "NEVER-2"}});
  EXPECT_EQ(savedGems(), 100000);
  EXPECT_TRUE(alerts().empty());

  // Bought through the store, then refunded twice: one take-back.
  rt->store().scriptOutcome(tz::productId(4), Outcome::Approve);
  openStoreScene();
  ASSERT_TRUE(tap(find("shop pack 4")));
  advance(100);
  ASSERT_EQ(savedGems(), 105000);
  dismissAlerts();
  const std::string txid = readDoc("purchases.json")["TXID"][0].get<std::string>();
  transaction("refunded", 4, {{"identifier", txid}});
  EXPECT_EQ(savedGems(), 100000);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "Refund Made");
  dismissAlerts();
  transaction("refunded", 4, {{"identifier", txid}});
  transaction("revoked", 4, {{"identifier", txid}});
  EXPECT_EQ(savedGems(), 100000);
  EXPECT_TRUE(alerts().empty());

  // A take-back in a later run still finds the grant.
  transaction("purchased", 9, {{"identifier", "SYM-1"}});
  ASSERT_EQ(readDoc("data.json")["SMP"], true);
  startStore(StoreBuild::Google, nullptr);
  transaction("revoked", 9, {{"identifier", "SYM-1"}});
  EXPECT_EQ(readDoc("data.json")["SMP"], false);
  noErrors();
}

// Many kept ids: a record with 100,000 of them, the oldest still guarding
// against a re-delivery (bench/store_bench.cpp measures the cost).
TEST_F(RequestTest, ManyKeptIdsStillGuardAndStayCheap) {
  nlohmann::json record = {{"SP", 3}, {"GLD", 100000}};
  nlohmann::json ids = nlohmann::json::array();
  for (int i = 0; i < 100000; ++i) ids.push_back("OLD-" + std::to_string(i));
  record["TXID"] = ids;
  writeDoc("data.json", record.dump());
  startStore(StoreBuild::Google, nullptr);
  openStoreScene();
  rt->store().scriptOutcome(tz::productId(4), Outcome::Approve);
  ASSERT_TRUE(tap(find("shop pack 4")));
  advance(5000);
  EXPECT_EQ(savedGems(), 105000);
  EXPECT_EQ(readDoc("purchases.json")["TXID"].size(), 100001u);
  dismissAlerts();
  // While a new request waits, the store re-delivers the oldest and the
  // newest of the old purchases: neither is its answer.
  rt->store().scriptOutcome(tz::productId(4), Outcome::None);
  ASSERT_TRUE(tap(find("shop pack 4")));
  transaction("purchased", 4, {{"identifier", "OLD-0"}});
  transaction("purchased", 4, {{"identifier", "OLD-99999"}});
  EXPECT_EQ(savedGems(), 105000) << "old ids still guard";
  noErrors();
}

// What "data.json" holds under TXID is checked before use.
TEST_F(RequestTest, OddKeptIdsAreReadSafely) {
  struct Case {
    const char* txid;
    bool guards;  // "A" counts as granted before
  } cases[] = {{R"(["A", 3, null, {"x": 1}, ""])", true},
               {R"("A")", false},
               {R"({"A": true})", false},
               {R"(42)", false}};
  for (const auto& c : cases) {
    TearDown();
    writeDoc("data.json", std::string(R"({"SP": 3, "GLD": 100000, "TXID": )") + c.txid + "}");
    startStore(StoreBuild::Google, nullptr);
    transaction("purchased", 4, {{"identifier", "A"}});
    EXPECT_EQ(savedGems(), c.guards ? 100000 : 105000) << c.txid;
    transaction("purchased", 4, {{"identifier", "B"}});
    EXPECT_EQ(savedGems(), c.guards ? 105000 : 110000) << c.txid;
    EXPECT_TRUE(readDoc("purchases.json")["TXID"].is_array()) << c.txid;
  }
  noErrors();
}

}  // namespace

namespace tz::testing {
namespace {

class HourRequest : public FlowFixture {};

// The extend screen's Buy Now, a store that never answers, and the player
// leaves the game: the hour no longer blocks the gem store's packs.
TEST_F(HourRequest, AnUnansweredHourNoLongerBlocksOnceTheGameIsLeft) {
  makeApp(flagsFor(StoreBuild::Google));
  auto ts = knownTileSet(0, 60);
  ts["MMT"] = 300;
  writeTileSet(ts);
  enterAndSettle();
  online = true;
  tz::fillStoreRecord(*app);
  tz::startStore(*app);
  advance(1500);
  advance(1000);  // the clock runs out: the extend screen
  rt->store().scriptOutcome(tz::productId(11), rt::Store::Outcome::None);
  ASSERT_TRUE(tap(find("offer:60 min")));
  advance(10000);
  leaveGame();
  advance(1000);
  app->module<tz::Shop>().create({.from = tz::ShopOpener::From::Menu});
  rt->store().scriptOutcome(tz::productId(4), rt::Store::Outcome::Approve);
  const int64_t gems = app->data.GLD;
  ASSERT_TRUE(tap(find("shop pack 4")));
  advance(100);
  EXPECT_EQ(app->data.GLD, gems + 5000);
  int purchases = 0;
  for (const auto& c : rt->store().calls()) purchases += c.what == "purchase";
  EXPECT_EQ(purchases, 2) << "the pack is asked for";
  // The hour's late answer is still granted, into the saved board.
  const int64_t before = readDoc("tileSet.json")["MT"].get<int64_t>();
  rt->store().injectTransaction("purchased", tz::productId(11), {{"identifier", "LATE-H"}});
  advance(1);
  EXPECT_EQ(readDoc("tileSet.json")["MT"].get<int64_t>(), before + 3600);
}

}  // namespace
}  // namespace tz::testing
