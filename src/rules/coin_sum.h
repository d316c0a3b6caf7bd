// Coin sums stop at the largest figure instead of wrapping round.
#pragma once

#include <cstdint>
#include <limits>

namespace tz {

inline int64_t coinSum(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r))
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return r;
}

inline int64_t coinProduct(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r))
    return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
  return r;
}

// a += b, saturating.
inline void addCoins(int64_t& a, int64_t b) { a = coinSum(a, b); }

}  // namespace tz
