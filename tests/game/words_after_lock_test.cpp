// The board after a valid word and after a chest: a finger that rests on a
// tile when the gem lock ends starts its trace there, and a board left after
// its chest comes back with the dots and mark it had.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class AfterLock : public FlowFixture {
 protected:
  // A known board resumed with `words` valid words made on it already
  // (CAT among them), paid and settled, input on.
  void resumeWithWords(int64_t words) {
    auto j = knownTileSet(120, 60);
    j["CWC"] = words;
    nlohmann::json used = nlohmann::json::array({"CAT"});
    for (int64_t k = 1; k < words; ++k) used.push_back("W" + std::to_string(k));
    j["CWT"] = used;
    writeTileSet(j);
    makeApp();
    for (const char* w : {"TAC", "ACE", "SAT", "DOG", "GOD", "TEA", "CATS", "EAT"})
      app->myDict.insert(w);
    enterGame();
    waitForInput();
  }
  bool waitForInput(int64_t maxMs = 6000) {
    for (int64_t t = 0; t < maxMs && !inputOn(); t += 10) advance(10);
    return inputOn();
  }
  rt::Point centre(int tile) { return tztest::tileCentre(game(), tile); }
  void drag(const std::vector<int>& tiles, bool lift = true) {
    tztest::dragThrough(*rt, game(), tiles, lift);
  }
  // Slides a finger that is already down from tile `from` through `tiles`.
  void slide(int from, const std::vector<int>& tiles, bool lift = true) {
    rt::Point p = centre(from);
    for (int t : tiles) {
      rt::Point q = centre(t);
      for (int s = 1; s <= 16; ++s)
        rt->touch("moved", p.x + (q.x - p.x) * float(s) / 16, p.y + (q.y - p.y) * float(s) / 16);
      p = q;
    }
    if (lift) rt->touch("ended", p.x, p.y);
  }
  std::vector<float> dotAlphas() {
    std::vector<float> v;
    for (int d = 1; d <= 5; ++d) v.push_back(game().gfx.wordCount[d]->alpha);
    return v;
  }
};

// D O G lies on tiles 6 7 8 and T A C on 3 2 1 of the known board.
TEST_F(AfterLock, FingerDownWhenTheLockEndsTracesFromItsTile) {
  struct Case {
    const char* name;
    bool sameKindGems;            // TAC's gems all of one kind: a combo award locks longer
    std::vector<int> duringLock;  // where the finger goes while the board is locked
    std::vector<int> after;       // the rest of the trace once input is back
    std::string word;
  } cases[] = {
      {"pressed and held through the rotation", false, {6}, {7, 8}, "DOG"},
      {"slid to another tile during the lock", false, {6, 7, 8}, {7, 6}, "GOD"},
      {"held through a combo award", true, {6}, {7, 8}, "DOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    resumeWithWords(1);
    ASSERT_TRUE(inputOn());
    GameVisit& g = game();
    if (c.sameKindGems)
      for (int t : {1, 2, 3}) g.board.setCombo(t, 1);
    drag({3, 2, 1});  // T A C: valid, the board locks
    ASSERT_FALSE(inputOn());
    advance(150);
    ASSERT_FALSE(inputOn());
    // The finger comes down inside the lock and stays down.
    rt::Point p = centre(c.duringLock.front());
    rt->touch("began", p.x, p.y);
    if (c.duringLock.size() > 1)
      slide(c.duringLock.front(), {c.duringLock.begin() + 1, c.duringLock.end()}, false);
    EXPECT_EQ(g.word.longNum(), 0);
    ASSERT_TRUE(waitForInput());
    // At once, with no move: the tile under the finger is the trace's first.
    const int rest = c.duringLock.back();
    EXPECT_EQ(g.word.longNum(), 1);
    EXPECT_TRUE(g.board.touchZone().core[rest].isSelected);
    EXPECT_EQ(g.wordInput.path()[1], rest);
    const int64_t before = g.word.validCount();
    slide(rest, c.after);
    EXPECT_EQ(g.word.validCount(), before + 1);
    EXPECT_EQ(g.word.usedWords().back(), c.word);
  }
}

TEST_F(AfterLock, PressAndLiftInsideTheLockStaysIgnored) {
  resumeWithWords(1);
  GameVisit& g = game();
  drag({3, 2, 1});  // TAC
  advance(200);
  drag({6, 7, 8});  // DOG, wholly inside the lock
  ASSERT_TRUE(waitForInput());
  EXPECT_EQ(g.word.longNum(), 0);
  for (int t = 1; t <= 20; ++t) EXPECT_FALSE(g.board.touchZone().core[t].isSelected) << t;
  EXPECT_EQ(g.word.usedWords().back(), "TAC");
  // The next trace starts where its own finger comes down.
  drag({8, 7, 6});
  EXPECT_EQ(g.word.usedWords().back(), "GOD");
}

TEST_F(AfterLock, BoardLeftAfterItsChestComesBackAsItWas) {
  resumeWithWords(24);
  GameVisit& g = game();
  drag({3, 2, 1});  // TAC, the 25th word: a chest
  for (int k = 0; k < 50 && !g.showAward.chestOpen(); ++k) advance(100);
  ASSERT_TRUE(g.showAward.chestOpen());
  ASSERT_TRUE(tap(find("chest1")));
  ASSERT_TRUE(tap(find("chestPanel")));
  ASSERT_TRUE(waitForInput());
  const std::vector<float> dim(5, 0.25f);
  EXPECT_EQ(dotAlphas(), dim);
  EXPECT_EQ(g.txt.wordCount->text(), "T");

  // Home, then PLAY SOLO.
  app->data.SP = 5;  // no advert on the way out
  ASSERT_TRUE(tap(g.btn.menu.button));
  advance(500);
  ASSERT_EQ(rt->scenes().current(), "menu");
  enterGame();
  ASSERT_TRUE(waitForInput());
  GameVisit& h = game();
  EXPECT_EQ(h.word.validCount(), 25);
  EXPECT_EQ(dotAlphas(), dim);
  EXPECT_EQ(h.txt.wordCount->text(), "T");

  // The 26th word opens nothing and lights the first dot of the next five.
  drag({6, 7, 8});  // DOG
  EXPECT_EQ(h.word.validCount(), 26);
  EXPECT_EQ(h.word.letterBonus(), 0);
  advance(1500);
  EXPECT_FALSE(h.showAward.chestOpen());
  EXPECT_EQ(dotAlphas(), (std::vector<float>{1, 0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(h.txt.wordCount->text(), "+");
}

}  // namespace
}  // namespace tz::testing
