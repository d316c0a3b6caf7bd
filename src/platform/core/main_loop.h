// The one real-time loop: input from the backend, the clock moved on by the
// time that passed, a frame drawn when the tree changed (at most 60 a
// second), then a wait until the next input or deadline. The script driver
// moves the clock on by itself instead.
#pragma once

#include <atomic>
#include <cstdint>

namespace rt {

class Runtime;

class MainLoop {
 public:
  explicit MainLoop(Runtime& rt) : rt_(rt) {}
  // Runs until the backend reports the app closed, the app asks to exit or
  // stop() is called.
  void run();
  // Safe from another thread (not a signal handler: it wakes the backend).
  void stop();
  int64_t framesPresented() const { return frames_; }

  // The longest wait: with nothing due the loop sleeps until input, a
  // wake() or stop(), so an idle screen costs no wakes.
  static constexpr int64_t kMaxWaitMs = 24 * 60 * 60 * 1000;

 private:
  Runtime& rt_;
  std::atomic<bool> stop_{false};
  int64_t frames_ = 0;
};

}  // namespace rt
