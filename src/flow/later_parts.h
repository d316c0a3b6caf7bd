// Parts of the game scene whose screens come later: the stats panel and end
// screen (userStats) and the powerup panel (powerUp). Today's behaviour
// stands behind each operation: the end of a solo game leads straight to the
// next board and the panels do not open. The match is match/match_game.h.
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

class PowerUp : public GamePart {
 public:
  using GamePart::GamePart;
  void show() {}
  // The S-tile powerup bought from an offer.
  void tileS() {}
  bool ready = false;
};

}  // namespace tz
