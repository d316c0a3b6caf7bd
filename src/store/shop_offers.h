// One purchase offer panel: its numbered elements, its YES/NO sheet and the
// owner of its poll.
#pragma once

#include <vector>

#include "store/shop.h"

namespace tz {

struct Shop::Offer {
  std::vector<rt::ObjectPtr> element;  // 1..9 or 1..10; [0] unused
  rt::GroupPtr group;
  rt::SheetPtr sheet;
  rt::OwnerId owner = 0;
  uint64_t entry = 0;  // its entry on the overlay stack
  bool yesActive = false;
  bool failed = false;
};

}  // namespace tz
