/*
 * Fills a visit's coin counters from app.data, leaving currentPayout untouched.
 */
#include "board/coins.h"

#include "scene/game_visit.h"
#include "shell/app.h"

namespace tz {

void Coins::enter() {
  total = app.data.CN;
  bestPayout = payoutTableFrom(app.data.BPT);
}

}  // namespace tz
