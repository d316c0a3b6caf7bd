// The about panel: this product's page, whose icon opens the store's
// rate-this-app page, and one page for each of three sister web games,
// whose icons open their sites. The four icons share one spot; only the
// shown page's link acts.
#pragma once

#include <array>
#include <string>

#include "extras/pages_panel.h"
#include "shell/app.h"

namespace tz {

// A sister web game's site from its settings entry "ADDRESS" or
// "ADDRESS|shown name"; only http and https addresses are kept.
struct SisterSite {
  std::string address, shownName;
};
SisterSite sisterSite(const Settings& s, int index);  // index 0..2

class Vornwick : public PagesPanel {
 public:
  explicit Vornwick(App& app) : PagesPanel(app, "vornwick") {}

  // Opens the panel on page 1; its X removes it and runs onClose. The back
  // key over it removes it and runs onBack (onClose when none is given).
  void showNow(Step onClose, Step onBack = nullptr);
  // Removes the panel without onClose.
  void remove() { removePanel(); }
  bool vornwickOpen() const { return isOpen(); }

  // The arrows' actions.
  void nextPage();
  void backPage();

  struct PageGroup {
    rt::GroupPtr group;
    std::shared_ptr<rt::Text> title, message;
    rt::ButtonPtr link;
    bool linkActive = false;
  };
  // What the player and the tests see.
  const PageGroup& pageGroup(int p) const { return pages_[static_cast<size_t>(p - 1)]; }

 private:
  // aboutLinks: tz (rate page), dro, pel, ost (web sites).
  void openLink(int p);
  void showPage(int p);
  void forgetPages() override { pages_ = {}; }
  std::array<PageGroup, 4> pages_;
};

}  // namespace tz
