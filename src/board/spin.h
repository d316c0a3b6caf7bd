// The board spin: slot reels over the five columns, row after row, then
// the gems and letters fade in and input comes back. Every caller starts
// five instances at once; they run side by side.
#pragma once

#include "board/game.h"

namespace tz {

// Fills g.spinGroup.spinAnim.
void initSpin(App& app, GameModules& g);
// One instance of the spin (what spinGroup.spinAnim runs).
void spinAnim(App& app, GameModules& g);

}  // namespace tz
