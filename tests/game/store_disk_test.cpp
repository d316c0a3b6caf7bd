// What the store and the game keep on disk: the store hears "finished" or
// "consumed" only once a grant is saved, the kept ids in a file of their
// own, the desktop store's open purchases delivered again at the next start
// and its take-backs naming the purchase, and the holes of the bookkeeping.
#include <filesystem>
#include <fstream>

#include "store_fixture.h"

namespace {

namespace fs = std::filesystem;
using tz::StoreBuild;

class StoreDiskTest : public tztest::StoreFixture {
 protected:
  // A file the game can no longer write: a folder of its name (writes fail
  // at their rename, even for root).
  void blockFile(const std::string& name) {
    flushSaves();
    fs::remove(fs::path(dir) / name);
    fs::create_directory(fs::path(dir) / name);
  }
  void unblockFile(const std::string& name) { fs::remove(fs::path(dir) / name); }
  nlohmann::json ledger() { return readDoc(rt::StoreLedger::kFile); }
  size_t openAtStore() {
    nlohmann::json l = ledger();
    return l.is_object() ? l["unfinished"].size() : 0;
  }
  int calls(const std::string& what) {
    int n = 0;
    for (const auto& c : rt->store().calls()) n += c.what == what;
    return n;
  }
  bool logged(const std::string& part) {
    for (const auto& l : rt->log().lines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// A grant that could not be saved leaves its transaction open on every
// build; the store delivers it again at the next start, where it is granted
// once and only then finished or consumed.
TEST_F(StoreDiskTest, AGrantNotOnDiskLeavesTheTransactionOpenUntilItIs) {
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Google, StoreBuild::Kindle}) {
    TearDown();
    startStore(b);
    const char* done = b == StoreBuild::Google ? "consumePurchase" : "finishTransaction";
    blockFile("data.json");
    inFlight(4, nullptr, Outcome::Approve);
    advance(1);
    EXPECT_EQ(calls(done), 0) << "told done before the grant was on disk";
    EXPECT_EQ(openAtStore(), 1u);
    EXPECT_TRUE(logged("left unfinished"));
    dismissAlerts();

    // The disk mends; the app ends and starts again.
    unblockFile("data.json");
    startStore(b, nullptr);
    advance(10);
    EXPECT_EQ(savedGems(), 105000) << "granted once";
    EXPECT_EQ(calls(done), 1);
    EXPECT_EQ(openAtStore(), 0u);
  }
}

// A Google re-delivery of a purchase granted before is consumed again only
// once what holds it is on disk.
TEST_F(StoreDiskTest, GoogleConsumesARedeliveryOnlyWhenSaved) {
  startStore(StoreBuild::Google);
  transaction("purchased", 2, {{"identifier", "GPA.7"}});
  ASSERT_EQ(calls("consumePurchase"), 1);
  dismissAlerts();
  blockFile("purchases.json");
  app->module<tz::Purchases>().kept().keep("unsaved");  // something of the kept ids waits
  app->module<tz::Purchases>().kept().save();
  transaction("purchased", 2, {{"identifier", "GPA.7"}});
  EXPECT_EQ(calls("consumePurchase"), 1);
  unblockFile("purchases.json");
  transaction("purchased", 2, {{"identifier", "GPA.7"}});
  EXPECT_EQ(calls("consumePurchase"), 2);
  EXPECT_EQ(savedGems(), 115000);
}

// The kept ids live in "purchases.json", written with a grant or take-back;
// the player record holds none, and saving it writes no ids.
TEST_F(StoreDiskTest, KeptIdsAreAFileOfTheirOwn) {
  startStore(StoreBuild::Apple);
  inFlight(2);
  transaction("purchased", 2, {{"identifier", "A-1"}});
  EXPECT_EQ(readDoc("purchases.json")["TXID"], nlohmann::json::array({"A-1"}));
  EXPECT_FALSE(readDoc("data.json").contains("TXID"));
  transaction("refunded", 2, {{"identifier", "A-1"}});
  EXPECT_EQ(readDoc("purchases.json")["TXID"], nlohmann::json::array({"A-1", "R:A-1"}));
  // A word's save (the record alone) leaves the ids' file as it is.
  fs::remove(fs::path(dir) / "purchases.json");
  app->data.CN += 20;
  app->saveData();
  EXPECT_FALSE(docExists("purchases.json"));
  EXPECT_FALSE(readDoc("data.json").contains("TXID"));
}

// An older record's "TXID" moves across on the first load and keeps
// guarding; when the new file cannot be written the ids stay where they
// were, still guarding, and move at a later start.
TEST_F(StoreDiskTest, AnOlderRecordsIdsMoveAcrossWithoutLoss) {
  for (bool writable : {true, false}) {
    TearDown();
    if (!writable) {
      docs();
      blockFile("purchases.json");
    }
    startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 100000, "TXID": ["OLD-1", "OLD-2"]})");
    if (writable) {
      EXPECT_EQ(readDoc("purchases.json")["TXID"], nlohmann::json::array({"OLD-1", "OLD-2"}));
      EXPECT_FALSE(readDoc("data.json").contains("TXID"));
    } else {
      EXPECT_EQ(readDoc("data.json")["TXID"], nlohmann::json::array({"OLD-1", "OLD-2"}));
    }
    transaction("purchased", 4, {{"identifier", "OLD-2"}});
    EXPECT_EQ(savedGems(), 100000) << writable;
    if (writable) continue;
    unblockFile("purchases.json");
    startStore(StoreBuild::Google, nullptr);
    EXPECT_EQ(readDoc("purchases.json")["TXID"], nlohmann::json::array({"OLD-1", "OLD-2"}));
    EXPECT_FALSE(readDoc("data.json").contains("TXID"));
  }
}

// "purchases.json" is checked before use: a bad one is kept aside with a
// log line, and the game goes on with what the old record held.
TEST_F(StoreDiskTest, ABadKeptFileIsKeptAside) {
  for (const char* text : {"{not json", R"({"TXID": 5})", R"({"owedS": -1})", "[1, 2]",
                           R"({"TXID": ["A"], "owedS": 1.5})"}) {
    TearDown();
    writeDoc("purchases.json", text);
    startStore(StoreBuild::Google);
    EXPECT_TRUE(docExists("purchases.json.corrupt")) << text;
    EXPECT_TRUE(logged("purchases.json is unreadable")) << text;
    EXPECT_EQ(app->module<tz::Purchases>().kept().owedS(), 0) << text;
    transaction("purchased", 4, {{"identifier", "A"}});
    EXPECT_EQ(savedGems(), 105000) << text;
  }
}

// A purchase the desktop store approved and the game never heard of (it
// was killed first) comes again at the next start, as on a phone.
TEST_F(StoreDiskTest, TheDesktopStoreDeliversAnOpenPurchaseAtTheNextStart) {
  for (StoreBuild b : {StoreBuild::Apple, StoreBuild::Google, StoreBuild::Kindle}) {
    TearDown();
    startStore(b);
    rt->store().scriptOutcome(tz::productId(2), Outcome::Approve, 5000);
    inFlight(2);
    advance(10);  // approved, not yet delivered
    ASSERT_EQ(openAtStore(), 1u);
    // Killed: the app goes without a word (its storage had nothing to write).
    startStore(b, nullptr);
    advance(10);
    EXPECT_EQ(savedGems(), 115000) << "granted at the next start";
    EXPECT_EQ(openAtStore(), 0u);
    dismissAlerts();
    startStore(b, nullptr);
    advance(10);
    EXPECT_EQ(savedGems(), 115000) << "and only once";
  }
}

// A take-back names the purchase it takes back, a consumed Google one too.
TEST_F(StoreDiskTest, ARefundTakesBackThePurchaseItNames) {
  for (StoreBuild b : {StoreBuild::Google, StoreBuild::Apple}) {
    TearDown();
    startStore(b);
    inFlight(2, nullptr, Outcome::Approve);
    advance(1);
    ASSERT_EQ(savedGems(), 115000);
    dismissAlerts();
    rt->store().takeBack("refunded", tz::productId(2));
    advance(1);
    EXPECT_EQ(savedGems(), 100000) << (b == StoreBuild::Google ? "google" : "apple");
    ASSERT_FALSE(alerts().empty());
    EXPECT_EQ(alerts().back().title, "Refund Made");
    // Also in a later run.
    dismissAlerts();
    inFlight(2, nullptr, Outcome::Approve);
    advance(1);
    dismissAlerts();
    startStore(b, nullptr);
    rt->store().takeBack("revoked", tz::productId(2));
    advance(1);
    EXPECT_EQ(savedGems(), 100000);
  }
}

// The desktop store's file is checked before use: a bad one is set aside
// with a log line, and the store starts empty.
TEST_F(StoreDiskTest, ABadDesktopStoreFileIsSetAside) {
  const char* texts[] = {"", "{oops", "[]", R"({"unfinished": 3})",
                         R"({"unfinished": [{"product": "x"}]})",
                         R"({"bought": [{"product": "", "id": "T"}]})"};
  for (const char* text : texts) {
    TearDown();
    writeDoc(rt::StoreLedger::kFile, text);
    startStore(StoreBuild::Apple);
    EXPECT_TRUE(docExists(std::string(rt::StoreLedger::kFile) + ".bad")) << text;
    EXPECT_TRUE(logged("desktop-store.json is unreadable")) << text;
    EXPECT_EQ(savedGems(), 100000);
    noErrors();
  }
  // Too many entries is bad too; the bound itself is not.
  auto many = [](size_t n) {
    nlohmann::json l = {{"unfinished", nlohmann::json::array()}};
    for (size_t i = 0; i < n; ++i) l["bought"].push_back({{"product", "p"}, {"id", std::to_string(i)}});
    return l.dump();
  };
  EXPECT_TRUE(rt::readStoreLedger(many(rt::StoreLedger::kMaxEntries)));
  EXPECT_FALSE(rt::readStoreLedger(many(rt::StoreLedger::kMaxEntries + 1)));
}

// A take-back that comes before its own purchase is remembered: the late
// purchase is not granted, and it is finished all the same.
TEST_F(StoreDiskTest, ATakeBackBeforeItsPurchaseIsRemembered) {
  startStore(StoreBuild::Apple);
  transaction("refunded", 5, {{"identifier", "EARLY-1"}});
  EXPECT_TRUE(alerts().empty());
  startStore(StoreBuild::Apple, nullptr);  // also across a restart
  inFlight(5);
  transaction("purchased", 5, {{"identifier", "EARLY-1"}});
  EXPECT_EQ(savedGems(), 100000);
  EXPECT_TRUE(rt->store().called("finishTransaction"));
  EXPECT_FALSE(busy());
  EXPECT_EQ(seen(), "refused;");
}

// A restore of a permanent product the store says is owned sets its flag,
// even when its id was kept before; one that was taken back stays taken.
TEST_F(StoreDiskTest, ARestoreSetsTheFlagOfAKeptId) {
  struct Case {
    StoreBuild b;
    const char* state;
    const char* kept;
    int adp;
  } cases[] = {{StoreBuild::Apple, "restored", R"(["AD-1"])", 1},
               {StoreBuild::Google, "purchased", R"(["AD-1"])", 1},
               {StoreBuild::Apple, "restored", R"(["AD-1", "R:AD-1"])", 0}};
  for (const auto& c : cases) {
    TearDown();
    writeDoc("purchases.json", std::string(R"({"TXID": )") + c.kept + "}");
    startStore(c.b, R"({"SP": 3, "GLD": 100000, "ADP": 0})");
    transaction(c.state, 1, {{"identifier", "AD-2"}, {"originalIdentifier", "AD-1"}});
    EXPECT_EQ(readDoc("data.json")["ADP"], c.adp) << c.kept;
    EXPECT_EQ(!alerts().empty(), c.adp == 1) << c.kept;
  }
}

// An open gem store redraws "My Gems" when a grant no request of it waited
// for, or a take-back, changes the balance.
TEST_F(StoreDiskTest, AnOpenGemStoreShowsAGrantNoRequestWaitedFor) {
  startStore(StoreBuild::Google);
  openStoreScene();
  ASSERT_EQ(textOf("shop balance"), "My Gems: 100,000");
  transaction("purchased", 4, {{"identifier", "LATE-1"}});
  EXPECT_EQ(textOf("shop balance"), "My Gems: 105,000");
  transaction("refunded", 4, {{"identifier", "LATE-1"}});
  EXPECT_EQ(textOf("shop balance"), "My Gems: 100,000");
}

}  // namespace
