#include <gtest/gtest.h>

#include "board/getTiles.h"
#include "board_fixture.h"
#include "store/shop.h"

namespace tz {
namespace {

using testing::BoardFixture;

class BoardSpin : public BoardFixture {
 protected:
  GameModules& ready() {
    ends = resumes = blockStarts = backs = pauses = clockResumes = 0;
    GameModules& g = create();
    g.touchGroup.endTouchNow = [this] { ++ends; };
    g.touchGroup.resumeTouchNow = [this] { ++resumes; };
    g.touchGroup.startTimer = [this, &g] {
      ++blockStarts;
      g.touchGroup.timerOn = true;
    };
    g.changeScene.onBack = [this] { ++backs; };
    g.soloGame.pauseTimer = [this] { ++pauses; };
    g.soloGame.resumeTimer = [this] { ++clockResumes; };
    std::vector<int> L(20), G(20);
    for (int i = 0; i < 20; ++i) L[size_t(i)] = i + 1, G[size_t(i)] = 1 + i % 5;
    G[12] = 6;
    getTiles::putBoard(g, L, G);
    return g;
  }
  int reels() {
    int n = 0;
    rt::forEachInDrawOrder(*app->game().tileGroup, [&](rt::DisplayObject& o) {
      n += o.name.rfind("reel", 0) == 0;
    });
    return n;
  }
  void spinFive(GameModules& g) {
    for (int k = 0; k < 5; ++k) g.spinGroup.spinAnim();
  }
  int ends = 0, resumes = 0, blockStarts = 0, backs = 0, pauses = 0, clockResumes = 0;
};

TEST_F(BoardSpin, RowsStopInTurnThenTheBoardFadesInAndInputReturns) {
  GameModules& g = ready();
  g.sounds.spinAudio = rt->audio().loadSound("SND/oggPrip.ogg");
  spinFive(g);
  EXPECT_EQ(g.spinGroup.spinCount, 5);
  EXPECT_EQ(reels(), 25);
  rt->advance(700);  // row 1 stopped, row 2 spinning
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.tiles[size_t(i)].combo->alpha, 1) << i;
  for (int i = 6; i <= 20; ++i) EXPECT_EQ(g.tiles[size_t(i)].combo->alpha, 0) << i;
  rt->advance(1400);  // 2100: all four rows stopped
  EXPECT_EQ(reels(), 0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.tiles[size_t(i)].combo->alpha, 1) << i;
  EXPECT_EQ(g.tiles[13].comboFrame, 6);  // the wild gem shows once its row stops
  EXPECT_GE(g.touchGroup.count, 2100);
  EXPECT_EQ(blockStarts, 1);  // started once; the other four find it running
  EXPECT_EQ(resumes, 0);
  rt->advance(1800);  // 3900
  EXPECT_EQ(resumes, 0);
  rt->advance(400);  // 4300
  EXPECT_EQ(resumes, 5);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_FLOAT_EQ(g.tiles[size_t(i)].combo->alpha, 0.85f);
    EXPECT_FLOAT_EQ(g.tiles[size_t(i)].letter->alpha, 1);
  }
  if (g.sounds.spinAudio && g.sounds.spinAudio->data) {
    int spins = 0;
    for (auto& p : rt->audio().played()) spins += p.path.find("oggPrip") != std::string::npos;
    EXPECT_EQ(spins, 20);  // five instances, four rows
  }
}

TEST_F(BoardSpin, NoReleaseWhileTheExtendScreenIsUpOrTheViewIsHidden) {
  GameModules& g = ready();
  g.soloGame.extendOn = true;
  spinFive(g);
  rt->advance(4500);
  EXPECT_EQ(resumes, 0);
  EXPECT_EQ(blockStarts, 0);

  makeApp();
  GameModules& h = ready();
  view->alpha = 0;
  spinFive(h);
  rt->advance(4500);
  EXPECT_EQ(resumes, 0);
  EXPECT_EQ(h.touchGroup.count, 0);
}

TEST_F(BoardSpin, BackKeyStopsAtTheNextRowAndLeavesOnce) {
  GameModules& g = ready();
  spinFive(g);
  rt->advance(200);
  g.txt.backKeyTapped = true;
  rt->advance(3000);
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(g.txt.playAnimStopped);
  EXPECT_EQ(g.tiles[6].combo->alpha, 0);  // row 2 never stopped
  EXPECT_EQ(resumes, 0);
}

TEST_F(BoardSpin, OfferAfterTheSpinOfEveryTenthGame) {
  struct Case {
    int SP;
    bool vwp, swp;
    int64_t gems;
    bool offered;
    bool chanceUsed;
  } cases[] = {
      {10, false, false, 0, true, true},
      {40, false, false, 4999, true, true},
      {20, false, true, 0, false, true},   // Swap already bought: no offer, chance gone
      {50, true, false, 0, false, true},   // Vowel bought
      {11, false, false, 0, false, false}, // not a 10th game
  };
  for (auto& c : cases) {
    makeApp();
    app->data.set("SP", c.SP);
    app->data.set("VWP", c.vwp);
    app->data.set("SWP", c.swp);
    app->data.set("GLD", c.gems);
    app->myIAP.validProducts.push_back(rt::StoreProduct{"p", "t", "d", "$1", 1});
    app->myDevice.networkConnection = [] { return true; };
    GameModules& g = ready();
    g.localGroup.special = true;
    spinFive(g);
    rt->advance(2100);
    // What shows that one opened is the purchase flag and the clock pause
    // and resume it arms; the player declines it.
    EXPECT_EQ(app->myIAP.buy, c.offered) << c.SP;
    Shop& shop = app->shop();
    shop.closeSaleNow();
    shop.swapCloseNow();
    shop.symbolCloseNow();
    shop.vowelCloseNow();
    shop.tileCloseNow();
    rt->advance(2000);
    EXPECT_EQ(pauses, c.offered ? 1 : 0) << c.SP;
    EXPECT_EQ(clockResumes, c.offered ? 1 : 0) << c.SP;
    EXPECT_EQ(g.localGroup.special, !c.chanceUsed) << c.SP;
  }
}

TEST_F(BoardSpin, NoOfferInAMatchOrWithoutProducts) {
  for (int variant = 0; variant < 2; ++variant) {
    makeApp();
    app->data.set("SP", 10);
    app->myDevice.networkConnection = [] { return true; };
    if (variant == 0) app->myIAP.validProducts.push_back(rt::StoreProduct{});
    GameModules& g = ready();
    g.matchGame.isOn = variant == 0;
    g.localGroup.special = true;
    spinFive(g);
    rt->advance(2100);
    EXPECT_FALSE(app->myIAP.buy) << variant;
  }
}

}  // namespace
}  // namespace tz
