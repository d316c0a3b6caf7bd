// Apps started as the program starts them, with the store stand-in's list
// filled, and helpers to buy through it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/popup.h"
#include "store/shop.h"
#include "store/purchase_requests.h"
#include "store/transactions.h"
#include "support/app_fixture.h"

namespace tztest {

class StoreFixture : public AppFixture {
 protected:
  using Outcome = rt::Store::Outcome;

  // Starts an app of this build on the record; the product list (prices
  // "$n.99", product 3 without a localized price) comes with start-up.
  void startStore(tz::BuildFlags flags, const char* record = R"({"SP": 3, "GLD": 100000})",
                  bool withList = true) {
    if (record) writeDoc("data.json", record);  // none: the record as saved
    view_ = 0;
    told_.clear();
    makeApp(flags);
    if (withList) rt->store().catalogue = catalogue();
    start(1500);
  }
  void startStore(tz::StoreBuild s, const char* record = R"({"SP": 3, "GLD": 100000})") {
    startStore(flagsFor(s), record);
  }

  static std::vector<rt::StoreProduct> catalogue() {
    std::vector<rt::StoreProduct> out;
    for (int n = 1; n <= 11; ++n) {
      rt::StoreProduct p;
      p.productIdentifier = tz::productId(n);
      p.title = "P" + std::to_string(n);
      p.price = 0.99 * n;
      p.localizedPrice = n == 3 ? "" : "$" + std::to_string(n) + ".99";
      out.push_back(p);
    }
    return out;
  }

  // A transaction from the store, delivered.
  void transaction(const std::string& state, int n, nlohmann::json extra = nullptr) {
    rt->store().injectTransaction(state, tz::productId(n), std::move(extra));
    advance(1);
    noErrors();
  }
  void noErrors() {
    for (const auto& e : rt->errors()) ADD_FAILURE() << e;
  }
  std::vector<rt::AlertInfo> alerts() { return rt->native().openAlerts(); }
  void dismissAlerts() {
    while (rt->native().pressAlert(1)) rt->runPosted();
  }
  int64_t savedGems() { return readDoc("data.json")["GLD"].get<int64_t>(); }
  int purchases() {
    int n = 0;
    for (const auto& c : rt->store().calls()) n += c.what == "purchase";
    return n;
  }
  // The text of a named text object, "" when there is none.
  std::string textOf(const std::string& name) {
    auto t = std::dynamic_pointer_cast<rt::Text>(find(name));
    return t ? t->text() : "";
  }
  // The gem store as the menu's STORE opens it.
  void openStoreScene() {
    rt->scenes().gotoScene("menu_store");
    advance(500);
  }
  tz::Shop& shop() { return app->module<tz::Shop>(); }

  // A request for product n through the purchase procedure, whose view stays
  // open; the store answers it as scripted (by default never). What the view
  // was told shows in seen().
  void inFlight(int n, tz::Step placeS = nullptr, Outcome o = Outcome::None) {
    rt->store().scriptOutcome(tz::productId(n), o);
    tz::PurchaseMember m;
    m.product = n;
    m.placeS = std::move(placeS);
    m.yes = [this] { told_ += "yes;"; };
    m.refused = [this] { told_ += "refused;"; };
    m.busy = [this] { told_ += "busy;"; };
    m.unavailable = [this] { told_ += "unavailable;"; };
    if (!view_) view_ = rt->newOwner();
    app->module<tz::Purchases>().purchase(std::move(m), view_);
  }
  // What the requests' views were told by the first look (2000 ms on).
  std::string seen() {
    advance(2000);
    std::string s = told_;
    told_.clear();
    return s;
  }
  bool busy() { return app->module<tz::Purchases>().busy(); }

 private:
  std::string told_;
  rt::OwnerId view_ = 0;
};

}  // namespace tztest
