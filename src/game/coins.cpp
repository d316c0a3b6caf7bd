/*
 * Keeps the visit's coin counters: paid gems raise them, while the player record is read on entry
 * or reload and only its best-payouts table is written back from here.
 */
#include "game/coins.h"

#include "rules/check_payout.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "shell/app.h"

namespace tz {

Coins::Coins(GameVisit& visit) : GamePart(visit) {
  g.events.gemsPaid.on(OnGemsPaid::Coins, [this](const GemsPaid& p) { win(p.coins); });
}

void Coins::enter() {
  total_ = app.data.CN;
  bestPayout_ = payoutTableFrom(app.data.BPT);
}

bool Coins::spend(int64_t n) {
  if (total_ < n) return false;
  total_ -= n;
  return true;
}

void Coins::reloadTotal() { total_ = app.data.CN; }

void Coins::recordBest(int64_t payout, int64_t game) {
  // One beaten entry is enough, because checkPayout gets the whole table.
  for (int r = 1; r <= 11; ++r) {
    if (bestPayout_[r].payout < payout) {
      checkPayout::checkPayout(payout, game, bestPayout_);
      app.data.BPT = bestPayoutsFrom(bestPayout_);
      return;
    }
  }
}

}  // namespace tz
