/*
 * Builds the four-page about panel and works out the address and display name of each sister site
 * from the settings. Opening it creates all four pages at once, stacked in the same place, and
 * page turns only switch which one is visible and whose link responds. The arrows and the icon
 * links do nothing unless the panel is open, and a link takes its address from the settings at the
 * moment of the tap.
 */
#include "extras/vornwick.h"

#include <algorithm>

#include "extras/moregames.h"
#include "extras/pages_panel.h"

namespace tz {

namespace {

struct AboutPage {
  const char* title;
  const char* icon;
  // Null also selects the rating text instead of the web game text when the page is built.
  const char* name;  // a sister web game's name; null for this product
};
const AboutPage kPages[4] = {
    {"TAZZERIN", "PNG/icon-tz.png", nullptr},
    {"DROSSAMER", "PNG/icon-dro.png", "Drossamer"},
    {"PELLUCOR", "PNG/icon-pel.png", "Pellucor"},
    {"OSTREVANE", "PNG/icon-ost.png", "Ostrevane"},
};

bool webAddress(const std::string& s) {
  if (s.rfind("https://", 0) != 0 && s.rfind("http://", 0) != 0) return false;
  // The unsigned parameter matters: where char is signed, bytes from 0x80 up would be negative and
  // count as below 0x21, so non-ASCII addresses would be refused.
  return std::none_of(s.begin(), s.end(),
                      [](unsigned char c) { return c < 0x21 || c == 0x7f || c == '|'; });
}

// "https://www.example.com/x" is shown as "www.example.com".
std::string hostOf(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  auto end = url.find('/', start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

SisterSite sisterSite(const Settings& s, int index) {
  // Used when the build supplies no entry of its own.
  static const char* fallback[3] = {"https://www.drossamer.example", "https://www.pellucor.example",
                                    "https://www.ostrevane.example"};
  SisterSite out;
  if (index < 0 || index > 2) return out;
  // The fallback is chosen per index, so a settings list with one entry still supplies index 0
  // while 1 and 2 use the examples.
  std::string e = static_cast<size_t>(index) < s.sisterSiteAddresses.size()
                      ? s.sisterSiteAddresses[static_cast<size_t>(index)]
                      : fallback[index];
  // A malformed entry is passed over for the example site, so the page
  // never shows an empty line where the address would be.
  if (!webAddress(e.substr(0, e.find('|')))) e = fallback[index];
  // Without a bar this is npos, and substr(0, npos) then takes the whole entry as the address.
  auto bar = e.find('|');
  std::string address = e.substr(0, bar);
  if (!webAddress(address)) return out;
  out.address = address;
  out.shownName = bar == std::string::npos ? hostOf(address) : e.substr(bar + 1, 40);
  // The name sits on its own line of the page's message, so a line break inside it would push the
  // text below it down.
  std::erase_if(out.shownName, [](char c) { return c == '\n' || c == '\r'; });
  return out;
}

void Vornwick::showNow(Step onClose, Step onBack) {
  // Comes first because the arrows and the group used below belong to the frame.
  openFrame(0.55f, 200, 0.85f, std::move(onClose), std::move(onBack));
  next_->onRelease = [this](rt::Button&) { nextPage(); };
  back_->onRelease = [this](rt::Button&) { backPage(); };
  rt::Group* g = group_.get();
  page_ = 1;

  for (int p = 1; p <= 4; ++p) {
    PageGroup& pg = pages_[static_cast<size_t>(p - 1)];
    const AboutPage& ap = kPages[p - 1];
    pg.group = rt::newGroup(g);
    pg.group->name = "vornwick:page" + std::to_string(p);
    pg.title = rt::newText(pg.group.get(), ap.title, 0, -100, app_.myFont.name[3],
                           float(app_.myFont.size + 16));
    pg.title->align = rt::TextAlign::Center;
    std::string msg;
    if (!ap.name) {
      msg = "Tazzerin is brought to you\nby Vornwick. Please\ntap on the icon and\ngive it a good\nrating. Thanks!";
    } else {
      msg = std::string(ap.name) + " is playable over the\nweb. Visit us at\n" +
            sisterSite(app_.settings, p - 2).shownName + "\nand check it out.";
    }
    pg.message = rt::newText(pg.group.get(), msg, -15, 20, app_.myFont.name[3],
                             float(app_.myFont.size + 10));
    pg.message->setWrapBox(300, 200);
    auto icon = rt::newImageRect(pg.group.get(), ap.icon, 100, 100);
    icon->x = 120;
    icon->y = 65;
    pg.link = rt::newButton(pg.group.get(), iconLinkLook(), 120, 65, [this, p](rt::Button&) { openLink(p); });
    pg.link->name = "vornwick:link" + std::to_string(p);
  }
  showPage(1);
  pushEntry();
}

void Vornwick::showPage(int p) {
  page_ = std::clamp(p, 1, 4);
  for (int i = 1; i <= 4; ++i) {
    PageGroup& pg = pages_[static_cast<size_t>(i - 1)];
    pg.group->isVisible = i == page_;
    // The four link buttons lie at the same point, so this flag decides which one may act.
    pg.linkActive = i == page_;
  }
}

void Vornwick::nextPage() {
  if (!isOpen() || page_ >= 4) return;
  playTap();
  showPage(page_ + 1);
  // The back arrow returns on leaving page 1, and the next arrow vanishes on reaching page 4;
  // turns between pages 2 and 3 leave both alone.
  if (page_ == 2) back_->alpha = 0.85f;
  if (page_ == 4) next_->alpha = 0;
}

void Vornwick::backPage() {
  if (!isOpen() || page_ <= 1) return;
  playTap();
  showPage(page_ - 1);
  if (page_ == 3) next_->alpha = 0.85f;
  if (page_ == 1) back_->alpha = 0;
}

void Vornwick::openLink(int p) {
  if (!isOpen() || p < 1 || p > 4 || !pages_[static_cast<size_t>(p - 1)].linkActive) return;
  const std::string url = p == 1 ? ratePageUrl(app_.storeBuild, app_.settings)
                                 : sisterSite(app_.settings, p - 2).address;
  if (!url.empty()) app_.rt.native().openURL(url);
}

}  // namespace tz
