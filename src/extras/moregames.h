// The more-games panel: three pages, one for each of the maker's sister
// products, whose icons open that product's page in the device's store.
#pragma once

#include <string>

#include "extras/pages_panel.h"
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

class MoreGames : public PagesPanel {
 public:
  explicit MoreGames(App& app) : PagesPanel(app, "moregames") {}

  // Opens the panel on page 1; its X removes it and runs onClose. The back
  // key over it removes it and runs onBack (onClose when none is given).
  void showNow(Step onClose, Step onBack = nullptr);
  // Removes the panel without onClose.
  void removeMore() { removePanel(); }
  // The back arrow's action until page 2 has been shown.
  static bool doNothing() { return true; }

  // Opens the store page of the product on the page shown.
  void openStorePage();

  // What the player and the tests see.
  rt::ButtonPtr link() const { return link_; }
  std::shared_ptr<rt::Text> title() const { return title_; }
  rt::ObjectPtr icon() const { return icon_; }

 private:
  void showPage(int p);
  void forgetPages() override;
  rt::ButtonPtr link_;
  rt::ObjectPtr icon_;
  std::shared_ptr<rt::Text> title_, tagline_, hint_;
};

}  // namespace tz
