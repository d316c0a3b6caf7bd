// Tracing words with real touches: the trace, the jump test, the verdicts
// and the payment of a plain word.
#include <gtest/gtest.h>

#include "game/word_input.h"
#include "words_fixture.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "shell/app.h"

namespace tz::wordstest {
namespace {

ByTile<int> path(std::initializer_list<int> tiles) {
  ByTile<int> p{};
  int s = 1;
  for (int t : tiles) p[size_t(s++)] = t;
  return p;
}

TEST(JumpCheck, LooksAtTheWholePath) {
  struct Case {
    std::initializer_list<int> tiles;
    bool jumped;
  } cases[] = {
      {{1, 2, 3, 6}, false},        // 3 and 6 are apart, but each has a neighbour in the path
      {{1, 3}, true},               // 1 and 3 have none
      {{1, 7}, false},              // diagonal
      {{5, 6}, true},               // the end of row 1 is not next to the start of row 2
      {{1, 2, 8, 14, 20}, false},   // a diagonal staircase
      {{1, 2, 4, 5}, false},        // two pairs apart: every tile still has a neighbour
      {{16, 11, 6, 1, 2, 3, 4, 5, 10, 15, 20}, false},
      {{20, 14}, false},
      {{20, 13}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jumpCheck(path(c.tiles)), c.jumped) << ::testing::PrintToString(std::vector<int>(c.tiles));
  }
}

using WordInput = WordsFixture;

TEST_F(WordInput, DragAcrossThreeTilesDeliversMovedEventsToEach) {
  GameVisit& g = game();
  drag({1, 2, 3}, /*lift=*/false);
  EXPECT_EQ(g.word.longNum(), 3);
  EXPECT_EQ(g.wordInput.path()[1], 1);
  EXPECT_EQ(g.wordInput.path()[2], 2);
  EXPECT_EQ(g.wordInput.path()[3], 3);
  EXPECT_EQ(g.wordInput.path()[4], 0);
  EXPECT_EQ(g.word.current(), "CAT");
  EXPECT_TRUE(showsText("CAT"));
  for (int t : {1, 2, 3}) {
    EXPECT_TRUE(g.board.touchZone().core[t].isSelected);
    EXPECT_EQ(g.board.tile(t).tile->frame(), 2);
  }
  EXPECT_EQ(g.word.points(), 60);
  EXPECT_EQ(g.word.combo()[1] + g.word.combo()[2] + g.word.combo()[3], 3);
  EXPECT_TRUE(rt->particles().running("STAR_3"));
}

TEST_F(WordInput, PathThroughANonNeighbourPassesAndIsJudged) {
  GameVisit& g = game();
  // 3 to 6 by way of 2 again: 2 does not join twice.
  drag({1, 2, 3, 2, 6});
  EXPECT_EQ(g.word.usedWords(), std::vector<std::string>{"CATS"});
  EXPECT_EQ(g.txt.newWord->text(), "CATS (80 coins)");
}

TEST_F(WordInput, JumpFreezesTheTraceAndIsRefused) {
  GameVisit& g = game();
  const int64_t coins = g.coins.total();
  rt::Point a = centre(1), b = centre(3), c = centre(4);
  rt->touch("began", a.x, a.y);
  rt->touch("moved", b.x, b.y);  // the finger skipped tile 2
  EXPECT_TRUE(g.wordInput.tileJumped().state);
  EXPECT_EQ(g.board.tile(3).tile->frame(), 2);
  EXPECT_EQ(g.board.liner()->x, tileCenterX(3));
  rt->touch("moved", c.x, c.y);
  EXPECT_FALSE(g.board.touchZone().core[4].isSelected);
  EXPECT_EQ(g.board.tile(4).tile->frame(), 1);
  EXPECT_EQ(g.board.liner()->x, tileCenterX(3));
  // Lifted between tiles: the corner square ends it.
  rt->touch("moved", c.x + 41, c.y);
  rt->touch("ended", c.x + 41, c.y);
  EXPECT_TRUE(showsText("Jumping over tiles is not allowed."));
  EXPECT_EQ(g.coins.total(), coins);
  EXPECT_TRUE(g.word.usedWords().empty());
  for (int t = 1; t <= 20; ++t) {
    EXPECT_FALSE(g.board.touchZone().core[t].isSelected);
    EXPECT_EQ(g.board.tile(t).tile->frame(), 1);
  }
  EXPECT_EQ(g.wordInput.path()[1], 0);
}

TEST_F(WordInput, PlainThreeLetterWordPaysSixty) {
  GameVisit& g = game();
  const int64_t before = g.coins.total();
  drag({1, 2, 3});
  EXPECT_EQ(g.word.pointsEarned(), 60);
  EXPECT_EQ(g.coins.total(), before + 60);
  EXPECT_EQ(g.coins.currentPayout(), 60);
  EXPECT_EQ(g.word.validCount(), 1);
  EXPECT_EQ(app->data.CN, before + 60);
  EXPECT_EQ(readDoc("data.json")["CN"], before + 60);
  auto board = readDoc("tileSet.json");
  EXPECT_EQ(board["CPO"], 60);
  EXPECT_EQ(board["CMSG"], "CAT (60 coins)");
  EXPECT_EQ(board["CWT"], nlohmann::json::array({"CAT"}));
  // The word popup (fading in as it slides) hides the message line until
  // it has gone (1450 ms).
  EXPECT_FALSE(showsText("CAT (60 coins)"));
  advance(200);
  EXPECT_TRUE(showsText("+60 coins"));
  EXPECT_FALSE(showsText("CAT (60 coins)"));
  advance(1260);
  EXPECT_FALSE(showsText("+60 coins"));
  EXPECT_TRUE(showsText("CAT (60 coins)"));
}

TEST_F(WordInput, InputStaysOffUntilTheRotationHasRun) {
  GameVisit& g = game();
  const int gem1 = g.board.tile(1).comboFrame;
  drag({1, 2, 3});
  EXPECT_FALSE(inputOn());
  // A trace tried in the gap before the rotation goes nowhere.
  advance(50);
  rt::Point p = centre(7);
  rt->touch("began", p.x, p.y);
  rt->touch("ended", p.x, p.y);
  EXPECT_EQ(g.word.longNum(), 0);
  EXPECT_FALSE(g.board.touchZone().core[7].isSelected);
  advance(60);  // the rotation has begun
  EXPECT_FALSE(inputOn());
  EXPECT_EQ(g.board.tile(6).comboFrame, gem1);  // every gem one row down
  advance(990);  // 1100 ms: the rotation hands over
  EXPECT_FALSE(inputOn());
  advance(110);  // and input is back 100 ms later
  EXPECT_TRUE(inputOn());
  for (int t = 1; t <= 3; ++t) EXPECT_FALSE(g.board.touchZone().core[t].isSelected);
}

TEST_F(WordInput, SameWordTracedAgainIsAlreadyUsed) {
  GameVisit& g = game();
  drag({1, 2, 3});
  advance(1500);
  const int64_t coins = g.coins.total();
  // CAT again along another path, from a second C on tile 7.
  g.board.setLetter(7, letterIndex('C'));
  drag({7, 2, 3});
  EXPECT_TRUE(showsText("CAT is already used."));
  EXPECT_FALSE(showsText("CAT (60 coins)"));
  EXPECT_EQ(g.coins.total(), coins);
  EXPECT_EQ(g.word.validCount(), 1);
  EXPECT_TRUE(g.word.used());
}

TEST_F(WordInput, WordMissingFromTheListIsRefused) {
  GameVisit& g = game();
  drag({2, 3, 4});  // ATS
  EXPECT_TRUE(showsText("ATS is not a valid word."));
  EXPECT_EQ(g.word.validCount(), 0);
  EXPECT_EQ(g.coins.currentPayout(), 0);
}

TEST_F(WordInput, OneTileTapShowsNothingAndHidesThePreviousMessage) {
  GameVisit& g = game();
  drag({2, 3, 4});
  ASSERT_TRUE(showsText("ATS is not a valid word."));
  drag({9});
  EXPECT_FALSE(showsText("ATS is not a valid word."));
  EXPECT_FALSE(g.board.touchZone().core[9].isSelected);
  EXPECT_TRUE(g.word.startNew());
}

TEST_F(WordInput, LeavingTheBoardEndsTheWordWithTheFingerDown) {
  GameVisit& g = game();
  drag({1, 2, 3}, /*lift=*/false);
  rt::Point p = centre(3);
  // Straight up, off the board, into the outer zone above it.
  for (int s = 1; s <= 20; ++s) rt->touch("moved", p.x, p.y - 4.f * float(s));
  EXPECT_EQ(g.txt.newWord->text(), "CAT (60 coins)");
  EXPECT_EQ(g.wordInput.currentTile(), 0);
  EXPECT_TRUE(g.word.startNew());
  rt->touch("ended", p.x, p.y - 80);
  EXPECT_EQ(g.word.validCount(), 1);
}

TEST_F(WordInput, TwoLetterTraceIsLookedUpLikeALongerOne) {
  app->myDict.insert("AT");
  drag({2, 3});
  EXPECT_EQ(game().txt.newWord->text(), "AT (40 coins)");
}

TEST_F(WordInput, RecordsFollowTheBoard) {
  GameVisit& g = game();
  app->data.LW = 2;
  app->data.WC = 0;
  g.word.enter();
  drag({1, 2, 3, 2, 6});
  EXPECT_EQ(g.word.longWord(), 4);
  EXPECT_EQ(app->data.LW, 4);
  EXPECT_EQ(app->data.WC, 1);
}

TEST_F(WordInput, LevelAchievementFromTheHundredFiftiethWord) {
  GameVisit& g = game();
  madeWords(148);
  drag({1, 2, 3});  // the 149th
  EXPECT_FALSE(app->data.GCA.L30_GN);
  advance(1500);
  drag({1, 2, 3, 2, 6});  // the 150th
  EXPECT_EQ(g.word.validCount(), 150);
  EXPECT_TRUE(app->data.GCA.L30_GN);
  EXPECT_TRUE(app->data.GCA.L20_GN);
  EXPECT_FALSE(app->data.GCA.L40_GN);
  EXPECT_EQ(readDoc("data.json")["GCA"]["L30_GN"], true);
}

}  // namespace
}  // namespace tz::wordstest
