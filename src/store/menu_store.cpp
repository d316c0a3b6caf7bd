#include "shell/stub_scene.h"
#include "store/store_scenes.h"

namespace tz {

void registerStoreScenes(App& app) { defineTitleScene(app, "menu_store", "STORE"); }

}  // namespace tz
