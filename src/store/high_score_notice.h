// The new-high-score notice of TopSpin: its objects, the OK arming and the
// timers of its five firework bursts, which die with it.
#pragma once

#include <cstdint>

#include "store/top_spin.h"

namespace tz {

struct HighScoreNotice {
  rt::GroupPtr group;
  rt::SheetPtr sheet;
  rt::ButtonPtr ok;
  std::shared_ptr<rt::Text> okLabel;
  rt::OwnerId owner = 0;
  rt::Scene* scene = nullptr;  // the scene it was opened over
  rt::SoundHandle sound;
  Step onOK;
  bool okActive = false;
  int burstsFired = 0;
};

// Burst k (1..5) fires this many ms after the notice opens.
inline constexpr int64_t kBurstAt[6] = {0, 0, 100, 400, 650, 1000};

}  // namespace tz
