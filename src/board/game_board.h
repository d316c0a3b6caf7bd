// The scene's create event: builds the board, touch geometry, counters,
// message line, dots, game buttons and particle looks into the view. The
// board part owns the tiles, their touch zones and the letter table.
#pragma once

#include <array>
#include <string>

#include "board/board_rules.h"
#include "scene/game_part.h"

namespace tz {

class GameBoard : public GamePart {
 public:
  explicit GameBoard(GameVisit& visit);
  void createGameBoard(rt::Group& view);

  // The tiles, by number.
  Tile& tile(int i) { return tiles_[i]; }
  ByTile<Tile>& tiles() { return tiles_; }
  // The touch geometry: a core zone over each tile, the gap squares, and
  // the four zones around the board (2 lies over the game buttons).
  TouchZone& touchZone() { return touchZone_; }
  EdgeZone& outerZone(int k) { return outerZone_[size_t(k)]; }
  rt::GroupPtr& tileGroup() { return tileGroup_; }
  ImagePtr& liner() { return tileLiner_; }  // the frame over the traced tile
  // The text of letter index n (1..26).
  const std::string& letter(int n) const { return letters_[size_t(n)]; }
  // The tiles the next deal gives vowels.
  VowelSet& vowelSet() { return vowelSet_; }

 private:
  void makeGroups();
  void makeBlocker(rt::Group& view);
  void loadSheets();
  void makeTiles();
  void makeTouchZones(rt::Group& view);
  void makeCounters();
  void makeMessageLine();
  void makeDots();
  void hideHud(rt::Group& view);
  void makeGameButtons(rt::Group& view);
  void stackBoard(rt::Group& view);

  ByTile<Tile> tiles_;
  std::array<std::string, 27> letters_;  // 1..26
  rt::GroupPtr tileGroup_;
  TouchZone touchZone_;
  std::array<EdgeZone, 5> outerZone_;    // 1..4
  ImagePtr tileLiner_;
  VowelSet vowelSet_;
};

// The scene's particle looks.
ParticleLooks sceneParticleLooks();

}  // namespace tz
