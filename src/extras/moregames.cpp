/*
 * Shows a three-page panel of products and turns a tap on the page's icon into a store link. A
 * product's ids are parsed from one text entry, checked, and given to the build's store policy,
 * which answers with an address or an empty string. showNow builds the frame and the page objects,
 * fills them through showPage and then puts the panel on the overlay stack; the arrows call
 * showPage again with the neighbouring page.
 */
#include "extras/moregames.h"

#include "extras/pages_panel.h"

#include <algorithm>
#include <cctype>

namespace tz {

namespace {

// An empty string or one longer than 20 characters fails. The characters go in as unsigned char
// because isdigit is undefined for negative values.
bool allDigits(const std::string& s) {
  return !s.empty() && s.size() <= 20 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A Java-style package name: letters, digits, '_' and dots between parts.
bool validPackage(const std::string& s) {
  // At least one dot is required and no part may be empty: "com.a_b" passes, while "game",
  // ".com.a" and "com..a" fail.
  if (s.empty() || s.size() > 150 || s.front() == '.' || s.back() == '.') return false;
  if (s.find("..") != std::string::npos || s.find('.') == std::string::npos) return false;
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '.'; });
}

struct Product {
  const char* title;
  const char* icon;
  const char* tagline;
};
const Product kProducts[3] = {
    {"Windlecot!", "PNG/icon-wt.png", "Sail the winds from isle\nto isle and build your fleet."},
    {"Fathomlark!", "PNG/icon-fm.png", "Dive deep, find lost pearls\nand chart the hidden reefs."},
    {"Skirrowfen!", "PNG/icon-sk.png", "Race through the marsh and\noutfox the swamp critters."},
};

}  // namespace

SisterApp sisterApp(const Settings& s, int index) {
  // Used when the build supplies no entry of its own.
  static const char* fallback[3] = {"100000001|com.vornwick.windlecot",
                                    "100000002|com.vornwick.fathomlark",
                                    "100000003|com.vornwick.skirrowfen"};
  SisterApp out;
  // An index outside 0 to 2 gives two empty ids, before the fallback table is read.
  if (index < 0 || index > 2) return out;
  // The fallback stands in when the settings list is too short for the index. An entry that is
  // present but malformed does not fall back; its bad part stays empty.
  const std::string e = static_cast<size_t>(index) < s.sisterAppStoreIds.size()
                            ? s.sisterAppStoreIds[static_cast<size_t>(index)]
                            : fallback[index];
  auto bar = e.find('|');
  // With "12|com.a.b" the bar is at 2, giving "12" and "com.a.b". Without a bar, find returns
  // npos, so the whole text counts as the first id and the package is empty. The halves are
  // checked apart, so one bad half does not spoil the other.
  std::string apple = e.substr(0, bar);
  std::string pkg = bar == std::string::npos ? "" : e.substr(bar + 1);
  if (allDigits(apple)) out.appleId = apple;
  if (validPackage(pkg)) out.package = pkg;
  return out;
}

std::string storePageUrl(const StorePolicy& p, const SisterApp& a) {
  return p.storePage(a.appleId, a.package);
}

std::string ratePageUrl(const StorePolicy& p, const Settings& s) {
  // A malformed id is passed on as an empty one, so the policy gets either a well-formed id or
  // nothing.
  return p.ratePage(allDigits(s.appStoreId) ? s.appStoreId : "",
                    validPackage(s.googlePackage) ? s.googlePackage : "");
}

// The order matters: openFrame makes the group and arrows, showPage writes into the title, tagline
// and link made here, and pushEntry comes last because isOpen turns true with it.
void MoreGames::showNow(Step onClose, Step onBack) {
  openFrame(0.5f, 190, 0.75f, std::move(onClose), std::move(onBack));
  back_->onRelease = [](rt::Button&) { doNothing(); };
  rt::Group* g = group_.get();

  title_ = rt::newText(g, " ", 0, -100, app_.myFont.name[3], float(app_.myFont.size + 20));
  title_->align = rt::TextAlign::Center;
  title_->name = "moregames:title";
  tagline_ = rt::newText(g, " ", -5, 30, app_.myFont.name[3], float(app_.myFont.size + 10));
  tagline_->setWrapBox(300, 200);
  tagline_->name = "moregames:tagline";
  hint_ = rt::newText(g, "Tap the icon to\ndownload it now!", -40, 90, app_.myFont.name[3],
                      float(app_.myFont.size + 10));
  hint_->setWrapBox(220, 50);
  hint_->color = rt::Color::rgb(1, 0.85f, 0.3f);
  link_ = rt::newButton(g, iconLinkLook(), 120, 65, [this](rt::Button&) { openStorePage(); });
  link_->name = "moregames:link";
  page_ = 0;
  showPage(1);
  pushEntry();
}

void MoreGames::showPage(int p) {
  if (!group_) return;
  playTap();
  // Clamped to 1 to 3, so the table index below stays within 0 to 2.
  page_ = std::clamp(p, 1, 3);
  const Product& pr = kProducts[page_ - 1];
  // The icon is made anew for the page and laid exactly where the link is, so the tap area and the
  // picture keep to the same spot.
  if (icon_) icon_->removeSelf();
  icon_ = rt::newImageRect(group_.get(), pr.icon, 100, 100);
  icon_->x = link_->x;
  icon_->y = link_->y;
  icon_->name = "moregames:icon";
  link_->toFront();  // the link lies over the icon
  title_->setText(pr.title);
  tagline_->setText(pr.tagline);
  next_->onRelease = nullptr;
  back_->onRelease = [](rt::Button&) { doNothing(); };
  // Both arrows are set afresh on a page turn. Page 2 leads to 3 and 1 with both arrows at 0.75;
  // page 1 hides the back arrow, and page 3 hides the next arrow and leaves it without an action.
  if (page_ < 3) {
    const int to = page_ + 1;
    next_->onRelease = [this, to](rt::Button&) { showPage(to); };
    next_->alpha = 0.75f;
  } else {
    next_->alpha = 0;
  }
  if (page_ > 1) {
    const int to = page_ - 1;
    back_->onRelease = [this, to](rt::Button&) { showPage(to); };
    back_->alpha = 0.75f;
  } else {
    back_->alpha = 0;
  }
}

void MoreGames::openStorePage() {
  // Pages count from 1 and products from 0, so page 3 asks for index 2. Page 0 means no page is
  // shown and is turned away.
  if (!isOpen() || page_ < 1) return;
  const std::string url = storePageUrl(app_.storeBuild, sisterApp(app_.settings, page_ - 1));
  if (!url.empty()) app_.rt.native().openURL(url);
}

// Called at the end of removePanel, once the group is off the stage: these are just the handles to
// its children.
void MoreGames::forgetPages() {
  link_ = nullptr;
  icon_ = nullptr;
  title_ = tagline_ = hint_ = nullptr;
}

}  // namespace tz
