// The App's construction and its modules. The App is declared below every
// module, which all take it; the modules are made here, at the top, so the
// shell's lower files include none of them.
#include "shell/app.h"

#include "extras/tips.h"
#include "match/stats.h"
#include "game/run_state.h"
#include "shell/popup.h"
#include "main/menu.h"
#include "store/purchase.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"

namespace tz {

App::App(rt::Runtime& r, BuildFlags f, Settings s)
    : rt(r), flags(f), settings(std::move(s)), storeBuild(flags.store()) {
  isAdsOn = flags.hasAdverts;
  // Unset, the program has pointed the runtime at its stand-ins already.
  if (!settings.probeHost.empty()) rt.probeHost = settings.probeHost;
  if (settings.probePort != 0) rt.probePort = settings.probePort;
  myDevice.isSimulator = rt.isSimulator();
  myDevice.model = rt.config().model;
  myDevice.networkConnection = [this] { return rt.networkConnection(); };
  // A link or mail that nothing opened says so, with the address to copy.
  rt.native().openFailed = [this](const std::string& url, const std::string&) {
    popup().OK.show(260, 190, openFailedText(url));
  };
  owner_ = rt.newOwner();
  troubleListener_ = rt.addWriteTroubleListener([this](const rt::Storage::WriteTrouble& t) { saveTrouble(t); });
}

App::~App() {
  rt.removeWriteTroubleListener(troubleListener_);
  rt.cancelOwner(owner_);
}

Popup& App::popup() {
  if (!popup_) popup_ = std::make_unique<Popup>(*this);
  return *popup_;
}
Menu& App::menu() {
  if (!menu_) menu_ = std::make_unique<Menu>(*this);
  return *menu_;
}
GameRunState& App::game() {
  if (!game_) game_ = std::make_unique<GameRunState>();
  return *game_;
}
Shop& App::shop() {
  if (!shop_) shop_ = std::make_unique<Shop>(*this);
  return *shop_;
}
Purchases& App::purchases() {
  if (!purchases_) purchases_ = std::make_unique<Purchases>(*this);
  return *purchases_;
}
ShowAds& App::showAds() {
  if (!showAds_) showAds_ = std::make_unique<ShowAds>(*this);
  return *showAds_;
}
TopSpin& App::topSpin() {
  if (!topSpin_) topSpin_ = std::make_unique<TopSpin>(*this);
  return *topSpin_;
}
Stats& App::stats() {
  if (!stats_) stats_ = std::make_unique<Stats>(*this);
  return *stats_;
}
Tips& App::tips() {
  if (!tips_) tips_ = std::make_unique<Tips>(*this);
  return *tips_;
}

}  // namespace tz
