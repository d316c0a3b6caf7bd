#include "match/stats.h"

#include "shell/stub_scene.h"

namespace tz {

// Until the panels are built each one closes as soon as it opened, through
// its own close button's path (onClose first, then the removal).
void Stats::show(int64_t /*currentPayout*/, Step onClose) {
  statsOpen = true;
  statsClose_ = std::move(onClose);
  app_.rt.post([this] { closeStats(); });
}

void Stats::closeStats() {
  if (!statsOpen) return;
  Step s = std::move(statsClose_);
  statsClose_ = nullptr;
  if (s) s();
  removeStats();
}

void Stats::removeStats() {
  statsOpen = false;
  statsClose_ = nullptr;
}

}  // namespace tz
