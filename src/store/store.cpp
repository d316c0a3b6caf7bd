/*
 * Starts the platform's store, loads the product list and turns store events into grants,
 * take-backs and alerts. A product is known by a number from 1 to 11, which indexes the id
 * suffixes, the alert texts and the in-flight flags, so an id that arrives from the store is first
 * turned back into its number. fillStoreRecord() has to run before startStore(), because the
 * product requests send the ids it lists. After that, transactions arrive at
 * transactionCallback(), where myIAP.productBought tells a purchase under way from one the store
 * reports by itself. Grants and take-backs change app.data, or tileSet.json for the bought hour.
 */
#include "store/store.h"

#include <sstream>

#include "shell/qex_init.h"

namespace tz {

namespace {

// The index is the product number, and slot 0 is only padding. The text tables below and the cases
// of savePurchase() and revokePurchase() use the same numbers, so a product can only be moved in
// all of them together.
const char* const kSuffix[12] = {"",      "adfree",     "gem15",        "gem250",
                                 "gem5",  "gem50",      "special",      "tiles",
                                 "unlockswap", "unlocksymbol", "unlockvowel", "xtend60"};

// Entries 2 to 11 end in an open phrase because transactionCallback() appends the price. Entry 1
// is a whole sentence and is shown without one.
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

// Each entry completes a sentence that ends in "your", for both the revoked and the refunded
// alert.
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

// Together with isConsumable() this splits 1 to 11 with no overlap. 0, the number of an unknown
// id, belongs to neither, so an unknown product is never restored or consumed.
bool isPermanent(int n) { return n == 1 || n == 8 || n == 9 || n == 10; }
bool isConsumable(int n) { return (n >= 2 && n <= 7) || n == 11; }

void alertOK(App& app, const std::string& title, const std::string& text,
             Step onDismiss = nullptr) {
  // The step is captured by value because the alert is answered after this function has returned.
  // The index of the pressed button is ignored, as there is only one.
  app.rt.native().showAlert(title, text, {"OK"}, [onDismiss](int) {
    if (onDismiss) onDismiss();
  });
}

void restoreAlert(App& app, int n) {
  // Expects a permanent product: any number other than 1, 8 and 9 gets the Vowel text, so callers
  // test isPermanent() first.
  const char* text = n == 1   ? "Play Ad Free status is restored."
                     : n == 8 ? "Permanent Swap Powerup is restored."
                     : n == 9 ? "Permanent Symbol Powerup is restored."
                              : "Permanent Vowel Powerup is restored.";
  alertOK(app, "Successfully Restored", text);
}

void clearInFlight(App& app) {
  for (int i = 1; i <= 11; ++i) app.myIAP.processingStore[i] = false;
}

std::string priceText(double price) {
  std::ostringstream os;
  // Default stream formatting drops trailing zeros: 1.99 gives "1.99", but 2.0 gives "2".
  os << price;
  return os.str();
}

// P of the Apple purchase alert: entry n of the loaded list.
std::string applePrice(const App& app, int n) {
  const auto& list = app.myIAP.validProducts;
  if (n < 1 || static_cast<size_t>(n) > list.size()) return "";
  const rt::StoreProduct& p = list[static_cast<size_t>(n - 1)];
  return p.localizedPrice.empty() ? priceText(p.price) : p.localizedPrice;
}

double asNumber(const json& v) {
  // Accepts a number or text that begins with one, so "90" gives 90. Any other type, and text that
  // std::stod refuses, counts as 0 instead of throwing.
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
  // Keeps whole seconds as integers in the file: 3600.0 is stored as 3600, while 12.5 stays a real
  // number.
  if (v == static_cast<double>(static_cast<int64_t>(v))) return static_cast<int64_t>(v);
  return v;
}

// Adds seconds to MT and MMT of "tileSet.json" (negative: a take-back).
void changeHour(App& app, double seconds) {
  rt::Storage& st = app.rt.storage();
  rt::LoadResult r = st.load("tileSet.json");
  json t;
  if (r.ok() && r.value.is_object()) {
    t = std::move(r.value);
  } else {
    // Keep what was bought even without a saved board.
    app.rt.log().line("tileSet.json: not readable for the hour's change; a new board record is used");
    t = QEX_init::soloTilesRecord();
  }
  // A missing field counts as 0. On a take-back MT stops at 0: with 120 seconds left, -3600 gives
  // -3480 and 0 is stored.
  double mt = asNumber(t.value("MT", json(0))) + seconds;
  double mmt = asNumber(t.value("MMT", json(0))) + seconds;
  if (mt < 0) mt = 0;
  t["MT"] = wholeOrReal(mt);
  t["MMT"] = wholeOrReal(mmt);
  if (!st.save("tileSet.json", t)) app.log("tileSet.json: save failed");
}

void addGems(App& app, int64_t n) {
  // Changes the balance in memory only; the caller saves it. A negative n takes gems back.
  app.data.GLD += n;
}

}  // namespace

std::string productId(int n) {
  if (n < 1 || n > 11) return "";
  return std::string("com.vornwick.tazzerin.") + kSuffix[n];
}

int productNumber(const std::string& id) {
  // An empty or foreign id matches none of the 11 and gives 0, which callers use as "not ours".
  for (int n = 1; n <= 11; ++n)
    if (productId(n) == id) return n;
  return 0;
}

void fillStoreRecord(App& app) {
  IAPRecord& iap = app.myIAP;
  iap.validProducts.clear();
  iap.invalidProducts.clear();
  iap.productsForSale.clear();
  // The ids go in by ascending number, so product n sits at index n - 1. loadProductsCallback()
  // relies on that position for the Kindle records.
  if (!app.myDevice.isSimulator)
    for (int n = 1; n <= 11; ++n) iap.productsForSale.push_back(productId(n));
  iap.productNum = 11;
  iap.productBought = 0;
  iap.isPaid = "no";
  clearInFlight(app);
  iap.filled = true;
}

void consumeCallBack(const rt::ServiceEvent&) {}

void startStore(App& app) {
  // The order of calls matters: productsForSale must be filled by now, and the listener holds app
  // by reference, so app has to outlive the store service.
  if (!app.flags.isIAP || app.myDevice.isSimulator) return;
  rt::Store& store = app.rt.store();
  auto listener = [&app](const rt::ServiceEvent& e) { transactionCallback(app, e); };
  if (app.flags.isApple || app.flags.isGoogle) {
    store.init(app.flags.isApple ? "apple" : "google", listener);
    app.rt.after(1000, [&app] { setupMyStore(app); });
  } else if (app.flags.isKindle) {
    store.init("", listener);
    clearInFlight(app);
    // One empty record per product has to exist before the load, since the callback fills them by
    // index.
    app.myIAP.kindleProducts.assign(11, json::object());
    if (store.canLoadProducts())
      store.loadProducts(app.myIAP.productsForSale,
                         [&app](const rt::ServiceEvent& e) { loadProductsCallback(app, e); });
  }
}

void setupMyStore(App& app) {
  rt::Store& store = app.rt.store();
  if (app.flags.isApple || (app.flags.isGoogle && store.canLoadProducts()))
    store.loadProducts(app.myIAP.productsForSale,
                       [&app](const rt::ServiceEvent& e) { loadProductsCallback(app, e); });
}

void loadProductsCallback(App& app, const rt::ServiceEvent& event) {
  IAPRecord& iap = app.myIAP;
  // Cleared first, so a second load replaces the lists instead of appending to them. A reply
  // without usable arrays leaves both empty.
  iap.validProducts.clear();
  iap.invalidProducts.clear();
  const json& d = event.data;
  if (d.is_object() && d.contains("products") && d["products"].is_array()) {
    for (const json& p : d["products"]) {
      if (!p.is_object()) continue;
      rt::StoreProduct sp;
      sp.productIdentifier = p.value("productIdentifier", std::string());
      sp.title = p.value("title", std::string());
      sp.description = p.value("description", std::string());
      sp.localizedPrice = p.value("localizedPrice", std::string());
      // A price that is missing or no number leaves the field at its initial value; only
      // localizedPrice is then of use for display.
      if (p.contains("price") && p["price"].is_number()) sp.price = p["price"].get<double>();
      iap.validProducts.push_back(sp);
    }
  }
  if (d.is_object() && d.contains("invalidProducts") && d["invalidProducts"].is_array())
    for (const json& id : d["invalidProducts"])
      if (id.is_string()) iap.invalidProducts.push_back(id.get<std::string>());
  if (app.flags.isKindle) {
    if (iap.kindleProducts.size() < 11) iap.kindleProducts.resize(11, json::object());
    for (const auto& p : iap.validProducts) {
      // Finds the slot by id, not by the order of the reply: product 3, "gem250", is at
      // productsForSale[2], so its price goes to kindleProducts[2] wherever the store listed it.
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
  // Only this product's in-flight flag is lowered here; the cancelled and failed events lower all
  // of them.
  iap.isPaid = "yes";
  iap.processingStore[n] = false;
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
    // The step is dropped, not run. transactionCallback() has taken its own copy before calling
    // here.
    case 7: iap.tileS = nullptr; break;
    case 8: app.data.SWP = true; break;
    case 9: app.data.SMP = true; break;
    case 10: app.data.VWP = true; break;
    case 11: break;
  }
  // The hour lives in tileSet.json, which changeHour() writes itself, and the "S" tile changes
  // nothing in app.data, so neither needs saveData().
  if (n == 11) {
    changeHour(app, 3600);
    iap.bought60min = true;
  } else if (n != 7) {
    app.saveData();
  }
  // Google Play lets a product be bought again only after it is consumed. Permanent products are
  // left unconsumed, so the store goes on reporting them as owned.
  if (app.flags.isGoogle && isConsumable(n))
    app.rt.store().consumePurchase(productId(n), consumeCallBack);
}

void revokePurchase(App& app, int n) {
  if (n < 1 || n > 11) return;
  // Product 7 has no case of its own: its grant stored nothing that could be taken back.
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

void transactionCallback(App& app, const rt::ServiceEvent& event) {
  const json& d = event.data;
  // Some events wrap the transaction in a "transaction" field and others are the transaction
  // itself; both end up in t. The field reader gives "" for anything missing or not text, so no
  // lookup below can throw.
  const json t = d.is_object() && d.contains("transaction") ? d["transaction"] : d;
  auto field = [&t](const char* k) {
    return t.is_object() && t.contains(k) && t[k].is_string() ? t[k].get<std::string>()
                                                              : std::string();
  };
  const std::string state = field("state");
  const int id = productNumber(field("productIdentifier"));
  IAPRecord& iap = app.myIAP;
  const BuildFlags& f = app.flags;
  const int bought = iap.productBought;

  if (state == "purchased") {
    if (bought >= 1 && bought <= 11) {
      if (f.isApple || f.isGoogle) {
        const std::string text = f.isApple && kAppleText[bought][0] && bought != 1
                                     ? kAppleText[bought] + applePrice(app, bought)
                                 : f.isApple ? kAppleText[bought]
                                             : kGoogleText[bought];
        // Copied before savePurchase() clears tileS, so the "S" tile's step still runs when the
        // player dismisses the alert.
        Step onDismiss = bought == 7 ? iap.tileS : nullptr;
        alertOK(app, "Transction Successful", text, onDismiss);
      } else if (bought == 7 && iap.tileS) {
        // Called through a copy, which stays whole even if the step replaces or clears tileS while
        // it runs.
        Step s = iap.tileS;
        s();
      }
      savePurchase(app, bought);
    } else if ((f.isGoogle || f.isKindle) && isPermanent(id)) {
      // No purchase is under way here, so the store is reporting a permanent product already
      // owned. It is granted again, which is harmless because these grants set flags and do not
      // add up.
      savePurchase(app, id);
      if (f.isGoogle) restoreAlert(app, id);
    }
  } else if (state == "restored") {
    if (f.isApple && isPermanent(id)) {
      savePurchase(app, id);
      restoreAlert(app, id);
    }
  } else if (state == "revoked" || state == "refunded") {
    if (id) {
      revokePurchase(app, id);
      if (state == "revoked")
        alertOK(app, "Purchase Revoked", std::string("You have revoked your ") + kRefundPhrase[id]);
      else
        alertOK(app, "Refund Made",
                std::string("As you requested, we refunded your money and cancelled your ") +
                    kRefundPhrase[id]);
    }
  } else if (state == "cancelled") {
    if (!f.isKindle) alertOK(app, "Cancelled", "Transaction has been cancelled.");
    iap.isPaid = "cancelled";
    // All flags are lowered, so no product stays marked as in progress, whatever id the event
    // carries.
    clearInFlight(app);
  } else if (state == "failed") {
    if (f.isApple && field("errorType") == "restoredFailed")
      alertOK(app, "Transaction Failed", "Your request to restore purchased items failed");
    else if (f.isGoogle)
      alertOK(app, "Transaction Failed",
              "Your purchase did not go through for the following reason:  " +
                  field("errorString"));
    iap.isPaid = "failed";
    clearInFlight(app);
  } else if (state == "consumed") {
    // nothing
  } else {
    // "consumed" has its empty branch above so that it does not end here, where a completed
    // purchase would be reported as failed.
    if (!f.isKindle)
      alertOK(app, "Transaction Failed", "Your purchase did not go through for unknown reason.");
    iap.isPaid = "failed";
    clearInFlight(app);
  }

  // Comes last, after any grant: Apple's store delivers an unfinished transaction again at a later
  // start, so an interruption before this point does not lose the purchase.
  if (f.isApple || f.isKindle) app.rt.store().finishTransaction(t);
}

}  // namespace tz
