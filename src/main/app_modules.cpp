// The App's construction and its modules. The App is declared below every
// module, which all take it; the program gives it here, at the top, the
// maker of each module, so the shell's files include none of them. The order
// of the makers is the order of the modules' going, last first.
#include "shell/app.h"

#include "extras/tips.h"
#include "match/stats.h"
#include "game/run_state.h"
#include "shell/popup.h"  // the boxes a link that opened nothing shows
#include "main/menu.h"
#include "store/purchase_requests.h"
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
  modules_.provide<Menu>([this] { return std::make_unique<Menu>(*this); });
  modules_.provide<GameRunState>([] { return std::make_unique<GameRunState>(); });
  modules_.provide<Shop>([this] { return std::make_unique<Shop>(*this); });
  modules_.provide<Purchases>([this] { return std::make_unique<Purchases>(*this); });
  modules_.provide<ShowAds>([this] { return std::make_unique<ShowAds>(*this); });
  modules_.provide<TopSpin>([this] { return std::make_unique<TopSpin>(*this); });
  modules_.provide<Stats>([this] { return std::make_unique<Stats>(*this); });
  modules_.provide<Tips>([this] { return std::make_unique<Tips>(*this); });
  // A link or mail that nothing opened says so, with the address to copy.
  rt.native().openFailed = [this](const std::string& url, const std::string&) {
    popup().OK.showAlone(260, 190, openFailedText(url));
  };
  owner_ = rt.newOwner();
  troubleListener_ = rt.addWriteTroubleListener([this](const rt::Storage::WriteTrouble& t) { saveTrouble(t); });
}

App::~App() {
  rt.removeWriteTroubleListener(troubleListener_);
  rt.cancelOwner(owner_);
}

}  // namespace tz
