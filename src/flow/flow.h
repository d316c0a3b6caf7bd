// The game scene's flow: the input gate and message line, the solo board's
// save and resume with the clock intro, the solo clock with its extend
// screen, and the scene's entry and exit.
#pragma once

#include <cstdint>
#include <string>

#include "board/game.h"

namespace tz {

// touchGroup (input gate, timed block) and the HUD side of showMessage.
void initInputGate(App& app, GameModules& g);
// saveTileSet, resumeTileSet and clockIntro.
void initSoloSave(App& app, GameModules& g);
// soloGame: the clock, its end and the extend screen.
void initSoloClock(App& app, GameModules& g);
// The scene-side entry points that later work replaces: the help pages,
// boost notice and rating request, the game buttons and the exits.
void initSceneSteps(App& app, GameModules& g);
// All of the above, in that order.
void initFlow(App& app, GameModules& g);

// Clock digits: "mm:ss" (minutes unbounded, so 61 minutes read 61:00), or
// "h:mm:ss" when withHours is set and more than an hour is left.
std::string clockText(int64_t seconds, bool withHours = false);

// Removes an object once: one that went with an earlier view is only let go
// (its group may be gone).
template <typename P>
inline void dropObject(P& o) {
  if (o && !o->removed()) o->removeSelf();
  o = nullptr;
}

// The plain-frame, unselected board that the extend screen leaves behind.
void resetSelection(GameModules& g);

}  // namespace tz
