// Gem combos: the combo check, the award cascade (up to five awards a word),
// the re-deal of paid gems and the gem rotation after a word without one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "scene/game_part.h"

namespace tz {

class Combo : public GamePart {
 public:
  using GamePart::GamePart;
  void check();
  void showNow(int64_t bonus);
  void rotateGems();
  void addGems();
  void reset();
  // Opens the first pending overlay, or gives play back: after a cascade
  // (afterCascade) or after a rotation.
  void handOver(bool afterCascade);

  std::array<bool, 7> symbolMatched{};  // 1..6
  bool noMore = true;
  int awarded = 0;
  bool rotateOn = false;

 private:
  friend class ShowAward;
  void awardAnimation(std::array<bool, 7> kinds, bool all);
  void cascadeStep();
  void saveWinnings();
  rt::GroupPtr rotateCopy(const std::array<int, 6>& top, const ByTile<int>& old);
};

}  // namespace tz
