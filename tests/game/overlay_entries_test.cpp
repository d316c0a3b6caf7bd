// An overlay is open exactly while its entry is on the stage's overlay
// stack: opened over each other on the menu, the back key closes them from
// the top, and each says open for as long as its entry is there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extras/tips.h"
#include "match/stats.h"
#include "shell/app.h"
#include "shell/popup.h"
#include "support/app_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

class OverlayEntries : public tztest::AppFixture {};

TEST_F(OverlayEntries, EachIsOpenWhileItsEntryIsOnTheStack) {
  writeDoc("data.json", R"({"SP": 12, "MFX": false})");
  makeApp(flagsFor(StoreBuild::Google));
  start();
  rt::OverlayStack& stack = rt->stage().overlayStack();
  struct Overlay {
    const char* entry;
    std::function<void()> open;
    std::function<bool()> isOpen;
  };
  const std::vector<Overlay> overlays = {
      {"statsPanel", [&] { app->module<tz::Stats>().show(0, nullptr); }, [&] { return app->module<tz::Stats>().statsOpen(); }},
      {"tips", [&] { app->module<tz::Tips>().showNow(nullptr, nullptr); }, [&] { return app->module<tz::Tips>().isOpen(); }},
      {"popupYesNo", [&] { app->popup().YesNo.show(260, 200, "Sure?", 1); },
       [&] { return app->popup().YesNo.isShowing(); }},
      {"popupOK", [&] { app->popup().OK.show(260, 200, "Done."); },
       [&] { return app->popup().OK.isShowing(); }},
  };
  auto agree = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const Overlay& o : overlays) EXPECT_EQ(o.isOpen(), stack.has(o.entry)) << o.entry;
  };
  agree("none open");
  for (const Overlay& o : overlays) {
    o.open();
    EXPECT_TRUE(o.isOpen()) << o.entry;
    EXPECT_EQ(stack.names().back(), o.entry);
    agree(o.entry);
  }
  // The back key closes the top one each time, down to the first.
  for (size_t k = overlays.size(); k-- > 0;) {
    SCOPED_TRACE(overlays[k].entry);
    key("back");
    EXPECT_FALSE(overlays[k].isOpen());
    for (size_t j = 0; j < k; ++j) EXPECT_TRUE(overlays[j].isOpen()) << overlays[j].entry;
    agree("after the back key");
  }
  EXPECT_TRUE(stack.empty());
  EXPECT_EQ(rt->scenes().current(), "menu");
}

}  // namespace
