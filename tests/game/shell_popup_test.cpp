#include <gtest/gtest.h>

#include <functional>

#include "shell/popup.h"
#include "support/app_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

class PopupTest : public tztest::AppFixture {
 protected:
  void SetUp() override {
    makeApp(flagsFor(StoreBuild::Google));
    app->myFont.name[3] = "DISTROB";
  }
  tz::Popup& popup() { return app->popup(); }
  // A touch handler of the scenes that counts the taps reaching them.
  void addSceneCatcher() {
    auto r = rt::newHitRect(&rt->stage().scenes(), 240, 160, 480, 320);
    r->setTouchListener([this](rt::TouchEvent& e) {
      if (e.phase == rt::TouchPhase::Ended) ++sceneTaps;
      return true;
    });
  }
  int sceneTaps = 0;
};

TEST_F(PopupTest, InformationBoxLayoutAndOneShowAtATime) {
  int closed = 0;
  popup().OK.show(260, 190, "First text", [&] { ++closed; });
  ASSERT_TRUE(popup().OK.isShowing());
  popup().OK.show(300, 200, "Second text", [&] { closed += 100; });
  EXPECT_TRUE(showsText("First text"));
  EXPECT_FALSE(showsText("Second text"));
  auto& box = *popup().OK.box;
  EXPECT_EQ(box.file, "PNG/helpBox310x230.png");
  EXPECT_EQ(box.width(), 260);
  EXPECT_EQ(box.height(), 190);
  auto& text = *popup().OK.text;
  EXPECT_EQ(text.boxWidth(), 0.8f * 260);
  EXPECT_EQ(text.boxHeight(), 0.8f * 190);
  EXPECT_EQ(text.fontSize(), 20);
  EXPECT_EQ(text.font(), "DISTROB");
  EXPECT_EQ(text.color, rt::Color::rgb(0.35f, 0, 0.35f));
  rt::Point tl = text.localToContent({0, 0});
  EXPECT_FLOAT_EQ(tl.x, 240 - 130 + 35);
  EXPECT_FLOAT_EQ(tl.y, 160 - 95 + 45);
  // Drawn over every scene.
  EXPECT_EQ(popup().OK.group->parent(), &rt->stage().overlays());

  // A tap far from the box but inside the cover closes it, once, with its step.
  addSceneCatcher();
  tapAt(5, 5);
  EXPECT_FALSE(popup().OK.isShowing());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sceneTaps, 0);
  EXPECT_FALSE(showsText("First text"));
  tapAt(5, 5);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sceneTaps, 1);  // taps reach the screen again
}

TEST_F(PopupTest, CloseRunsNoCallbackAndIsSafeWhenClosed) {
  int closed = 0;
  popup().closeOK();
  popup().closeYesNo();
  popup().OK.show(200, 150, "Hello", [&] { ++closed; });
  popup().closeOK();
  EXPECT_FALSE(popup().OK.isShowing());
  EXPECT_EQ(closed, 0);
  popup().OK.show(200, 150, "Again");
  EXPECT_TRUE(showsText("Again"));
  tapAt(240, 160);  // no onClose given: nothing to run
  EXPECT_FALSE(popup().OK.isShowing());
}

TEST_F(PopupTest, QuestionBoxButtons) {
  using tz::YesNoKind;
  // The kind as the enum, and as the number older callers still pass.
  struct Case {
    std::function<void(tz::Step)> open;
    const char* second;
    float size;
  } cases[] = {
      {[&](tz::Step y) { popup().YesNo.show(320, 200, "Quit now?", YesNoKind::No, y); }, "NO", 22},
      {[&](tz::Step y) { popup().YesNo.show(320, 200, "Quit now?", YesNoKind::Cancel, y); },
       "CANCEL", 15},
      {[&](tz::Step y) { popup().YesNo.show(320, 200, "Quit now?", 1, y); }, "NO", 22},
      {[&](tz::Step y) { popup().YesNo.show(320, 200, "Quit now?", 2, y); }, "CANCEL", 15},
      {[&](tz::Step y) { popup().YesNo.show(320, 200, "Quit now?", 0, y); }, "CANCEL", 15}};
  for (const auto& c : cases) {
    int yes = 0;
    c.open([&] { ++yes; });
    ASSERT_TRUE(popup().YesNo.isShowing());
    auto& y = *popup().YesNo.yes;
    auto& n = *popup().YesNo.no;
    EXPECT_EQ(y.label(), "YES");
    EXPECT_EQ(y.labelText()->fontSize(), 22);
    EXPECT_EQ(n.label(), c.second);
    EXPECT_EQ(n.labelText()->fontSize(), c.size);
    EXPECT_FLOAT_EQ(y.xScale, 0.75f);
    EXPECT_FLOAT_EQ(y.x, 240 - 38);
    EXPECT_FLOAT_EQ(n.x, 240 + 38);
    EXPECT_FLOAT_EQ(y.y, 160 + 100 - 48);
    // YES runs its step only; the box stays until someone closes it.
    tap(popup().YesNo.yes);
    EXPECT_EQ(yes, 1);
    EXPECT_TRUE(popup().YesNo.isShowing());
    // The second button closes it by default.
    tap(popup().YesNo.no);
    EXPECT_FALSE(popup().YesNo.isShowing());
    EXPECT_FALSE(showsText("Quit now?"));
  }
}

TEST_F(PopupTest, QuestionBoxWithOwnNoStepAndBlocker) {
  addSceneCatcher();
  int no = 0;
  popup().YesNo.show(320, 200, "Sure?", tz::YesNoKind::No, nullptr, [&] { ++no; });
  popup().YesNo.show(320, 200, "Other?", tz::YesNoKind::No);
  EXPECT_FALSE(showsText("Other?"));
  tap(popup().YesNo.no);
  EXPECT_EQ(no, 1);
  EXPECT_TRUE(popup().YesNo.isShowing());  // onNo must close it itself
  tap(popup().YesNo.yes);                // no onYes: nothing
  EXPECT_TRUE(popup().YesNo.isShowing());
  tapAt(10, 300);  // the blocker takes taps beside the box
  EXPECT_EQ(sceneTaps, 0);
  // Closing from its own step is safe.
  popup().closeYesNo();
  popup().YesNo.show(320, 200, "Closing", tz::YesNoKind::No, [&] { popup().closeYesNo(); });
  tap(popup().YesNo.yes);
  EXPECT_FALSE(popup().YesNo.isShowing());
  EXPECT_EQ(popup().YesNo.sheet, nullptr);
  tapAt(10, 300);
  EXPECT_EQ(sceneTaps, 1);
}

TEST_F(PopupTest, BothKindsAtOnceEachWithItsOwnFlag) {
  popup().OK.show(200, 150, "Info");
  popup().YesNo.show(320, 200, "Question", tz::YesNoKind::No);
  EXPECT_TRUE(popup().OK.isShowing());
  EXPECT_TRUE(popup().YesNo.isShowing());
  popup().closeYesNo();
  EXPECT_TRUE(popup().OK.isShowing());
  EXPECT_TRUE(showsText("Info"));
  popup().closeOK();
  EXPECT_FALSE(popup().OK.isShowing());
}

TEST_F(PopupTest, CoverSpansTheWideScreen) {
  makeApp(flagsFor(StoreBuild::Apple), {}, [](rt::RuntimeConfig& c) {
    c.contentWidth = 568;
    c.model = "iPhone";
    c.pixelHeight = 1136;
  });
  ASSERT_EQ(rt->stage().contentWidth(), 568);
  addSceneCatcher();
  int closed = 0;
  app->popup().OK.show(260, 190, "Wide", [&] { ++closed; });
  EXPECT_FLOAT_EQ(app->popup().OK.box->x, 284);
  tapAt(566, 160);  // right edge of a 568-wide screen
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(sceneTaps, 0);
}

}  // namespace
