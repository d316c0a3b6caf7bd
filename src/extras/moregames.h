// The more-games panel: three pages, one for each of the maker's sister
// products, whose icons open that product's page in the device's store.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

// A sister product's store identities, from the settings entry
// "APPLE_ID|android.package" (a missing or malformed part is left empty and
// that store's link then opens nothing).
struct SisterApp {
  std::string appleId, package;
};
SisterApp sisterApp(const Settings& s, int index);  // index 0..2
// The store page of a product on this build; empty when there is none.
std::string storePageUrl(const StorePolicy& store, const SisterApp& app);
// This product's rate-this-app page on this build; empty when there is none.
std::string ratePageUrl(const StorePolicy& store, const Settings& s);

class MoreGames {
 public:
  explicit MoreGames(App& app) : app_(app) {}
  ~MoreGames();
  MoreGames(const MoreGames&) = delete;
  MoreGames& operator=(const MoreGames&) = delete;

  // Opens the panel on page 1; its X removes it and runs onClose. The back
  // key over it removes it and runs onBack (onClose when none is given).
  void showNow(Step onClose, Step onBack = nullptr);
  // The back key over the panel (its overlay entry's action).
  void back();
  // The X: removal, then onClose.
  void close();
  // Removes the panel without onClose.
  void removeMore();
  // The back arrow's action until page 2 has been shown.
  static bool doNothing() { return true; }
  // Open while its entry is on the overlay stack.
  bool isOpen() const;

  // Opens the store page of the product on the page shown.
  void openStorePage();

  // What the player and the tests see.
  int page() const { return page_; }
  rt::GroupPtr group() const { return group_; }
  rt::ButtonPtr nextArrow() const { return next_; }
  rt::ButtonPtr backArrow() const { return back_; }
  rt::ButtonPtr link() const { return link_; }
  rt::ButtonPtr closeButton() const { return close_; }
  std::shared_ptr<rt::Text> title() const { return title_; }
  rt::ObjectPtr icon() const { return icon_; }

 private:
  void showPage(int p);
  App& app_;
  Step onClose_, onBack_;
  rt::OverlayStack::Id overlay_ = 0;
  rt::SoundHandle tap_;
  int page_ = 0;
  rt::GroupPtr group_;
  rt::ButtonPtr close_, next_, back_, link_;
  rt::ObjectPtr closeMark_, icon_;
  std::shared_ptr<rt::Text> title_, tagline_, hint_;
  rt::SheetPtr sheet_;
};

}  // namespace tz
