// The store's transaction listener: grants, alerts, restores, take-backs and
// the guards against granting twice.
#include <filesystem>
#include <fstream>

#include "store_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

// Tests share one pattern: inFlight(n) makes a request for product n wait, transaction() delivers
// a store event, and the checks read the saved documents, the alerts and the request's result.
// Reading seen() empties it, so a "yes;" that was read once is followed by "" until another
// request is answered. A start with no record argument begins at 100,000 gems; passing nullptr as
// the record goes on with the files of the run before.
class StoreTest : public tztest::StoreFixture {};

TEST_F(StoreTest, ProductListIsLoaded) {
  startStore(StoreBuild::Apple);
  ASSERT_EQ(app->myIAP.validProducts.size(), 11u);
  // Product numbers start at 1 and the list at 0, so index 1 holds product 2, the 15,000 gem pack.
  EXPECT_EQ(app->myIAP.validProducts[1].productIdentifier, "com.vornwick.tazzerin.gem15");
  EXPECT_TRUE(app->myIAP.invalidProducts.empty());
}

TEST_F(StoreTest, KindleCopiesPricesByProductNumber) {
  startStore(StoreBuild::Kindle);
  ASSERT_EQ(app->myIAP.kindleProducts.size(), 11u);
  // Index 4 is product 5. Its price must land at the same index as its identifier, or the shop
  // would show one pack with another's price.
  EXPECT_EQ(app->myIAP.kindleProducts[4]["productIdentifier"], "com.vornwick.tazzerin.gem50");
  EXPECT_EQ(app->myIAP.kindleProducts[4]["localizedPrice"], "$5.99");
}

// The callbacks are called directly with hand-made events, so that fields can carry types the
// usual helpers would not send.
TEST_F(StoreTest, FieldsOfTheWrongTypeCountAsMissing) {
  startStore(StoreBuild::Apple);
  rt::ServiceEvent e;
  e.name = "productList";
  // Of the three entries, the bare 7 is no object and is dropped, which leaves two. The first
  // keeps its identifier while its title, localizedPrice and price fall back to "", "" and 0; the
  // text "1.99" is not converted to a number. The third stays in the list with an empty
  // identifier. In invalidProducts the 4 is dropped and "x" stays.
  e.data = {{"products",
             {{{"productIdentifier", tz::productId(4)}, {"title", 5}, {"localizedPrice", nullptr},
               {"price", "1.99"}},
              7,
              {{"productIdentifier", 3}, {"localizedPrice", "$9.99"}, {"price", 9.99}}}},
            {"invalidProducts", {"x", 4}}};
  tz::loadProductsCallback(*app, e);
  ASSERT_EQ(app->myIAP.validProducts.size(), 2u);
  EXPECT_EQ(app->myIAP.validProducts[0].title, "");
  EXPECT_EQ(app->myIAP.validProducts[0].localizedPrice, "");
  EXPECT_EQ(app->myIAP.validProducts[0].price, 0);
  EXPECT_EQ(app->myIAP.validProducts[1].productIdentifier, "");
  EXPECT_EQ(app->myIAP.invalidProducts, std::vector<std::string>{"x"});

  // A transaction with odd fields is taken as one of an unknown state.
  inFlight(4);
  // With no usable product identifier the event cannot be matched to product 4, yet it still ends
  // the waiting request as refused. Otherwise the store would stay busy after a malformed answer.
  rt::ServiceEvent t;
  t.name = "storeTransaction";
  t.data = {{"transaction", {{"state", 3}, {"productIdentifier", nullptr}, {"identifier", 12}}}};
  tz::transactionCallback(*app, t);
  EXPECT_EQ(alerts().back().message, "Your purchase did not go through for unknown reason.");
  EXPECT_EQ(seen(), "refused;");
  noErrors();
}

// Each case starts from 100,000 gems, so product 2 gives 115,000 and product 3 gives 350,000.
// Products 7 and 11 are left out because their grants are a tile and play time, which do not show
// as one key of this record; they have tests of their own.
TEST_F(StoreTest, GrantsPutTheProductIntoTheSavedRecord) {
  struct Case {
    int n;
    const char* key;
    nlohmann::json value;
  } cases[] = {{1, "ADP", 1},      {2, "GLD", 115000}, {3, "GLD", 350000},
               {4, "GLD", 105000}, {5, "GLD", 150000}, {6, "GLD", 150000},
               {8, "SWP", true},   {9, "SMP", true},   {10, "VWP", true}};
  for (const auto& c : cases) {
    // TearDown is run by hand so that every case gets a new app and record. The test framework
    // runs it once more at the end, and the first pass runs it before any start, so it has to cope
    // with both.
    TearDown();
    startStore(StoreBuild::Google);
    inFlight(c.n);
    transaction("purchased", c.n);
    EXPECT_FALSE(busy()) << "the answered request is no longer awaited";
    EXPECT_EQ(readDoc("data.json")[c.key], c.value) << c.n;  // saved at once
    EXPECT_EQ(seen(), "yes;") << c.n;
    // Only product 1 turns ads off; buying a pack or a powerup leaves them on.
    EXPECT_EQ(app->isAdsOn, c.n != 1) << c.n;
    const bool consumed = rt->store().called("consumePurchase");
    // Gem packs, 2 to 6, are consumed on Google so that they can be bought again. Ad free and the
    // powerups, 1 and 8 to 10, must stay owned, since a restore finds them by that.
    EXPECT_EQ(consumed, c.n >= 2 && c.n <= 6) << c.n;
  }
}

// Both builds run the same table. Apple's texts name a price and Google's leave it out, while the
// title is the same for both.
TEST_F(StoreTest, PurchaseAlertTextsByBuild) {
  // The store's own texts, kept as they are.
  struct Case {
    int n;
    const char* apple;
    const char* google;
  } cases[] = {
      {1, "You have permanently removed all ads from Tazzerin!",
       "You have permanently removed all ads from Tazzerin!"},
      {2, "You purchased 15,000 Gem Pack Pack for $2.99", "You purchased 15,000 Gem Pack Pack"},
      {3, "You purchased 250,000 Gem Pack for 2.97", "You purchased 250,000 Gem Pack"},
      {4, "You purchased 5,000 Gem Pack for $4.99", "You purchased 5,000 Gem Pack"},
      {5, "You purchased 50,000 Gem Pack Pack for $5.99", "You purchased 50,000 Gem Pack Pack"},
      {6, "You purchased 50,000 Gem Pack at Special Discount price of $6.99",
       "You purchased 50,000 Gem Pack at Special Discount."},
      {7, "You purchased an \"S\" for $7.99", "You purchased an \"S\" tile."},
      {8, "You purchased permanent Swap Powerup for $8.99", "You purchased permanent Swap Powerup."},
      {9, "You purchased permanent Symbol Powerup for $9.99",
       "You purchased permanent Symbol Powerup."},
      {10, "You purchased permanent Vowel Powerup for $10.99",
       "You purchased permanent Vowel Powerup."},
      {11, "You purchased 60 minutes to play the game for $11.99",
       "You purchased 60 minutes to play the game."},
  };
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Google}) {
    TearDown();
    startStore(b);
    for (const auto& c : cases) {
      // All eleven products are bought in one run, so each purchase has to free the store before
      // the next, and each alert is dismissed to keep the count at one.
      inFlight(c.n);
      transaction("purchased", c.n);
      ASSERT_EQ(alerts().size(), 1u) << c.n;
      EXPECT_EQ(alerts()[0].title, "Transction Successful");
      EXPECT_EQ(alerts()[0].message, b == StoreBuild::Apple ? c.apple : c.google);
      dismissAlerts();
    }
    EXPECT_EQ(rt->store().called("finishTransaction"), b == StoreBuild::Apple);
  }
}

// Without an alert the grant must still be saved, 100,000 + 50,000, and the transaction finished.
// Consuming belongs to the Google build.
TEST_F(StoreTest, KindleShowsNoPurchaseAlert) {
  startStore(StoreBuild::Kindle);
  inFlight(5);
  transaction("purchased", 5);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(savedGems(), 150000);
  EXPECT_TRUE(rt->store().called("finishTransaction"));
  EXPECT_FALSE(rt->store().called("consumePurchase"));
}

TEST_F(StoreTest, EachEventGrantsItsOwnProduct) {
  startStore(StoreBuild::Apple);
  // The sums show both grants are kept: 100,000 + 5,000 = 105,000 from the stray event, then +
  // 15,000 = 120,000 from the request's own answer.
  inFlight(2);
  // Another product's event is not the request's answer: it is granted as
  // itself, and the request still waits.
  transaction("purchased", 4);
  EXPECT_EQ(savedGems(), 105000);
  EXPECT_TRUE(busy());
  EXPECT_EQ(seen(), "");
  transaction("purchased", 2);
  EXPECT_EQ(savedGems(), 120000);
  EXPECT_FALSE(busy());
  EXPECT_EQ(seen(), "yes;");
}

// The transaction identifier, not the product, decides what is a repeat. GPA.1 counts once across
// both runs, 100,000 to 150,000, and GPA.2 for the same pack is a new purchase that brings
// 200,000.
TEST_F(StoreTest, ATransactionIsGrantedOnlyOnceAlsoInALaterRun) {
  startStore(StoreBuild::Google);
  inFlight(5);
  transaction("purchased", 5, {{"identifier", "GPA.1"}});
  EXPECT_EQ(savedGems(), 150000);
  // The store delivers it again while a new request for the pack waits.
  inFlight(5);
  transaction("purchased", 5, {{"identifier", "GPA.1"}});
  EXPECT_EQ(savedGems(), 150000);
  EXPECT_TRUE(busy()) << "the new request still waits for its own answer";

  // A new run on the same record.
  startStore(StoreBuild::Google, nullptr);
  inFlight(5);
  transaction("purchased", 5, {{"identifier", "GPA.1"}});
  EXPECT_EQ(savedGems(), 150000);
  transaction("purchased", 5, {{"identifier", "GPA.2"}});
  EXPECT_EQ(savedGems(), 200000);
}

// The tile is placed by the callback handed over with the request. Where an alert is shown,
// placing waits until it is dismissed; Kindle shows none, so the tile is placed during the
// transaction itself.
TEST_F(StoreTest, STilePlacedWhenTheAlertIsDismissedOnASoloBoard) {
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Kindle}) {
    TearDown();
    startStore(b);
    // A game scene with a board up.
    bool boardUp = true;
    rt->scenes().define("game", [] { return std::make_unique<rt::Scene>(); });
    rt->scenes().gotoScene("game", rt::SceneEffect::None);
    advance(10);
    tz::GameLink link;
    link.boardReady = [&] { return boardUp; };
    shop().linkGame(link);
    int placed = 0;
    inFlight(7, [&] { ++placed; });
    transaction("purchased", 7);
    // The request counts as answered at the grant, before the tile is on the board, so an open
    // alert does not keep the store busy.
    EXPECT_FALSE(busy());
    if (b == StoreBuild::Apple) {
      EXPECT_EQ(placed, 0);
      dismissAlerts();
    } else {
      EXPECT_TRUE(alerts().empty());
    }
    EXPECT_EQ(placed, 1);
  }
}

// A paid tile is held until it can be placed. It stays waiting on the menu, and also in the game
// scene while boardReady returns false. The first successful placeWaitingTile uses it up, so the
// next call returns false and the callback has run once.
TEST_F(StoreTest, STileWaitsWhileNoSoloBoardIsUp) {
  startStore(StoreBuild::Google);
  int placed = 0;
  inFlight(7, [&] { ++placed; });
  transaction("purchased", 7);
  dismissAlerts();  // on the menu: not placed, not lost
  EXPECT_EQ(placed, 0);
  EXPECT_TRUE(shop().tileWaiting());
  EXPECT_FALSE(shop().placeWaitingTile());

  bool boardUp = false;
  rt->scenes().define("game", [] { return std::make_unique<rt::Scene>(); });
  rt->scenes().gotoScene("game", rt::SceneEffect::None);
  advance(10);
  tz::GameLink link;
  link.boardReady = [&] { return boardUp; };
  shop().linkGame(link);
  EXPECT_FALSE(shop().placeWaitingTile());
  boardUp = true;
  EXPECT_TRUE(shop().placeWaitingTile());
  EXPECT_FALSE(shop().placeWaitingTile());
  EXPECT_EQ(placed, 1);
}

// An hour is 3600 seconds, added to or taken from both MT and MMT. Numbers stored as text are
// accepted: "4200" becomes 7800 and "50" becomes 3650. A take-back stops at zero, so an MT of 1200
// ends at 0 and not -2400, while 4000 ends at 400.
TEST_F(StoreTest, HourIsAddedToTheSavedBoardAndTakenBack) {
  struct Case {
    const char* file;   // nullptr: no file
    const char* state;
    nlohmann::json mt, mmt;  // null: no file afterwards
  } cases[] = {
      {R"({"MT": 1200, "MMT": "4200", "CGS": true})", "purchased", 4800, 7800},
      {R"({"MT": "50", "MMT": 120})", "purchased", 3650, 3720},
      {R"({"MT": 1200, "MMT": 4200})", "revoked", 0, 600},
      {R"({"MT": 4000, "MMT": 4200})", "refunded", 400, 600},
      {nullptr, "revoked", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TearDown();
    // The hour of a take-back was granted in an earlier run.
    startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 100000, "TXID": ["H-1"]})");
    // The board file is written after the start, so the result shows that the listener reads it
    // when the transaction arrives.
    if (c.file) writeDoc("tileSet.json", c.file);
    const bool buying = std::string(c.state) == "purchased";
    if (buying) inFlight(11);
    // A take-back needs an identifier that is already in TXID, hence H-1. The purchase needs a new
    // one, since H-1 would be ignored as granted before.
    transaction(c.state, 11, {{"identifier", buying ? "H-2" : "H-1"}});
    if (c.mt.is_null()) {
      // A take-back with no board file must not create one.
      EXPECT_FALSE(docExists("tileSet.json")) << "nothing to take back from";
      continue;
    }
    nlohmann::json t = readDoc("tileSet.json");
    EXPECT_EQ(t["MT"], c.mt) << c.file;
    EXPECT_EQ(t["MMT"], c.mmt) << c.file;
    if (std::string(c.state) == "purchased") {
      EXPECT_EQ(app->myIAP.bought60min, std::optional<bool>(true));
      EXPECT_TRUE(rt->store().called("consumePurchase"));
    } else {
      EXPECT_NE(alerts().back().message.find("purchase of 60 minutes extension."), std::string::npos);
    }
  }
}

// A missing or unreadable board file must not cost the player the hour. The checks ask for at
// least 3600 because the time a new record starts with is not what is tested here.
TEST_F(StoreTest, HourWithoutABoardFileIsKept) {
  startStore(StoreBuild::Google);
  rt->storage().remove("tileSet.json");
  inFlight(11);
  transaction("purchased", 11);
  EXPECT_GE(readDoc("tileSet.json")["MT"].get<int64_t>(), 3600);

  writeDoc("tileSet.json", "{not json");
  inFlight(11);
  transaction("purchased", 11);
  EXPECT_GE(readDoc("tileSet.json")["MT"].get<int64_t>(), 3600);
  EXPECT_TRUE(docExists("tileSet.json.corrupt")) << "the damaged file is kept aside";

  // A second damaged file goes aside too; the first one set aside stays.
  writeDoc("tileSet.json", "{second");
  inFlight(11);
  transaction("purchased", 11);
  EXPECT_GE(readDoc("tileSet.json")["MT"].get<int64_t>(), 3600);
  // Reads the raw bytes, because the files set aside are not valid JSON. A file that is missing
  // gives an empty text and so fails the comparison.
  auto text = [this](const std::string& name) {
    std::ifstream f(std::filesystem::path(dir) / name);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  // The newest damaged file takes the plain .corrupt name and the earlier one moves to .corrupt.1,
  // so neither overwrites the other.
  EXPECT_EQ(text("tileSet.json.corrupt.1"), "{not json");
  EXPECT_EQ(text("tileSet.json.corrupt"), "{second");
}

// While a game scene answers readTimes with true, its times are the current ones and the file is
// left alone. The hour goes in through writeTimes, 25 + 3600 = 3625 and 120 + 3600 = 3720, in a
// single call. Writing the file as well would leave two records that disagree.
TEST_F(StoreTest, HourGoesIntoTheGameScenesLiveRecord) {
  startStore(StoreBuild::Google);
  writeDoc("tileSet.json", R"({"MT": 10, "MMT": 120})");
  int64_t left = 25, given = 120;
  int saves = 0;
  tz::GameLink link;
  link.readTimes = [&](int64_t& mt, int64_t& mmt) {
    mt = left;
    mmt = given;
    return true;
  };
  link.writeTimes = [&](int64_t mt, int64_t mmt) {
    left = mt;
    given = mmt;
    ++saves;
  };
  shop().linkGame(link);
  inFlight(11);
  transaction("purchased", 11, {{"identifier", "H-1"}});
  EXPECT_EQ(left, 3625);
  EXPECT_EQ(given, 3720);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(readDoc("tileSet.json")["MT"], 10) << "the scene saves its own record";
  transaction("refunded", 11, {{"identifier", "H-1"}});
  EXPECT_EQ(left, 25);
  EXPECT_EQ(given, 120);

  // A scene without a solo record: the file.
  link.readTimes = [](int64_t&, int64_t&) { return false; };
  shop().linkGame(link);
  inFlight(11);
  transaction("purchased", 11);
  EXPECT_EQ(readDoc("tileSet.json")["MT"], 3610);
}

// Unlike play time, gems may go below zero: 100,000 - 250,000 = -150,000. With a floor at zero,
// spending a pack before its refund would leave the player the difference.
TEST_F(StoreTest, RefundHasNoFloorUnderGems) {
  startStore(StoreBuild::Apple);
  inFlight(3);
  transaction("purchased", 3, {{"identifier", "G-1"}});
  // This read also empties seen(), which the check after the refund relies on.
  ASSERT_EQ(seen(), "yes;");
  dismissAlerts();
  app->data.GLD = 100000;  // most of it spent
  transaction("refunded", 3, {{"identifier", "G-1"}});
  EXPECT_EQ(savedGems(), -150000);
  EXPECT_EQ(alerts().back().title, "Refund Made");
  EXPECT_EQ(alerts().back().message,
            "As you requested, we refunded your money and cancelled your purchase of 250,000 "
            "gems.");
  EXPECT_EQ(seen(), "") << "a take-back tells no request anything";
  // The same refund delivered again takes nothing more.
  dismissAlerts();
  transaction("refunded", 3, {{"identifier", "G-1"}});
  EXPECT_EQ(savedGems(), -150000);
  EXPECT_TRUE(alerts().empty());
}

// A consumable the store still holds was never consumed, so never granted:
// a restore that reports it grants it once and consumes it.
TEST_F(StoreTest, GoogleRestoreGivesBackWhatWasNotGranted) {
  startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 100000, "ADP": 0})");
  // Two permanent products and one pack are owned. The permanent ones get the restored text, while
  // the pack is a first grant and so gets the purchase text. The alerts come in the order 1, 2, 8
  // and not in the order added here.
  for (const char* p : {"adfree", "unlockswap", "gem15"}) rt->store().addOwned(tz::kProductPrefix + std::string(p));
  inFlight(4);  // a pack request waits meanwhile
  rt->store().restore();
  advance(1);
  nlohmann::json d = readDoc("data.json");
  EXPECT_EQ(d["ADP"], 1);
  EXPECT_EQ(d["SWP"], true);
  EXPECT_EQ(d["GLD"], 115000);
  ASSERT_EQ(alerts().size(), 3u);
  EXPECT_EQ(alerts()[0].title, "Successfully Restored");
  EXPECT_EQ(alerts()[0].message, "Play Ad Free status is restored.");
  EXPECT_EQ(alerts()[1].title, "Transction Successful");
  EXPECT_EQ(alerts()[1].message, "You purchased 15,000 Gem Pack Pack");
  EXPECT_EQ(alerts()[2].message, "Permanent Swap Powerup is restored.");
  EXPECT_TRUE(rt->store().owned().count(tz::productId(2)) == 0) << "consumed";
  EXPECT_TRUE(busy()) << "a restore leaves the request alone";
  EXPECT_EQ(seen(), "");
  // Restored again: nothing twice.
  dismissAlerts();
  // The pack is no longer owned after being consumed, so this restore has nothing to report for
  // it.
  rt->store().restore();
  advance(1);
  EXPECT_EQ(readDoc("data.json")["GLD"], 115000);
  // "restored" events mean nothing on Google.
  transaction("restored", 9);
  EXPECT_EQ(readDoc("data.json")["SMP"], false);
}

// On Apple the state "restored" carries the restore itself, and the transaction is finished like a
// purchase. For a gem pack the state gives nothing, or each restore would pay out again.
TEST_F(StoreTest, AppleRestoresByTheRestoredState) {
  startStore(StoreBuild::Apple);
  transaction("restored", 1);
  EXPECT_TRUE(rt->store().called("finishTransaction"));
  EXPECT_EQ(readDoc("data.json")["ADP"], 1);
  EXPECT_EQ(alerts().back().message, "Play Ad Free status is restored.");
  transaction("restored", 2);  // a pack is never restored
  EXPECT_EQ(savedGems(), 100000);
}

TEST_F(StoreTest, RestoreAfterAPurchaseInTheSameRunGrantsNothingTwice) {
  startStore(StoreBuild::Google);
  // Bought through the stand-in: the restore reports the same transaction.
  inFlight(8, nullptr, Outcome::Approve);
  advance(1);
  ASSERT_EQ(readDoc("data.json")["SWP"], true);
  const auto ids = readDoc("purchases.json")["TXID"];
  dismissAlerts();
  rt->store().restore();
  advance(1);
  EXPECT_EQ(readDoc("purchases.json")["TXID"], ids) << "no second grant";
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, "Permanent Swap Powerup is restored.");
}

// Every ending other than a grant frees the store and reports "refused;", whether or not an alert
// is shown. Alerts depend on build and state: Kindle stays silent in both its cases, and so does
// Apple for a failure without a reason. On Google a missing errorString leaves the reason blank,
// so the text ends after the colon and two spaces.
TEST_F(StoreTest, CancelsAndFailuresFreeTheStore) {
  struct Case {
    StoreBuild store;
    const char* state;
    nlohmann::json extra;
    const char* alert;  // nullptr: none
  } cases[] = {
      {StoreBuild::Kindle, "cancelled", nullptr, nullptr},
      {StoreBuild::Apple, "cancelled", nullptr,
       "Transaction has been cancelled."},
      {StoreBuild::Google, "failed", {{"errorString", "card declined"}},
       "Your purchase did not go through for the following reason:  card declined"},
      {StoreBuild::Google, "failed", nullptr,
       "Your purchase did not go through for the following reason:  "},
      {StoreBuild::Apple, "failed", nullptr, nullptr},
      {StoreBuild::Google, "weird", nullptr,
       "Your purchase did not go through for unknown reason."},
      {StoreBuild::Kindle, "weird", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TearDown();
    startStore(c.store);
    inFlight(4);
    transaction(c.state, 4, c.extra);
    EXPECT_FALSE(busy()) << c.state;
    if (c.alert) {
      ASSERT_EQ(alerts().size(), 1u) << c.state;
      // One side has to be a std::string, since comparing two char pointers would compare
      // addresses and not text.
      EXPECT_EQ(alerts()[0].title, c.state == std::string("cancelled") ? "Cancelled" : "Transaction Failed");
      EXPECT_EQ(alerts()[0].message, c.alert);
    } else {
      EXPECT_TRUE(alerts().empty()) << c.state;
    }
    EXPECT_EQ(savedGems(), 100000);
    EXPECT_EQ(seen(), "refused;") << c.state;
  }
}

TEST_F(StoreTest, AFailedRestoreIsNotThePurchasesAnswer) {
  startStore(StoreBuild::Apple);
  inFlight(4);
  // The errorType is what marks this failure as the restore's. The event names no product, and
  // without that mark it could be taken for the answer to the waiting pack.
  rt->store().injectTransaction("failed", "", {{"errorType", "restoredFailed"}});
  advance(1);
  EXPECT_EQ(alerts().back().message, "Your request to restore purchased items failed");
  EXPECT_TRUE(busy()) << "the purchase still waits";
  EXPECT_EQ(seen(), "");
}

// A product outside the game's list changes no record and shows no alert, but its transaction is
// still finished.
TEST_F(StoreTest, UnknownProductChangesNothing) {
  startStore(StoreBuild::Kindle);
  rt->store().injectTransaction("refunded", "com.other.thing");
  advance(1);
  EXPECT_EQ(savedGems(), 100000);
  EXPECT_TRUE(alerts().empty());
  EXPECT_TRUE(rt->store().called("finishTransaction"));
}

}  // namespace
