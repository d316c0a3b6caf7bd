// The stats panel (stats.show): three pages of the player's figures, with
// the skill stars, the medal and the best payouts, over whatever screen
// opened it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/overlay_stack.h"
#include "shell/app.h"

namespace tz {

class StatsPanel {
 public:
  explicit StatsPanel(App& app) : app_(app) {}

  // Opens the panel; its close runs onClose first, then removes the panel.
  void show(int64_t currentPayout, Step onClose);
  // Removes the panel without running onClose.
  void removeStats();
  // The close button (what a tap on it and the back key do).
  void closeStats();
  // Open while its entry is on the overlay stack.
  bool statsOpen() const;

  // Page turns (they act only while their arrow is active).
  void nextStats();
  void backStats();
  int page = 1;
  // The panel's parts, for tests.
  rt::GroupPtr statsBase;
  std::array<rt::GroupPtr, 4> statsPage;  // 1..3
  rt::ButtonPtr closeBtn, nextBtn, backBtn;
  std::array<std::shared_ptr<rt::Sprite>, 6> stars;  // 1..5
  std::shared_ptr<rt::ImageRect> medal;
  std::array<std::shared_ptr<rt::Text>, 11> topRows;  // 1..10

 private:
  struct Figures;
  void fillStats(int64_t currentPayout);
  void fillSkillPage(const Figures& f, bool google);
  void fillBestPage(const Figures& f, int64_t currentPayout);
  void fillRecordsPage(const Figures& f, bool google);
  App& app_;
  Step statsClose_;
  rt::SoundHandle tapSound_;
  rt::SheetPtr circleSheet_, blueSheet_, starSheet_;
  rt::OverlayStack::Id statsEntry_ = 0;
};

// The figures of the stats panel, from the record's values.
namespace statsRules {
// Average payout: from the filled rows, or from the coins once all 11 are
// filled; whole, halves rounded up.
int64_t averagePayout(const std::vector<int64_t>& payouts, int64_t coins, double gamesStarted);
// Frame of star place k (1..5) for skill level L: 1 full, 2 half, 0 hidden.
int starFrame(int level, int k);
// The medal image of a skill level (0: no rating).
std::string medalFor(int level);
}  // namespace statsRules

}  // namespace tz
