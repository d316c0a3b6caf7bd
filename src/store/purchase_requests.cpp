#include "store/purchase_requests.h"

#include <algorithm>

#include "shell/qex_init.h"
#include "store/transactions.h"

namespace tz {

// ------------------------------------------------------- kept transactions

std::optional<KeptFile> readKeptFile(const json& value, size_t limit) {
  if (!value.is_object()) return std::nullopt;
  KeptFile f;
  if (auto s = value.find("owedS"); s != value.end()) {
    const std::optional<int64_t> n = wholeNumber(*s, 0, 1000);
    if (!n) return std::nullopt;
    f.owedS = *n;
  }
  auto it = value.find("TXID");
  if (it == value.end()) return f;
  if (!it->is_array()) return std::nullopt;
  const size_t n = it->size();
  const size_t from = n > limit ? n - limit : 0;
  std::unordered_set<std::string> seen;
  for (size_t i = from; i < n; ++i) {
    const json& v = (*it)[i];
    if (!v.is_string() || v.get_ref<const std::string&>().empty() ||
        !seen.insert(v.get<std::string>()).second) {
      ++f.dropped;
      continue;
    }
    f.ids.push_back(v.get<std::string>());
  }
  return f;
}

void KeptTransactions::load() {
  if (loaded_) return;
  loaded_ = true;
  rt::Storage& st = app_.rt.storage();
  const rt::LoadResult r = st.load(kFile);
  std::optional<KeptFile> file;
  if (r.ok()) file = readKeptFile(r.value, kMaxKept);
  if (file) {
    order_ = std::move(file->ids);
    owedS_ = file->owedS;
    if (file->dropped)
      app_.log(std::string(kFile) + ": " + std::to_string(file->dropped) +
               " entries were no kept id; they are dropped");
  } else if (r.status != rt::LoadStatus::Missing) {
    const bool moved = QEX_init::keepAside(app_, kFile);
    app_.rt.log().line(std::string(kFile) + " is unreadable (" +
                       (r.ok() ? std::string("not a record of kept purchases") : r.error) + ")" +
                       (moved ? "; kept as purchases.json.corrupt" : "; could not move it aside"));
  }
  ids_.insert(order_.begin(), order_.end());

  // An older record kept the ids in "data.json".
  json& extra = app_.data.extra;
  auto it = extra.find("TXID");
  if (it == extra.end()) return;
  std::vector<std::string> older;
  if (auto old = readKeptFile(json{{"TXID", *it}}, kMaxKept)) {
    for (auto& id : old->ids)
      if (ids_.insert(id).second) older.push_back(std::move(id));
    if (old->dropped)
      app_.log("data.json: TXID held " + std::to_string(old->dropped) +
               " entries that are no kept id; they are dropped");
  } else {
    app_.log("data.json: TXID is not a list; no kept ids are taken from it");
  }
  order_.insert(order_.begin(), older.begin(), older.end());
  // On disk in their own file before they leave the record: a kill between
  // the two writes leaves them in both files, never in neither.
  if (!older.empty() && !st.saveNow(kFile, json{{"TXID", order_}, {"owedS", owedS_}})) {
    app_.log(std::string(kFile) + ": the kept ids could not be moved there; they stay in data.json");
    return;
  }
  if (!older.empty()) app_.log("data.json: " + std::to_string(older.size()) + " kept ids moved to purchases.json");
  extra.erase("TXID");
  app_.saveData();
}

bool KeptTransactions::has(const std::string& key) {
  if (key.empty()) return false;
  load();
  return ids_.count(key) > 0;
}

size_t KeptTransactions::size() {
  load();
  return ids_.size();
}

int64_t KeptTransactions::owedS() {
  load();
  return owedS_;
}

void KeptTransactions::addOwedS(int64_t n) {
  load();
  owedS_ = std::clamp<int64_t>(owedS_ + n, 0, 1000);
}

void KeptTransactions::keep(const std::string& key) {
  if (key.empty()) return;
  load();
  if (!ids_.insert(key).second) return;
  order_.push_back(key);
  // A tenth past the bound the oldest go in one step, so keeping stays
  // cheap however many ids there are.
  if (order_.size() > kMaxKept + kMaxKept / 10) drop();
}

void KeptTransactions::drop() {
  const size_t n = order_.size() - kMaxKept;
  for (size_t i = 0; i < n; ++i) ids_.erase(order_[i]);
  order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(n));
}

bool KeptTransactions::save() {
  load();
  // The snapshot is the loop's cost; its JSON is made behind the loop.
  auto ids = std::make_shared<const std::vector<std::string>>(order_);
  return app_.rt.storage().saveMade(kFile, [ids, s = owedS_] {
    return json{{"TXID", *ids}, {"owedS", s}};
  });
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
