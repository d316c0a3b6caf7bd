// The scene's create event: builds the board, touch geometry, counters,
// message line, dots, game buttons and particle looks into the view.
#pragma once

#include "scene/game_part.h"

namespace tz {

class GameBoard : public GamePart {
 public:
  using GamePart::GamePart;
  void createGameBoard(rt::Group& view);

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
};

// The scene's particle looks.
ParticleLooks sceneParticleLooks();

}  // namespace tz
