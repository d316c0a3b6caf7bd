// The device's store, stood in for on the desktop. Every call is recorded.
// A purchase is answered by an outcome that a test or script line set for its
// product (approve, cancel, fail or never answer, after a chosen delay) or,
// when none waits, by the purchase sheet: a small panel of our own over the
// screen with the product and its price, "Buy" and "Cancel", so a player can
// buy in the window without money. Answers never arrive inside the call that
// asked.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/display.h"
#include "platform/standins/services.h"

namespace rt {

struct StoreProduct {
  std::string productIdentifier, title, description, localizedPrice;
  double price = 0;
};

// What the desktop store keeps between runs, as a phone store does, in
// "desktop-store.json" of the documents folder: the purchases it approved
// and was not yet told were finished or consumed (delivered again at the
// next start), and the approved purchases not yet taken back (so that a
// refund or revoke names the purchase it takes back, a consumed one too).
struct StoreLedger {
  struct Entry {
    std::string product, id;
    bool operator==(const Entry&) const = default;
  };
  static constexpr const char* kFile = "desktop-store.json";
  // Each list keeps at most this many, the newest.
  static constexpr size_t kMaxEntries = 1000;
  std::vector<Entry> unfinished, bought;
  bool operator==(const StoreLedger&) const = default;
};
// The file's text checked before use: an object whose "unfinished" and
// "bought" (each optional) are lists of {"product", "id"} non-empty texts of
// at most 200 bytes, at most kMaxEntries each. Nullopt, with `error` set,
// for anything else. Never throws.
std::optional<StoreLedger> readStoreLedger(const std::string& text, std::string* error = nullptr);
nlohmann::json storeLedgerJson(const StoreLedger& ledger);

class Store : public ServiceBase {
 public:
  using ServiceBase::ServiceBase;
  ~Store() override;

  bool canLoad = true;
  bool canPurchase = true;
  // What loadProducts answers with: the entries asked for, in this order.
  std::vector<StoreProduct> catalogue;
  // The product list comes this long after it was asked for, or never.
  int64_t productListDelayMs = 0;
  bool answersProductList = true;
  // Without a scripted outcome a purchase opens the purchase sheet; with
  // this off it waits for ever.
  bool showsSheet = true;
  // Script lines may name a product by the end of its id: this is put before
  // a name without a dot (the game sets its own prefix when it starts).
  std::string idPrefix;
  std::string fullId(const std::string& name) const {
    return name.find('.') == std::string::npos ? idPrefix + name : name;
  }

  // Products bought again and again: on Google a purchase of one stays
  // open until it is consumed; a purchase of any other product is done
  // once delivered there (the store keeps it as owned, and a restore
  // reports it). Apple and Kindle keep every purchase open until it is
  // finished. The game names its consumables when it starts the store.
  std::set<std::string> consumables;

  enum class Outcome { Approve, Cancel, Fail, None };

  // Starts the service and delivers again, as "purchased", the purchases
  // that the ledger of an earlier run holds open. An unreadable ledger is
  // set aside with a log line.
  void init(const std::string& storeName, ServiceListener transactionListener);
  bool started() const { return started_; }
  const std::string& storeName() const { return storeName_; }
  bool canLoadProducts() const { return canLoad; }
  bool canMakePurchases() const { return canPurchase; }
  // Event "productList": data.products (catalogue entries asked for) and
  // data.invalidProducts (ids not in the catalogue); an error when !canLoad.
  void loadProducts(const std::vector<std::string>& ids, ServiceListener l);
  void purchase(const std::string& productId);
  void consumePurchase(const std::string& productId, ServiceListener l);
  void finishTransaction(const nlohmann::json& transaction);
  // Reports every owned product: "restored" on an Apple store, "purchased"
  // (with the original transaction id) on the others.
  void restore();

  // --- test and script side
  // The next purchase of productId gets this outcome afterMs after the request.
  void scriptOutcome(const std::string& productId, Outcome o, int64_t afterMs = 0);
  size_t scriptedOutcomes() const { return scripted_.size(); }
  // A product the player owns at the store (what restore reports).
  void addOwned(const std::string& productId);
  const std::map<std::string, std::string>& owned() const { return owned_; }
  // A transaction event to the store's listener after afterMs: event
  // "storeTransaction", data.transaction {state, productIdentifier,
  // identifier, extra...}. Without an "identifier" in extra a new one is made.
  // state: "purchased", "restored", "refunded", "revoked", "cancelled", "failed"
  void injectTransaction(const std::string& state, const std::string& productId,
                         nlohmann::json extra = nullptr, int64_t afterMs = 0);
  // A take-back of the newest approved purchase of the product not taken
  // back yet (consumed or not), else of an owned product: its own
  // transaction id is reported; with neither, a new id.
  void takeBack(const std::string& state, const std::string& productId, int64_t afterMs = 0);

  // The purchase sheet.
  bool sheetOpen() const { return sheet_ != nullptr; }
  const std::string& sheetProduct() const { return sheetProduct_; }
  // As a tap on "Buy" (true) or "Cancel" (false); false when no sheet is up.
  bool answerSheet(bool buy);

 private:
  struct Scripted {
    std::string productId;
    Outcome outcome;
    int64_t afterMs;
  };
  void answer(const std::string& productId, Outcome o, int64_t afterMs);
  void openSheet(const std::string& productId);
  void closeSheet();
  std::string newTransactionId();
  void loadLedger();
  void writeLedger();
  // A Google purchase of a product that is not consumed: done once delivered.
  bool doneWhenDelivered(const std::string& productId) const;
  StoreLedger ledger_;
  const StoreProduct* product(const std::string& id) const;

  std::string storeName_;
  bool started_ = false;
  ServiceListener listener_;
  std::deque<Scripted> scripted_;
  std::map<std::string, std::string> owned_;  // product id -> its transaction id
  GroupPtr sheet_;
  uint64_t sheetEntry_ = 0;  // the sheet's entry on the overlay stack
  std::string sheetProduct_;
  int nextTransaction_ = 1;
  // Ids must not repeat across runs: the game keeps the ids it granted.
  std::string runStamp_;
};

}  // namespace rt
