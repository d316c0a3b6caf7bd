// Score effects: the word and bonus popups, coin bursts and the scene's
// named particle types and emitters.
#pragma once

#include "board/game.h"

namespace tz {

// Fills scoreFx.showWord, showBonus, showCoins and pcCreate.
void initScoreFx(App& app, GameModules& g);

// The popups' follow-on step: opens a pending letter bonus once no cascade
// award is due, otherwise gives the menu button back.
void popupFollowOn(GameModules& g);

}  // namespace tz
