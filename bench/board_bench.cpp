// One dealt board: the random deal alone, and the solo deal onto the
// scene's tiles (setupTiles without the spin and clock intro).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "board/game.h"
#include "board/getTiles.h"

namespace {

void BM_DealTiles(benchmark::State& state) {
  rt::Random rnd;
  rnd.seed(42);
  tz::VowelSet spots;
  for (auto _ : state) {
    auto b = tz::getTiles::dealTiles(rnd, spots);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_DealTiles);

void BM_SetupTiles(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / "tz_board_bench";
  std::filesystem::create_directories(dir);
  rt::RuntimeConfig cfg;
  cfg.documentsDir = dir.string();
  cfg.resourceDir = TZ_BENCH_RESOURCES;
  cfg.seed = 42;
  cfg.logEcho = false;
  rt::Runtime r(cfg);
  tz::App app(r, tz::BuildFlags::make(tz::StoreBuild::Google, tz::Edition::Standard, true, false),
              tz::Settings{});
  app.myDevice.networkConnection = [] { return false; };
  tz::GameModules& g = app.game();
  auto view = rt::newGroup(&r.stage().scenes());
  tz::createGameBoard(app, g, *view, r.newOwner());
  g.spinGroup.spinAnim = nullptr;  // the deal only
  for (auto _ : state) {
    app.data.set("SP", 20);
    app.data.set("NTS", 0);
    g.setupTiles();
    state.PauseTiming();
    r.cancelOwner(g.owner);
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetupTiles);

}  // namespace
