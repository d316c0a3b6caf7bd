#include "game/run_state.h"

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tz {

bool GameRunState::saveTileSet(App& app) {
  // The record is copied here and made JSON behind the loop.
  tileSetUnsaved = !app.rt.storage().saveMade("tileSet.json", [record = tileSet] {
    nlohmann::json j;
    to_json(j, record);
    return j;
  });
  if (tileSetUnsaved) app.log("tileSet.json: save failed; the board lives on in memory");
  return !tileSetUnsaved;
}

}  // namespace tz
