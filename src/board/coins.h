// The coin counters of a visit: the player's total, this board's payout and
// the best-payouts table. Every sum saturates.
#pragma once

#include <cstdint>

#include "board/coin_sum.h"
#include "shell/records.h"
#include "scene/game_part.h"

namespace tz {

class Coins : public GamePart {
 public:
  using GamePart::GamePart;
  // The player's coins and best payouts, from the player record.
  void enter() override;

  int64_t total = 0;
  int64_t currentPayout = 0;
  PayoutTable bestPayout{};  // the same table as data.BPT

  // Coins won on the board: both counters grow.
  void win(int64_t n) {
    addCoins(total, n);
    addCoins(currentPayout, n);
  }
};

}  // namespace tz
