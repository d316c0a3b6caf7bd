// The solo board's record in play: loaded by the create event, saved after
// every change, put back on the tiles on resume; and the big-clock intro
// every board shows before its clock starts.
#pragma once

#include <string>

#include "scene/game_part.h"

namespace tz {

class SoloSave : public GamePart {
 public:
  using GamePart::GamePart;
  // The create event's load: a missing, unreadable or unsound file gives the
  // first-run record, unless the record in memory has changes not yet saved.
  void loadTileSet();
  void saveTileSet();
  void resumeTileSet();
  // The clock intro; variant "solo", "realtime" or "turnbased".
  void clockIntro(const std::string& variant);
  void removeIntro();

  rt::ObjectPtr timeBack;  // backing box of the clock intro
  TextPtr timeLimit;       // big digits of the clock intro

 private:
  void resumeCounters();
  void resumeMessage();
  void resumeBoard();
  void introDone(bool match, bool turnBased);
};

}  // namespace tz
