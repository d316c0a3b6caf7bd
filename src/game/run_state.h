// What the game scene keeps for the whole run, between its visits: the solo
// record in memory and whether it still waits to be saved, the match
// record, and the offer flag. Everything else of the scene lives in one
// visit (GameVisit) and goes with it.
#pragma once

#include <memory>

#include "shell/records.h"

namespace tz {

class App;

struct GameRunState {
  TileSetRecord tileSet;
  MatchSetRecord matchSet;
  // True while the last save of tileSet failed: the record in memory is the
  // player's board, and the file must not be read back over it.
  bool tileSetUnsaved = false;
  // One shop offer may follow the next board spin.
  bool special = false;
  // The room link of the real-time match in play (a RealtimeSession). It
  // lives here, not in the visit, so it goes while the app and its runtime
  // are still there; the scene's exit drops it.
  std::shared_ptr<void> realtimeLink;

  // Writes "tileSet.json"; on failure the record stays unsaved (and the
  // next save tries again).
  bool saveTileSet(App& app);
};

}  // namespace tz
