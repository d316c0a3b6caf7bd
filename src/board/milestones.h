// Milestone rewards: the letter-bonus overlay after every 5th valid word
// (25ths excepted) and the four treasure-chest overlays after every 25th.
#pragma once

#include <cstdint>

#include "board/game.h"

namespace tz {

// Fills showAward.letterbonus and specialOne..specialFour.
void initMilestones(App& app, GameModules& g);

// Removes an overlay that is up without its close steps (leaving the scene).
void removeMilestoneOverlay(App& app, GameModules& g);

}  // namespace tz
