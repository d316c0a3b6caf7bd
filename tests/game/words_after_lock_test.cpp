// The board after a valid word and after a chest: what is traced or tapped
// while the board is locked counts once the lock ends, an overlay leaves no
// press behind, and a board left after its chest comes back with the dots
// and mark it had.
#include <gtest/gtest.h>

#include "extras/tips.h"
#include "flow_fixture.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/power_up.h"
#include "game/show_award.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/word_input.h"
#include "match/stats.h"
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
    for (const char* w : kWords) app->myDict.insert(w);
    enterGame();
    waitForInput();
  }
  static constexpr const char* kWords[] = {"TAC", "ACE", "SAT", "DOG", "GOD", "TEA",
                                           "CATS", "EAT", "DOT", "OG"};
  // Waits until the award overlay opens.
  bool waitForOverlay() {
    for (int k = 0; k < 60; ++k) {
      if (game().showAward.chestOpen() || game().showAward.letterBonusOpen()) return true;
      advance(100);
    }
    return false;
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
TEST_F(AfterLock, FingerDownWhenTheLockEndsGoesOnWithItsTrace) {
  struct Case {
    const char* name;
    bool sameKindGems;            // TAC's gems all of one kind: a combo award locks longer
    std::vector<int> duringLock;  // where the finger goes while the board is locked
    std::vector<int> after;       // the rest of the trace once input is back
    std::string word;
  } cases[] = {
      {"pressed and held through the rotation", false, {6}, {7, 8}, "DOG"},
      {"slid to another tile during the lock", false, {6, 7}, {8}, "DOG"},
      {"slid back over its own tiles after the lock", false, {6, 7, 8}, {7, 6}, "DOG"},
      {"held through a combo award", true, {6}, {7, 8}, "DOG"},
      {"slid through a combo award", true, {8, 7}, {6}, "GOD"},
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
    // Lit as the finger passes, though nothing is judged yet.
    for (int t : c.duringLock) EXPECT_EQ(g.board.tile(t).tile->frame(), 2) << t;
    ASSERT_TRUE(waitForInput());
    // At once, with no move: the trace holds every tile it passed.
    EXPECT_EQ(g.word.longNum(), int64_t(c.duringLock.size()));
    for (size_t k = 0; k < c.duringLock.size(); ++k) {
      EXPECT_EQ(g.wordInput.path()[int(k) + 1], c.duringLock[k]);
      EXPECT_TRUE(g.board.touchZone().core[c.duringLock[k]].isSelected);
    }
    const int64_t before = g.word.validCount();
    slide(c.duringLock.back(), c.after);
    EXPECT_EQ(g.word.validCount(), before + 1);
    EXPECT_EQ(g.word.usedWords().back(), c.word);
  }
}

TEST_F(AfterLock, TraceMadeWhollyInsideTheLockIsJudgedWhenItEnds) {
  resumeWithWords(1);
  GameVisit& g = game();
  drag({3, 2, 1});  // TAC
  advance(200);
  const int64_t coins = g.coins.total();
  drag({6, 7, 8});  // DOG, wholly inside the lock
  EXPECT_EQ(g.word.usedWords().back(), "TAC");
  for (int t : {6, 7, 8}) EXPECT_EQ(g.board.tile(t).tile->frame(), 2) << t;
  ASSERT_TRUE(waitForInput());
  ASSERT_EQ(g.word.usedWords().back(), "DOG");
  EXPECT_EQ(g.coins.total(), coins + 60);
  EXPECT_EQ(g.txt.newWord->text(), "DOG (60 coins)");
  // The next trace starts where its own finger comes down.
  ASSERT_TRUE(waitForInput());
  drag({8, 7, 6});
  EXPECT_EQ(g.word.usedWords().back(), "GOD");
}

// A long word of diagonal steps, moved at a player's pace in a few coarse
// steps, so that the finger crosses the corner squares between the tiles.
TEST_F(AfterLock, ZigzagTraceInsideTheLockKeepsEveryTileAndNoOther) {
  resumeWithWords(1);
  app->myDict.insert("CAD");
  app->myDict.insert("HEADMOST");
  GameVisit& g = game();
  const std::string letters = "NCAEIRDSTHMOOUALEGFD";
  for (int i = 1; i <= 20; ++i) g.board.setLetter(i, letterIndex(letters[size_t(i - 1)]));
  auto coarse = [&](const std::vector<int>& tiles) {
    rt::Point p = centre(tiles.front());
    rt->touch("began", p.x, p.y);
    for (size_t k = 1; k < tiles.size(); ++k) {
      const rt::Point q = centre(tiles[k]);
      for (int s = 1; s <= 5; ++s)
        rt->touch("moved", p.x + (q.x - p.x) * float(s) / 5, p.y + (q.y - p.y) * float(s) / 5);
      p = q;
      advance(60);
    }
    rt->touch("ended", p.x, p.y);
  };
  coarse({2, 3, 7});  // CAD
  ASSERT_EQ(g.word.usedWords().back(), "CAD");
  advance(250);
  const std::vector<int> headmost = {10, 4, 3, 7, 11, 12, 8, 9};
  coarse(headmost);
  ASSERT_FALSE(inputOn());
  for (int t = 1; t <= 20; ++t) {
    const bool on = std::find(headmost.begin(), headmost.end(), t) != headmost.end();
    EXPECT_EQ(g.board.tile(t).tile->frame(), on ? 2 : 1) << t;
  }
  ASSERT_TRUE(waitForInput());
  EXPECT_EQ(g.word.usedWords().back(), "HEADMOST");
}

TEST_F(AfterLock, TraceBegunDuringTheClockIntroIsJudgedWhole) {
  struct Case {
    const char* name;
    std::vector<int> inIntro;  // traced while the intro's digits fly
    bool lifted;
    std::vector<int> after;    // the rest once input is back
  } cases[] = {
      {"lifted inside the intro", {6, 7, 8}, true, {}},
      {"still down when it ends", {6, 7}, false, {8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    makeApp();
    writeTileSet(knownTileSet(120, 60));
    for (const char* w : kWords) app->myDict.insert(w);
    enterGame();
    advance(1200);
    GameVisit& g = game();
    ASSERT_FALSE(inputOn());
    drag(c.inIntro, c.lifted);
    EXPECT_EQ(g.word.validCount(), 1);
    ASSERT_TRUE(waitForInput());
    if (!c.after.empty()) slide(c.inIntro.back(), c.after);
    EXPECT_EQ(g.word.validCount(), 2);
    EXPECT_EQ(g.word.usedWords().back(), "DOG");
  }
}

// TAC with gems of one kind opens an award cascade; what is traced during it
// is judged after, one word after the other, and the cascade pays as ever.
TEST_F(AfterLock, TracesOfOneLockAreJudgedInTheirOrder) {
  int64_t cascadeOnly = 0;
  for (bool traced : {false, true}) {
    SCOPED_TRACE(traced ? "with traces in the cascade" : "the cascade alone");
    TearDown();
    SetUp();
    resumeWithWords(1);
    GameVisit& g = game();
    for (int t : {1, 2, 3}) g.board.setCombo(t, 1);
    const int64_t coins = g.coins.total();
    drag({3, 2, 1});
    advance(300);
    ASSERT_GT(g.touchGroup.awardCount(), 0) << "an award is running";
    if (traced) {
      drag({6, 7, 8});  // DOG
      advance(600);
      drag({8, 7, 3});  // GOT: no word
      advance(600);
      drag({6, 7, 3});  // DOT
      EXPECT_EQ(g.word.validCount(), 2);
    }
    // Each judged word locks the board again for its own gems.
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(waitForInput(10000));
      advance(50);
    }
    ASSERT_TRUE(waitForInput(10000));
    if (!traced) {
      cascadeOnly = g.coins.total() - coins;
      EXPECT_EQ(g.word.usedWords().back(), "TAC");
      continue;
    }
    const std::vector<std::string>& used = g.word.usedWords();
    ASSERT_GE(used.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(used.end() - 3, used.end()),
              (std::vector<std::string>{"TAC", "DOG", "DOT"}));
    EXPECT_EQ(g.word.validCount(), 4);
    EXPECT_EQ(g.coins.total() - coins, cascadeOnly + 60 + 60);
  }
}

TEST_F(AfterLock, GameButtonTappedDuringALockActsWhenItEnds) {
  struct Case {
    const char* name;
    GameButton Btn::*button;
    std::function<bool()> acted;
  } cases[] = {
      {"the help bulb", &Btn::showStats, [this] { return app->module<tz::Tips>().isOpen(); }},
      {"powerups", &Btn::powerUp, [this] { return game().powerUp.ready; }},
      {"the end question", &Btn::spin,
       [this] { return showsText("Are you sure you want to end this game?"); }},
      {"home", &Btn::menu, [this] { return rt->scenes().current() == "menu"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    resumeWithWords(1);
    GameVisit& g = game();
    drag({3, 2, 1});  // TAC
    advance(300);
    ASSERT_FALSE(inputOn());
    ASSERT_TRUE(tap((g.btn.*c.button).button));
    EXPECT_FALSE(c.acted()) << "not while the board is locked";
    for (int t = 0; t < 3000 && !c.acted(); t += 10) advance(10);
    EXPECT_TRUE(c.acted());
  }
}

// A finger put down while the board is locked and lifted on the award
// overlay: once the overlay has closed, the next trace is its own word.
TEST_F(AfterLock, PressLiftedOnAnOverlayLeavesNoTraceBehind) {
  struct Case {
    const char* name;
    int64_t words;  // made before TAC
    std::vector<const char*> closeTaps;
  } cases[] = {
      {"the letter bonus", 9, {"letterBonusClose"}},
      {"a chest", 24, {"chest1", "chestPanel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    resumeWithWords(c.words);
    GameVisit& g = game();
    drag({3, 2, 1});  // TAC opens the overlay
    advance(200);
    const rt::Point d = centre(6);
    rt->touch("began", d.x, d.y);
    ASSERT_TRUE(waitForOverlay());
    rt->touch("ended", d.x, d.y);
    EXPECT_EQ(g.board.tile(6).tile->frame(), 1) << "the forgotten press is no longer lit";
    for (const char* name : c.closeTaps) ASSERT_TRUE(tap(find(name))) << name;
    ASSERT_TRUE(waitForInput());
    EXPECT_EQ(g.word.longNum(), 0);
    drag({7, 8});  // O G
    EXPECT_EQ(g.word.usedWords().back(), "OG");
    EXPECT_EQ(g.word.validCount(), c.words + 2);
  }
}

TEST_F(AfterLock, PanelOpenedAsTheLetterBonusClosesKeepsTheClockStill) {
  resumeWithWords(9);
  GameVisit& g = game();
  drag({3, 2, 1});  // the 10th word
  ASSERT_TRUE(waitForOverlay());
  ASSERT_TRUE(g.showAward.letterBonusOpen());
  ASSERT_TRUE(tap(find("letterBonusClose")));
  ASSERT_TRUE(tap(g.btn.powerUp.button));  // within the close's 10 ms
  ASSERT_TRUE(g.powerUp.ready);
  const int64_t left = g.soloGame.time();
  advance(3000);
  EXPECT_TRUE(g.powerUp.ready);
  EXPECT_FALSE(g.soloGame.timerOn());
  EXPECT_EQ(g.soloGame.time(), left);
  EXPECT_FALSE(inputOn());
}

// A word traced before the letter bonus opened is judged as it closes; the
// close's own later resume must not cut into that word's gem lock.
TEST_F(AfterLock, WordJudgedAsTheLetterBonusClosesKeepsItsOwnLock) {
  resumeWithWords(9);
  GameVisit& g = game();
  drag({3, 2, 1});  // TAC, the 10th word
  advance(200);
  drag({6, 7, 8});  // DOG, kept
  ASSERT_TRUE(waitForOverlay());
  ASSERT_TRUE(tap(find("letterBonusClose")));
  ASSERT_EQ(g.word.usedWords().back(), "DOG");
  EXPECT_EQ(g.word.pointsEarned(), 60 + 3 * 600);
  advance(50);  // past the close's 10 and 11 ms steps
  EXPECT_FALSE(inputOn()) << "DOG's gems still turn";
  // A trace across the moment the gems turn is kept whole.
  rt->touch("began", centre(8).x, centre(8).y);
  slide(8, {7}, false);
  advance(100);
  slide(7, {6});
  ASSERT_TRUE(waitForInput());
  EXPECT_EQ(g.word.usedWords().back(), "GOD");
  EXPECT_TRUE(g.soloGame.timerOn()) << "the clock runs again";
}

// The stats tapped during the lock open as it ends, a word traced after the
// tap waits under them, and their close's later resume leaves that word's
// gem lock alone.
TEST_F(AfterLock, WordJudgedAsTheStatsPanelClosesKeepsItsOwnLock) {
  writeTileSet(knownTileSet(120, 60));
  makeApp(flagsFor(StoreBuild::Google), 12);  // past the tips: the button shows the stats
  for (const char* w : kWords) app->myDict.insert(w);
  enterGame();
  ASSERT_TRUE(waitForInput());
  GameVisit& g = game();
  ASSERT_EQ(g.btn.showStats.action, ButtonAction::ShowStats);
  drag({3, 2, 1});  // TAC
  advance(200);
  ASSERT_TRUE(tap(g.btn.showStats.button));
  drag({6, 7, 8});  // DOG
  for (int k = 0; k < 30 && !app->module<tz::Stats>().closeBtn; ++k) advance(100);
  ASSERT_TRUE(app->module<tz::Stats>().closeBtn) << "the stats open as the lock ends";
  EXPECT_EQ(g.word.usedWords().back(), "TAC");
  ASSERT_TRUE(tap(app->module<tz::Stats>().closeBtn));
  EXPECT_EQ(g.word.usedWords().back(), "DOG");
  advance(50);  // past the close's 10 ms step
  EXPECT_FALSE(inputOn()) << "DOG's gems still turn";
  ASSERT_TRUE(waitForInput());
  EXPECT_TRUE(g.soloGame.timerOn());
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
