#include "shell/app.h"

#include <fstream>

#include "extras/tips.h"
#include "match/stats.h"
#include "shell/menu.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#if __has_include("board/game.h")
#include "board/game.h"
#define TZ_HAVE_GAME_MODULES 1
#endif

namespace tz {
#ifndef TZ_HAVE_GAME_MODULES
// Until the game scene's tables exist the app carries an empty placeholder.
struct GameModules {};
bool doNothing() { return true; }
#endif
}  // namespace tz

namespace tz {

BuildFlags BuildFlags::make(StoreBuild store, Edition edition, bool purchases, bool release) {
  BuildFlags f;
  f.isApple = store == StoreBuild::Apple;
  f.isGoogle = store == StoreBuild::Google;
  f.isKindle = store == StoreBuild::Kindle;
  f.isAndroid = !f.isApple;
  f.isIAP = purchases;
  f.isPro = edition == Edition::Pro;
  f.isDeluxe = edition == Edition::Deluxe;
  f.isReleaseBuild = release;
  f.hasAdverts = TZ_DEFAULT_ADVERTS;
  return f;
}

BuildFlags BuildFlags::defaults() {
  std::string store = TZ_DEFAULT_STORE, edition = TZ_DEFAULT_EDITION;
  StoreBuild s = store == "apple" ? StoreBuild::Apple
                 : store == "kindle" ? StoreBuild::Kindle
                                     : StoreBuild::Google;
  Edition e = edition == "pro" ? Edition::Pro
              : edition == "deluxe" ? Edition::Deluxe
                                    : Edition::Standard;
  return make(s, e, TZ_DEFAULT_PURCHASES, TZ_DEFAULT_RELEASE);
}

namespace {

template <class T>
void readField(const json& j, const char* key, T& out, rt::Log* log) {
  auto it = j.find(key);
  if (it == j.end()) return;
  try {
    out = it->get<T>();
  } catch (const std::exception&) {
    if (log) log->line(std::string("settings: ") + key + " has the wrong type; default kept");
  }
}

}  // namespace

Settings Settings::load(const std::string& path, rt::Log* log) {
  Settings s;
  if (path.empty()) return s;
  std::ifstream in(path);
  if (!in) {
    if (log) log->line("settings: " + path + " not found; defaults used");
    return s;
  }
  json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (log) log->line("settings: " + path + " is not a JSON object; defaults used");
    return s;
  }
  readField(j, "dataURL", s.dataURL, log);
  readField(j, "emailVorn", s.emailVorn, log);
  readField(j, "productWebAddress", s.productWebAddress, log);
  readField(j, "makerSiteAddress", s.makerSiteAddress, log);
  readField(j, "privacyPageAddress", s.privacyPageAddress, log);
  readField(j, "appStoreId", s.appStoreId, log);
  readField(j, "googlePackage", s.googlePackage, log);
  readField(j, "sisterAppStoreIds", s.sisterAppStoreIds, log);
  readField(j, "sisterSiteAddresses", s.sisterSiteAddresses, log);
  readField(j, "advertAppIds", s.advertAppIds, log);
  readField(j, "googlePlayAchievementIds", s.googlePlayAchievementIds, log);
  readField(j, "googlePlayLeaderboardIds", s.googlePlayLeaderboardIds, log);
  readField(j, "pushSenderNumber", s.pushSenderNumber, log);
  readField(j, "probeHost", s.probeHost, log);
  readField(j, "probePort", s.probePort, log);
  // The web service's paths are appended to its base address.
  if (!s.dataURL.empty() && s.dataURL.back() != '/') s.dataURL += '/';
  return s;
}

App::App(rt::Runtime& r, BuildFlags f, Settings s)
    : rt(r), flags(f), settings(std::move(s)) {
  doNext = doNothing;
  isAdsOn = flags.hasAdverts;
  rt.probeHost = settings.probeHost;
  rt.probePort = settings.probePort;
  myDevice.isSimulator = rt.isSimulator();
  myDevice.model = rt.config().model;
  myDevice.networkConnection = [this] { return rt.networkConnection(); };
}

App::~App() = default;

bool App::saveData() {
  if (rt.storage().save("data.json", data.raw())) return true;
  log("data.json: save failed; play goes on with the record in memory");
  return false;
}

void App::saveDataLater(int64_t ms) {
  rt.after(ms, [this] { saveData(); });
}

void App::log(const std::string& s) {
  if (flags.isReleaseBuild) return;
  rt.log().line(s);
}

Popup& App::popup() {
  if (!popup_) popup_ = std::make_unique<Popup>(*this);
  return *popup_;
}
Menu& App::menu() {
  if (!menu_) menu_ = std::make_unique<Menu>(*this);
  return *menu_;
}
GameModules& App::game() {
  if (!game_) game_ = std::make_unique<GameModules>();
  return *game_;
}
Shop& App::shop() {
  if (!shop_) shop_ = std::make_unique<Shop>(*this);
  return *shop_;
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
