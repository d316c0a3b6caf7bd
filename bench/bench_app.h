// What the game's benchmarks stand on: a headless Google app, offline, on a
// documents folder of its own that goes with it; and a visit whose board
// holds C-A-T on tiles 1-2-3.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/desktop.h"
#include "game/game_board.h"
#include "game/score_fx.h"
#include "game/game_visit.h"
#include "shell/app.h"

namespace tzbench {

struct BenchApp {
  explicit BenchApp(const std::string& folder)
      : dir(std::filesystem::temp_directory_path() / (folder + "_" + std::to_string(::getpid()))),
        runtime(config(dir), rt::desktopParts()),
        app(runtime, tz::BuildFlags::make(tz::StoreBuild::Google, tz::Edition::Standard, true, false),
            tz::Settings{}) {
    app.myDevice.networkConnection = [] { return false; };
  }
  ~BenchApp() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  static rt::RuntimeConfig config(const std::filesystem::path& d) {
    std::filesystem::create_directories(d);
    rt::RuntimeConfig cfg;
    cfg.documentsDir = d.string();
    cfg.resourceDir = TZ_BENCH_RESOURCES;
    cfg.seed = 42;
    cfg.logEcho = false;
    return cfg;
  }
  std::filesystem::path dir;
  rt::Runtime runtime;
  tz::App app;
};

// A game visit on its own view with the board and the score effects built
// and C-A-T on tiles 1-2-3, each with a gem of its own.
struct CatBoard {
  explicit CatBoard(BenchApp& b)
      : view(rt::newGroup(&b.runtime.stage().scenes())), g(b.app, b.app.module<tz::GameRunState>(), b.runtime.newOwner()) {
    g.board.createGameBoard(*view);
    g.scoreFx.pcCreate();
    const std::string order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
    const char* letters = "CAT";
    for (int i = 1; i <= 3; ++i) {
      g.board.setLetter(i, int(order.find(letters[i - 1])) + 1);
      g.board.setCombo(i, i);
    }
  }
  rt::GroupPtr view;
  tz::GameVisit g;
};

}  // namespace tzbench
