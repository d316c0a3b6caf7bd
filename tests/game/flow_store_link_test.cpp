// What the store reads and writes of the live game: the solo board's
// seconds, the bought "S" and the gem store opened over the extend screen.
#include "flow_fixture.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

class StoreLink : public FlowFixture {};

TEST_F(StoreLink, TheLinkReadsAndWritesTheLiveSoloBoard) {
  makeApp();
  writeTileSet(knownTileSet(70, 60));
  enterAndSettle();
  const GameLink* link = app->module<tz::Shop>().gameLink();
  ASSERT_TRUE(link);
  int64_t left = 0, given = 0;
  ASSERT_TRUE(link->readTimes(left, given));
  EXPECT_EQ(left, 70);
  EXPECT_EQ(given, 120);
  EXPECT_TRUE(link->boardReady());
  link->writeTimes(70 + 3600, 120 + 3600);
  EXPECT_EQ(game().soloGame.time(), 3670);
  auto saved = readDoc("tileSet.json");
  EXPECT_EQ(saved["MT"], 3670);
  EXPECT_EQ(saved["MMT"], 3720);
  leaveGame();
  EXPECT_FALSE(app->module<tz::Shop>().gameLink()) << "no link outlives the visit";
}

// The gem store over the extend screen: its close brings the screen back,
// with purchases and on the store page of builds without them.
TEST_F(StoreLink, GemStoreFromTheExtendScreenReturnsToIt) {
  for (bool purchases : {true, false}) {
    SCOPED_TRACE(purchases ? "purchases" : "no purchases");
    makeApp(flagsFor(StoreBuild::Google, Edition::Standard, purchases));
    app->data.GLD = 0;
    app->data.CN = 0;
    app->saveData();
    writeTileSet(knownTileSet(1, 60));
    enterAndSettle();
    advance(2500);
    ASSERT_TRUE(game().soloGame.extendOn);
    ASSERT_TRUE(tap(find("offer:3 minutes")));
    ASSERT_TRUE(app->popup().YesNo.isShowing());
    ASSERT_TRUE(tap(app->popup().YesNo.yes));
    ASSERT_TRUE(app->module<tz::Shop>().shopOpen);
    ASSERT_TRUE(tap(find("shop close")));
    advance(300);
    EXPECT_FALSE(app->module<tz::Shop>().shopOpen);
    EXPECT_TRUE(showsText("Extend game by...")) << "nobody is left stuck";
    EXPECT_TRUE(game().soloGame.extendOn);
  }
}

}  // namespace
}  // namespace tz::testing
