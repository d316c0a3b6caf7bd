#include "store/shop.h"

#include "shell/stub_scene.h"

namespace tz {

// Until the gem store is built it closes as soon as it opened, back to its
// opener through the opener's close handler.
void Shop::create() {
  shopOpen = true;
  app_.myIAP.buy = true;
  app_.rt.post([this] {
    if (!shopOpen) return;
    shopOpen = false;
    Step back = std::move(app_.sceneState.temp);
    app_.sceneState.temp = nullptr;
    app_.sceneState.scene.clear();
    if (back) back();
  });
}

void Shop::noIAP() { shopOpen = true; }

void Shop::closeGems() {
  if (!shopOpen) return;
  app_.saveData();
  shopOpen = false;
}

// Until the offers are built every offer is declined at once: the caller's
// view comes back and its clock resumes.
void Shop::closeOffer(bool& flag) {
  if (!flag) return;
  if (app_.sceneState.localGroup) app_.sceneState.localGroup->alpha = 1;
  Step resume = std::move(app_.myIAP.resumeTimer);
  app_.myIAP.resumeTimer = nullptr;
  if (resume) resume();
  app_.sceneState.localGroup.reset();
  app_.rt.native().setActivityIndicator(false);
  flag = false;
}

namespace {
void openOffer(App& app, bool& flag, Step close) {
  if (app.sceneState.localGroup) app.sceneState.localGroup->alpha = 0;
  app.myIAP.buy = true;
  flag = true;
  app.rt.post(std::move(close));
}
}  // namespace

void Shop::offerTileS() { openOffer(app_, tileOpen, [this] { tileCloseNow(); }); }
void Shop::offerVowel() { openOffer(app_, vowelOpen, [this] { vowelCloseNow(); }); }
void Shop::offerSwap() { openOffer(app_, swapOpen, [this] { swapCloseNow(); }); }
void Shop::offerSymbol() { openOffer(app_, symbolOpen, [this] { symbolCloseNow(); }); }
void Shop::offerSpecial() { openOffer(app_, specialOpen, [this] { closeSaleNow(); }); }

void Shop::closeSaleNow() { closeOffer(specialOpen); }
void Shop::swapCloseNow() {
  if (swapOpen) app_.myIAP.restoreAction = nullptr;
  closeOffer(swapOpen);
}
void Shop::symbolCloseNow() { closeOffer(symbolOpen); }
void Shop::vowelCloseNow() { closeOffer(vowelOpen); }
void Shop::tileCloseNow() { closeOffer(tileOpen); }

// Until purchase requests are built the hour is answered as "busy": no value
// for bought60min and the continuation runs once.
void Shop::buy60Min() {
  app_.myIAP.bought60min.reset();
  Step next = app_.myIAP.buy60Min;
  app_.rt.post([next] {
    if (next) next();
  });
}

}  // namespace tz
