// The stats panel, the Google Play panel and the posting of achievements and
// leaderboards.
// For now only the entry points exist: the panels keep their open flags and
// the posting sends nothing.
#pragma once

#include <cstdint>

#include "shell/app.h"

namespace tz {

class Stats {
 public:
  explicit Stats(App& app) : app_(app) {}

  // Stats panel; its close runs onClose first, then removes the panel.
  void show(int64_t currentPayout, Step onClose);
  // Google Play panel; its close runs onClose first, then removes the panel.
  void choice(int64_t payout, Step onClose);
  // Remove the panels without running onClose.
  void removeStats();
  void removeChoice();
  bool statsOpen = false;
  bool choiceOpen = false;

  void appleAchieveUpdate();
  void gpgsAchieveUpdate();
  void appleLeaderUpdate();
  void gpgsLeaderUpdate();

  // The close button of each panel (what a tap on it does).
  void closeStats();
  void closeChoice();

 private:
  App& app_;
  Step statsClose_, choiceClose_;
};

// Scenes "matchGC", "matchGPGS" and "menu_gc".
void registerMatchScenes(App& app);

}  // namespace tz
