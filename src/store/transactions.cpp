#include "store/transactions.h"

#include <iomanip>
#include <sstream>

#include "shell/qex_init.h"
#include "store/purchase_requests.h"
#include "store/shop.h"

namespace tz {

namespace {

const char* const kSuffix[12] = {"",      "adfree",     "gem15",        "gem250",
                                 "gem5",  "gem50",      "special",      "tiles",
                                 "unlockswap", "unlocksymbol", "unlockvowel", "xtend60"};

const char* const kAppleText[12] = {
    "",
    "You have permanently removed all ads from Tazzerin!",
    "You purchased 15,000 Gem Pack Pack for ",
    "You purchased 250,000 Gem Pack for ",
    "You purchased 5,000 Gem Pack for ",
    "You purchased 50,000 Gem Pack Pack for ",
    "You purchased 50,000 Gem Pack at Special Discount price of ",
    "You purchased an \"S\" for ",
    "You purchased permanent Swap Powerup for ",
    "You purchased permanent Symbol Powerup for ",
    "You purchased permanent Vowel Powerup for ",
    "You purchased 60 minutes to play the game for "};

const char* const kGoogleText[12] = {"",
                                     "You have permanently removed all ads from Tazzerin!",
                                     "You purchased 15,000 Gem Pack Pack",
                                     "You purchased 250,000 Gem Pack",
                                     "You purchased 5,000 Gem Pack",
                                     "You purchased 50,000 Gem Pack Pack",
                                     "You purchased 50,000 Gem Pack at Special Discount.",
                                     "You purchased an \"S\" tile.",
                                     "You purchased permanent Swap Powerup.",
                                     "You purchased permanent Symbol Powerup.",
                                     "You purchased permanent Vowel Powerup.",
                                     "You purchased 60 minutes to play the game."};

const char* const kRefundPhrase[12] = {"",
                                       "order to remove all ads.",
                                       "purchase of 15,000 gems.",
                                       "purchase of 250,000 gems.",
                                       "purchase of 5,000 gems.",
                                       "purchase of 50,000 gems.",
                                       "purchase of 50,000 gems at 50% discount.",
                                       "purchase of an \"S\".",
                                       "purchase of permanent Swap Powerup.",
                                       "purchase of permanent Symbol Powerup.",
                                       "purchase of permanent Vowel Powerup.",
                                       "purchase of 60 minutes extension."};

bool isConsumable(int n) { return (n >= 2 && n <= 7) || n == 11; }

void alertOK(App& app, const std::string& title, const std::string& text,
             Step onDismiss = nullptr) {
  app.rt.native().showAlert(title, text, {"OK"}, [onDismiss](int) {
    if (onDismiss) onDismiss();
  });
}

void restoreAlert(App& app, int n) {
  const char* text = n == 1   ? "Play Ad Free status is restored."
                     : n == 8 ? "Permanent Swap Powerup is restored."
                     : n == 9 ? "Permanent Symbol Powerup is restored."
                              : "Permanent Vowel Powerup is restored.";
  alertOK(app, "Successfully Restored", text);
}

std::string priceText(double price) {
  std::ostringstream os;
  os << price;
  return os.str();
}

// Fields of store answers are read by type: a field of another type counts
// as missing, so an odd answer never throws inside the listener.
std::string textField(const json& o, const char* key) {
  if (!o.is_object()) return "";
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double numberField(const json& o, const char* key) {
  if (!o.is_object()) return 0;
  auto it = o.find(key);
  return it != o.end() && it->is_number() ? it->get<double>() : 0;
}

double asNumber(const json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    try {
      return std::stod(v.get<std::string>());
    } catch (const std::exception&) {
    }
  }
  return 0;
}

json wholeOrReal(double v) {
  if (v == static_cast<double>(static_cast<int64_t>(v))) return static_cast<int64_t>(v);
  return v;
}

// Adds seconds to MT and MMT (negative: a take-back, MT kept at 0 or more).
// A game scene that holds the solo record changes its own record, so its
// next save keeps the hour; otherwise "tileSet.json" is changed.
void changeHour(App& app, double seconds) {
  if (const GameLink* link = app.module<Shop>().gameLink(); link && link->readTimes && link->writeTimes) {
    int64_t mt = 0, mmt = 0;
    if (link->readTimes(mt, mmt)) {
      mt += static_cast<int64_t>(seconds);
      mmt += static_cast<int64_t>(seconds);
      if (mt < 0) mt = 0;
      link->writeTimes(mt, mmt);
      return;
    }
  }
  rt::Storage& st = app.rt.storage();
  rt::LoadResult r = st.load("tileSet.json");
  json t;
  if (r.ok() && r.value.is_object()) {
    t = std::move(r.value);
  } else {
    if (seconds < 0) {
      app.log("tileSet.json: no board record to take the hour back from");
      return;
    }
    if (r.status != rt::LoadStatus::Missing) {
      // Kept aside, and an earlier one kept too.
      const bool moved = QEX_init::keepAside(app, "tileSet.json");
      app.log("tileSet.json: unreadable (" + r.error + ")" +
              (moved ? "; kept as tileSet.json.corrupt" : "; could not move it aside"));
    }
    // Keep what was bought even without a saved board.
    t = QEX_init::soloTilesRecord();
  }
  double mt = asNumber(t.value("MT", json(0))) + seconds;
  double mmt = asNumber(t.value("MMT", json(0))) + seconds;
  if (mt < 0) mt = 0;
  t["MT"] = wholeOrReal(mt);
  t["MMT"] = wholeOrReal(mmt);
  if (!st.save("tileSet.json", t)) app.log("tileSet.json: save failed");
}

void addGems(App& app, int64_t n) { app.data.GLD += n; }

// Grants product n for the transaction `key` unless that was granted or
// taken back before; the kept id (and an owed "S") is saved in the same step
// as the grant. False when nothing was granted.
bool grantOnce(App& app, int n, const std::string& key) {
  KeptTransactions& kept = app.module<Purchases>().kept();
  if (kept.has(key)) {
    app.log("store: transaction " + key + " was granted before; not granted again");
    return false;
  }
  if (kept.has("R:" + key)) {
    app.log("store: transaction " + key + " was taken back before it came; not granted");
    return false;
  }
  kept.keep(key);
  savePurchase(app, n);
  if (n == 7) kept.addOwedS(1);  // owed until it is placed
  if (!kept.save()) app.log(std::string(KeptTransactions::kFile) + ": save failed");
  return true;
}

std::string purchaseText(const App& app, int n) {
  if (!app.storeBuild.pricesInAlert()) return kGoogleText[n];
  if (n == 1) return kAppleText[n];
  return kAppleText[n] + listedPrice(app, n);
}

}  // namespace

std::string productId(int n) {
  if (n < 1 || n > 11) return "";
  return std::string(kProductPrefix) + kSuffix[n];
}

int productNumber(const std::string& id) {
  for (int n = 1; n <= 11; ++n)
    if (productId(n) == id) return n;
  return 0;
}

bool isPermanentProduct(int n) { return n == 1 || n == 8 || n == 9 || n == 10; }

const rt::StoreProduct* listedProduct(const App& app, int n) {
  const std::string id = productId(n);
  if (id.empty()) return nullptr;
  for (const auto& p : app.myIAP.validProducts)
    if (p.productIdentifier == id) return &p;
  return nullptr;
}

std::string listedPrice(const App& app, int n) {
  const rt::StoreProduct* p = listedProduct(app, n);
  if (!p) return "";
  return p->localizedPrice.empty() ? priceText(p->price) : p->localizedPrice;
}

std::vector<rt::StoreProduct> desktopCatalogue() {
  const struct {
    int n;
    const char* title;
    double price;
  } rows[] = {{1, "Remove Ads", 2.99},         {2, "15,000 Gems", 4.99},
              {3, "250,000 Gems", 49.99},      {4, "5,000 Gems", 1.99},
              {5, "50,000 Gems", 9.99},        {6, "50,000 Gems Special Sale", 4.99},
              {7, "One \"S\" Tile", 0.99},     {8, "Permanent Swap Powerup", 1.99},
              {9, "Permanent Gemstone Powerup", 1.99},
              {10, "Permanent Vowel Powerup", 1.99}, {11, "60 Minutes of Play", 0.99}};
  std::vector<rt::StoreProduct> out;
  for (const auto& r : rows) {
    rt::StoreProduct p;
    p.productIdentifier = productId(r.n);
    p.title = r.title;
    p.description = r.title;
    p.price = r.price;
    std::ostringstream os;
    os << "$" << std::fixed << std::setprecision(2) << r.price;
    p.localizedPrice = os.str();
    out.push_back(p);
  }
  return out;
}

void fillStoreRecord(App& app) {
  IAPRecord& iap = app.myIAP;
  iap.validProducts.clear();
  iap.invalidProducts.clear();
  iap.productsForSale.clear();
  if (!app.myDevice.isSimulator)
    for (int n = 1; n <= 11; ++n) iap.productsForSale.push_back(productId(n));
  iap.productNum = 11;
  iap.filled = true;
}

void consumeCallBack(const rt::ServiceEvent&) {}

void startStore(App& app) {
  if (!app.flags.isIAP || app.myDevice.isSimulator) return;
  rt::Store& store = app.rt.store();
  store.idPrefix = kProductPrefix;
  store.consumables.clear();
  for (int n = 1; n <= 11; ++n)
    if (isConsumable(n)) store.consumables.insert(productId(n));
  auto listener = [&app](const rt::ServiceEvent& e) { transactionCallback(app, e); };
  const StorePolicy& p = app.storeBuild;
  store.init(p.serviceName(), listener);
  if (!p.listsAtOnce()) {
    app.rt.after(1000, [&app] { setupMyStore(app); });
  } else {
    app.myIAP.kindleProducts.assign(11, json::object());
    if (store.canLoadProducts())
      store.loadProducts(app.myIAP.productsForSale,
                         [&app](const rt::ServiceEvent& e) { loadProductsCallback(app, e); });
  }
}

void setupMyStore(App& app) {
  rt::Store& store = app.rt.store();
  if (!app.storeBuild.listNeedsCanLoad() || store.canLoadProducts())
    store.loadProducts(app.myIAP.productsForSale,
                       [&app](const rt::ServiceEvent& e) { loadProductsCallback(app, e); });
}

void loadProductsCallback(App& app, const rt::ServiceEvent& event) {
  IAPRecord& iap = app.myIAP;
  const json& d = event.data;
  if (event.isError || !d.is_object()) {
    app.log("store: the product list did not come: " + event.errorMessage);
    return;
  }
  iap.validProducts.clear();
  iap.invalidProducts.clear();
  if (d.contains("products") && d["products"].is_array()) {
    for (const json& p : d["products"]) {
      if (!p.is_object()) continue;
      rt::StoreProduct sp;
      sp.productIdentifier = textField(p, "productIdentifier");
      sp.title = textField(p, "title");
      sp.description = textField(p, "description");
      sp.localizedPrice = textField(p, "localizedPrice");
      sp.price = numberField(p, "price");
      iap.validProducts.push_back(sp);
    }
  }
  if (d.contains("invalidProducts") && d["invalidProducts"].is_array())
    for (const json& id : d["invalidProducts"])
      if (id.is_string()) iap.invalidProducts.push_back(id.get<std::string>());
  if (app.storeBuild.keepsListByNumber()) {
    if (iap.kindleProducts.size() < 11) iap.kindleProducts.resize(11, json::object());
    for (const auto& p : iap.validProducts) {
      for (size_t n = 1; n <= 11 && n <= iap.productsForSale.size(); ++n) {
        if (iap.productsForSale[n - 1] != p.productIdentifier) continue;
        json& k = iap.kindleProducts[n - 1];
        k["productIdentifier"] = p.productIdentifier;
        k["price"] = p.price;
        k["localizedPrice"] = p.localizedPrice;
      }
    }
  }
}

void savePurchase(App& app, int n) {
  if (n < 1 || n > 11) return;
  IAPRecord& iap = app.myIAP;
  switch (n) {
    case 1:
      app.data.ADP = 1;
      app.isAdsOn = false;
      break;
    case 2: addGems(app, 15000); break;
    case 3: addGems(app, 250000); break;
    case 4: addGems(app, 5000); break;
    case 5: addGems(app, 50000); break;
    case 6: addGems(app, 50000); break;
    case 7: break;  // the S is placed by the game
    case 8: app.data.SWP = true; break;
    case 9: app.data.SMP = true; break;
    case 10: app.data.VWP = true; break;
    case 11: break;
  }
  if (n == 11) {
    changeHour(app, 3600);
    iap.bought60min = true;
  } else if (n != 7) {
    app.saveData();
  }
}

void revokePurchase(App& app, int n) {
  if (n < 1 || n > 11) return;
  switch (n) {
    case 1:
      app.data.ADP = 0;
      app.isAdsOn = true;
      break;
    case 2: addGems(app, -15000); break;
    case 3: addGems(app, -250000); break;
    case 4: addGems(app, -5000); break;
    case 5: addGems(app, -50000); break;
    case 6: addGems(app, -50000); break;
    case 8: app.data.SWP = false; break;
    case 9: app.data.SMP = false; break;
    case 10: app.data.VWP = false; break;
    case 11: changeHour(app, -3600); break;
    default: break;
  }
  app.saveData();
}

namespace {

// The purchase alert of the build (none on Kindle); its dismissal places a
// bought "S" (at once on Kindle).
void purchaseAlert(App& app, int n, Step placeS) {
  Step place = nullptr;
  if (n == 7) place = [&app, placeS] { app.module<Shop>().placeTile(placeS); };
  if (app.storeBuild.showsAlerts())
    alertOK(app, "Transction Successful", purchaseText(app, n), place);
  else
    runStep(place);
}

// What one event did: whether it saved anything (then the store hears that
// the transaction is done only once that is on disk), whether a Google
// purchase is to be consumed then, and whether an open gem store shows a
// balance that changed behind it.
struct EventResult {
  bool saved = false;
  bool consume = false;
  bool gemsChanged = false;
};

bool changesGems(int n) { return n >= 2 && n <= 6; }

// A restore of a permanent product the store says is owned: its flag is set
// again even when the id was kept before (the flag may have been lost with
// an older record); one taken back is not given back.
bool restoreOnce(App& app, int n, const std::string& key) {
  KeptTransactions& kept = app.module<Purchases>().kept();
  if (!kept.has(key)) return grantOnce(app, n, key);
  if (kept.has("R:" + key)) {
    app.log("store: transaction " + key + " was taken back; not restored");
    return false;
  }
  savePurchase(app, n);
  return true;
}

// A purchase: granted once, to the request that waits for it or by its own
// product.
EventResult onPurchased(App& app, int n, const std::string& key) {
  const StorePolicy& p = app.storeBuild;
  Purchases& book = app.module<Purchases>();
  KeptTransactions& kept = book.kept();
  EventResult r;
  r.consume = n != 0;  // a re-delivery is consumed again, once on disk
  // The request this event answers, matched by its product.
  const auto request = n != 0 ? book.answering(n) : nullptr;
  if (n == 0) {
    // none of ours
  } else if (request && kept.has(key)) {
    // A re-delivery of an earlier purchase: the request still waits for
    // its own answer.
    app.log("store: transaction " + key + " was granted before; not granted again");
  } else if (request) {
    // The grant first: a Kindle "S" is placed at once, and must be owed by then.
    const bool granted = grantOnce(app, n, key);
    r.saved = true;
    if (granted) purchaseAlert(app, n, request->member.placeS);
    book.complete(request, granted ? PurchaseOutcome::Bought : PurchaseOutcome::Failed);
  } else if (!p.restoresAsRestored() && isPermanentProduct(n)) {
    // A restore gives back what was bought (once; it says so every time).
    r.saved = restoreOnce(app, n, key);
    if (r.saved && p.showsRestoreAlert()) restoreAlert(app, n);
  } else if (kept.has(key)) {
    app.log("store: transaction " + key + " was granted before; not granted again");
  } else {
    // Bought with no request waiting (the app was killed before the
    // answer, or a restore re-delivers it): granted by its own product.
    app.log("store: a purchase of " + productId(n) + " no request waits for is granted");
    r.saved = grantOnce(app, n, key);
    if (r.saved) purchaseAlert(app, n, nullptr);
    r.gemsChanged = r.saved && changesGems(n);
  }
  return r;
}

// A refund or revoke: only what was granted is taken back, once per grant.
// One that comes before its purchase is remembered, so the late purchase is
// not granted.
EventResult onTakeBack(App& app, const std::string& state, int n, const std::string& key) {
  KeptTransactions& kept = app.module<Purchases>().kept();
  EventResult r;
  if (n == 0 || key.empty()) {
    if (n != 0) app.log("store: a take-back that names no transaction; nothing is taken");
    return r;
  }
  if (kept.has("R:" + key)) {
    app.log("store: a take-back of " + key + " that was taken back before; nothing is taken");
    return r;
  }
  kept.keep("R:" + key);
  r.saved = true;
  if (!kept.has(key)) {
    app.log("store: a take-back of " + key + " before its purchase came; the purchase will not be granted");
    if (!kept.save()) app.log(std::string(KeptTransactions::kFile) + ": save failed");
    return r;
  }
  revokePurchase(app, n);
  if (!kept.save()) app.log(std::string(KeptTransactions::kFile) + ": save failed");
  r.gemsChanged = changesGems(n);
  if (state == "revoked")
    alertOK(app, "Purchase Revoked", std::string("You have revoked your ") + kRefundPhrase[n]);
  else
    alertOK(app, "Refund Made",
            std::string("As you requested, we refunded your money and cancelled your ") +
                kRefundPhrase[n]);
  return r;
}

// Cancelled, failed, or a state we do not know: no purchase.
void onNoPurchase(App& app, const json& t, const std::string& state, int n) {
  const StorePolicy& p = app.storeBuild;
  Purchases& book = app.module<Purchases>();
  const bool restoreFailed = textField(t, "errorType") == "restoredFailed";
  // The request's wait ends with its alert, not at the view's next look
  // (unless another request is in flight by then).
  Step waitEnds = [&app] {
    if (!app.module<Purchases>().busy()) app.rt.native().setActivityIndicator(false);
  };
  if (state == "cancelled") {
    if (p.showsAlerts()) alertOK(app, "Cancelled", "Transaction has been cancelled.", waitEnds);
  } else if (state == "failed") {
    if (p.reportsFailedRestore() && restoreFailed)
      alertOK(app, "Transaction Failed", "Your request to restore purchased items failed");
    else if (p.explainsFailedPurchase())
      alertOK(app, "Transaction Failed",
              "Your purchase did not go through for the following reason:  " +
                  textField(t, "errorString"),
              waitEnds);
  } else if (p.showsAlerts()) {
    alertOK(app, "Transaction Failed", "Your purchase did not go through for unknown reason.",
            waitEnds);
  }
  // It answers the request of its product (an event naming none answers
  // the one in flight); a failed restore is not a purchase's answer.
  if (!restoreFailed) {
    const auto request = n != 0 ? book.answering(n) : book.newestWaiting();
    book.complete(request, state == "cancelled" ? PurchaseOutcome::Cancelled
                                                : PurchaseOutcome::Failed);
  }
}

}  // namespace

void transactionCallback(App& app, const rt::ServiceEvent& event) {
  const json& d = event.data;
  const json t = d.is_object() && d.contains("transaction") ? d["transaction"] : d;
  const std::string state = textField(t, "state");
  const int n = productNumber(textField(t, "productIdentifier"));
  // A restored transaction names the purchase it gives back.
  std::string key = textField(t, "originalIdentifier");
  if (key.empty()) key = textField(t, "identifier");
  const StorePolicy& p = app.storeBuild;

  EventResult r;
  if (state == "purchased") {
    r = onPurchased(app, n, key);
  } else if (state == "restored") {
    if (p.restoresAsRestored() && isPermanentProduct(n)) {
      r.saved = restoreOnce(app, n, key);
      if (r.saved) restoreAlert(app, n);
    }
  } else if (state == "revoked" || state == "refunded") {
    r = onTakeBack(app, state, n, key);
  } else if (state != "consumed") {
    onNoPurchase(app, t, state, n);
  }
  if (r.gemsChanged) app.module<Shop>().showBalance();

  // The store hears that the transaction is done only once what it granted
  // or took back, with its kept id, is on disk. When that failed the
  // transaction stays open, so the store delivers it again (here, or at the
  // next start) and the grant is not lost.
  if (!app.rt.storage().flush() && (r.saved || r.consume)) {
    app.log("store: transaction " + (key.empty() ? std::string("?") : key) +
            " is not on disk; it is left unfinished for the store to deliver again");
    return;
  }
  if (r.consume && p.consumesPurchases() && isConsumable(n))
    app.rt.store().consumePurchase(productId(n), consumeCallBack);
  if (p.finishesTransactions()) app.rt.store().finishTransaction(t);
}

}  // namespace tz
