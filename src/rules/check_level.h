// Ratings of a payout or a coin total. Pure functions: no state, nothing
// shown or saved; callers store and show the results.
#pragma once

#include <cstdint>
#include <optional>

namespace tz::checkLevel {

// Skill level 0..10 of a payout; 0 while fewer than 10 games were started.
int checkSkill(int64_t payout, double gamesStarted);

// Stars 0..5 of a finished solo game; maxTime is the seconds granted to it
// (120 when absent). Compared exactly against 800 x maxTime / 3.
int checkStar(int64_t payout, std::optional<int64_t> maxTime = std::nullopt);

// Wealth level 0..100 of a coin total.
int checkWealth(int64_t total);

}  // namespace tz::checkLevel
