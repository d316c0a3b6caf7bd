// The board spin: slot reels over the five columns, row after row, then
// the gems and letters fade in and input comes back. Every caller starts
// five instances at once; they run side by side.
#pragma once

#include <memory>

#include "game/game_part.h"

namespace tz {

class SpinGroup : public GamePart {
 public:
  using GamePart::GamePart;
  void spinAnim();
  // The five instances a board starts with.
  void spinBoard();

  // A board spins in; its clock intro ends the spin.
  bool spinOn() const { return spinOn_; }
  void endSpin() { spinOn_ = false; }
  // A reel still has a row to start, where a back press stops the spin.
  bool rowsAhead() const { return rowsAhead_ > 0; }
  int spinCount = 0;

 private:
  bool spinOn_ = false;
  int rowsAhead_ = 0;  // reels whose last row has not started
  struct Run;
  void rowStep(const std::shared_ptr<Run>& run);
  void rowEnd(const std::shared_ptr<Run>& run);
  void fadeInBoard();
  void offerTest();
};

}  // namespace tz
