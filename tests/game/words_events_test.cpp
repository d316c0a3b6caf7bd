// The facts of a visit: a traced word is told once, its reactions run in
// their steps' order, and a reaction from outside ends with its
// subscription or with the visit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "game/coins.h"
#include "game/game_events.h"
#include "game/show_message.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class WordEvents : public FlowFixture {
 protected:
  void SetUp() override {
    FlowFixture::SetUp();
    writeTileSet(knownTileSet(/*mt=*/90, /*cpo=*/60));  // CAT used already
    makeApp();
    app->myDict.insert("DOG");
    app->myDict.insert("GOD");
    enterGame();
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
    ASSERT_TRUE(inputOn());
  }
  void drag(const std::vector<int>& tiles) {
    tztest::dragThrough(*rt, game(), tiles);
    advance(3000);
  }
};

// After the line's step the line shows the word and the save has not run;
// after the save's step the record holds the word and the same line.
TEST_F(WordEvents, AWordIsToldOnceAndTheLineComesBeforeTheSave) {
  GameVisit& g = game();
  std::vector<std::string> seen;
  Subscription afterLine = g.events.wordAccepted.subscribe(
      OnWordAccepted::Line, [&](const WordAccepted& a) {
        seen.push_back("line " + a.word + " " + g.showMessage.savedLine() + " / " + g.tileSet.CMSG);
      });
  Subscription afterSave = g.events.wordAccepted.subscribe(
      OnWordAccepted::Save, [&](const WordAccepted& a) {
        seen.push_back("save " + std::to_string(a.coins) + " " + std::to_string(a.count) + " " +
                       g.tileSet.CMSG);
      });
  drag({1, 2, 3});  // CAT again: refused, nothing told
  EXPECT_TRUE(seen.empty());
  drag({6, 7, 8});  // D O G
  EXPECT_EQ(seen, (std::vector<std::string>{"line DOG DOG (60 coins) / CAT (60 coins)",
                                            "save 60 2 DOG (60 coins)"}));
  EXPECT_EQ(readDoc("tileSet.json")["CMSG"], "DOG (60 coins)");
}

TEST_F(WordEvents, AnOutsideReactionEndsWithItsSubscriptionOrTheVisit) {
  int told = 0;
  Subscription sub = game().events.wordAccepted.subscribe(OnWordAccepted::Offers,
                                                          [&](const WordAccepted&) { ++told; });
  ASSERT_TRUE(sub.active());
  drag({6, 7, 8});
  EXPECT_EQ(told, 1);
  sub.reset();
  EXPECT_FALSE(sub.active());
  drag({8, 7, 6});  // G O D: paid and on the line, no longer told here
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(showsText("GOD (60 coins)")) << "the parts' own reactions stay";

  sub = game().events.wordAccepted.subscribe(OnWordAccepted::Offers,
                                             [&](const WordAccepted&) { ++told; });
  leaveGame();
  EXPECT_FALSE(sub.active()) << "the visit went, and its facts with it";
  sub.reset();  // harmless once the visit is gone
  enterGame();
  for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  EXPECT_EQ(told, 1);
}

// The hub itself: steps first, then the order of adding; a reaction added
// while a fact is told waits for the next one, one ended meanwhile is skipped.
TEST(GameEventHub, StepsOrderAndChangesWhileTelling) {
  enum class Step { First, Second };
  Event<Step, int> e;
  std::vector<std::string> log;
  Subscription late, ended;
  e.on(Step::Second, [&](int n) { log.push_back("second " + std::to_string(n)); });
  e.on(Step::First, [&](int n) {
    log.push_back("first " + std::to_string(n));
    if (n == 1) {
      late = e.subscribe(Step::First, [&](int m) { log.push_back("late " + std::to_string(m)); });
      ended.reset();
    }
  });
  ended = e.subscribe(Step::First, [&](int m) { log.push_back("ended " + std::to_string(m)); });
  e.emit(1);
  e.emit(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2",
                                           "second 2"}));
  EXPECT_EQ(e.reactions(), 3u);
}

}  // namespace
}  // namespace tz::testing
