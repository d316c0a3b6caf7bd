// The video advert network's stand-in. Each question "is an advert
// available?" takes the next scripted answer (or the default), and each show
// plays the next scripted list of events (or the default list) on the clock.
// While a video plays, a full-screen card of our own stands in for it and
// goes when its last event has been sent or the advert is hidden.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/standins/services.h"
#include "platform/core/timers.h"

namespace rt {

// One event of a show: sent delayMs after the show began.
struct AdEvent {
  std::string type;       // "adStart", "adEnd", "adView", ...
  bool isError = false;
  std::string provider;   // empty: the network the service was started with
  int64_t delayMs = 0;
};

class Ads : public ServiceBase {
 public:
  explicit Ads(Runtime& rt);

  // Answers to "is an advert available?", one per question; `available`
  // once the queue is empty.
  std::deque<bool> availability;
  bool available = true;
  // Events of the coming shows, one list per show; defaultScript once the
  // queue is empty. The default plays a video of cardMs that ends by itself.
  std::deque<std::vector<AdEvent>> scripts;
  std::vector<AdEvent> defaultScript;
  int64_t cardMs = 2500;

  void init(const std::string& provider, const std::string& appId, ServiceListener l);
  bool started() const { return started_; }
  bool isAdAvailable();
  // Plays the next script; returns the show's number (1, 2, ...), which every
  // event of that show carries as data.show.
  int show(const std::string& adType);
  // Stops the show under way: its remaining events are not sent.
  void hide();
  int currentShow() const { return showing_ ? show_ : 0; }
  bool cardUp() const { return card_ != nullptr; }

  // Test side: an event now, tagged with the current show (0 when none).
  void injectEvent(const std::string& type, bool isError = false,
                   const std::string& provider = "");

  // Parses "TYPE[@MS][!]" (a "!" marks an error, "TYPE/provider" another
  // provider); false on a malformed item.
  static bool parseEvent(const std::string& item, AdEvent& out);

 private:
  void send(const AdEvent& a, int showNo);
  void drawCard();
  void removeCard();
  bool started_ = false;
  std::string provider_;
  ServiceListener listener_;
  int show_ = 0;
  bool showing_ = false;
  OwnerId owner_ = 0;  // timers of the show under way
  GroupPtr card_;
};

}  // namespace rt
