// Coin sums stop at the largest figure: a total or a payout near it takes
// a word without wrapping round to a debt.
#include <gtest/gtest.h>

#include <limits>

#include "rules/coin_sum.h"
#include "flow_fixture.h"
#include "words_fixture.h"
#include "game/coins.h"
#include "shell/app.h"

namespace tz {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Sums past either end of the int64_t range stop at that end: kMax - 10 plus 60 would overshoot by
// 50 and gives kMax. The last case shows that a figure at the limit can still go down.
TEST(CoinSum, SaturatesBothWays) {
  struct Case {
    int64_t a, b, sum;
  } cases[] = {{1, 2, 3},
               {kMax - 10, 60, kMax},
               {kMax, kMax, kMax},
               {std::numeric_limits<int64_t>::min(), -1, std::numeric_limits<int64_t>::min()},
               {kMax, -1, kMax - 1}};
  for (const Case& c : cases) EXPECT_EQ(coinSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
  // kMax / 2 + 1 is 2^62, so doubling it lands one past the largest value.
  EXPECT_EQ(coinProduct(kMax / 2 + 1, 2), kMax);
  EXPECT_EQ(coinProduct(4000, 2), 8000);
}

class WordsCoins : public wordstest::WordsFixture {};

TEST_F(WordsCoins, ATotalNearTheLargestFigureTakesAWord) {
  GameVisit& g = game();
  app->data.CN = kMax - 10;
  g.coins.reloadTotal();
  app->data.CN = kMax - 10;
  // There is room for 10 coins and the word pays 60, so the total, the saved file and the label
  // all stop at the limit.
  drag({1, 2, 3});  // CAT, 60 coins
  EXPECT_EQ(g.coins.total(), kMax);
  EXPECT_EQ(readDoc("data.json")["CN"].get<int64_t>(), kMax);
  EXPECT_EQ(g.txt.coins->text(), "9,223,372,036,854,775,807");
}

class FlowCoins : public testing::FlowFixture {};

TEST_F(FlowCoins, ASavedPayoutPastTheLargestFigureStaysThere) {
  makeApp();
  auto ts = tztest::knownTileSet(100, 60);
  // A double above the largest int64_t, about 9.22e18: it has to be clamped, as a plain cast would
  // be undefined.
  ts["CPO"] = 9.3e18;
  writeTileSet(ts);
  app->myDict.insert("DOG");
  enterGame();
  for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  GameVisit& g = game();
  EXPECT_EQ(g.coins.currentPayout(), kMax);
  tztest::dragThrough(*rt, g, {6, 7, 8});
  advance(1500);
  EXPECT_EQ(g.coins.currentPayout(), kMax);
  EXPECT_EQ(g.txt.payout->text(), "9,223,372,036,854,775,807");
  EXPECT_EQ(readDoc("tileSet.json")["CPO"].get<int64_t>(), kMax);
}

}  // namespace
}  // namespace tz
