// The solo game start: the deal of a new board (random, fixed in the first
// six games, or the top board of a TOP boost), and the match deals into the
// run's match record.
#pragma once

#include <vector>

#include "rules/board_rules.h"
#include "game/game_part.h"

namespace tz {

class GetTiles : public GamePart {
 public:
  explicit GetTiles(GameVisit& visit);
  // Deals and starts a new solo game.
  void setupTiles();
  // Spin and clock intro of a solo board.
  void startBoard();
  // Puts a board onto the tiles (frames and sprites).
  void putBoard(const std::vector<int>& letters, const std::vector<int>& gems);
  // Reset then deal into the run's match record; returns it.
  MatchSetRecord& newAppleMatch();
  MatchSetRecord& newGoogleMatch();

 private:
  void showBoardAndButtons();
  void countGame();
  int chargeBoost();
  void clearTiles();
  void dealRandom(int wildTile);
  void dealTopBoard();
  void dealFixed();
  void promptThenStart();
  // The new board's 120 seconds, on the clock and the record.
  void setClock();
  VowelSet vowelSet_;  // the tiles the next deal gives vowels
};

}  // namespace tz
