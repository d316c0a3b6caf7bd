// The store's listener with many kept transaction ids: the first purchase
// of a run (the kept list read from the record, the grant, "data.json"
// written) and a later one, with 200, 10,000 and 100,000 ids kept.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "shell/app.h"
#include "store/purchase.h"
#include "store/store.h"

namespace {

struct BenchApp {
  explicit BenchApp(int64_t kept)
      : dir(std::filesystem::temp_directory_path() /
            ("tz_store_bench_" + std::to_string(::getpid()))),
        runtime(config(dir)),
        app(runtime, tz::BuildFlags::make(tz::StoreBuild::Google, tz::Edition::Standard, true, false),
            tz::Settings{}) {
    nlohmann::json ids = nlohmann::json::array();
    for (int64_t i = 0; i < kept; ++i) ids.push_back("GPA.0000-" + std::to_string(i));
    app.data.extra["TXID"] = std::move(ids);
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
  void buy(const std::string& id) {
    rt::ServiceEvent e;
    e.name = "storeTransaction";
    e.data = {{"transaction",
               {{"state", "purchased"}, {"productIdentifier", tz::productId(4)}, {"identifier", id}}}};
    tz::transactionCallback(app, e);
  }
  std::filesystem::path dir;
  rt::Runtime runtime;
  tz::App app;
};

void BM_FirstPurchase(benchmark::State& state) {
  int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<BenchApp>(state.range(0));
    const int64_t gems = b->app.data.GLD;
    state.ResumeTiming();
    b->buy("NEW-" + std::to_string(n++));
    state.PauseTiming();
    if (b->app.data.GLD != gems + 5000) state.SkipWithError("not granted");
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPurchase)->Arg(200)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The ids are read once a run: a later purchase only looks one up and adds it.
void BM_LaterPurchase(benchmark::State& state) {
  BenchApp b(state.range(0));
  b.buy("FIRST");
  int64_t n = 0;
  for (auto _ : state) b.buy("NEW-" + std::to_string(n++));
}
BENCHMARK(BM_LaterPurchase)->Arg(200)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
