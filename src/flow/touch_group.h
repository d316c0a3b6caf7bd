// The input gate: when the board and the game buttons take touches, and the
// timed block while a board comes in.
#pragma once

#include <cstdint>
#include <map>

#include "scene/game_part.h"

namespace tz {

class TouchGroup : public GamePart {
 public:
  using GamePart::GamePart;
  void startTimer();
  void countUpdate();
  void cancelTimer();
  void hideTimer();
  void showTimer();
  void endTouchNow();
  void resumeTouchNow();
  void hideAll();
  void showAll();
  // The blocker's listener: swallows every touch, and keeps where each
  // finger that is down rests.
  bool blockTouch(rt::TouchEvent& e);
  // The timed block stops, the blocker's listener comes off.
  void leave() override;

  int awardCount = 0;   // award animations, overlays and powerups in progress
  int64_t count = 0;    // ms left of the timed block
  bool timerOn = false;
  rt::TimerId checkTime = 0;

 private:
  bool buttonsExist();
  // Fingers down on the blocker, by touch id: where each rests now.
  std::map<int, rt::Point> held_;
};

}  // namespace tz
