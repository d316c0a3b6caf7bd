// Parts of the game scene whose screens come later: the match steps
// (matchGame). Today's behaviour stands behind each operation: no match
// runs in the scene.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/game_part.h"

namespace tz {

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
  void removeWaitGroup() { waitGroupShowing = false; }
  void removeResultGroup() { resultGroupShowing = false; }
  void removePlayers() { playersShowing = false; }

  bool isOn = false;
  std::optional<int64_t> time;
  bool timerOn = false;
  bool waitGroupShowing = false, resultGroupShowing = false, playersShowing = false;
  bool indicatorOn = false;    // a match step waits with the activity indicator
  bool checkStatusOn = false;  // the real-time handshake or host election runs
  bool gameOn = false;         // a real-time game has started on this device
  bool newGame = false;        // this player still has a turn to play
};

}  // namespace tz
