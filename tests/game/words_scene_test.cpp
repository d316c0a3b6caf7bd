// A word traced on the real game scene: a known saved board is resumed,
// a finger drags through the tile centres, and the word is paid and saved.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "game/coins.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class WordsOnScene : public FlowFixture {
 protected:
  void drag(const std::vector<int>& tiles) { tztest::dragThrough(*rt, game(), tiles); }
};

TEST_F(WordsOnScene, ResumedBoardTakesAWordAndSavesIt) {
  writeTileSet(knownTileSet(/*mt=*/90, /*cpo=*/60));  // CAT used already, 60 paid
  makeApp();
  app->myDict.insert("CAT");
  app->myDict.insert("DOG");
  enterGame();
  for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  ASSERT_TRUE(inputOn());
  GameVisit& g = game();
  const int64_t coins = g.coins.total();

  drag({1, 2, 3});  // CAT again
  EXPECT_TRUE(showsText("CAT is already used."));
  EXPECT_EQ(g.coins.total(), coins);

  // D O G: tiles 6, 7 and 8.
  drag({6, 7, 8});
  advance(1500);
  EXPECT_TRUE(showsText("DOG (60 coins)"));
  EXPECT_EQ(g.coins.total(), coins + 60);
  EXPECT_EQ(g.coins.currentPayout(), 120);
  auto saved = readDoc("tileSet.json");
  EXPECT_EQ(saved["CPO"], 120);
  EXPECT_EQ(saved["CWC"], 2);
  EXPECT_EQ(saved["CWT"], nlohmann::json::array({"CAT", "DOG"}));
  EXPECT_EQ(saved["CMSG"], "DOG (60 coins)");
  EXPECT_EQ(readDoc("data.json")["CN"], coins + 60);
}

}  // namespace
}  // namespace tz::testing
