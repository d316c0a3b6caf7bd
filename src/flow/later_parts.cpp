#include "flow/later_parts.h"

#include "board/game.h"

namespace tz {

void UserStats::endGame(bool) { g.getTiles.chooseTiles(); }

}  // namespace tz
