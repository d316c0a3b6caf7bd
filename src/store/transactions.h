// The store service: the store record's start values, the store start, the
// product list and the transaction listener with its grants and take-backs.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

inline constexpr const char* kProductPrefix = "com.vornwick.tazzerin.";

// kProductPrefix + suffix of product n (1..11); "" outside 1..11.
std::string productId(int n);
// The product number of an id, 0 when it is none of the 11.
int productNumber(const std::string& id);
// Ad removal and the three powerups: the only products a restore gives back.
bool isPermanentProduct(int n);

// Start values of myIAP (purchases on); the ids only outside the simulator.
void fillStoreRecord(App& app);
// Starts the store service (not in the simulator, not without purchases).
void startStore(App& app);
// Asks for the product list (Apple always, Google when the store can load).
void setupMyStore(App& app);
void loadProductsCallback(App& app, const rt::ServiceEvent& event);
// The one transaction listener of the run.
void transactionCallback(App& app, const rt::ServiceEvent& event);
// Grant and take-back of product n (1..11).
void savePurchase(App& app, int n);
void revokePurchase(App& app, int n);
// Listener of the Google consume request; changes nothing.
void consumeCallBack(const rt::ServiceEvent& event);

// The loaded list's record of product n, matched by id; null when the list
// has none.
const rt::StoreProduct* listedProduct(const App& app, int n);
// The price to show for product n: the localized price, or the plain price
// when that is missing or empty; "" without a record.
std::string listedPrice(const App& app, int n);

// Products and prices the desktop store offers in the window.
std::vector<rt::StoreProduct> desktopCatalogue();

}  // namespace tz
