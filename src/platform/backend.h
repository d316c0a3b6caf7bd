// The seam between the runtime core and what shows it: the headless backend
// (tests) and the SDL2 window.
#pragma once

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
  // Opens a web, mail or SMS address outside the app.
  virtual void openExternal(const std::string& /*url*/) {}
  virtual bool isHeadless() const = 0;
};

}  // namespace rt
