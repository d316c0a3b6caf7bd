#include <gtest/gtest.h>

#include "extras/tips.h"
#include "tips_fixture.h"

namespace {

class TipsTracing : public tztest::TipsFixture {
 protected:
  void openOn(int page) {
    startApp();
    open();
    goToPage(page);
  }
  // Both coin emitters lie on the panel's centre line; the one started
  // tells the finished word.
  std::string coinBurst() {
    for (const char* e : {"COIN_1T", "COIN_2T"})
      if (rt->particles().running(e)) return e;
    return "";
  }
};

TEST_F(TipsTracing, TracingDogFinishesWithTheSmallCoinBurst) {
  openOn(2);
  rt->audio().clearRecords();
  trace({1, 2, 6}, false);
  // Done while the finger is still down.
  EXPECT_EQ(coinBurst(), "COIN_1T");
  EXPECT_EQ(played("Prip"), 1);
  EXPECT_EQ(played("Goodness"), 1);
  EXPECT_EQ(tips().tipSpelled(), "DOG");
  EXPECT_TRUE(tips().dragSoundOn());
  EXPECT_FALSE(tips().nextTip().isActive);
  // The burst sits at the height of tile 2's centre, on the centre line.
  auto em = rt->particles().emitter("COIN_1T");
  ASSERT_TRUE(em);
  EXPECT_FLOAT_EQ(*em->y, tips().tile(2).tile->y - 80);
  EXPECT_FLOAT_EQ(*em->x, 0);
  rt::Point g = tileCentre(6);
  rt->touch("ended", g.x, g.y);
  EXPECT_FALSE(tips().dragSoundOn());
  EXPECT_EQ(tips().tipSpelled(), "");
  // The next arrow pulses for 500 ms, then the buttons come back.
  advance(250);
  EXPECT_NEAR(tips().nextTip().button->xScale, 1.5f, 0.01f);
  EXPECT_FALSE(tips().closeTip().isActive);
  advance(249);
  EXPECT_FALSE(tips().backTip().isActive);
  advance(1);
  EXPECT_TRUE(buttonsActive());
  EXPECT_FLOAT_EQ(tips().nextTip().button->xScale, 1);
}

TEST_F(TipsTracing, OnlyTheDemonstratedOrderFinishesTheWord) {
  struct Case {
    const char* what;
    int page;
    std::vector<std::vector<int>> traces;  // each lifted at its end
    bool done;
  } cases[] = {
      {"DOG in its order", 2, {{1, 2, 6}}, true},
      {"DOG started on O", 2, {{2, 1, 6}}, false},
      {"BACK passing back over A", 4, {{5, 2, 1, 2, 3}}, true},
      {"BACK with a lift before K", 4, {{5, 2, 1}, {3}}, false},
      {"FROGS over F each time", 5, {{5, 1, 5, 3, 5, 4, 5, 6}}, true},
      {"FROGS straight from R to O over the outer A", 5, {{5, 1, 2, 3, 5, 4, 5, 6}}, false},
      {"CAT through the T of tile 4", 3, {{1, 2, 4}}, true},
      {"CAT through the outer T", 3, {{1, 2, 6}}, false},
      {"a new trace after a wrong one", 3, {{2, 1, 4}, {1, 2, 4}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    openOn(c.page);
    for (const auto& t : c.traces) trace(t);
    EXPECT_EQ(!coinBurst().empty(), c.done);
    EXPECT_EQ(tips().tipSpelled(), "");
    EXPECT_FALSE(anyTwinkle());
    EXPECT_FALSE(tips().dragSoundOn());
  }
}

TEST_F(TipsTracing, TilesJoinOnceAndGapsEndOnlyALift) {
  openOn(4);
  // B, A, C, back over A: A joins once.
  trace({5, 2, 1, 2}, false);
  EXPECT_EQ(tips().tipSpelled(), "BAC");
  EXPECT_EQ(tips().lastTile(), 1);
  EXPECT_TRUE(rt->particles().running("star_5"));
  // Lifting in a gap between tiles ends the trace without the word.
  rt::Point a = tileCentre(2), k = tileCentre(3);
  rt->touch("moved", (a.x + k.x) / 2, (a.y + k.y) / 2);
  EXPECT_EQ(tips().tipSpelled(), "BAC") << "sliding across a gap keeps the trace";
  rt->touch("ended", (a.x + k.x) / 2, (a.y + k.y) / 2);
  EXPECT_EQ(tips().tipSpelled(), "");
  EXPECT_EQ(tips().lastTile(), 0);
  EXPECT_FALSE(anyTwinkle());
  for (int n = 1; n <= 6; ++n) EXPECT_FALSE(tips().tile(n).isSelected) << n;
  EXPECT_TRUE(coinBurst().empty());
}

TEST_F(TipsTracing, LeavingTheBoardStopsTwinklesAndDragSoundAtOnce) {
  openOn(3);
  const auto before = rt->audio().playingChannels();
  trace({1, 2}, false);
  ASSERT_TRUE(tips().dragSoundOn());
  EXPECT_EQ(rt->audio().playingChannels().size(), before.size() + 1) << "the looped drag sound";
  EXPECT_EQ(played("Freeze"), 1) << "started once for the whole trace";
  rt::Point p = tileCentre(2);
  rt->touch("moved", p.x, p.y - 120);  // the zone above the board
  EXPECT_FALSE(tips().dragSoundOn());
  EXPECT_EQ(rt->audio().playingChannels(), before);
  EXPECT_FALSE(anyTwinkle());
  EXPECT_EQ(tips().tipSpelled(), "");
  // Sliding back onto a word tile starts a new trace with it.
  rt::Point c = tileCentre(1);
  rt->touch("moved", c.x, c.y);
  EXPECT_EQ(tips().tipSpelled(), "C");
  EXPECT_TRUE(tips().dragSoundOn());
}

TEST_F(TipsTracing, AnUnreachedTileIgnoresTouches) {
  startApp();
  open();
  tap(tips().nextTip().button);
  advance(1200);  // the finger is on its way to tile 2
  rt::Point g = tileCentre(6);
  rt->touch("began", g.x, g.y);
  rt->touch("ended", g.x, g.y);
  EXPECT_EQ(tips().tipSpelled(), "");
  EXPECT_FALSE(anyTwinkle());
  // Tiles already lit listen: D, then O as the finger gets there.
  trace({1}, false);
  EXPECT_EQ(tips().tipSpelled(), "D");
}

TEST_F(TipsTracing, GemMatchPopsTheMatchedGemsToTheirEndOpacity) {
  struct Case {
    int page;
    std::vector<int> path;
    std::vector<int> matched;
    float endAlpha;
  } cases[] = {{3, {1, 2, 4}, {1, 2, 4}, 1.f},
               {4, {5, 2, 1, 2, 3}, {1, 3, 5}, 0.5f},
               {5, {5, 1, 5, 3, 5, 4, 5, 6}, {1, 5, 6}, 1.f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    TearDown();
    openOn(c.page);
    trace(c.path);
    EXPECT_EQ(coinBurst(), "COIN_2T");
    // The buttons stay out through the pop and the pulse, 1300 ms.
    advance(1299);
    EXPECT_FALSE(tips().nextTip().isActive);
    EXPECT_EQ(tips().nextTip().button->alpha, 1) << "visible all along";
    advance(1);
    EXPECT_TRUE(buttonsActive());
    for (int n : c.matched) {
      EXPECT_FLOAT_EQ(tips().tile(n).gem->alpha, c.endAlpha) << n;
      EXPECT_FLOAT_EQ(tips().tile(n).gem->xScale, 1) << n;
      EXPECT_EQ(tips().tile(n).letter->alpha, 1) << n;
    }
    // Until the page is left.
    advance(5000);
    for (int n : c.matched) EXPECT_FLOAT_EQ(tips().tile(n).gem->alpha, c.endAlpha) << n;
  }
  // CAT's burst rises 25 above the others.
  TearDown();
  openOn(3);
  trace({1, 2, 4});
  EXPECT_FLOAT_EQ(*rt->particles().emitter("COIN_2T")->y, -105);
}

TEST_F(TipsTracing, RemovalMidTraceStopsTheDragSoundAndResetsTheTrace) {
  openOn(5);
  const auto before = rt->audio().playingChannels();
  trace({5, 1}, false);
  ASSERT_TRUE(tips().dragSoundOn());
  ASSERT_NE(rt->audio().playingChannels(), before);
  tips().removeTips();
  EXPECT_FALSE(tips().dragSoundOn());
  EXPECT_EQ(rt->audio().playingChannels(), before) << "the drag sound's channel stopped";
  EXPECT_EQ(tips().tipSpelled(), "");
  EXPECT_EQ(tips().lastTile(), 0);
  // The finger lifts after the overlay went: nothing happens.
  rt::Point p{242, 142};
  rt->touch("ended", p.x, p.y);
  advance(2000);
  EXPECT_TRUE(rt->errors().empty());
  open();
  EXPECT_EQ(tips().tipSpelled(), "");
}

TEST_F(TipsTracing, RemovalDuringAWordsEffectsCancelsThem) {
  openOn(4);
  trace({5, 2, 1, 2, 3}, false);
  advance(300);
  const size_t sounds = rt->audio().played().size();
  tips().removeTips();
  advance(10000);
  EXPECT_TRUE(rt->errors().empty());
  EXPECT_EQ(rt->audio().played().size(), sounds);
  open();
  advance(5000);
  EXPECT_TRUE(tips().closeTip().isActive);
  EXPECT_FLOAT_EQ(tips().nextTip().button->xScale, 1);
}

}  // namespace
