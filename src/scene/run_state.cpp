/*
 * Writes the board to "tileSet.json" and notes in tileSetUnsaved whether storage reported a
 * failure.
 */
#include "scene/run_state.h"

#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace tz {

bool GameRunState::saveTileSet(App& app) {
  nlohmann::json j;
  to_json(j, tileSet);
  tileSetUnsaved = !app.rt.storage().save("tileSet.json", j);
  if (tileSetUnsaved) app.log("tileSet.json: save failed; the board lives on in memory");
  return !tileSetUnsaved;
}

}  // namespace tz
