// The tutorial overlay.
// For now only the entry points exist: showNow runs onClose right after the
// caller's handler; removeTips does the real particle clean-up.
#pragma once

#include "shell/app.h"

namespace tz {

class Tips {
 public:
  explicit Tips(App& app) : app_(app) {}

  // Opens the tutorial; its X removes it and runs onClose.
  void showNow(Step onClose);
  // The X: removal, then onClose.
  void close();
  // Removes the tutorial without onClose; clears every particle effect and
  // stops the particle update.
  void removeTips();
  bool isOpen = false;

 private:
  App& app_;
  Step onClose_;
};

// Scenes "acOption" and "more".
void registerExtrasScenes(App& app);

}  // namespace tz
