#pragma once

#include "shell/app.h"

namespace tz {

// The scene "menu_store".
void registerStoreScenes(App& app);

}  // namespace tz
