// A headless app with the game board built, in a temp documents folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "game/game_visit.h"
#include "platform/core/runtime.h"
#include "shell/app.h"
#include "support/app_fixture.h"
#include "game/game_board.h"

namespace tz::testing {

class BoardFixture : public tztest::HeadlessAppFixture {
 protected:
  void SetUp() override { makeApp(); }

  void makeApp(uint64_t seed = 7) {
    visit.reset();
    view = nullptr;
    newApp(seed, tztest::flagsFor(StoreBuild::Google));
    app->myFont.name[3] = "fonts/coaster.ttf";
    app->myDevice.networkConnection = [] { return false; };
  }

  // A visit with its board built as the scene's create event builds it
  // (an earlier one is dropped).
  GameVisit& create() {
    visit.reset();
    if (view) view->removeSelf();
    view = rt::newGroup(&rt->stage().scenes());
    visit = std::make_unique<GameVisit>(*app, app->module<tz::GameRunState>(), rt->newOwner());
    visit->board.createGameBoard(*view);
    return *visit;
  }

  void TearDown() override {
    visit.reset();
    HeadlessAppFixture::TearDown();
  }

  rt::GroupPtr view;
  std::unique_ptr<GameVisit> visit;
};

}  // namespace tz::testing
