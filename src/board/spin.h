// The board spin: slot reels over the five columns, row after row, then
// the gems and letters fade in and input comes back. Every caller starts
// five instances at once; they run side by side.
#pragma once

#include <memory>

#include "scene/game_part.h"

namespace tz {

class SpinGroup : public GamePart {
 public:
  using GamePart::GamePart;
  void spinAnim();
  // The five instances a board starts with.
  void spinBoard();

  bool spinOn = false;
  int spinCount = 0;

 private:
  struct Run;
  void rowStep(const std::shared_ptr<Run>& run);
  void rowEnd(const std::shared_ptr<Run>& run);
  void fadeInBoard();
  void offerTest();
};

}  // namespace tz
