/*
 * Runs one advert show at a time, a video or a house advert, and then the caller's step at most
 * once. show() clears what is left of an earlier show, puts up the cover and picks the kind; video
 * events, the watchdog, the close button and the back key can each end it, and these endings meet
 * in endShow(). showNo_ and showActive_ tell a live show from an old one, so late callbacks change
 * nothing, and owner_ lets the next show cancel the timers and fades. ADHT and ADH in the game's
 * data keep the two rotations from one show to the next.
 */
#include "store/show_ads.h"

#include "store/shop.h"

#include <algorithm>
#include <cctype>

namespace tz {

namespace {

struct HouseAdvert {
  const char* product;
  const char* picture;
  int frame;        // of "PNG/btnAds.png", for both buttons
  bool storePage;   // a store page; otherwise the web site
};

// By data.ADH after it moved on (1..6).
const HouseAdvert& houseAdvert(int64_t adh) {
  static const HouseAdvert fm{"Fathomlark", "PNG/advert_fm.png", 1, true};
  static const HouseAdvert sk{"Skirrowfen", "PNG/advert_sk.png", 1, true};
  static const HouseAdvert dro{"Drossamer", "PNG/advert_dro.png", 2, false};
  static const HouseAdvert pel{"Pellucor", "PNG/advert_pel.png", 3, false};
  // In a round of six the default serves 1 and 4 and one advert serves 2 and 5, so two of the four
  // come up twice.
  switch (adh) {
    case 2:
    case 5: return sk;
    case 3: return dro;
    case 6: return pel;
    default: return fm;
  }
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Words of a setting entry ("123456789 com.vornwick.fathomlark").
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  for (char c : s) {
    if (c == ' ' || c == ',' || c == '|' || c == ';') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// The setting entry that names the product, or "".
std::string entryFor(const std::vector<std::string>& entries, const std::string& product) {
  const std::string p = lower(product);
  for (const auto& e : entries)
    if (lower(e).find(p) != std::string::npos) return e;
  return "";
}

bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a tap on a house advert leads, by build.
std::string advertAddress(const App& app, const HouseAdvert& ad) {
  const std::string product = lower(ad.product);
  if (!ad.storePage) {
    std::string e = entryFor(app.settings.sisterSiteAddresses, product);
    for (const auto& w : words(e))
      if (w.rfind("https://", 0) == 0 || w.rfind("http://", 0) == 0) return w;
    return "https://www.vornwick.example/" + product;
  }
  // Defaults that the entry may replace word by word, in any order: all digits is the Apple id,
  // anything else with a dot is the package, and other words are ignored. With no entry both stay.
  std::string appleId = "000000000", package = "com.vornwick." + product;
  for (const auto& w : words(entryFor(app.settings.sisterAppStoreIds, product))) {
    if (allDigits(w)) appleId = w;
    else if (w.find('.') != std::string::npos) package = w;
  }
  return app.storeBuild.storePage(appleId, package);
}

bool isActive(const rt::ObjectPtr& o) {
  return o && !o->removed() && o->fields.value("isActive", false);
}

}  // namespace

ShowAds::ShowAds(App& app) : app_(app) {
  // Both start as steps that do nothing, so goFirst can be called before the first show.
  nextActionNone();
  goFirstNone();
}

void ShowAds::startAds() {
  app_.initAds = true;
  adsOn = false;
  if (app_.storeBuild.videoAdverts()) {
    const std::string key = app_.storeBuild.videoAdvertKey();
    auto it = app_.settings.advertAppIds.find(key);
    const std::string appId = it == app_.settings.advertAppIds.end() ? "" : it->second;
    app_.rt.ads().init("vungle", appId, [this](const rt::ServiceEvent& e) { adListener(e); });
  }
}

void ShowAds::show(Step next, const std::string& /*adType*/) {
  // A show that is still up when the next one starts ends without its step.
  if (owner_) app_.rt.cancelOwner(owner_);
  if (!element.empty()) clearVornAds();
  if (videoShow_) app_.rt.ads().hide();
  videoShow_ = 0;
  owner_ = app_.rt.newOwner();

  app_.rt.native().setActivityIndicator(false);
  vornOn = false;
  vungleView = "none";
  adsOn = false;
  current_ = std::move(next);
  // The new number makes the goFirst closures and timers of the earlier show fail their check.
  // setGoFirst() below must come after it, as it captures the number.
  ++showNo_;
  showActive_ = true;
  started_ = true;
  setNextAction();
  setGoFirst();
  loading();
  rt::OverlayStack& stack = app_.rt.stage().overlayStack();
  stack.pop(entry_);
  entry_ = stack.push({.name = "advert",
                       .back =
                           [this] {
                             if (backAction)
                               backAction();
                             else
                               goFirst();
                           },
                       .view = cover_});
  const bool online = app_.myDevice.networkConnection ? app_.myDevice.networkConnection()
                                                      : app_.rt.networkConnection();
  // With ADP at 1 the step runs at once: endShow() takes the cover away again and no advert is
  // chosen.
  if (app_.data.ADP == 1) {
    goFirst();
  } else if (app_.myDevice.isSimulator || !online) {
    vornwickAds();
  } else {
    chooseNetwork();
  }
}

void ShowAds::chooseNetwork() {
  vornOn = false;
  vungleView = "none";
  adNetwork = "vornwick";
  // ADHT counts turns: with videos available, 0 to 3 become 1 to 4 and show a video, then 4
  // becomes 5, which shows a house advert and stores 0. A stored 5, left by a failed video, starts
  // again at 1.
  int64_t adht = app_.data.ADHT + 1;
  if (adht > 5) adht = 1;
  bool house = false;
  if (adht == 5) {
    house = true;
    adht = 0;
  } else if (!app_.storeBuild.videoAdverts()) {
    house = true;
  } else {
    adNetwork = "vungle";
  }
  rt::Ads& service = app_.rt.ads();
  if (!house) {
    // A service that was never started has nothing to show.
    if (!service.started() || !service.isAdAvailable()) {
      const bool second = service.started() && service.isAdAvailable();
      // Gives the turn back: a stored 2 became 3 above and is saved as 2 again, so the next show
      // tries a video once more.
      if (!second) adht = std::max<int64_t>(0, adht - 1);
      house = true;
      adNetwork = "vornwick";
    }
  }
  app_.data.ADHT = adht;
  adsOn = true;
  vornOn = false;
  if (house) {
    vornwickAds();
  } else {
    videoShow_ = service.show("interstitial");
    startWatchdog();
  }
}

// Ends a video show whose end event never comes, so that the caller's step still runs. A filled
// element means a house advert has replaced the video, and its own close button ends the show.
void ShowAds::startWatchdog() {
  const int n = showNo_;
  app_.rt.timers().start(
      watchdogMs,
      [this, n](const rt::TimerEvent&) {
        if (n != showNo_ || !showActive_ || !element.empty()) return;
        app_.log("advert: the video never ended; closing it");
        app_.rt.ads().hide();
        endShow(n);
      },
      1, owner_);
}

void ShowAds::adListener(const rt::ServiceEvent& event) {
  if (!started_) return;
  // Events of a show that is over, or of an earlier video, change nothing.
  if (!showActive_) return;
  if (event.data.is_object() && event.data.contains("show") && event.data["show"].is_number() &&
      event.data["show"].get<double>() != videoShow_)
    return;
  if (event.data.is_object() && event.data.contains("provider") &&
      event.data["provider"].is_string()) {
    const std::string provider = event.data["provider"].get<std::string>();
    if (provider != adNetwork) adNetwork = provider;
  }
  if (event.isError) {
    app_.rt.ads().hide();
    videoShow_ = 0;
    // A house advert already up stays. Otherwise the failed video gives way to one, and ADHT moves
    // on one more turn.
    if (!vornOn) {
      int64_t adht = app_.data.ADHT + 1;
      if (adht > 5) adht = 0;
      app_.data.ADHT = adht;
      vornwickAds();
    }
    return;
  }
  const StorePolicy& p = app_.storeBuild;
  if (adNetwork == "vungle" && p.videoAdverts()) {
    if (event.type == "adStart") {
      vungleView = "video";
      setNextAction();
    } else if (event.type == "adEnd" && p.videoEndsAtView()) {
      // Here adEnd is only half the end: the step waits for the adView that follows, and an adView
      // without that adEnd does nothing. Builds without videoEndsAtView() finish at adEnd.
      vungleView = "completed";
    } else if (event.type == "adView" && p.videoEndsAtView() && vungleView == "completed") {
      vungleView = "VideoEnd";
      setGoFirst();
      setNextAction();
      goFirst();
    } else if (event.type == "adEnd" && !p.videoEndsAtView()) {
      vungleView = "videoEnd";
      setGoFirst();
      setNextAction();
      goFirst();
    }
    return;
  }
  if (adNetwork == "vungle") return;
  // Another provider: wait a little under the cover, then go on.
  vungleView = "none";
  setGoFirst();
  setNextAction();
  app_.rt.timers().start(
      500,
      [this](const rt::TimerEvent&) {
        if (!coverText_ || coverText_->removed()) return;
        coverText_->setText("ALMOST THERE...");
      },
      1, owner_);
  // Copied now, so the timer ends this show even if goFirst is set again meanwhile.
  auto end = goFirst;
  app_.rt.timers().start(
      2000, [end](const rt::TimerEvent&) { end(); }, 1, owner_);
}

void ShowAds::vornwickAds() {
  setGoFirst();
  setNextAction();
  // One house advert at a time.
  if (!element.empty()) {
    for (auto& o : element)
      if (o) o->removeSelf();
    element.clear();
  }
  vungleView = "none";
  vornOn = true;
  adsOn = true;
  // Runs 1 to 6 and round: a stored 6 becomes 7 and then 1, and a stored 0 gives 1.
  int64_t adh = app_.data.ADH + 1;
  if (adh > 6) adh = 1;
  app_.data.ADH = adh;
  const HouseAdvert& ad = houseAdvert(adh);
  houseProduct = ad.product;

  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  rt::Group& layer = st.overlays();

  rt::ButtonLook pic;
  pic.upFile = ad.picture;
  pic.overFile = ad.picture;
  pic.width = 570;
  pic.height = 360;
  const std::string address = advertAddress(app_, ad);
  auto picture = rt::newButton(&layer, pic, cx, cy, [this, address](rt::Button&) {
    app_.rt.native().openURL(address);
    closeAdsNow();
  });
  picture->name = "houseAdvert";

  if (!adSheet_) adSheet_ = rt::newImageSheet("PNG/btnAds.png", 88, 30, 4, 88, 120);
  auto look = [&](const std::string& label) {
    rt::ButtonLook l = rt::sheetLook(adSheet_, 88, 30, ad.frame, ad.frame);
    l.label = label;
    l.font = app_.myFont.name[3];
    l.fontSize = float(app_.myFont.size + 2);
    l.emboss = true;
    return l;
  };
  auto close = rt::newButton(&layer, look("CLOSE"), cx - 190, cy + 140,
                             [this](rt::Button&) { closeAdsNow(); });
  close->name = "advertClose";
  close->alpha = 0;
  close->fields["isActive"] = false;
  auto remove = rt::newButton(&layer, look("REMOVE ADS"), cx + 190, cy + 140,
                              [this](rt::Button& b) {
                                if (!b.fields.value("isActive", false)) return;
                                requestAdRemoval();
                              });
  remove->name = "advertRemoveAds";
  remove->alpha = 0;
  remove->fields["isActive"] = false;
  // The order is fixed: closeActive(), activateBtn() and closeAdsNow() find the close button at 1,
  // and activateBtn() the removal button at 2.
  element = {picture, close, remove};
  if (rt::OverlayEntry* e = app_.rt.stage().overlayStack().find(entry_))
    e->letThrough = {picture, close, remove};

  // Delay 500 plus time 1000 makes the 1500 of the timer below that lets the buttons work; change
  // them together.
  rt::Tween fade;
  fade.time = 1000;
  fade.delay = 500;
  fade.alpha = 0.9f;
  fade.owner = owner_;
  app_.rt.to(close, fade);
  if (app_.flags.isIAP) {
    app_.rt.to(remove, fade);
  } else {
    remove->removeSelf();
    element.pop_back();
    close->x = cx + 190;
  }
  // The buttons take taps once their fade is over.
  const int n = showNo_;
  app_.rt.timers().start(
      1500,
      [this, n](const rt::TimerEvent&) {
        if (n == showNo_ && !element.empty()) activateBtn();
      },
      1, owner_);
}

bool ShowAds::closeActive() const { return element.size() > 1 && isActive(element[1]); }

void ShowAds::activateBtn() {
  if (element.size() > 1 && element[1]) element[1]->fields["isActive"] = true;
  if (app_.flags.isIAP && element.size() > 2 && element[2]) element[2]->fields["isActive"] = true;
}

// The device kind the store's ad-removal request names.
std::string ShowAds::deviceKind() const {
  return app_.storeBuild.deviceKind(app_.myDevice.model);
}

// Every outcome of the request ends the advert the same way.
void ShowAds::requestAdRemoval() {
  app_.myIAP.buy = true;
  // If the advert goes another way first, dropAds() in clearVornAds() keeps this step from running
  // later.
  app_.module<Shop>().removeAds(deviceKind(), true, [this] { closeAdsNow(); });
}

bool ShowAds::closeAdsNow() {
  closeLoad();
  vungleView = "none";
  // A house advert whose buttons are still fading in stays up: only the cover goes, and the show
  // runs on. A tap on the picture in that time opens the address without closing the advert.
  // Without a close button, as during a video, the show ends at once.
  const bool hasClose = element.size() > 1 && element[1] && !element[1]->removed();
  if (hasClose) {
    if (closeActive()) {
      clearVornAds();
      goFirst();
    }
  } else {
    clearVornAds();
    goFirst();
  }
  return true;
}

bool ShowAds::nextActionNone() {
  nextAction = [] {};
  return true;
}

void ShowAds::setNextAction() {
  // Once a show's step has run, nothing arms it again.
  if (!showActive_) return;
  nextAction = current_;
  goNextCalled = false;
}

void ShowAds::setGoFirst() {
  // Bound to this show's number: once show() has raised it, a kept goFirst does nothing.
  const int n = showNo_;
  goFirst = [this, n] {
    endShow(n);
    return true;
  };
}

void ShowAds::goFirstNone() {
  goFirst = [] { return true; };
}

void ShowAds::endShow(int n) {
  // Whichever ending comes first wins: a timer, an event or a button that follows finds
  // showActive_ false.
  if (n != showNo_ || goNextCalled || !showActive_) return;
  goNextCalled = true;
  showActive_ = false;
  videoShow_ = 0;
  closeLoad();
  vungleView = "none";
  adsOn = false;
  syncEntry();
  // Copied and disarmed before it runs, and nothing follows it, because the step may itself start
  // the next show.
  Step step = nextAction;
  nextActionNone();
  if (step) step();
}

void ShowAds::loading() {
  if (cover_) cover_->removeSelf();
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  cover_ = rt::newGroup(&st.overlays());
  cover_->name = "advertCover";
  auto box = rt::newImageRect(cover_.get(), "PNG/darkblue320x140.png", 320, 140);
  box->x = cx;
  box->y = cy;
  box->alpha = 0.45f;
  coverText_ = rt::newText(cover_.get(), "LOADING...", cx, cy, app_.myFont.name[1],
                           float(app_.myFont.size + 12));
  loadingOn = true;
}

void ShowAds::closeLoad() {
  if (loadingOn) {
    loadingOn = false;
    if (cover_) cover_->removeSelf();
    cover_.reset();
    coverText_.reset();
  }
  vornOn = false;
  adsOn = false;
  syncEntry();
}

// The entry goes with the last of the cover and the house advert.
void ShowAds::syncEntry() {
  // closeLoad() and clearVornAds() each call this after their part, so the entry, and with it the
  // back key's handler, goes with whichever comes last.
  if (loadingOn || !element.empty()) return;
  app_.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
}

void ShowAds::clearVornAds() {
  // A removal asked for from the advert waits no more once the advert goes.
  if (!element.empty()) app_.module<Shop>().dropAds();
  // The advert may be cleared from its own button: keep it until that returns.
  app_.rt.post([keep = element] {});
  for (auto& o : element)
    if (o) o->removeSelf();
  element.clear();
  vornOn = false;
  adsOn = false;
  app_.rt.native().setActivityIndicator(false);
  syncEntry();
}

void ShowAds::resetVungleView() { vungleView = "none"; }

void ShowAds::resetChosenAd() { vornOn = false; }

}  // namespace tz
