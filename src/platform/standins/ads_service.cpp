/*
 * Plays scripted video adverts on the runtime's timers and reports their events to the listener
 * given to init. show first hides a running show, takes the next queued script or the default, and
 * starts one timer per event under a fresh owner; the timer of the list's last entry also takes
 * the card down and ends the show. hide cancels that owner's timers, so the scripts of two shows
 * do not overlap.
 */
#include "platform/standins/ads_service.h"

#include <algorithm>
#include <cctype>

#include "platform/core/runtime.h"

namespace rt {

Ads::Ads(Runtime& rt) : ServiceBase(rt) {
  // With cardMs at 2500 the events fall at 0, 2500 and 2600 ms. The delays are worked out here
  // once, so a later change of cardMs does not move them.
  defaultScript = {{"adStart", false, "", 0},
                   {"adEnd", false, "", cardMs},
                   {"adView", false, "", cardMs + 100}};
}

void Ads::init(const std::string& provider, const std::string& appId, ServiceListener l) {
  record("init", {{"provider", provider}, {"appId", appId}});
  started_ = true;
  provider_ = provider;
  listener_ = std::move(l);
}

bool Ads::isAdAvailable() {
  bool yes = available;
  if (!availability.empty()) {
    yes = availability.front();
    availability.pop_front();
  }
  record("isAdAvailable", {{"answer", yes}});
  return yes;
}

int Ads::show(const std::string& adType) {
  hide();
  ++show_;
  record("show", {{"adType", adType}, {"show", show_}});
  std::vector<AdEvent> script = defaultScript;
  if (!scripts.empty()) {
    script = std::move(scripts.front());
    scripts.pop_front();
  }
  showing_ = true;
  owner_ = rt_.newOwner();
  int64_t last = 0;
  for (const AdEvent& a : script) last = std::max(last, a.delayMs);
  const int showNo = show_;
  for (size_t i = 0; i < script.size(); ++i) {
    // Copied, because the callback captures it by value and the script list is gone when the timer
    // fires.
    const AdEvent a = script[i];
    const bool isLast = i + 1 == script.size();
    rt_.timers().start(
        a.delayMs,
        [this, a, showNo, isLast](const TimerEvent&) {
          if (a.type == "adStart" && !a.isError) drawCard();
          send(a, showNo);
          if (isLast) {
            removeCard();
            showing_ = false;
          }
        },
        1, owner_);
  }
  return showNo;
}

void Ads::hide() {
  if (owner_) rt_.timers().cancelOwner(owner_);
  owner_ = 0;
  removeCard();
  // Recorded only while a show is under way, so the hide at the start of show leaves no entry when
  // nothing was playing.
  if (showing_) record("hide");
  showing_ = false;
}

void Ads::injectEvent(const std::string& type, bool isError, const std::string& provider) {
  AdEvent a;
  a.type = type;
  a.isError = isError;
  a.provider = provider;
  ServiceEvent e;
  e.name = "adsRequest";
  e.type = type;
  e.isError = isError;
  e.data = {{"provider", provider.empty() ? provider_ : provider}, {"show", currentShow()}};
  deliver(listener_, std::move(e));
}

void Ads::send(const AdEvent& a, int showNo) {
  if (!listener_) return;
  ServiceEvent e;
  e.name = "adsRequest";
  e.type = a.type;
  e.isError = a.isError;
  e.data = {{"provider", a.provider.empty() ? provider_ : a.provider}, {"show", showNo}};
  // Called directly, since send already runs inside a timer callback; injectEvent goes through
  // deliver instead.
  listener_(e);
}

bool Ads::parseEvent(const std::string& item, AdEvent& out) {
  std::string s = item;
  out = AdEvent{};
  // The parts are cut off from the right, so their order matters: "adEnd/net@500!" loses "!"
  // (error), then "@500" (delay 500), then "/net" (provider), leaving the type "adEnd".
  if (!s.empty() && s.back() == '!') {
    out.isError = true;
    s.pop_back();
  }
  size_t at = s.find('@');
  if (at != std::string::npos) {
    const std::string ms = s.substr(at + 1);
    // Nine digits at most keep stoll inside its range, so it cannot throw here.
    if (ms.empty() || ms.size() > 9 ||
        !std::all_of(ms.begin(), ms.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out.delayMs = std::stoll(ms);
    s = s.substr(0, at);
  }
  size_t slash = s.find('/');
  if (slash != std::string::npos) {
    out.provider = s.substr(slash + 1);
    s = s.substr(0, slash);
  }
  auto word = [](const std::string& w) {
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
  };
  // The slash test is needed to refuse "adEnd/", whose empty provider would otherwise look like
  // none given.
  if (!word(s) || (slash != std::string::npos && !word(out.provider))) return false;
  out.type = s;
  return true;
}

// A card of our own in the video's place: full screen, taking every touch.
void Ads::drawCard() {
  removeCard();
  Stage& st = rt_.stage();
  const float w = st.contentWidth(), h = st.contentHeight();
  card_ = newGroup(&st.overlays());
  card_->name = "videoCard";
  // Larger than the content on both axes: 480 by 320 gives a rectangle of 600 by 400, reaching 60
  // units past the sides and 40 past top and bottom.
  auto back = newRect(card_.get(), w / 2, h / 2, std::max(w, 480.f) + 120, std::max(h, 320.f) + 80);
  back->fill = Color::rgb(0.06f, 0.07f, 0.12f);
  back->isHitTestable = true;
  back->setTouchListener([](TouchEvent&) { return true; });
  auto title = newText(card_.get(), "VIDEO ADVERT", w / 2, h / 2 - 30, "", 28);
  title->color = Color::rgb(1, 0.85f, 0.3f);
  auto note = newText(card_.get(), "It ends by itself.", w / 2, h / 2 + 12, "", 14);
  note->color = Color::rgb(0.8f, 0.85f, 0.95f);
  auto bar = newRect(card_.get(), w / 2 - 150, h / 2 + 50, 300, 8);
  bar->anchorX = 0;
  bar->fill = Color::rgb(0.3f, 0.6f, 1);
  Tween t;
  // At least 1 ms, so a cardMs of 0 does not ask for a tween without length.
  t.time = std::max<int64_t>(1, cardMs);
  t.width = 0;
  rt_.to(bar, t);
}

void Ads::removeCard() {
  if (!card_) return;
  card_->removeSelf();
  card_.reset();
}

}  // namespace rt
