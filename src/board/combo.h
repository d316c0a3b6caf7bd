// Gem combos: the award rule, the award cascade (up to five awards a word),
// the re-deal of paid gems, the gem rotation after a word without combo and
// the clearing of a word's selection.
#pragma once

#include <cstdint>

#include "board/game.h"

namespace tz {

// Fills combo.check/showNow/addGems/rotateGems/reset and showAward.one..five.
void initCombo(App& app, GameModules& g);

// Coins of one kind with n gems on a word: 0 below 3, 1,000 doubling per gem
// up to 128,000 from 10 gems.
int64_t comboBaseAward(int n);

// The achievement record the scene works on (data.GCA). Taken from the
// player record when the scene has not taken it yet, so storing it back can
// never wipe the saved flags.
nlohmann::json& sceneAchievements(App& app, GameModules& g);
// data.GCA = the scene's record.
void storeAchievements(App& app, GameModules& g);

// The hand-over at the end of a cascade (afterCascade) or of a rotation:
// opens the first pending overlay, or gives play back.
void comboHandOver(App& app, GameModules& g, bool afterCascade);

}  // namespace tz
