// A headless app with the game board built, in a temp documents folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "board/game.h"
#include "platform/runtime.h"
#include "shell/app.h"
#include "support/app_fixture.h"

namespace tz::testing {

class BoardFixture : public tztest::HeadlessAppFixture {
 protected:
  void SetUp() override { makeApp(); }

  void makeApp(uint64_t seed = 7) {
    newApp(seed, tztest::flagsFor(StoreBuild::Google));
    app->myFont.name[3] = "fonts/coaster.ttf";
    app->myDevice.networkConnection = [] { return false; };
  }

  // Builds the board the way the scene's create event does.
  GameModules& create() {
    GameModules& g = app->game();
    view = rt::newGroup(&rt->stage().scenes());
    createGameBoard(*app, g, *view, rt->newOwner());
    return g;
  }

  rt::GroupPtr view;
};

}  // namespace tz::testing
