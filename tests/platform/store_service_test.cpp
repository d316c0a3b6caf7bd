// The store stand-in: scripted outcomes at chosen times, the purchase sheet,
// restores, take-backs, the product list's timing and the script lines.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/desktop.h"
#include "platform/backends/headless.h"
#include "platform/core/runtime.h"
#include "platform/standins/phone_services.h"
#include "platform/backends/script.h"
#include "support/temp_dir.h"

namespace {

const std::string kGem = "shop.gem";
const std::string kSword = "shop.sword";

// Each test starts with two products and one listener that appends to events_, so outcomes are
// read by index in order of arrival. Time moves when a test calls rt_.advance.
class StoreServiceTest : public tztest::TempRuntimeTest {
 protected:
  StoreServiceTest() : TempRuntimeTest("tz_store_service_") {
    // The sword has an empty localized price on purpose: the purchase sheet then has to fall back
    // on the number 2.5.
    store().catalogue = {{kGem, "A Gem", "", "$0.99", 0.99}, {kSword, "A Sword", "", "", 2.5}};
    store().init("google", [this](const rt::ServiceEvent& e) { events_.push_back(e); });
  }
  rt::Store& store() { return rt_.store(); }
  // at() throws on a missing event, so tests check events_.size() before reading by index.
  std::string state(size_t i) { return events_.at(i).data["transaction"]["state"]; }
  std::string txid(size_t i) { return events_.at(i).data["transaction"]["identifier"]; }
  bool shows(const std::string& text) {
    for (const auto& t : rt::visibleTexts(rt_.stage()))
      if (t.text == text) return true;
    return false;
  }
  // Gives the frontmost object with that name, or null if there is none. The !found test keeps a
  // later namesake from replacing the first match.
  rt::ObjectPtr named(const std::string& name) {
    rt::ObjectPtr found;
    rt::forEachFrontToBack(rt_.stage().root(), [&](rt::DisplayObject& o) {
      if (!found && o.name == name) found = o.self();
      return !found;
    });
    return found;
  }
  // Presses and releases at the object's own origin, converted to content coordinates, so the
  // object must not be null and must be hit at its local (0, 0). Posted work is run before
  // returning.
  void tap(const rt::ObjectPtr& o) {
    rt::Point p = o->localToContent({0, 0});
    rt_.touch("began", p.x, p.y);
    rt_.touch("ended", p.x, p.y);
    rt_.runPosted();
  }
  std::vector<rt::ServiceEvent> events_;
};

TEST_F(StoreServiceTest, ScriptedOutcomesComeAtTheirTime) {
  struct Case {
    rt::Store::Outcome outcome;
    const char* state;  // nullptr: never
  } cases[] = {{rt::Store::Outcome::Approve, "purchased"},
               {rt::Store::Outcome::Cancel, "cancelled"},
               {rt::Store::Outcome::Fail, "failed"},
               {rt::Store::Outcome::None, nullptr}};
  for (const auto& c : cases) {
    events_.clear();
    // The same product is scripted anew each round, since one purchase uses up one outcome. The
    // delay of 500 ms is tested from both sides: nothing after 499, the event after 1 more.
    store().scriptOutcome(kGem, c.outcome, 500);
    store().purchase(kGem);
    rt_.advance(499);
    EXPECT_TRUE(events_.empty());
    rt_.advance(1);
    if (!c.state) {
      // Silence at 500 ms could also be a late answer, so the clock goes on another 10000 ms
      // before None counts as never.
      rt_.advance(10000);
      EXPECT_TRUE(events_.empty());
      continue;
    }
    ASSERT_EQ(events_.size(), 1u) << c.state;
    EXPECT_EQ(state(0), c.state);
    EXPECT_EQ(events_[0].data["transaction"]["productIdentifier"], kGem);
    EXPECT_FALSE(txid(0).empty());
  }
  EXPECT_FALSE(store().sheetOpen()) << "a scripted outcome needs no sheet";
  // Even the None outcome was used up by its purchase, otherwise one would be left here.
  EXPECT_EQ(store().scriptedOutcomes(), 0u);
}

TEST_F(StoreServiceTest, ThePurchaseSheetAnswersWhenTapped) {
  // Nothing is scripted for the gem here, so the purchase opens the sheet instead of settling by
  // itself.
  store().purchase(kGem);
  ASSERT_TRUE(store().sheetOpen());
  EXPECT_TRUE(shows("A Gem"));
  EXPECT_TRUE(shows("$0.99"));
  rt_.advance(5000);
  EXPECT_TRUE(events_.empty()) << "it waits for the player";
  tap(named("purchase sheet buy"));
  rt_.advance(0);
  EXPECT_FALSE(store().sheetOpen());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(state(0), "purchased");
  EXPECT_FALSE(shows("A Gem"));

  // No localized price: the plain one.
  store().purchase(kSword);
  // The price 2.5 is shown with two decimals.
  EXPECT_TRUE(shows("2.50"));
  tap(named("purchase sheet cancel"));
  rt_.advance(0);
  EXPECT_EQ(state(1), "cancelled");
  EXPECT_FALSE(store().answerSheet(true)) << "no sheet is up";
  EXPECT_TRUE(store().called("sheet"));
}

TEST_F(StoreServiceTest, RestoreReportsWhatIsOwnedWithItsTransaction) {
  // With no delay given the outcome is due at once, and advance(0) is enough to deliver it.
  store().scriptOutcome(kGem, rt::Store::Outcome::Approve);
  store().scriptOutcome(kSword, rt::Store::Outcome::Approve);
  store().purchase(kGem);
  store().purchase(kSword);
  rt_.advance(0);
  ASSERT_EQ(events_.size(), 2u);
  // Events arrive in the order of the purchases, so index 1 is the sword. Its identifier is kept
  // to recognise the same purchase in the restores and the refund below.
  const std::string swordId = txid(1);
  store().consumePurchase(kGem, nullptr);  // a consumed product is gone
  rt_.advance(0);
  events_.clear();
  store().restore();
  rt_.advance(0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(state(0), "purchased");
  EXPECT_EQ(txid(0), swordId);

  // Apple reports "restored" and names the purchase it gives back.
  store().init("apple", [this](const rt::ServiceEvent& e) { events_.push_back(e); });
  // Calling init again for another store keeps what is owned: the sword bought under "google" is
  // still there to restore.
  events_.clear();
  store().restore();
  rt_.advance(0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(state(0), "restored");
  EXPECT_EQ(events_[0].data["transaction"]["originalIdentifier"], swordId);

  // A refund reports the owned purchase and ends it.
  events_.clear();
  store().takeBack("refunded", kSword, 300);
  rt_.advance(300);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(state(0), "refunded");
  EXPECT_EQ(txid(0), swordId);
  // The gem was consumed and the sword refunded, so nothing is left.
  EXPECT_TRUE(store().owned().empty());
}

TEST_F(StoreServiceTest, ProductListLateOrNever) {
  std::vector<rt::ServiceEvent> lists;
  // Product lists go to a listener of their own and stay out of events_.
  auto l = [&](const rt::ServiceEvent& e) { lists.push_back(e); };
  // In the list's own order.
  store().catalogue = {{kSword, "", "", "", 1}, {kGem, "", "", "", 1}};
  store().productListDelayMs = 2000;
  // The request names the gem first while the catalogue has the sword first, so a sword at
  // products[0] shows that the catalogue's order wins. The unknown identifier comes back under
  // invalidProducts.
  store().loadProducts({kGem, kSword, "shop.none"}, l);
  rt_.advance(1999);
  EXPECT_TRUE(lists.empty());
  rt_.advance(1);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0].data["products"][0]["productIdentifier"], kSword);
  EXPECT_EQ(lists[0].data["invalidProducts"], nlohmann::json::array({"shop.none"}));
  store().answersProductList = false;
  store().loadProducts({kGem}, l);
  rt_.advance(10000);
  EXPECT_EQ(lists.size(), 1u);
}

class StoreScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tztest::freshTempDir("tz_store_script_");
    rt::RuntimeConfig cfg;
    cfg.documentsDir = dir_.string();
    cfg.logEcho = false;
    rt_ = std::make_unique<rt::Runtime>(cfg, rt::desktopParts());
    // Lets script lines say "gem" for "shop.gem"; direct calls to the store still use the full
    // identifier.
    rt_->store().idPrefix = "shop.";
    rt_->store().init("google", [this](const rt::ServiceEvent& e) { events_.push_back(e); });
  }
  void TearDown() override {
    // The runtime goes first, so that nothing of it still uses the folder when that is removed.
    rt_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Each call makes a new driver on the same runtime, so the clock, catalogue and open sheet carry
  // over between calls. The text in out_ and err_ piles up too. The result is 0 on success and 2
  // for a bad line.
  int run(const std::string& script) {
    std::istringstream in(script);
    rt::ScriptDriver d(*rt_, out_, err_);
    return d.run(in);
  }
  std::filesystem::path dir_;
  std::unique_ptr<rt::Runtime> rt_;
  std::ostringstream out_, err_;
  std::vector<rt::ServiceEvent> events_;
};

TEST_F(StoreScriptTest, LinesDriveTheStandIn) {
  EXPECT_EQ(run("store product gem 1,99 €\n"
                "store product sword\n"
                "store outcome gem approve at 500\n"
                "store list after 250\n"),
            0)
      << err_.str();
  auto& st = rt_->store();
  ASSERT_EQ(st.catalogue.size(), 2u);
  EXPECT_EQ(st.catalogue[0].productIdentifier, "shop.gem");
  EXPECT_EQ(st.catalogue[0].localizedPrice, "1,99 €");
  // The number is read only up to the comma, so "1,99 €" gives 1, while the localized text is kept
  // whole.
  EXPECT_DOUBLE_EQ(st.catalogue[0].price, 1);
  EXPECT_EQ(st.catalogue[1].localizedPrice, "");
  EXPECT_EQ(st.productListDelayMs, 250);
  st.purchase("shop.gem");
  EXPECT_EQ(run("advance 499\n"), 0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(run("advance 1\n"), 0);
  ASSERT_EQ(events_.size(), 1u);

  // The script gave the sword no outcome, so this opens the sheet that "store sheet buy" answers.
  st.purchase("shop.sword");
  EXPECT_EQ(run("store sheet buy\nstore refund sword at 100\nadvance 100\nstore calls\n"), 0);
  // The gem's purchase, the sword's purchase and the sword's refund.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[2].data["transaction"]["state"], "refunded");
  EXPECT_NE(out_.str().find("STORE purchase"), std::string::npos);
}

TEST_F(StoreScriptTest, BadLinesAreNamed) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {{"store outcome gem maybe", "not one of approve"},
               {"store outcome gem approve at -5", "must not be negative"},
               {"store outcome gem approve soon", "expected 'at MS'"},
               {"store sheet buy", "no purchase sheet is open"},
               {"store list later", "usage"},
               {"store fly", "usage"}};
  for (const auto& c : cases) {
    // err_ is shared by all runs; without clearing it, an earlier message could satisfy a later
    // case, as two of them expect "usage".
    err_.str("");
    EXPECT_EQ(run(std::string(c.line) + "\n"), 2) << c.line;
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
  }
  // A rejected line leaves nothing behind, even when it names a valid outcome and only its time is
  // wrong.
  EXPECT_EQ(rt_->store().scriptedOutcomes(), 0u);
}

}  // namespace
