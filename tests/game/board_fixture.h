// A headless app with the game board built, in a temp documents folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "board/game.h"
#include "platform/runtime.h"
#include "shell/app.h"

namespace tz::testing {

class BoardFixture : public ::testing::Test {
 protected:
  void SetUp() override { makeApp(); }
  void TearDown() override {
    app.reset();
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void makeApp(uint64_t seed = 7) {
    app.reset();
    rt.reset();
    if (dir.empty()) {
      std::random_device rd;
      dir = (std::filesystem::temp_directory_path() /
             ("tz_board_" + std::to_string(rd()) + std::to_string(rd())))
                .string();
      std::filesystem::create_directories(dir);
    }
    rt::RuntimeConfig cfg;
    cfg.documentsDir = dir;
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = seed;
    cfg.logEcho = false;
    rt = std::make_unique<rt::Runtime>(cfg);
    app = std::make_unique<App>(*rt, BuildFlags::make(StoreBuild::Google, Edition::Standard, true, false),
                                Settings{});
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

  std::string dir;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<App> app;
  rt::GroupPtr view;
};

}  // namespace tz::testing
