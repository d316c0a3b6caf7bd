// The store service: the store record's start values, the store start, the
// product list and the transaction listener with its grants and take-backs.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

// "com.vornwick.tazzerin." + suffix of product n (1..11); "" outside 1..11.
std::string productId(int n);
// The product number of an id, 0 when it is none of the 11.
int productNumber(const std::string& id);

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

}  // namespace tz
