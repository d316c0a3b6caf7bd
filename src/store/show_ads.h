// The full-screen advert presenter: a video of the advert network or a house
// advert for one of our other games, under a LOADING cover, and then the
// caller's step, run exactly once per show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

class ShowAds {
 public:
  explicit ShowAds(App& app);

  // Sets initAds; starts the advert service (Apple and Google builds).
  void startAds();
  // Presents an advert and runs nextAction exactly once when it is over.
  void show(Step nextAction, const std::string& adType = "full");
  // Picks the source of a show on a device with a connection.
  void chooseNetwork();
  // Draws the next house advert.
  void vornwickAds();
  // Draws the LOADING cover.
  void loading();

  Step nextAction;  // the continuation of the advert under way
  bool nextActionNone();
  void setNextAction();
  void setGoFirst();
  void goFirstNone();
  // The end step of the show: live, it ends the advert and runs the step once.
  std::function<bool()> goFirst;
  void closeLoad();
  bool closeAdsNow();
  void clearVornAds();
  void activateBtn();
  void resetVungleView();
  void resetChosenAd();
  void adListener(const rt::ServiceEvent& event);

  bool adsOn = false;   // an advert is presented
  bool vornOn = false;  // a house advert is up
  bool loadingOn = false;
  bool goNextCalled = false;
  std::vector<rt::ObjectPtr> element;  // house advert: picture, CLOSE, REMOVE ADS
  std::string vungleView = "none";
  std::string adNetwork = "vornwick";
  // A video that never says it ended is ended after this long.
  int64_t watchdogMs = 30000;

  // The back key over an advert; empty: the show ends and its step runs.
  // The game scene sets its own while it is up.
  Step backAction;

  // What the house advert on show sells (for tests and logs).
  std::string houseProduct;

 private:
  bool closeActive() const;
  void requestAdRemoval();
  std::string deviceKind() const;
  void endShow(int showNo);
  void startWatchdog();
  void syncEntry();
  uint64_t entry_ = 0;  // the advert's entry on the stack
  App& app_;
  Step current_;            // the step of the latest show
  int showNo_ = 0;          // counts shows; timers and events carry it
  bool showActive_ = false; // a show has begun and its step has not run
  bool started_ = false;    // the first show of the run has begun
  int videoShow_ = 0;       // the advert service's number of our video
  rt::OwnerId owner_ = 0;   // timers and fades of the show under way
  rt::GroupPtr cover_;
  std::shared_ptr<rt::Text> coverText_;
  rt::SheetPtr adSheet_;
};

}  // namespace tz
