#include "extras/tips.h"

#include "shell/stub_scene.h"

namespace tz {

// Until the tutorial is built it closes as soon as it opened, through its X.
void Tips::showNow(Step onClose) {
  isOpen = true;
  onClose_ = std::move(onClose);
  app_.rt.post([this] { close(); });
}

void Tips::close() {
  if (!isOpen) return;
  Step s = std::move(onClose_);
  onClose_ = nullptr;
  removeTips();
  if (s) s();
}

void Tips::removeTips() {
  onClose_ = nullptr;
  app_.rt.particles().cleanUp();
  isOpen = false;
}

void registerExtrasScenes(App& app) {
  defineTitleScene(app, "acOption", "SETTINGS");
  defineTitleScene(app, "more", "TIPS & MORE");
}

}  // namespace tz
