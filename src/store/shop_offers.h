// The five purchase offers of the module shop (special sale, Swap, Gemstone,
// Vowel, the "S"): their panels, YES and NO THANKS, the failure view, and
// the request that YES makes. Shop's offer and close operations call here.
#pragma once

#include <vector>

#include "store/shop.h"

namespace tz {

class ShopOffers {
 public:
  // Offers by number: 0 the special sale, 1 Swap, 2 Gemstone, 3 Vowel, 4 the "S".
  enum Which { kSpecial = 0, kSwap = 1, kSymbol = 2, kVowel = 3, kTile = 4 };

  ShopOffers(App& app, Shop& shop) : app_(app), shop_(shop) {}
  // Hides `hides` and shows the offer; `resumeTimer` runs once when it
  // closes (and `hides` shows again), `tileS` places a bought "S".
  void open(int which, Step resumeTimer, Step tileS, rt::GroupPtr hides);
  // Does nothing unless that offer is up.
  void close(int which);
  // Up while its entry is on the overlay stack.
  bool isOpen(int which) const;

 private:
  // One offer panel: its numbered elements, its YES/NO sheet, the owner of
  // its request and the caller's steps.
  struct Offer {
    std::vector<rt::ObjectPtr> element;  // 1..9 or 1..10; [0] unused
    rt::GroupPtr group;
    rt::SheetPtr sheet;
    rt::OwnerId owner = 0;
    uint64_t entry = 0;  // its entry on the overlay stack
    bool yesActive = false;
    bool failed = false;
    Step resumeTimer;  // the caller's: runs once when the offer closes
    Step tileS;        // the "S" offer's place-an-S step
    rt::GroupPtr hides;  // the caller's view, hidden while the offer is up
  };
  void buyNow(int which);
  void failed(int which);

  App& app_;
  Shop& shop_;
  Offer offers_[5];
};

}  // namespace tz
