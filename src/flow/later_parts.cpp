#include "flow/later_parts.h"

#include "board/game_visit.h"

namespace tz {

void UserStats::endGame(bool) { g.getTiles.chooseTiles(); }

}  // namespace tz
