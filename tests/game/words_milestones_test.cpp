// Letter bonus and treasure chests, reached by real words on the board.
#include <gtest/gtest.h>

#include "game/show_award.h"
#include "words_fixture.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "game/solo_game.h"
#include "game/touch_group.h"

namespace tz::wordstest {
namespace {

// The gem rotation (100 ms) hands over 1000 ms after it began.
constexpr int64_t kHandOver = 1100;

class Milestones : public WordsFixture {
 protected:
  // Makes CAT the n-th valid word of the board and waits for the award it
  // opens.
  void awardOfWord(int64_t n) {
    madeWords(n - 1);
    drag({1, 2, 3});
    advance(kHandOver);
  }
};

TEST_F(Milestones, LetterBonusAfterTheTenthWordPaysTheNextWord) {
  GameVisit& g = game();
  madeWords(9);
  drag({1, 2, 3});  // the 10th
  EXPECT_EQ(g.showAward.pending(), PendingAward::LetterBonus);
  EXPECT_EQ(g.word.letterBonus(), 0);
  advance(kHandOver);
  EXPECT_TRUE(g.showAward.letterBonusOpen());
  EXPECT_NE(g.showAward.pending(), PendingAward::LetterBonus);
  EXPECT_TRUE(showsText("Level 2"));
  EXPECT_TRUE(showsText("600"));
  EXPECT_TRUE(showsText("for each letter in your next word!"));
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  EXPECT_FALSE(inputOn());
  advance(500);  // the word popup ends; the overlay stays
  EXPECT_TRUE(g.showAward.letterBonusOpen());
  ASSERT_TRUE(tap(find("letterBonusClose")));
  EXPECT_FALSE(g.showAward.letterBonusOpen());
  EXPECT_FALSE(showsText("for each letter in your next word!"));
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(g.touchGroup.awardCount(), 0);

  // A refused word does not use the bonus up.
  drag({2, 3, 4});
  EXPECT_EQ(g.word.validCount(), 10);
  advance(100);
  // While a bonus word is traced its tiles wear the "+" badge.
  drag({1, 2, 3, 2, 6}, /*lift=*/false);
  EXPECT_EQ(g.txt.numX[6]->text(), "+");
  EXPECT_EQ(g.txt.numX[6]->alpha, 1);
  rt->touch("ended", centre(6).x, centre(6).y);
  EXPECT_EQ(g.word.pointsEarned(), 80 + 4 * 600);
  EXPECT_EQ(g.txt.newWord->text(), "CATS (2480 coins)");
  EXPECT_EQ(g.txt.numX[6]->alpha, 0);
}

TEST_F(Milestones, LetterBonusCloseWaitsForOtherAwards) {
  GameVisit& g = game();
  awardOfWord(5);
  ASSERT_TRUE(g.showAward.letterBonusOpen());
  g.touchGroup.awardStarted();  // another overlay is still counted
  ASSERT_TRUE(rt->stage().overlayStack().back());  // the back key's close
  advance(50);
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  EXPECT_FALSE(inputOn());
  EXPECT_EQ(g.board.tileGroup()->alpha, 1);  // the board shows again all the same
}

TEST_F(Milestones, ChestAtTwentyFiveWords) {
  GameVisit& g = game();
  madeWords(24);
  // Five gems for the rotation's new top row, then the prize: 2, average.
  script({1, 2, 3, 4, 5, 2});
  const int64_t before = g.coins.total();
  drag({1, 2, 3});
  EXPECT_EQ(g.showAward.pending(), PendingAward::ChestOne);
  EXPECT_EQ(g.word.letterBonus(), 0);  // 24 is no letter-bonus count
  advance(kHandOver);
  EXPECT_TRUE(g.showAward.chestOpen());
  EXPECT_TRUE(showsText("Level 5"));
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  ASSERT_TRUE(tap(find("chest3")));
  EXPECT_TRUE(showsText("1,250 Coins! (average)"));
  EXPECT_EQ(g.coins.total(), before + 60 + 1250);
  EXPECT_EQ(g.coins.currentPayout(), 1310);
  // Kept at once: player record and board record.
  EXPECT_EQ(readDoc("data.json")["CN"], before + 1310);
  EXPECT_EQ(readDoc("tileSet.json")["CPO"], 1310);
  // A tap on the panel closes it.
  ASSERT_TRUE(tap(find("chestPanel")));
  EXPECT_FALSE(g.showAward.chestOpen());
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(g.txt.newWord->text(), "CAT (1310 coins)");
  for (int d = 1; d <= 5; ++d) EXPECT_EQ(g.gfx.wordCount[d]->alpha, 0.25f);
}

TEST_F(Milestones, ChestPrizesAtTwentyFiveByDraw) {
  struct Case {
    int64_t draw;
    std::string text;
    int64_t prize;
  } cases[] = {{1, "125 Coins! (small)", 125}, {3, "2,500 Coins! (largest)", 2500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    GameVisit& g = game();
    script({1, 2, 3, 4, 5, c.draw});
    awardOfWord(25);
    ASSERT_TRUE(tap(find("chest1")));
    EXPECT_TRUE(showsText(c.text));
    EXPECT_EQ(g.coins.currentPayout(), 60 + c.prize);
  }
}

TEST_F(Milestones, ChestAtFiftyWordsTwoPicks) {
  GameVisit& g = game();
  // Rotation, then the shuffle draws for i = 4, 3, 2: each keeps its place,
  // so chests 1..4 hold 250, 2,500, 2,500, 5,000.
  script({1, 2, 3, 4, 5, 4, 3, 2});
  awardOfWord(50);
  ASSERT_TRUE(g.showAward.chestOpen());
  EXPECT_TRUE(showsText("Level 10"));
  ASSERT_TRUE(tap(find("chest4")));
  EXPECT_TRUE(showsText("5,000 Coins! (largest)"));
  EXPECT_EQ(g.coins.currentPayout(), 60 + 5000);
  ASSERT_TRUE(tap(find("chestTapAnywhere")));
  EXPECT_FALSE(showsText("5,000 Coins! (largest)"));  // next pick
  EXPECT_EQ(find("chest4")->alpha, 0.5f);
  tap(find("chest4"));  // an opened chest ignores the tap
  EXPECT_EQ(g.coins.currentPayout(), 60 + 5000);
  ASSERT_TRUE(tap(find("chest1")));
  EXPECT_TRUE(showsText("250 coins! (small)"));
  EXPECT_EQ(g.coins.currentPayout(), 60 + 5000 + 250);
  ASSERT_TRUE(tap(find("chestTapAnywhere")));  // the last tap closes
  EXPECT_FALSE(g.showAward.chestOpen());
  advance(20);
  EXPECT_TRUE(inputOn());
}

TEST_F(Milestones, LetterBonusDueAfterACascadeOpensAtItsEnd) {
  GameVisit& g = game();
  madeWords(4);
  setGems({{1, 2}, {2, 2}, {3, 2}});
  script({1, 3, 4});
  drag({1, 2, 3});  // the 5th word, with a combo
  advance(1500);    // the word popup has ended while the award ran
  EXPECT_FALSE(g.showAward.letterBonusOpen());
  EXPECT_EQ(g.showAward.pending(), PendingAward::LetterBonus);
  advance(500);  // 2000 ms: the cascade ends and hands over
  EXPECT_TRUE(g.showAward.letterBonusOpen());
  EXPECT_TRUE(showsText("500"));
  EXPECT_FALSE(inputOn());
}

TEST_F(Milestones, ChestDueAfterACascadeStopsItsCoinBurst) {
  GameVisit& g = game();
  madeWords(24);
  setGems({{1, 2}, {2, 2}, {3, 2}});
  script({1, 3, 4, 1});
  drag({1, 2, 3});
  for (const char* e : {"COIN_1", "COIN_2", "COIN_3"}) rt->particles().stop(e);
  advance(1000);  // past the 950 ms burst of the award
  EXPECT_FALSE(rt->particles().running("COIN_3"));
  EXPECT_FALSE(g.showAward.chestOpen());
  advance(1000);
  EXPECT_TRUE(g.showAward.chestOpen());
}

TEST_F(Milestones, BackKeyBeforeThePickPaysNothing) {
  GameVisit& g = game();
  awardOfWord(25);
  ASSERT_TRUE(g.showAward.chestOpen());
  ASSERT_TRUE(rt->stage().overlayStack().back());
  EXPECT_FALSE(g.showAward.chestOpen());
  EXPECT_EQ(g.coins.currentPayout(), 60);
  advance(20);
  EXPECT_TRUE(inputOn());
}

// The back key takes the letter bonus down at once: the board, the clock and
// the player's words come back.
TEST_F(Milestones, BackKeyClosesTheLetterBonusAtOnce) {
  GameVisit& g = game();
  awardOfWord(5);
  ASSERT_TRUE(find("letterBonusClose"));
  const int64_t t = g.soloGame.time();
  EXPECT_TRUE(key("back"));
  EXPECT_FALSE(find("letterBonusClose"));
  EXPECT_FALSE(showsText("for each letter in your next word!"));
  EXPECT_FALSE(rt->stage().overlayStack().has("letterBonusOverlay"));
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(g.touchGroup.awardCount(), 0);
  EXPECT_EQ(g.board.tileGroup()->alpha, 1);
  advance(2000);
  EXPECT_LT(g.soloGame.time(), t) << "the clock runs again";
  drag({2, 1, 3});  // ACT, the next word
  EXPECT_EQ(g.word.validCount(), 6);
}

}  // namespace
}  // namespace tz::wordstest
