// The game scene's hardware keys (builds with a back key): the volume keys
// step the volume, and the back key closes whatever is on top of the scene,
// one thing a press, or leaves the game when nothing is open.
#pragma once

#include "scene/game_part.h"
#include "platform/core/runtime.h"

namespace tz {

class KeyHandler : public GamePart {
 public:
  using GamePart::GamePart;
  // The listener on and off (the scene's enter and exit).
  void attach();
  void detach();
  void enter() override;
  void leave() override { detach(); }
  // True when the game took the key; false lets the system have it too.
  bool onKeyEvent(const rt::KeyEvent& e);

 private:
  void backKey();
  bool closeTopmost();
  void advertRow();
  void matchEndQuestion();
  void leaveGame();
  int listener_ = 0;
};

// One volume step of 0.1 up (dir 1) or down (-1), on the tenths, within 0 and 1.
float volumeStep(float v, int dir);

}  // namespace tz
