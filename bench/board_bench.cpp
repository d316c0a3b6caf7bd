// One dealt board: the random deal alone, and the solo deal onto the
// scene's tiles (setupTiles without the spin and clock intro).
#include <benchmark/benchmark.h>

#include "bench_app.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/get_tiles.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/touch_group.h"
#include "game/game_scene.h"
#include "game/game_visit.h"
#include "shell/app.h"
#include "shell/qex_init.h"

namespace {

using tzbench::BenchApp;
using tzbench::CatBoard;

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
  BenchApp b("tz_board_bench");
  rt::Runtime& r = b.runtime;
  tz::App& app = b.app;
  auto view = rt::newGroup(&r.stage().scenes());
  tz::GameVisit g(app, app.module<tz::GameRunState>(), r.newOwner());
  g.board.createGameBoard(*view);
  g.txt.playAnimStopped = true;  // the deal only
  for (auto _ : state) {
    app.data.SP = 20;
    app.data.NTS = 0;
    g.getTiles.setupTiles();
    state.PauseTiming();
    r.cancelOwner(g.owner);
    r.timers().cancelAll();  // the record saves it armed
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetupTiles);

}  // namespace

// ---------------------------------------------------------------- word end


namespace {

// A traced word from its tiles to the verdict and the payment, without the
// effects and saves that follow (popups, rotation, files). Each round traces
// C-A-T on tiles 1-2-3, judges it on the full word list and pays it.
void BM_WordEnd(benchmark::State& state) {
  BenchApp b("tz_word_bench");
  tz::App& app = b.app;
  app.data.raw() = tz::QEX_init::userData();
  app.data.SP = 20;
  app.myDict.loadFile(std::string(TZ_BENCH_RESOURCES) + "/wordlist.txt");
  app.myDict.insert("CAT");
  CatBoard board(b);
  tz::GameVisit& g = board.g;
  const bool valid = state.range(0) == 1;
  if (!valid) g.word.resume(3, {"DOG", "TEN", "CAT"});
  rt::TouchEvent began, moved;
  began.phase = rt::TouchPhase::Began;
  moved.phase = rt::TouchPhase::Moved;
  for (auto _ : state) {
    g.wordInput.tileTouch(1, began);
    g.wordInput.tileTouch(2, moved);
    g.wordInput.tileTouch(3, moved);
    const std::string& text = g.word.current();
    auto v = g.wordInput.judgeWord(text);
    if (v == tz::Verdict::Valid) g.wordInput.payValidWord(text);
    benchmark::DoNotOptimize(g.coins.total());
    // Ready for the next round (the rotation would clear the selection).
    g.combo.reset();
    g.word.endTrace();
    g.wordInput.forgetTrace();
    if (valid) g.word.newBoard();
  }
  state.SetLabel(valid ? "valid word, paid" : "refused: already used");
}
BENCHMARK(BM_WordEnd)->Arg(1)->Arg(0);

}  // namespace

// ---------------------------------------------------------------- word end with its saves

namespace {

// The word end as the loop runs it: C-A-T traced on tiles 1-2-3 and lifted
// (judged, paid, the player record and the board saved), and 100 ms later
// the timer step that starts the gem rotation (which saves the coins
// again). What the saves cost the loop is in the time; writing behind it is
// not. Between rounds, outside the timing, the effects play out and the
// saves are flushed, so neither piles up.
void BM_WordEndOnTheLoop(benchmark::State& state) {
  BenchApp b("tz_word_end_bench");
  rt::Runtime& r = b.runtime;
  tz::App& app = b.app;
  app.data.raw() = tz::QEX_init::userData();
  app.data.SP = 20;
  app.myDict.insert("CAT");
  CatBoard board(b);
  tz::GameVisit& g = board.g;
  g.word.markDealt();  // a dealt board: its saves are due
  rt::TouchEvent began, moved, ended;
  began.phase = rt::TouchPhase::Began;
  moved.phase = rt::TouchPhase::Moved;
  ended.phase = rt::TouchPhase::Ended;
  for (auto _ : state) {
    g.wordInput.tileTouch(1, began);
    g.wordInput.tileTouch(2, moved);
    g.wordInput.tileTouch(3, moved);
    g.wordInput.tileTouch(3, ended);
    state.PauseTiming();
    r.advance(99);
    state.ResumeTiming();
    r.advance(1);  // the rotation's timer
    state.PauseTiming();
    r.advance(4000);
    r.cancelOwner(g.owner);
    r.timers().cancelAll();
    r.storage().flush();
    g.combo.reset();
    g.word.newBoard();
    g.showAward.setComboShowing(false);
    g.touchGroup.resumeTouchNow();
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(g.coins.total());
}
BENCHMARK(BM_WordEndOnTheLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
