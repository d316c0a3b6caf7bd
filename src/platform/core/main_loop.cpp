#include "platform/core/main_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/core/runtime.h"

namespace rt {

void MainLoop::stop() {
  stop_.store(true);
  rt_.backend().wake();
}

void MainLoop::run() {
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::duration<double, std::milli>;
  constexpr double kFrameMs = 1000.0 / 60.0;
  Backend& backend = rt_.backend();
  Clock::time_point last = Clock::now();
  Clock::time_point nextPresent = last;
  double carryMs = 0;
  // How long the last wait was meant to last: time slept on purpose is
  // game time, only what lies beyond it counts as a stall.
  double plannedWaitMs = 0;
  constexpr double kStallMs = 250;

  while (!stop_.load() && !rt_.quitRequested()) {
    if (!backend.pollInput(rt_)) break;
    if (stop_.load() || rt_.quitRequested()) break;
    // Work handed over by other threads (a socket's lines) runs at once.
    rt_.runPosted();

    Clock::time_point now = Clock::now();
    // A stall (window dragged, debugger) must not fast-forward the game, but
    // a wait for the next timer must not slow its clock down either.
    carryMs += std::min(Ms(now - last).count(), plannedWaitMs + kStallMs);
    plannedWaitMs = 0;
    last = now;
    auto whole = static_cast<int64_t>(carryMs);
    if (whole > 0) {
      rt_.advance(whole);
      carryMs -= double(whole);
    }

    const bool wantFrame = backend.draws() && rt_.stage().dirty();
    now = Clock::now();
    if (wantFrame && now >= nextPresent) {
      rt_.stage().clearDirty();  // changes made while drawing count for the next frame
      backend.present(rt_);
      ++frames_;
      nextPresent = now + std::chrono::microseconds(static_cast<int64_t>(kFrameMs * 1000));
    }

    double waitMs = kMaxWaitMs;
    int64_t wake = rt_.nextWake();
    if (wake >= 0) waitMs = std::min(waitMs, double(wake - rt_.now()) - carryMs);
    if (backend.draws() && rt_.stage().dirty())
      waitMs = std::min(waitMs, Ms(nextPresent - Clock::now()).count());
    // Round up: waking a fraction of a millisecond late beats spinning.
    if (waitMs > 0) {
      const auto ms = static_cast<int64_t>(std::ceil(waitMs));
      plannedWaitMs = double(ms);
      backend.waitInput(ms);
    }
  }
}

}  // namespace rt
