// The gem store panel, the store page of builds without purchases, the five
// purchase offers and the hour's purchase request.
// For now only the entry points exist: they keep their flags honest and run
// the continuations the callers rely on, but show nothing.
#pragma once

#include "shell/app.h"

namespace tz {

class Shop {
 public:
  explicit Shop(App& app) : app_(app) {}

  // Gem store panel over the current screen; sets shopOpen and myIAP.buy.
  void create();
  // Store page of builds without in-app purchases; sets shopOpen.
  void noIAP();
  // Saves "data.json" and removes the panel; runs no continuation.
  void closeGems();
  bool shopOpen = false;

  // Offers: each hides sceneState.localGroup and sets myIAP.buy.
  void offerTileS();
  void offerVowel();
  void offerSwap();
  void offerSymbol();
  void offerSpecial();
  // Closes of the offers: act only while their offer is up.
  void closeSaleNow();
  void swapCloseNow();
  void symbolCloseNow();
  void vowelCloseNow();
  void tileCloseNow();
  bool specialOpen = false, swapOpen = false, symbolOpen = false, vowelOpen = false,
       tileOpen = false;

  // Requests the hour (product 11); runs myIAP.buy60Min once on every outcome.
  void buy60Min();

 private:
  void closeOffer(bool& flag);
  App& app_;
};

}  // namespace tz
