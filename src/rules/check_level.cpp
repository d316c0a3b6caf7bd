/*
 * Rates a payout or a coin total by comparing it with fixed rungs or, for stars, with limits
 * worked out from the granted time. The rungs are strict: a figure equal to one has not passed it.
 * The tests run from the best rating down, so the first hit is the answer and the order of rungs
 * and tests must stay. Figures that pass no rung, zero and below among them, rate 0.
 */
#include "rules/check_level.h"

#include <array>
#include <utility>

namespace tz::checkLevel {

int checkSkill(int64_t payout, double gamesStarted) {
  if (gamesStarted < 10) return 0;
  // Payout strictly above each rung, best level first.
  static constexpr std::array<std::pair<int, int64_t>, 10> rungs = {{{10, 500000},
                                                                     {9, 450000},
                                                                     {8, 375000},
                                                                     {7, 250000},
                                                                     {6, 150000},
                                                                     {5, 100000},
                                                                     {4, 50000},
                                                                     {3, 10000},
                                                                     {2, 5000},
                                                                     {1, 0}}};
  // 250,000 is not above rung 7 and rates 6; 250,001 rates 7. Any payout from 1 to 5,000 rates 1.
  for (auto [level, above] : rungs)
    if (payout > above) return level;
  return 0;
}

int checkStar(int64_t payout, std::optional<int64_t> maxTime) {
  // T = 800 * maxTime / 3; payout > T / d  <=>  3 * d * payout > 800 * maxTime.
  // 128-bit products so no total can overflow.
  const __int128 t3 = __int128(800) * __int128(maxTime.value_or(120));
  const __int128 p = payout;
  // With the default 120 seconds t3 is 96,000, so five stars start above 32,000, four above
  // 16,000, three above 3,200 and two above 1,600. The fixed 300,000 takes effect only when more
  // than 1,125 seconds were granted, as T is larger than that from there on.
  if (3 * p > t3 || payout > 300000) return 5;
  if (6 * p > t3 || payout > 200000) return 4;
  if (30 * p > t3) return 3;
  if (60 * p > t3) return 2;
  if (payout > 0) return 1;
  return 0;
}

int checkWealth(int64_t total) {
  // rung[level]: the total must be strictly above it. Level 7's rung sits
  // halfway between its neighbours; level 9 has none (-1), so 35,001 to
  // 65,000 rate 8.
  static constexpr std::array<int64_t, 101> rung = {
      0,          1000,       3000,       6000,       10000,      15000,      20000,
      27500,      35000,      -1,         65000,      87500,      115000,     135000,
      165000,     195000,     225000,     260000,     300000,     335000,     435000,
      540000,     650000,     760000,     880000,     1000000,    1150000,    1275000,
      1415000,    1550000,    1850000,    2150000,    2450000,    2850000,    3150000,
      3550000,    3850000,    4250000,    4650000,    5000000,    5800000,    6600000,
      7500000,    8300000,    9200000,    10000000,   11000000,   12000000,   13000000,
      14000000,   16500000,   19000000,   21500000,   24500000,   27500000,   30000000,
      32500000,   35500000,   38500000,   41500000,   50000000,   60000000,   72500000,
      80000000,   85000000,   90000000,   96000000,   100000000,  105000000,  125000000,
      140000000,  160000000,  180000000,  200000000,  215000000,  230000000,  250000000,
      275000000,  300000000,  340000000,  375000000,  415000000,  450000000,  500000000,
      545000000,  575000000,  625000000,  650000000,  700000000,  800000000,  890000000,
      990000000,  1000000000, 1050000000, 1150000000, 1250000000, 1350000000, 1450000000,
      1550000000, 1650000000, 2000000000};
  // The >= 0 test skips level 9: without it a total of 0 would beat -1 and rate 9. A total of
  // 40,000 fails 65,000 at level 10, passes over 9 and stops at 8.
  for (int level = 100; level >= 1; --level)
    if (rung[size_t(level)] >= 0 && total > rung[size_t(level)]) return level;
  return 0;
}

}  // namespace tz::checkLevel
