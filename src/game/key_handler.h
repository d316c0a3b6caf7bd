// The game scene's hardware keys (builds with a back key): the volume keys
// step the volume, and the back key asks the stage's overlay stack to close
// its top entry, one a press, or leaves the game when nothing is open.
#pragma once

#include "game/game_part.h"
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

  // The back key with nothing open: boxes, adverts, the extend screen and
  // the notice go, the board is saved and the game left.
  void leaveGame();
  // The back action of an advert shown over the game: it ends and the game is left.
  void advertBack();

 private:
  void backKey();
  void sceneBack();
  void matchEndQuestion();
  int listener_ = 0;
};

// One volume step of 0.1 up (dir 1) or down (-1), on the tenths, within 0 and 1.
float volumeStep(float v, int dir);

}  // namespace tz
