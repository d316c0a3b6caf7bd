// The coin counters of a visit: the player's total, this board's payout and
// the best-payouts table. Every sum saturates.
#pragma once

#include <cstdint>

#include "rules/coin_sum.h"
#include "shell/records.h"
#include "game/game_part.h"

namespace tz {

class Coins : public GamePart {
 public:
  explicit Coins(GameVisit& visit);
  // The player's coins and best payouts, from the player record.
  void enter() override;

  int64_t total() const { return total_; }
  int64_t currentPayout() const { return currentPayout_; }
  const PayoutTable& bestPayout() const { return bestPayout_; }  // the same table as data.BPT

  // Coins won on the board: both counters grow.
  void win(int64_t n) {
    addCoins(total_, n);
    addCoins(currentPayout_, n);
  }
  // Coins paid from the total; false, and nothing paid, when it does not cover them.
  bool spend(int64_t n);
  // The total as the player record holds it now (a purchase or a powerup
  // changed the record).
  void reloadTotal();
  // This board's payout: put back with a saved board, or a new board's 0.
  void setPayout(int64_t n) { currentPayout_ = n; }
  // A payout above an entry of the best-payouts table goes into it, and the
  // player record's table follows.
  void recordBest(int64_t payout, int64_t game);

 private:
  int64_t total_ = 0;
  int64_t currentPayout_ = 0;
  PayoutTable bestPayout_{};
};

}  // namespace tz
