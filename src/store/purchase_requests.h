// The one purchase procedure and its requests. A request carries its
// product, the view's steps (hide, place an S, each outcome) and the view's
// owner; the store's listener completes the request its event answers, and
// the outcome reaches the view at the poll's next look (1000 ms and one
// period after the request, then once a period), as the panels show it.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "shell/format_commas.h"
#include "store/shop.h"

namespace tz {

inline constexpr const char* kStoreNotAvailableText =
    "Store is not available\nat this time. Please\ntry again later.";

// Runs a step when it is set.
inline void runStep(const Step& s) {
  if (s) s();
}

// Our fonts run wider than the ones the panels were laid out for: a text
// wider than its room is drawn smaller (down to 70%, rounded down) rather
// than spilling.
inline void fitWidth(rt::Text& t, float room) {
  rt::shrinkToSize(t, room, std::floor(t.fontSize() * 0.7f));
}

enum class PurchaseOutcome { Bought, Cancelled, Failed };

// Who buys what, how often the view looks, and what it does at each outcome.
struct PurchaseMember {
  int product = 0;
  int64_t period = 1000;
  Step busy;         // another request is in flight: nothing is asked
  Step hide;         // the product is marked in flight, before the request
  Step placeS;       // product 7: places the bought "S" on the board
  Step yes;          // bought (after the purchase sound)
  Step refused;      // cancelled or failed at the store
  Step unavailable;  // no request could be made
  rt::SoundHandle sound;  // the purchase sound; none with sound effects off
};

struct PurchaseRequest {
  PurchaseMember member;
  uint64_t number = 0;    // its own number
  int64_t askedAt = 0;    // when the store was asked (runtime clock)
  rt::OwnerId owner = 0;  // the view's
  // Held by a timer of the view's owner that never fires: it expires when
  // the view closes, and then the request no longer blocks others.
  std::weak_ptr<void> view;
  std::shared_ptr<void> ownView;  // holds the token when the view has no owner
  bool answered = false;
  bool viewWaits() const { return !answered && !view.expired(); }
};

// Transaction ids granted (and "R:" before an id taken back, also one taken
// back before its purchase came), so that a re-delivered event, a restore or
// a take-back acts once, also in a later run; and the bought "S" tiles not
// yet placed. Kept in "purchases.json" of their own, written only when a
// purchase, a take-back or a placed S changes them, in the same step as the
// grant. A record of an older version kept the ids in "data.json" under
// "TXID": they are moved across on the first load.
struct KeptFile {
  std::vector<std::string> ids;  // oldest first, no repeats, none empty
  int64_t owedS = 0;
  size_t dropped = 0;  // entries of the file that were no kept id
};
// The file's value checked: ids are non-empty texts (the newest `limit`),
// repeats dropped; the owed S a whole number 0..1000. Nullopt for a value of
// another shape. Never throws.
std::optional<KeptFile> readKeptFile(const json& value, size_t limit);

class KeptTransactions {
 public:
  static constexpr const char* kFile = "purchases.json";
  // At most this many are read from the record; a run may add a tenth more
  // before the oldest are dropped back to it.
  static constexpr size_t kMaxKept = 100000;
  explicit KeptTransactions(App& app) : app_(app) {}
  // Reads "purchases.json" once (an unreadable one is kept aside) and moves
  // the ids of "data.json"'s "TXID" across; later calls do nothing.
  void load();
  bool has(const std::string& key);
  // Keeps the id; save() puts it on disk.
  void keep(const std::string& key);
  size_t size();
  // Bought "S" tiles not yet placed.
  int64_t owedS();
  void addOwedS(int64_t n);
  // Saves the file as it now is (behind the loop, in this step); false when
  // the save was refused or the file's last write failed.
  bool save();

 private:
  void drop();
  App& app_;
  bool loaded_ = false;
  std::vector<std::string> order_;  // the ids, oldest first
  std::unordered_set<std::string> ids_;
  int64_t owedS_ = 0;
};

class Purchases {
 public:
  explicit Purchases(App& app) : app_(app), kept_(app) {}

  // The procedure: the busy test, the hide step, the request by build, and
  // the unavailable step when no request can be made.
  void purchase(PurchaseMember m, rt::OwnerId owner);
  // A request whose view still waits is in flight: no other may start.
  bool busy() const;
  // The request that an event of product n answers: one whose view waits
  // first, else the oldest unanswered one; null when none.
  std::shared_ptr<PurchaseRequest> answering(int n) const;
  // The newest unanswered request whose view waits (an event naming no product).
  std::shared_ptr<PurchaseRequest> newestWaiting() const;
  // The listener's completion: the request is answered, and its view (when it
  // still waits) gets the outcome at its next look.
  void complete(const std::shared_ptr<PurchaseRequest>& r, PurchaseOutcome o);

  KeptTransactions& kept() { return kept_; }

 private:
  void forget(const std::shared_ptr<PurchaseRequest>& r);
  App& app_;
  KeptTransactions kept_;
  uint64_t lastNumber_ = 0;
  // Unanswered requests, oldest first; those whose view closed stay a while
  // so that a late answer still finds its steps.
  std::deque<std::shared_ptr<PurchaseRequest>> open_;
};

}  // namespace tz
