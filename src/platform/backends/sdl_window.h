// The SDL2 window backend: a 480 x 320 logical window, letterboxed and
// centred, resizable; the mouse is the finger, Escape the back key. Run it
// with rt::MainLoop.
#pragma once

#include <memory>
#include <string>

#include "platform/core/backend.h"

namespace rt {

class SdlWindowBackend : public Backend {
 public:
  SdlWindowBackend(int contentW, int contentH, bool mute);
  ~SdlWindowBackend() override;
  AudioSink& audioSink() override;
  void present(Runtime& rt) override;
  void openExternal(const std::string& url, OpenFailed failed) override;
  bool draws() const override { return true; }
  bool pollInput(Runtime& rt) override;
  void waitInput(int64_t ms) override;
  void wake() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
