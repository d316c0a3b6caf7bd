#include "store/purchase.h"

#include "shell/popup.h"
#include "store/store.h"

namespace tz {

void Shop::takeBuySound() {
  buySound_ = nullptr;
  if (!app_.data.SFX) return;
  auto it = app_.sceneState.sounds.find("buyAudio");
  if (it != app_.sceneState.sounds.end()) buySound_ = it->second;
}

void Shop::playBuySound() {
  if (buySound_) app_.rt.audio().play(buySound_);
}

void Shop::notAvailableBox(Step onClose) {
  app_.popup().OK.show(240, 160, kStoreNotAvailableText, std::move(onClose));
}

void Shop::purchase(const Member& m, rt::OwnerId owner) {
  IAPRecord& iap = app_.myIAP;
  const int n = m.product;
  for (int i = 1; i <= 11; ++i) {
    if (iap.processingStore[i]) {
      runStep(m.busy);
      return;
    }
  }
  iap.processingStore[n] = true;
  runStep(m.marked);

  const BuildFlags& f = app_.flags;
  rt::Store& store = app_.rt.store();
  const bool sim = app_.myDevice.isSimulator;
  bool canAsk = false;
  if (f.isApple && store.canMakePurchases() && listedProduct(app_, n))
    canAsk = true;
  else if (f.isGoogle && !sim && app_.myDevice.networkConnection && app_.myDevice.networkConnection())
    canAsk = true;
  else if (f.isKindle && !sim)
    canAsk = true;
  if (!canAsk) {
    iap.processingStore[n] = false;
    app_.rt.native().setActivityIndicator(false);
    runStep(m.unavailable);
    return;
  }

  // A new request starts with no outcome and its own number.
  auto p = std::make_shared<Poll>();
  p->token = ++iap.requestNum;
  p->period = m.period;
  p->owner = owner;
  p->yes = m.yes;
  p->refused = m.refused;
  iap.isPaid = PaidState::No;
  iap.paidFor = 0;
  iap.productBought = n;
  const std::string id = static_cast<size_t>(n) <= iap.productsForSale.size()
                             ? iap.productsForSale[static_cast<size_t>(n - 1)]
                             : productId(n);
  store.purchase(id);
  pollLater(p, 1000);
}

// First look 1000 ms plus one period after the request, then once a period.
void Shop::pollLater(const std::shared_ptr<Poll>& p, int64_t extraMs) {
  app_.rt.after(extraMs + p->period, [this, p] { look(p); }, p->owner);
}

void Shop::look(const std::shared_ptr<Poll>& p) {
  IAPRecord& iap = app_.myIAP;
  if (!iap.buy) return;  // the view stopped waiting
  if (iap.paidFor == p->token && iap.isPaid != PaidState::No) {
    const PaidState outcome = iap.isPaid;
    iap.isPaid = PaidState::No;
    iap.paidFor = 0;
    if (outcome == PaidState::Yes) {
      playBuySound();
      runStep(p->yes);
    } else {
      runStep(p->refused);
    }
    return;
  }
  pollLater(p, 0);
}

// ------------------------------------------------------------- the hour

void Shop::buy60Min() {
  App& app = app_;
  IAPRecord& iap = app.myIAP;
  app.rt.native().setActivityIndicator(true);
  takeBuySound();
  // One request at a time: a new one ends the poll of an older one.
  if (hourOwner_) app.rt.cancelOwner(hourOwner_);
  hourOwner_ = app.rt.newOwner();
  auto runNext = [&app] {
    Step next = app.myIAP.buy60Min;
    if (next) next();
  };
  auto showBuy = [&app, runNext] {
    IAPRecord& r = app.myIAP;
    if (!r.buy) return;
    r.processingStore[11] = false;
    r.buy = false;
    r.bought60min = false;
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  Member m;
  m.product = 11;
  m.period = 1000;
  m.busy = [&app, runNext] {
    app.myIAP.bought60min.reset();
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  m.yes = [&app, runNext] {
    app.myIAP.buy = false;
    app.myIAP.bought60min = true;
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  m.refused = [&app, showBuy] {
    app.myIAP.bought60min.reset();
    showBuy();
  };
  m.unavailable = [this, &app, runNext] {
    app.myIAP.bought60min.reset();
    app.myIAP.buy = false;
    notAvailableBox(runNext);
  };
  (void)iap;
  purchase(m, hourOwner_);
}

// ---------------------------------------------------------- ad removal

void Shop::removeAds(const std::string& /*deviceKind*/, bool notifyCancel, Step onDone) {
  if (adsOwner_) app_.rt.cancelOwner(adsOwner_);
  adsOwner_ = app_.rt.newOwner();
  takeBuySound();
  removeAdsFor(adsOwner_, notifyCancel, std::move(onDone));
}

namespace {
constexpr const char* kAdsCancelText =
    "Your transaction was\ncancelled. Visit the\nstore to remove ads.";
}

void Shop::removeAdsFor(rt::OwnerId owner, bool notifyCancel, Step onDone) {
  App& app = app_;
  app.rt.native().setActivityIndicator(true);
  Member m;
  m.product = 1;
  m.period = 1000;
  m.busy = [&app, notifyCancel, onDone] {
    if (notifyCancel) app.popup().OK.show(240, 160, kAdsCancelText, onDone);
    app.rt.native().setActivityIndicator(false);
  };
  m.yes = [&app, onDone] {
    app.rt.native().setActivityIndicator(false);
    runStep(onDone);
  };
  m.refused = [&app, notifyCancel, onDone] {
    IAPRecord& r = app.myIAP;
    if (!r.buy) return;
    r.processingStore[1] = false;
    r.buy = false;
    runStep(onDone);
    app.rt.native().setActivityIndicator(false);
    if (notifyCancel) app.popup().OK.show(240, 160, kAdsCancelText);
  };
  m.unavailable = [this, onDone] { notAvailableBox(onDone); };
  purchase(m, owner);
}

// ------------------------------------------------------- the game scene

void Shop::linkGame(GameLink link) { link_ = std::make_unique<GameLink>(std::move(link)); }

void Shop::unlinkGame() { link_.reset(); }

const GameLink* Shop::gameLink() const { return link_.get(); }

namespace {
// The game scene is current and shows a solo board. Without a link only the
// scene is checked.
bool canPlaceTile(App& app, const GameLink* link) {
  if (app.rt.scenes().current() != "game") return false;
  if (!link) return true;
  return link->boardReady && link->boardReady();
}
}  // namespace

void Shop::placeTile(Step tileS) {
  if (!tileS) return;
  if (canPlaceTile(app_, link_.get())) {
    waitingTile_ = nullptr;
    tileS();
    return;
  }
  app_.log("store: the bought S waits for the next solo board");
  waitingTile_ = std::move(tileS);
}

bool Shop::placeWaitingTile() {
  if (!waitingTile_ || !canPlaceTile(app_, link_.get())) return false;
  Step s = std::move(waitingTile_);
  waitingTile_ = nullptr;
  s();
  return true;
}

}  // namespace tz
