#include <gtest/gtest.h>

#include "extras/tips.h"
#include "main/menu.h"
#include "tips_fixture.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "shell/app.h"

namespace {

using tztest::demoLength;

class TipsOverlay : public tztest::TipsFixture {};

TEST_F(TipsOverlay, EachPageShowsItsTextFairyAndPicture) {
  startApp();
  open();
  struct Page {
    int page;
    const char* text;
    const char* second;
    bool fairyRight, board, welcome, chest;
    const char* word;
  } pages[] = {
      {1, "The goal is to win as\nmany coins as you can\nby creating words.", " ", false, false,
       true, false, ""},
      {2, "Move your finger across\nthe tiles to spell DOG.", "Try it yourself!", true, true, false,
       false, "DOG"},
      {3, "Match 3+ gemstones\nand win coins!", " ", false, true, false, false, "CAT"},
      {4, "Look how I can spell\nthe word BACK.", " ", true, true, false, false, "BACK"},
      {5, "Here's how I spell\nthe word FROGS.", " ", false, true, false, false, "FROGS"},
      {6, "Try to get 5 stars and\nbeat your friend's\nhigh scores!", " ", true, false, false, true,
       ""},
  };
  auto check = [&](const Page& p) {
    SCOPED_TRACE(p.page);
    tz::Tips& t = tips();
    EXPECT_EQ(t.page(), p.page);
    EXPECT_EQ(t.bubbleText()->text(), p.text);
    EXPECT_EQ(t.secondLine()->text(), p.second);
    EXPECT_TRUE(showsText(p.text));
    EXPECT_EQ(t.fairy()->x > 0, p.fairyRight);
    // She faces the panel, and the bubble's tail points at her.
    EXPECT_EQ(t.fairy()->xScale < 0, !p.fairyRight);
    EXPECT_EQ(t.bubble()->xScale < 0, p.fairyRight);
    EXPECT_EQ(t.boardGroup()->isVisible, p.board);
    EXPECT_EQ(t.welcome()->isVisible, p.welcome);
    EXPECT_EQ(t.chestGroup()->isVisible, p.chest);
    EXPECT_EQ(t.tipWord(), p.word);
  };
  for (const Page& p : pages) {
    if (p.page > 1) next();
    check(p);
  }
  // The way back shows every page as it was, "Try it yourself!" included.
  for (int i = 4; i >= 0; --i) {
    back();
    check(pages[i]);
  }
}

TEST_F(TipsOverlay, OpeningPlaysTheBonusSoundAndShowsNextButNotBack) {
  startApp();
  rt->audio().clearRecords();
  open();
  EXPECT_TRUE(tips().isOpen());
  EXPECT_EQ(played("Good"), 1);
  EXPECT_EQ(tips().nextTip().button->alpha, 1);
  EXPECT_EQ(tips().backTip().button->alpha, 0);
  EXPECT_TRUE(tips().closeTip().isActive);
  // Tapping where the hidden back arrow lies turns no page.
  tap(tips().backTip().button);
  EXPECT_EQ(tips().page(), 1);
  // The three particle types and nine emitters exist, the update runs.
  rt::Particles& p = rt->particles();
  for (const char* t : {"TwinkleT", "CoinSprayT", "CoinScatterT"}) EXPECT_TRUE(p.hasType(t)) << t;
  for (const char* e : {"star_1", "star_6", "COIN_1T", "COIN_2T", "COINS_T"})
    EXPECT_TRUE(p.hasEmitter(e)) << e;
  EXPECT_TRUE(p.updating());
}

TEST_F(TipsOverlay, PageTwoDemonstrationKeepsItsTimes) {
  startApp();
  open();
  tap(tips().nextTip().button);
  const int64_t t0 = rt->now();
  const tz::Tips& t = tips();
  auto at = [&](int64_t ms) { advance(t0 + ms - rt->now()); };
  auto lit = [&](int n) { return t.tile(n).tile->frame() == 2; };
  // Gems and letters pop in, then the finger comes to tile 1.
  at(999);
  EXPECT_EQ(t.finger()->alpha, 0);
  EXPECT_FALSE(lit(1));
  EXPECT_EQ(t.tile(1).letter->alpha, 1);
  at(1000);
  EXPECT_EQ(t.finger()->alpha, 1);
  EXPECT_TRUE(lit(1));
  EXPECT_FALSE(lit(2));
  at(1499);
  EXPECT_FALSE(lit(2));
  at(1500);
  EXPECT_TRUE(lit(2));
  // Each tile lights as the finger arrives on it.
  EXPECT_FLOAT_EQ(t.finger()->x, t.tile(2).tile->x + 20);
  EXPECT_FLOAT_EQ(t.finger()->y, t.tile(2).tile->y - 30);
  at(1999);
  EXPECT_FALSE(lit(6));
  at(2000);
  EXPECT_TRUE(lit(6));
  for (int n : {3, 4, 5}) EXPECT_FALSE(lit(n)) << n;
  at(2499);
  EXPECT_FALSE(tips().closeTip().isActive);
  EXPECT_EQ(tips().nextTip().button->alpha, 0);
  at(2500);
  EXPECT_TRUE(buttonsActive());
  EXPECT_EQ(tips().backTip().button->alpha, 1);
  EXPECT_EQ(t.finger()->alpha, 0);
  // The arrows moved up when the board came.
  EXPECT_EQ(tips().nextTip().button->y, -45);
}

TEST_F(TipsOverlay, ButtonsComeBackWhenEachDemonstrationEnds) {
  startApp();
  open();
  goToPage(2);
  for (int page = 3; page <= 5; ++page) {
    SCOPED_TRACE(page);
    tap(tips().nextTip().button);
    ASSERT_EQ(tips().page(), page);
    // The X and both arrows are invisible and do nothing meanwhile.
    advance(demoLength(page) - 1);
    EXPECT_FALSE(tips().closeTip().isActive);
    EXPECT_FALSE(tips().nextTip().isActive);
    tap(tips().closeTip().button);
    tips().close();
    tips().onNextTip();
    EXPECT_TRUE(tips().isOpen());
    EXPECT_EQ(tips().page(), page);
    advance(1);
    EXPECT_TRUE(buttonsActive());
  }
  // Every word tile was lit by the demonstration of page 5, in its order.
  for (int n : {5, 1, 3, 4, 6}) EXPECT_EQ(tips().tile(n).tile->frame(), 2) << n;
  EXPECT_EQ(tips().tile(2).tile->frame(), 1);
}

TEST_F(TipsOverlay, ComingBackReplaysThePopInOnPlainTiles) {
  startApp();
  open();
  goToPage(3);
  EXPECT_EQ(tips().tile(1).tile->frame(), 2);
  tap(tips().backTip().button);
  ASSERT_EQ(tips().page(), 2);
  // Plain tiles, gems and letters gone until they pop in again.
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(tips().tile(n).tile->frame(), 1);
    EXPECT_EQ(tips().tile(n).gem->alpha, 0);
    EXPECT_EQ(tips().tile(n).letter->alpha, 0);
  }
  EXPECT_EQ(tips().tile(1).letterText, "D");
  EXPECT_EQ(tips().tile(1).gem->frame(), 4);
  advance(800);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(tips().tile(n).gem->alpha, 1);
    EXPECT_FLOAT_EQ(tips().tile(n).letter->xScale, 1);
  }
}

TEST_F(TipsOverlay, PageSixFountainRunsOnceAndStopsOnLeaving) {
  startApp();
  rt->audio().clearRecords();
  open();
  goToPage(5);
  const int tapsBefore = played("Tap"), bonusBefore = played("Good");
  tap(tips().nextTip().button);
  EXPECT_EQ(tips().page(), 6);
  EXPECT_EQ(played("Tap"), tapsBefore + 1);
  EXPECT_EQ(played("Good"), bonusBefore + 1);
  EXPECT_EQ(tips().nextTip().button->alpha, 0);
  advance(300);
  EXPECT_TRUE(rt->particles().running("COINS_T"));
  EXPECT_GT(rt->particles().liveParticles(), 0u);
  // The next arrow is gone on the last page.
  tips().onNextTip();
  EXPECT_EQ(tips().page(), 6);
  tap(tips().backTip().button);
  EXPECT_EQ(tips().page(), 5);
  EXPECT_FALSE(rt->particles().running("COINS_T"));
  // Page 5 replays its demonstration with the buttons out, the next arrow
  // among them once it ends.
  EXPECT_FALSE(tips().nextTip().isActive);
  advance(demoLength(5));
  EXPECT_EQ(tips().nextTip().button->alpha, 1);
  EXPECT_TRUE(buttonsActive());
}

TEST_F(TipsOverlay, NextArrowTakesTheTapThroughTheBoardsOuterZone) {
  startApp();
  open();
  goToPage(2);
  // The board came in front of the buttons; the zone around it lies over
  // the next arrow and still lets the tap through.
  rt::Point p = tips().nextTip().button->localToContent({0, 0});
  auto hits = rt->stage().hitList(p);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front()->name, "tips:bumper");
  tapAt(p.x, p.y);
  EXPECT_EQ(tips().page(), 3);
}

TEST_F(TipsOverlay, CloseRunsOnCloseOnceAndLeavesNoParticles) {
  startApp();
  rt->particles().createType("hostType", rt::ParticleProps{});
  rt->particles().createEmitter("hostEmitter", 0, 0, 0, false);
  open();
  goToPage(3);
  tap(tips().closeTip().button);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(tips().isOpen());
  rt::Particles& p = rt->particles();
  for (const char* t : {"TwinkleT", "CoinSprayT", "CoinScatterT", "hostType"})
    EXPECT_FALSE(p.hasType(t)) << t;
  for (const char* e : {"star_1", "COIN_1T", "COIN_2T", "COINS_T", "hostEmitter"})
    EXPECT_FALSE(p.hasEmitter(e)) << e;
  EXPECT_FALSE(p.updating());
  EXPECT_FALSE(find("tips"));
  EXPECT_FALSE(showsText("Match 3+ gemstones\nand win coins!"));
  // A second close, or a host's removal now, does nothing more.
  tips().close();
  rt->particles().createType("hostType", rt::ParticleProps{});
  tips().removeTips();
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(rt->particles().hasType("hostType"));
}

TEST_F(TipsOverlay, HostRemovalRunsNothingAndReopeningStartsOnPageOne) {
  startApp();
  open();
  goToPage(4);
  tips().removeTips();
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(tips().isOpen());
  open();
  EXPECT_EQ(tips().page(), 1);
  EXPECT_EQ(tips().backTip().button->alpha, 0);
  EXPECT_EQ(tips().nextTip().button->y, -10);
  EXPECT_TRUE(showsText("The goal is to win as\nmany coins as you can\nby creating words."));
}

TEST_F(TipsOverlay, RemovalMidDemonstrationLeavesNothingBehind) {
  startApp();
  open();
  goToPage(4);
  tap(tips().nextTip().button);
  advance(2300);  // page 5's finger is on its way
  ASSERT_EQ(tips().page(), 5);
  tips().removeTips();
  const size_t objects = rt->stage().overlays().numChildren();
  const size_t sounds = rt->audio().played().size();
  advance(10000);
  EXPECT_TRUE(rt->errors().empty()) << rt->errors().front();
  EXPECT_EQ(rt->stage().overlays().numChildren(), objects);
  EXPECT_EQ(rt->audio().played().size(), sounds);
  EXPECT_FALSE(rt->particles().hasEmitter("star_1"));
  EXPECT_EQ(rt->particles().liveParticles(), 0u);

  // Nor do stale steps reach a new opening: page 1 stays as it opened.
  open();
  advance(10000);
  EXPECT_EQ(tips().page(), 1);
  EXPECT_TRUE(tips().closeTip().isActive);
  EXPECT_EQ(tips().backTip().button->alpha, 0);
  EXPECT_EQ(tips().finger()->alpha, 0);
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(tips().tile(n).tile->frame(), 1) << n;
}

TEST_F(TipsOverlay, SoundsOffAtOpeningPlayNothingAllTheWay) {
  startApp(R"({"SP": 3, "SFX": false})");
  rt->audio().clearRecords();
  open();
  goToPage(2);
  trace({1, 2, 6});
  advance(1000);
  goToPage(6);
  back();
  EXPECT_TRUE(rt->audio().played().empty());
}

}  // namespace

namespace {

class TipsFromTheMenu : public tztest::TipsFixture {};

TEST_F(TipsFromTheMenu, BackKeyRemovesTheTutorialAndStaysOnTheMenu) {
  startApp();
  tz::Menu& m = app->module<tz::Menu>();
  tap(m.mainButtons[3]);  // TIPS & MORE below six games
  ASSERT_TRUE(tips().isOpen());
  EXPECT_EQ(m.view->alpha, 0);
  goToPage(3);
  key("back");
  EXPECT_FALSE(tips().isOpen());
  EXPECT_FALSE(find("tips"));
  EXPECT_EQ(m.view->alpha, 1);
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu") << "only its X goes on to Tips & More";
  EXPECT_TRUE(rt->native().openAlerts().empty());
  EXPECT_TRUE(rt->errors().empty());
}

}  // namespace
