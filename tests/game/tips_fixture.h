// A started app on the menu with the tutorial opened over it, and helpers
// that turn its pages and trace on its board as a finger would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extras/tips.h"
#include "shell/app.h"
#include "main/menu.h"
#include "support/app_fixture.h"

namespace tztest {

// Arrival at a page to the buttons' return, pages 2 to 5.
inline int64_t demoLength(int page) {
  switch (page) {
    case 4:
      return 3250;
    case 5:
      return 4750;
    default:
      return 2500;
  }
}

class TipsFixture : public AppFixture {
 protected:
  // Google build: its sounds ship with the game, so the handles are real.
  void startApp(const char* record = R"({"SP": 3})") {
    writeDoc("data.json", record);
    makeApp(flagsFor(tz::StoreBuild::Google));
    start();
    ASSERT_EQ(rt->scenes().current(), "menu");
  }
  tz::Tips& tips() { return app->module<tz::Tips>(); }
  // Opens it as the menu does: the menu's own view hidden underneath.
  void open() {
    closes = 0;
    if (app->module<tz::Menu>().view) app->module<tz::Menu>().view->alpha = 0;
    tips().showNow([this] { ++closes; });
  }

  rt::Point centreOf(const rt::ObjectPtr& o) const {
    return o->localToContent({o->width() / 2, o->height() / 2});
  }
  rt::Point tileCentre(int n) { return centreOf(tips().tile(n).diamond); }

  // Taps the next arrow and waits until the new page is ready.
  void next() {
    const int to = tips().page() + 1;
    tap(tips().nextTip().button);
    ASSERT_EQ(tips().page(), to);
    if (to <= 5) advance(demoLength(to));
  }
  void back() {
    const int to = tips().page() - 1;
    tap(tips().backTip().button);
    ASSERT_EQ(tips().page(), to);
    if (to >= 2) advance(demoLength(to));
  }
  void goToPage(int page) {
    while (tips().page() < page) next();
  }

  // A finger down on the first tile, sliding over each next one (through
  // the point half-way between them), lifted on the last unless `lift` is
  // false.
  void trace(const std::vector<int>& path, bool lift = true) {
    for (size_t i = 0; i < path.size(); ++i) {
      rt::Point p = tileCentre(path[i]);
      if (i == 0) {
        rt->touch("began", p.x, p.y);
        continue;
      }
      rt::Point q = tileCentre(path[i - 1]);
      rt->touch("moved", (p.x + q.x) / 2, (p.y + q.y) / 2);
      rt->touch("moved", p.x, p.y);
    }
    if (lift) {
      rt::Point p = tileCentre(path.back());
      rt->touch("ended", p.x, p.y);
    }
    rt->runPosted();
  }

  int played(const std::string& stem) const {
    const std::string path = "SND/ogg" + stem + ".ogg";
    return static_cast<int>(std::count_if(rt->audio().played().begin(), rt->audio().played().end(),
                                          [&](const rt::PlayRecord& r) { return r.path == path; }));
  }
  bool buttonsActive() {
    return tips().closeTip().isActive && tips().nextTip().isActive && tips().backTip().isActive;
  }
  bool anyTwinkle() {
    for (int n = 1; n <= 6; ++n)
      if (rt->particles().running("star_" + std::to_string(n))) return true;
    return false;
  }

  int closes = 0;
};

}  // namespace tztest
