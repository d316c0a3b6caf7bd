// The full-screen advert presenter.
// For now only the entry points exist: show() runs its continuation once,
// right after the caller's handler, and presents nothing.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

class ShowAds {
 public:
  explicit ShowAds(App& app) : app_(app) {}

  // Sets initAds; starts the advert service (Apple and Google builds).
  void startAds();
  // Presents an advert and runs nextAction exactly once when it is over.
  void show(Step nextAction, const std::string& adType = "full");

  Step nextAction;  // the continuation of the advert under way
  bool nextActionNone();
  void setNextAction();
  void setGoFirst();
  void goFirstNone();
  void closeLoad();
  void clearVornAds();
  void resetVungleView();

  bool adsOn = false;   // an advert is presented
  bool vornOn = false;  // a house advert is up
  std::vector<rt::ObjectPtr> element;  // house advert: picture, CLOSE, REMOVE ADS
  std::string vungleView = "none";

 private:
  App& app_;
  Step current_;
  bool currentRun_ = true;
};

}  // namespace tz
