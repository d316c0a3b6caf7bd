/*
 * Keeps the best-payouts table in falling order with one row per game, and turns a count of valid
 * words into its milestone, letter bonus and mark.
 */
#include "rules/check_payout.h"

namespace tz::checkPayout {

PayoutTable& checkPayout(int64_t payout, int64_t gameNumber, PayoutTable& t) {
  // Drop the game's earlier row (the last match in rows 1..10).
  int p = 0;
  for (int r = 1; r <= 10; ++r)
    if (t[size_t(r)].game == gameNumber) p = r;
  // Row 11 moves up into row 10 here, so a dropped row brings back the one last pushed out.
  if (p > 0)
    for (int r = p; r <= 10; ++r) t[size_t(r)] = t[size_t(r + 1)];
  // Insert above the first row with a smaller payout.
  for (int k = 1; k <= 10; ++k) {
    // Strictly smaller, so an equal payout keeps its higher place.
    if (t[size_t(k)].payout < payout) {
      for (int r = 11; r > k; --r) t[size_t(r)] = t[size_t(r - 1)];
      t[size_t(k)] = {payout, gameNumber};
      break;
    }
  }
  return t;
}

Milestone checkWordBonus(int64_t count) {
  // Tested before 5, since each multiple of 25 is also one of 5.
  if (count > 0 && count % 25 == 0) return Milestone::Special;
  if (count > 0 && count % 5 == 0) return Milestone::LetterBonus;
  return Milestone::No;
}

int64_t letterBonus(int64_t count) {
  if (count < 6) return 500;
  if (count <= 10) return 600;
  if (count <= 15) return 700;
  if (count <= 20) return 800;
  if (count <= 25) return 900;
  return 1000;
}

Mark xNext(int64_t count) {
  // The group's last count: 21 gives 25 and T, 26 gives 30 and a plus.
  int64_t m = count % 5 == 0 ? count : count + (5 - count % 5);
  return checkWordBonus(m) == Milestone::Special ? Mark::T : Mark::Plus;
}

const char* markText(Mark m) { return m == Mark::T ? "T" : "+"; }

}  // namespace tz::checkPayout
