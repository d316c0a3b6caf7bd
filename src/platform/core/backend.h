// The seam between the runtime core and what shows it: the headless backend
// (tests, scripts) and the SDL2 window. The main loop drives a backend
// through pollInput, present and waitInput.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace rt {

class Runtime;
class AudioSink;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual AudioSink& audioSink() = 0;
  // Draws the current frame (window: to the screen; headless: nothing).
  virtual void present(Runtime& /*rt*/) {}
  // Says why no program opened an address; callable from any thread.
  using OpenFailed = std::function<void(const std::string& why)>;
  // Opens a web, mail or SMS address outside the app; `failed` runs when
  // nothing could open it (at once or later).
  virtual void openExternal(const std::string& /*url*/, OpenFailed /*failed*/) {}
  // True when present shows something, so frames are worth drawing.
  virtual bool draws() const { return false; }
  // Hands pending input to the runtime; false when the user closed the app.
  virtual bool pollInput(Runtime& /*rt*/) { return true; }
  // Sleeps until input may be waiting, wake() was called or ms have passed.
  virtual void waitInput(int64_t ms);
  // Ends the current or next waitInput early. Safe from any thread.
  virtual void wake();

 private:
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};

}  // namespace rt
