// What each store build (Apple, Google, Kindle) does differently, asked by
// what it means rather than by which store it is. The App holds the one of
// its build flags (App::storeBuild).
#pragma once

#include <string>

namespace tz {

enum class StoreBuild { Apple, Google, Kindle };

class StorePolicy {
 public:
  explicit StorePolicy(StoreBuild s) : s_(s) {}
  StoreBuild store() const { return s_; }

  // --- the store service
  // Its name at its start: "apple", "google", or none on Kindle.
  std::string serviceName() const {
    return s_ == StoreBuild::Apple ? "apple" : s_ == StoreBuild::Google ? "google" : "";
  }
  // The product list is asked for at once (Kindle) or 1000 ms after the start.
  bool listsAtOnce() const { return s_ == StoreBuild::Kindle; }
  // It is asked for only when the service says it can load products (not Apple).
  bool listNeedsCanLoad() const { return s_ != StoreBuild::Apple; }
  // Kindle keeps the list's prices per product number (myIAP.kindleProducts).
  bool keepsListByNumber() const { return s_ == StoreBuild::Kindle; }
  // Every transaction event is finished (Apple, Kindle).
  bool finishesTransactions() const { return s_ != StoreBuild::Google; }
  // A consumable is consumed after its grant (Google).
  bool consumesPurchases() const { return s_ == StoreBuild::Google; }

  // --- how a purchase is asked for
  enum class Ask {
    Listed,      // purchases allowed and the product in the loaded list (Apple)
    Connection,  // a working connection, outside the simulator (Google)
    Device,      // outside the simulator (Kindle)
  };
  Ask asks() const {
    return s_ == StoreBuild::Apple ? Ask::Listed : s_ == StoreBuild::Google ? Ask::Connection : Ask::Device;
  }
  // Prices come from the loaded list (Apple), the list kept by number
  // (Kindle), or not at all: the packs say "BUY" (Google).
  enum class Prices { List, ByNumber, None };
  Prices prices() const {
    return s_ == StoreBuild::Apple ? Prices::List : s_ == StoreBuild::Kindle ? Prices::ByNumber : Prices::None;
  }

  // --- the listener's alerts and restores
  // Native alerts for purchases, cancels and unknown states (not Kindle).
  bool showsAlerts() const { return s_ != StoreBuild::Kindle; }
  // The purchase alert names the price (Apple).
  bool pricesInAlert() const { return s_ == StoreBuild::Apple; }
  // A restore arrives as "restored" (Apple) or as "purchased" (Google, Kindle).
  bool restoresAsRestored() const { return s_ == StoreBuild::Apple; }
  // A restore is confirmed by an alert (Apple, Google).
  bool showsRestoreAlert() const { return s_ != StoreBuild::Kindle; }
  // A failed purchase says why (Google); a failed restore says so (Apple).
  bool explainsFailedPurchase() const { return s_ == StoreBuild::Google; }
  bool reportsFailedRestore() const { return s_ == StoreBuild::Apple; }

  // --- the game network and push
  enum class Network {
    GameCenter,  // started at the application-start event when the record allows
    GooglePlay,  // started at once, audio stopped while the app is suspended
    None,
  };
  Network network() const {
    return s_ == StoreBuild::Apple ? Network::GameCenter
           : s_ == StoreBuild::Google ? Network::GooglePlay
                                      : Network::None;
  }
  // Push notifications are listened for (Apple, Google); a notification's
  // alert shows as a banner on Google.
  bool hasPush() const { return s_ != StoreBuild::Kindle; }
  bool bannersPush() const { return s_ == StoreBuild::Google; }

 private:
  StoreBuild s_;
};

}  // namespace tz
