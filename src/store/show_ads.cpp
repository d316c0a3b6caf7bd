#include "store/show_ads.h"

namespace tz {

void ShowAds::startAds() {
  app_.initAds = true;
  adsOn = false;
  if (app_.flags.isApple || app_.flags.isGoogle) {
    const char* key = app_.flags.isApple ? "apple" : "google";
    auto it = app_.settings.advertAppIds.find(key);
    const std::string appId = it == app_.settings.advertAppIds.end() ? "" : it->second;
    app_.rt.ads().init("vungle", appId, [](const rt::ServiceEvent&) {});
  }
}

// Until the presenter is built an advert is over as soon as it was asked for.
void ShowAds::show(Step next, const std::string& /*adType*/) {
  nextAction = next;
  current_ = std::move(next);
  currentRun_ = false;
  app_.rt.post([this] {
    if (currentRun_) return;
    currentRun_ = true;
    Step s = current_;
    if (s) s();
  });
}

bool ShowAds::nextActionNone() {
  nextAction = [] {};
  return true;
}

void ShowAds::setNextAction() {
  nextAction = current_;
  currentRun_ = false;
}

void ShowAds::setGoFirst() {}
void ShowAds::goFirstNone() {}

void ShowAds::closeLoad() {
  vornOn = false;
  app_.myIAP.restoreAction = nullptr;
  adsOn = false;
}

void ShowAds::clearVornAds() {
  for (auto& o : element)
    if (o) o->removeSelf();
  element.clear();
  vornOn = false;
  adsOn = false;
  app_.myIAP.restoreAction = nullptr;
  app_.rt.native().setActivityIndicator(false);
}

void ShowAds::resetVungleView() { vungleView = "none"; }

}  // namespace tz
