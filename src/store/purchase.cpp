#include "store/purchase.h"

#include <algorithm>

#include "store/store.h"

namespace tz {

// ------------------------------------------------------- kept transactions

void KeptTransactions::sync() {
  json& extra = app_.data.extra;
  auto it = extra.find("TXID");
  if (it != extra.end() && it->is_array() && it->size() == known_) return;
  // First use, or the record's list was replaced: read it once, keeping
  // only ids (non-empty texts), the newest kMaxKept of them.
  ids_.clear();
  json clean = json::array();
  if (it != extra.end() && it->is_array()) {
    const size_t n = it->size();
    const size_t from = n > kMaxKept ? n - kMaxKept : 0;
    for (size_t i = from; i < n; ++i) {
      const json& v = (*it)[i];
      if (!v.is_string() || v.get_ref<const std::string&>().empty()) continue;
      if (ids_.insert(v.get<std::string>()).second) clean.push_back(v);
    }
    if (clean.size() != n)
      app_.log("data.json: TXID held " + std::to_string(n - clean.size()) +
               " entries that are no kept id; they are dropped");
  } else if (it != extra.end()) {
    app_.log("data.json: TXID is not a list; the kept ids start empty");
  }
  extra["TXID"] = std::move(clean);
  known_ = extra["TXID"].size();
}

bool KeptTransactions::has(const std::string& key) {
  if (key.empty()) return false;
  sync();
  return ids_.count(key) > 0;
}

size_t KeptTransactions::size() {
  sync();
  return ids_.size();
}

void KeptTransactions::keep(const std::string& key) {
  if (key.empty()) return;
  sync();
  if (!ids_.insert(key).second) return;
  json& ids = app_.data.extra["TXID"];
  ids.push_back(key);
  // A tenth past the bound the oldest go in one step, so keeping stays
  // cheap however many ids there are.
  if (ids.size() > kMaxKept + kMaxKept / 10) {
    const size_t drop = ids.size() - kMaxKept;
    for (size_t i = 0; i < drop; ++i) ids_.erase(ids[i].get<std::string>());
    ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  known_ = ids.size();
}

// ------------------------------------------------------------ requests

namespace {

// Unanswered requests whose view closed are kept this many, newest last.
constexpr size_t kKeptOpen = 16;

// A paused one-shot timer of the view's owner never fires; cancelling the
// owner (the view's close) drops it, and with it the token it holds.
std::shared_ptr<void> viewToken(App& app, rt::OwnerId owner) {
  auto token = std::make_shared<int>(0);
  if (owner != 0) {
    const rt::TimerId id = app.rt.timers().start(1, [token](const rt::TimerEvent&) {}, 1, owner);
    app.rt.timers().pause(id);
  }
  return token;
}

}  // namespace

bool Purchases::busy() const {
  return std::any_of(open_.begin(), open_.end(),
                     [](const auto& r) { return r->viewWaits(); });
}

std::shared_ptr<PurchaseRequest> Purchases::answering(int n) const {
  std::shared_ptr<PurchaseRequest> late;
  for (const auto& r : open_) {
    if (r->answered || r->member.product != n) continue;
    if (r->viewWaits()) return r;
    if (!late) late = r;
  }
  return late;
}

std::shared_ptr<PurchaseRequest> Purchases::newestWaiting() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->viewWaits()) return *it;
  return nullptr;
}

void Purchases::forget(const std::shared_ptr<PurchaseRequest>& r) {
  open_.erase(std::remove(open_.begin(), open_.end(), r), open_.end());
}

void Purchases::purchase(PurchaseMember m, rt::OwnerId owner) {
  if (busy()) {
    runStep(m.busy);
    return;
  }
  auto r = std::make_shared<PurchaseRequest>();
  r->member = std::move(m);
  r->number = ++lastNumber_;
  r->owner = owner;
  auto token = viewToken(app_, owner);
  r->view = token;
  if (owner == 0) r->ownView = token;  // no owner: the view never closes
  open_.push_back(r);
  const int n = r->member.product;
  runStep(r->member.hide);

  rt::Store& store = app_.rt.store();
  const bool sim = app_.myDevice.isSimulator;
  bool canAsk = false;
  switch (app_.storeBuild.asks()) {
    case StorePolicy::Ask::Listed:
      canAsk = store.canMakePurchases() && listedProduct(app_, n);
      break;
    case StorePolicy::Ask::Connection:
      canAsk = !sim && app_.myDevice.networkConnection && app_.myDevice.networkConnection();
      break;
    case StorePolicy::Ask::Device:
      canAsk = !sim;
      break;
  }
  if (!canAsk) {
    forget(r);
    app_.rt.native().setActivityIndicator(false);
    runStep(r->member.unavailable);
    return;
  }
  const IAPRecord& iap = app_.myIAP;
  const std::string id = static_cast<size_t>(n) <= iap.productsForSale.size()
                             ? iap.productsForSale[static_cast<size_t>(n - 1)]
                             : productId(n);
  r->askedAt = app_.rt.now();
  store.purchase(id);
  // Requests whose view went and that the store never answered: the oldest go.
  while (open_.size() > kKeptOpen) {
    auto it = std::find_if(open_.begin(), open_.end(), [](const auto& q) { return !q->viewWaits(); });
    if (it == open_.end()) break;
    open_.erase(it);
  }
}

void Purchases::complete(const std::shared_ptr<PurchaseRequest>& r, PurchaseOutcome o) {
  if (!r || r->answered) return;
  const bool waits = r->viewWaits();
  r->answered = true;
  forget(r);
  if (!waits) return;  // the view went: the grant alone remains
  // The view looks 1000 ms and one period after the request, then once a
  // period: the outcome shows at the first look after it came.
  const int64_t now = app_.rt.now();
  const int64_t period = std::max<int64_t>(1, r->member.period);
  const int64_t first = r->askedAt + 1000 + period;
  const int64_t at = now < first ? first : first + ((now - first) / period + 1) * period;
  app_.rt.after(at - now, [r, o, &app = app_] {
    if (o == PurchaseOutcome::Bought) {
      if (r->member.sound) app.rt.audio().play(r->member.sound);
      runStep(r->member.yes);
    } else {
      runStep(r->member.refused);
    }
  }, r->owner);
}

}  // namespace tz
