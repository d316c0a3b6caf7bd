// The solo board's record in play: loaded by the create event, saved after
// every change, put back on the tiles on resume.
#pragma once

#include <string>

#include "game/game_part.h"

namespace tz {

class SoloSave : public GamePart {
 public:
  explicit SoloSave(GameVisit& visit);
  // The create event's load: a missing, unreadable or unsound file gives the
  // first-run record, unless the record in memory has changes not yet saved.
  void loadTileSet();
  void saveTileSet();
  void resumeTileSet();

 private:
  void resumeCounters();
  void resumeBoard();
};

}  // namespace tz
