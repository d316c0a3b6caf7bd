// The scene's create event: builds the board, touch geometry, counters,
// message line, dots, game buttons and particle looks into the view. The
// board part owns the tiles, their touch zones and the letter table.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "rules/board_rules.h"
#include "game/game_part.h"

namespace tz {

class GameBoard : public GamePart {
 public:
  explicit GameBoard(GameVisit& visit);
  void createGameBoard(rt::Group& view);

  // The tiles, by number. Their letters, gems and selection change only
  // through the operations below; their sprites are the view's.
  const Tile& tile(int i) const { return tiles_[i]; }
  const ByTile<Tile>& tiles() const { return tiles_; }
  // The letter index (1..26) and gem kind (1..6) of tiles 1..20, in order:
  // the board as a save keeps it.
  std::vector<int> letterList() const;
  std::vector<int> gemList() const;
  void setLetter(int i, int letter) { tiles_[i].setLetter(letter); }
  void setCombo(int i, int kind) { tiles_[i].setCombo(kind); }
  // A tile taken into the trace, or let go.
  void select(int i, bool on) { touchZone_.core[i].isSelected = on; }
  bool selected(int i) const { return touchZone_.core[i].isSelected; }
  // The touch geometry: a core zone over each tile, the gap squares, and
  // the four zones around the board (2 lies over the game buttons).
  const TouchZone& touchZone() const { return touchZone_; }
  const EdgeZone& outerZone(int k) const { return outerZone_[size_t(k)]; }
  const rt::GroupPtr& tileGroup() const { return tileGroup_; }
  const ImagePtr& liner() const { return tileLiner_; }  // the frame over the traced tile
  // The text of letter index n (1..26).
  const std::string& letter(int n) const { return letters_[size_t(n)]; }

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
};

// The scene's particle looks.
ParticleLooks sceneParticleLooks();

}  // namespace tz
