/*
 * The woken_ flag remembers a wake() that comes before the wait, so the next positive wait ends at
 * once.
 */
#include "platform/core/backend.h"

#include <chrono>

namespace rt {

void Backend::waitInput(int64_t ms) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  if (ms > 0) wakeCv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
  woken_ = false;
}

void Backend::wake() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    woken_ = true;
  }
  wakeCv_.notify_all();
}

}  // namespace rt
