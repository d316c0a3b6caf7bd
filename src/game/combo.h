// Gem combos: the combo check, the award cascade (up to five awards a word),
// the re-deal of paid gems and the gem rotation after a word without one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "game/game_part.h"

namespace tz {

class Combo : public GamePart {
 public:
  explicit Combo(GameVisit& visit);
  void check();
  void showNow(int64_t bonus);
  void rotateGems();
  void addGems();
  void reset();
  // Opens the first pending overlay, or gives play back: after a cascade
  // (afterCascade) or after a rotation.
  void handOver(bool afterCascade);

  // The gems of a word without an award turn down one row; input is off
  // until they have.
  void startRotation();
  // A screen over the board hides the rotating copy with the tiles.
  void hideRotation();
  // A new trace: its cascade starts from no award.
  void newTrace() { awarded_ = 0; }

  bool noMore = true;
  int awarded() const { return awarded_; }  // awards of the word so far
  bool rotating() const { return rotateOn_; }  // the last word's gems turn

 private:
  std::array<bool, 7> symbolMatched{};  // 1..6
  int awarded_ = 0;
  bool rotateOn_ = false;
  rt::GroupPtr copy_;  // the rotating board, while it turns
  friend class ShowAward;
  void awardAnimation(std::array<bool, 7> kinds, bool all);
  void cascadeStep();
  void saveWinnings();
  rt::GroupPtr rotateCopy(const std::array<int, 6>& top, const ByTile<int>& old);
};

}  // namespace tz
