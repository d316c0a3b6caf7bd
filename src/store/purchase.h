// The parts of the one purchase procedure: a member (who buys what, how
// often it looks, what it does at each outcome) and the poll of one request.
#pragma once

#include <cstdint>
#include <string>

#include "board/format_commas.h"
#include "store/shop.h"

namespace tz {

inline constexpr const char* kStoreNotAvailableText =
    "Store is not available\nat this time. Please\ntry again later.";

// Runs a step when it is set.
inline void runStep(const Step& s) {
  if (s) s();
}

// Our fonts run wider than the ones the panels were laid out for: a text
// wider than its room is drawn smaller (down to 70%) rather than spilling.
inline void fitWidth(rt::Text& t, float room) {
  const float size = t.fontSize();
  for (float s = size; s > size * 0.7f && t.width() > room; s -= 1) t.setFont(t.font(), s - 1);
}

struct Shop::Member {
  int product = 0;
  int64_t period = 1000;
  Step busy;         // another request is in flight: nothing is asked
  Step marked;       // the product is marked in flight, before the request
  Step yes;          // granted (the purchase sound has played)
  Step refused;      // cancelled or failed at the store
  Step unavailable;  // no request could be made
};

struct Shop::Poll {
  uint64_t token = 0;  // the request's own number: it reads only its outcome
  int64_t period = 1000;
  rt::OwnerId owner = 0;  // the view's: the poll ends when the view closes
  Step yes, refused;
};

}  // namespace tz
