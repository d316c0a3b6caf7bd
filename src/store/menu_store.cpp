#include "store/menu_store.h"

#include "store/shop.h"

namespace tz {

void MenuStore::create(rt::Group& /*view*/) {
  // The panel lies over the scene, not in its view: its close removes it.
  const ShopOpener menu{.from = ShopOpener::From::Menu};
  if (app_.flags.isIAP)
    app_.module<Shop>().create(menu);
  else
    app_.module<Shop>().noIAP(menu);
}

void MenuStore::enter() {
  if (!app_.storeBuild.hasBackKey()) return;
  keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) {
    if (e.keyName != rt::KeyName::Back || e.phase != rt::KeyPhase::Down || leaving_)
      return true;
    // The top of the stack first (a box, the purchase sheet); the store's
    // panel last, whose close goes back to the menu.
    if (app_.rt.stage().overlayStack().back()) {
      leaving_ = app_.rt.stage().overlayStack().empty();  // the panel went
      return true;
    }
    leaving_ = true;
    app_.module<Shop>().goBackNow();
    return true;  // the volume keys do nothing here
  });
}

void MenuStore::exit() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
}

void registerStoreScenes(App& app) {
  app.rt.scenes().define("menu_store", [&app] { return std::make_unique<MenuStore>(app); });
}

}  // namespace tz
