// A headless app whose game scene can be entered and left, in a temp
// documents folder that outlives the app (so a fresh app can resume).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/game_visit.h"
#include "game/game_scene.h"
#include "shell/app.h"
#include "shell/qex_init.h"
#include "store/top_spin.h"
#include "support/app_fixture.h"
#include "support/known_board.h"
#include "game/end_game.h"

namespace tz::testing {

using tztest::flagsFor;
using tztest::knownTileSet;
using tztest::letterIndex;

class FlowFixture : public tztest::HeadlessAppFixture {
 protected:
  // A fresh runtime and app on the test's folder; "data.json" is read when
  // present, else a first-run record is made (and games played set).
  App& makeApp(BuildFlags flags = flagsFor(StoreBuild::Google), double gamesPlayed = 5) {
    newApp(5, flags);
    app->myFont.name[1] = app->myFont.name[2] = app->myFont.name[3] = "DejaVuSans.ttf";
    app->myDevice.networkConnection = [this] { return online; };
    app->isAdsOn = false;
    auto r = rt->storage().load("data.json");
    if (r.ok()) {
      app->data.raw() = r.value;
    } else {
      app->data.raw() = QEX_init::userData();
      app->data.SP = gamesPlayed;
      app->saveData();
    }
    rt->scenes().define("menu", [] { return std::make_unique<rt::Scene>(); });
    registerGameScene(*app);
    return *app;
  }

  void enterGame() {
    rt->scenes().gotoScene("game", rt::SceneEffect::None);
    rt->runPosted();
  }
  void leaveGame() {
    rt->scenes().gotoScene("menu", rt::SceneEffect::None);
    rt->runPosted();
  }
  // Enters and waits until the clock intro has handed over to the clock.
  void enterAndSettle() {
    enterGame();
    advance(3000);
  }
  // A fresh app resuming knownTileSet(mt, cpo), entered and settled.
  void resumeKnownBoard(int64_t mt, int64_t cpo) {
    makeApp();
    writeTileSet(knownTileSet(mt, cpo));
    enterAndSettle();
  }

  // Waits for the end screen's stars, then presses NEW GAME.
  bool pressNewGame() {
    GameVisit& g = game();
    if (!g.userStats.isOn()) return false;
    for (int k = 0; k < 50 && !g.userStats.btnActive; ++k) advance(100);
    return tap(find("NEW GAME"));
  }
  // NEW GAME, and from the sixth game on PLAY on the boost choice.
  bool nextBoard() {
    if (!pressNewGame()) return false;
    if (app->module<tz::TopSpin>().choiceOn) return tap(find("boostPlay"));
    return true;
  }

  // Input is on: the blocker lies at the back and the game buttons are active.
  bool inputOn() {
    GameVisit& g = game();
    if (!g.gfx.blockTouch || !g.localGroup.group) return false;
    const auto& kids = g.localGroup.group->children();
    return !kids.empty() && kids.front() == g.gfx.blockTouch && g.btn.spin.isActive &&
           g.btn.menu.isActive;
  }

  bool online = false;
};

}  // namespace tz::testing
