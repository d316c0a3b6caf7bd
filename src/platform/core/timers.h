// Timers on the runtime's clock: one-shot and repeating, cancellable from
// anywhere (also their own callback), pausable, grouped by owner.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace rt {

using TimerId = uint64_t;
using OwnerId = uint64_t;  // 0: owned by nobody (lives until cancelled)

struct TimerEvent {
  TimerId id = 0;
  int count = 0;  // 1 on the first firing
};

class Timers {
 public:
  using Callback = std::function<void(const TimerEvent&)>;
  // iterations: 1 one-shot, n > 1 that many times, 0 (or -1) forever.
  TimerId start(int64_t delayMs, Callback cb, int iterations = 1, OwnerId owner = 0);
  TimerId after(int64_t delayMs, std::function<void()> cb, OwnerId owner = 0);
  void cancel(TimerId id);
  void pause(TimerId id);
  void resume(TimerId id);
  void cancelOwner(OwnerId owner);
  void cancelAll();
  bool active(TimerId id) const;  // exists and not finished (paused counts)
  size_t count() const { return timers_.size(); }

  // Driven by the runtime.
  void setNow(int64_t now) { now_ = now; }
  int64_t now() const { return now_; }
  // Earliest due time of a running timer, or -1.
  int64_t nextDue() const;
  // Fires every timer due at or before now, in due order (ties: creation order).
  // Each callback runs through the guard.
  void fireDue(const std::function<void(const std::function<void()>&)>& guard);

 private:
  struct Entry {
    TimerId id;
    int64_t period;
    int64_t due;
    int64_t remainingWhenPaused = 0;
    int iterations;  // <= 0 forever
    int fired = 0;
    bool paused = false;
    OwnerId owner;
    Callback cb;
  };
  std::map<TimerId, Entry> timers_;
  TimerId nextId_ = 1;
  int64_t now_ = 0;
};

}  // namespace rt
