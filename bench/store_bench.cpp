// The store's listener with many kept transaction ids: the first purchase
// of a run (the kept ids read from "purchases.json", the grant, the files
// written) and a later one, with 200, 10,000 and 100,000 ids kept; and a
// word's record save, which no longer carries the ids.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_app.h"
#include "store/purchase_requests.h"
#include "store/transactions.h"

namespace {

// The app with `kept` ids in "purchases.json".
struct BenchApp : tzbench::BenchApp {
  explicit BenchApp(int64_t kept) : tzbench::BenchApp("tz_store_bench") {
    nlohmann::json ids = nlohmann::json::array();
    for (int64_t i = 0; i < kept; ++i) ids.push_back("GPA.0000-" + std::to_string(i));
    app.rt.storage().saveNow(tz::KeptTransactions::kFile, {{"TXID", std::move(ids)}});
  }
  void buy(const std::string& id) {
    rt::ServiceEvent e;
    e.name = "storeTransaction";
    e.data = {{"transaction",
               {{"state", "purchased"}, {"productIdentifier", tz::productId(4)}, {"identifier", id}}}};
    tz::transactionCallback(app, e);
  }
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

// A word's save of the record, with the ids kept beside it: its cost no
// longer grows with them.
void BM_RecordSaveWithKeptIds(benchmark::State& state) {
  BenchApp b(state.range(0));
  b.buy("FIRST");
  for (auto _ : state) {
    ++b.app.data.CN;
    b.app.saveData();
  }
  b.app.rt.storage().flush();
}
BENCHMARK(BM_RecordSaveWithKeptIds)->Arg(200)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
