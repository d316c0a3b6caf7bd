// The input gate: when the board and the game buttons take touches, and the
// timed block while a board comes in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>

#include "game/game_part.h"

namespace tz {

class TouchGroup : public GamePart {
 public:
  explicit TouchGroup(GameVisit& visit);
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

  // Award animations, overlays and powerups in progress: each counts from
  // its start to its end, and the clock and input wait for the last one.
  int awardCount() const { return awardCount_; }
  void awardStarted() { ++awardCount_; }
  // One has ended; returns how many are still in progress.
  int awardEnded() {
    awardCount_ = std::max(0, awardCount_ - 1);
    return awardCount_;
  }
  // A new trace: nothing in progress any more.
  void clearAwards() { awardCount_ = 0; }
  // The timed block lasts at least `ms` more from now (a running block is
  // lengthened, never cut short); startTimer or startBlock counts it down.
  void holdAtLeast(int64_t ms) { count = std::max(count, ms); }
  // Starts the countdown unless it runs already.
  void startBlock() {
    if (!timerOn) startTimer();
  }
  int64_t blockLeft() const { return count; }  // ms left of the timed block
  bool blocking() const { return timerOn; }

 private:
  int awardCount_ = 0;
  int64_t count = 0;
  bool timerOn = false;
  rt::TimerId checkTime = 0;
  bool buttonsExist();
  // Fingers down on the blocker, by touch id: where each rests now.
  std::map<int, rt::Point> held_;
};

}  // namespace tz
