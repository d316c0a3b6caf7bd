// The input gate: when the board and the game buttons take touches, the
// timed block while a board comes in, and the touches made while they take
// none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>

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
  // The blocker's listener: swallows every touch; while input is off it
  // keeps each one, lighting the tile it passes, and the resume after the
  // lock replays them in order as if made then (a trace is judged from its
  // first tile, a game button acts, a finger still down goes on live).
  bool blockTouch(rt::TouchEvent& e);
  // An overlay takes the board: the presses still down are forgotten (their
  // lift goes to the overlay), the touches already finished stay kept.
  void forgetPresses();
  // The board's touches kept so far are dropped (a new board, time up).
  void dropKept();
  // The tiles passed by kept touches lit again (after the board was reset).
  void relightKept();
  // Whether a kept touch passed tile `i`.
  bool keptLit(int i) const;
  // A close's later step, kept from running under what came since: the
  // first runs only while nothing has opened on the overlay stack (a panel
  // tapped open at once keeps the clock to itself), the second also only
  // while nothing has locked the board (a word judged as the close gave
  // input back keeps its own lock).
  std::function<void()> unlessCoveredSince(std::function<void()> step) const;
  std::function<void()> unlessLockedSince(std::function<void()> step) const;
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
  // Input is off: the blocker lies above the board.
  bool locked() const;
  int tileAt(float x, float y) const;
  void replayKept();
  // Tiles lit by kept touches that no kept touch passes any more go dark.
  void unlightLost(const ByTile<bool>& litBefore);
  ByTile<bool> keptTiles() const;
  // Drops the press each finger still holds when `gone(id)`.
  template <class Pred>
  void dropPresses(Pred gone);

  struct KeptTouch {
    rt::TouchEvent e;
    int tile = 0;  // the tile under it, 0 for none
  };
  // The touches input was off for, oldest first.
  std::deque<KeptTouch> kept_;
  static constexpr size_t kMaxKept = 4096;
  bool replayDue_ = false, replaying_ = false;
  uint64_t locks_ = 0;  // how many times input went off
};

}  // namespace tz
