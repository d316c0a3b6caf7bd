// The store scene "menu_store": the gem store over an empty scene, opened
// from the main menu's STORE; its close and the back key return to the menu.
#pragma once

#include "shell/app.h"

namespace tz {

class MenuStore : public rt::Scene {
 public:
  explicit MenuStore(App& app) : app_(app) {}
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;

 private:
  App& app_;
  int keyListener_ = 0;
  bool leaving_ = false;
};

// Registers the store scene "menu_store" with the scene manager.
void registerStoreScenes(App& app);

}  // namespace tz
