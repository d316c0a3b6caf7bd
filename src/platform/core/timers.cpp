#include "platform/core/timers.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace rt {

namespace {
// now + delay without overflow: a delay past the end of the clock is due
// never (the largest time), not in the past.
int64_t dueAt(int64_t now, int64_t delay) {
  int64_t due = 0;
  if (__builtin_add_overflow(now, delay, &due)) return delay > 0 ? INT64_MAX : INT64_MIN;
  return due;
}
}  // namespace

TimerId Timers::start(int64_t delayMs, Callback cb, int iterations, OwnerId owner) {
  TimerId id = nextId_++;
  Entry e;
  e.id = id;
  e.period = std::max<int64_t>(0, delayMs);
  e.due = dueAt(now_, e.period);
  e.iterations = iterations;
  e.owner = owner;
  e.cb = std::move(cb);
  timers_.emplace(id, std::move(e));
  return id;
}

TimerId Timers::after(int64_t delayMs, std::function<void()> cb, OwnerId owner) {
  return start(delayMs, [fn = std::move(cb)](const TimerEvent&) { fn(); }, 1, owner);
}

void Timers::cancel(TimerId id) { timers_.erase(id); }

void Timers::pause(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second.paused) return;
  it->second.paused = true;
  int64_t left = 0;
  if (__builtin_sub_overflow(it->second.due, now_, &left)) left = INT64_MAX;
  it->second.remainingWhenPaused = std::max<int64_t>(0, left);
}

void Timers::resume(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || !it->second.paused) return;
  it->second.paused = false;
  it->second.due = dueAt(now_, it->second.remainingWhenPaused);
}

void Timers::cancelOwner(OwnerId owner) {
  if (owner == 0) return;
  for (auto it = timers_.begin(); it != timers_.end();)
    it = it->second.owner == owner ? timers_.erase(it) : std::next(it);
}

void Timers::cancelAll() { timers_.clear(); }

bool Timers::active(TimerId id) const { return timers_.count(id) > 0; }

int64_t Timers::nextDue() const {
  int64_t best = -1;
  for (auto& [id, e] : timers_)
    if (!e.paused && (best < 0 || e.due < best)) best = e.due;
  return best;
}

void Timers::fireDue(const std::function<void(const std::function<void()>&)>& guard) {
  for (;;) {
    // Earliest due running timer; ties go to the older one (map order).
    TimerId pick = 0;
    int64_t due = 0;
    for (auto& [id, e] : timers_) {
      if (e.paused || e.due > now_) continue;
      if (pick == 0 || e.due < due) {
        pick = id;
        due = e.due;
      }
    }
    if (pick == 0) return;
    Entry& e = timers_.at(pick);
    e.fired++;
    TimerEvent ev{pick, e.fired};
    Callback cb = e.cb;  // the callback may cancel its own timer
    if (e.iterations > 0 && e.fired >= e.iterations) {
      timers_.erase(pick);
    } else {
      // A zero period would spin forever inside one instant.
      e.due = dueAt(e.due, std::max<int64_t>(1, e.period));
    }
    guard([&] { cb(ev); });
  }
}

}  // namespace rt
