// Parts of the game scene whose screens come later: the stats panel and end
// screen (userStats) and the match steps (matchGame). Today's behaviour
// stands behind each operation: the end of a solo game leads straight to
// the next board, the stats panel does not open, and no match runs in the
// scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/game_part.h"

namespace tz {

class UserStats : public GamePart {
 public:
  using GamePart::GamePart;
  void show() {}
  // The end of a solo game: until the end screen is built, the next board.
  void endGame(bool solo);

  bool tileReady = false;
  int wealth = 0;
  bool isOn = false;
};

class MatchGame : public GamePart {
 public:
  using GamePart::GamePart;
  void startTimer() {}
  void cancelTimer() {}
  void pauseTimer() {}
  void resumeTimer() {}
  void showTime() {}
  void saveNow() {}      // the turn-based board save
  void gameOver() {}     // the turn-based end
  void showOver() {}     // the real-time end
  void sendScore() {}    // the real-time score message
  void leaveRoom() {}

  bool isOn = false;
  std::optional<int64_t> time;
  bool timerOn = false;
  bool indicatorOn = false;  // a match step waits behind the activity indicator
  bool waitGroupShowing = false, resultGroupShowing = false, playersShowing = false;
};

}  // namespace tz
