/*
 * Plays the board's spin-in on the runtime's clock, which moves only when a test calls advance(),
 * and looks at tiles, reels and input at chosen moments. Each test deals a board with ready(),
 * sets the state it needs, starts the spin with spinFive() and then steps time. The cases cover a
 * full run, the states that hold input back, leaving by the back key, and the purchase offer that
 * may follow the last row.
 */
#include <gtest/gtest.h>

#include "game/get_tiles.h"
#include "board_fixture.h"
#include "store/shop.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {
namespace {

using testing::BoardFixture;

class BoardSpin : public BoardFixture {
 protected:
  // Replaces any earlier visit, so references to the old one die here. Tiles count from 1 while
  // these vectors count from 0: G[12] = 6 puts the wild gem on tile 13, in the third row of five.
  GameVisit& ready() {
    GameVisit& g = create();
    std::vector<int> L(20), G(20);
    for (int i = 0; i < 20; ++i) L[size_t(i)] = i + 1, G[size_t(i)] = 1 + i % 5;
    G[12] = 6;
    g.getTiles.putBoard(L, G);
    return g;
  }
  // Board input is on: the blocker lies at the back, the buttons are active.
  bool inputOn(GameVisit& g) {
    // The front of the child list is drawn first, so a blocker there lies beneath everything else
    // in the view.
    return view->children().front() == g.gfx.blockTouch && g.btn.spin.isActive;
  }
  // rfind with position 0 matches only at the start of the name, making this a prefix test. Needs
  // a visit, so call ready() first.
  int reels() {
    int n = 0;
    rt::forEachInDrawOrder(*visit->board.tileGroup(), [&](rt::DisplayObject& o) {
      n += o.name.rfind("reel", 0) == 0;
    });
    return n;
  }
  // No time passes between the calls, so all five start at the same moment.
  void spinFive(GameVisit& g) {
    for (int k = 0; k < 5; ++k) g.spinGroup.spinAnim();
  }
};

TEST_F(BoardSpin, RowsStopInTurnThenTheBoardFadesInAndInputReturns) {
  GameVisit& g = ready();
  g.sounds.spinAudio = rt->audio().loadSound("SND/oggPrip.ogg");
  spinFive(g);
  EXPECT_EQ(g.spinGroup.spinCount, 5);
  EXPECT_EQ(reels(), 25);
  rt->advance(700);  // row 1 stopped, row 2 spinning
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.board.tile(i).combo->alpha, 1) << i;
  for (int i = 6; i <= 20; ++i) EXPECT_EQ(g.board.tile(i).combo->alpha, 0) << i;
  rt->advance(1400);  // 2100: all four rows stopped
  EXPECT_EQ(reels(), 0);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.board.tile(i).combo->alpha, 1) << i;
  EXPECT_EQ(g.board.tile(13).comboFrame, 6);  // the wild gem shows once its row stops
  // At 2100 at least 2000 remain, so input cannot return before 4100. That is why it is still off
  // at 3900 and checked again at 4300.
  EXPECT_GE(g.touchGroup.blockLeft(), 2000);
  EXPECT_TRUE(g.touchGroup.blocking());  // the block runs
  EXPECT_FALSE(inputOn(g));
  rt->advance(1800);  // 3900
  EXPECT_FALSE(inputOn(g));
  rt->advance(400);  // 4300
  EXPECT_TRUE(inputOn(g));
  for (int i = 1; i <= 20; ++i) {
    EXPECT_FLOAT_EQ(g.board.tile(i).combo->alpha, 0.85f);
    EXPECT_FLOAT_EQ(g.board.tile(i).letter->alpha, 1);
  }
  // Plays are counted only if the sound's data was loaded.
  if (g.sounds.spinAudio && g.sounds.spinAudio->data) {
    int spins = 0;
    for (auto& p : rt->audio().played()) spins += p.path.find("oggPrip") != std::string::npos;
    EXPECT_EQ(spins, 20);  // five instances, four rows
  }
}

TEST_F(BoardSpin, NoReleaseWhileTheExtendScreenIsUpOrTheViewIsHidden) {
  GameVisit& g = ready();
  g.soloGame.extendOn = true;
  spinFive(g);
  // 4500 is later than the 4300 at which an ordinary spin has given input back, so input still
  // being off is not a matter of timing.
  rt->advance(4500);
  EXPECT_FALSE(inputOn(g));
  EXPECT_FALSE(g.touchGroup.blocking());

  // makeApp() destroys the first visit, so g must not be used from here on.
  makeApp();
  GameVisit& h = ready();
  view->alpha = 0;
  spinFive(h);
  rt->advance(4500);
  EXPECT_FALSE(inputOn(h));
  EXPECT_EQ(h.touchGroup.blockLeft(), 0);
}

TEST_F(BoardSpin, BackKeyStopsAtTheNextRowAndLeavesOnce) {
  GameVisit& g = ready();
  g.word.markDealt();
  g.userStats.setTileReady(true);  // a dealt board, as every spin-in follows one
  g.soloGame.setTime(77);
  spinFive(g);
  // Row 1 is still turning at 200. By 3200 an undisturbed spin would have shown all four rows, so
  // tile 6 at alpha 0 proves the stop.
  rt->advance(200);
  g.txt.backKeyTapped = true;
  rt->advance(3000);
  // The back key's exit ran: the board is saved with its clock.
  EXPECT_TRUE(g.txt.onBackCalled);
  EXPECT_EQ(readDoc("tileSet.json").value("MT", 0), 77);
  EXPECT_TRUE(g.txt.playAnimStopped);
  EXPECT_EQ(g.board.tile(6).combo->alpha, 0);  // row 2 never stopped
  EXPECT_FALSE(inputOn(g));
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
    // A fresh app for each case keeps a purchase flag or product from an earlier one out of the
    // result.
    makeApp();
    app->data.SP = c.SP;
    app->data.VWP = c.vwp;
    app->data.SWP = c.swp;
    app->data.GLD = c.gems;
    app->myIAP.validProducts.push_back(rt::StoreProduct{"p", "t", "d", "$1", 1});
    app->myDevice.networkConnection = [] { return true; };
    GameVisit& g = ready();
    // Set after the visit is built, so the chance is there when the spin starts whatever building
    // did to it.
    app->module<tz::GameRunState>().special = true;
    spinFive(g);
    rt->advance(2100);
    // What shows that one opened is the purchase flag and the clock it
    // paused; the player declines it.
    EXPECT_EQ(app->myIAP.buy, c.offered) << c.SP;
    Shop& shop = app->module<tz::Shop>();
    // Any of the sale screens may have opened, so each is closed in turn, also in the cases where
    // none did. The clock then runs only where an offer had been shown.
    shop.closeSaleNow();
    shop.swapCloseNow();
    shop.symbolCloseNow();
    shop.vowelCloseNow();
    shop.tileCloseNow();
    rt->advance(2000);
    EXPECT_EQ(g.soloGame.timerOn(), c.offered) << c.SP;
    EXPECT_EQ(app->module<tz::GameRunState>().special, !c.chanceUsed) << c.SP;
  }
}

// Each variant breaks one condition of a game that would otherwise get an offer: variant 0 has a
// product but is a match, variant 1 is solo with an empty product list.
TEST_F(BoardSpin, NoOfferInAMatchOrWithoutProducts) {
  for (int variant = 0; variant < 2; ++variant) {
    makeApp();
    app->data.SP = 10;
    app->myDevice.networkConnection = [] { return true; };
    if (variant == 0) app->myIAP.validProducts.push_back(rt::StoreProduct{});
    GameVisit& g = ready();
    g.matchGame.isOn = variant == 0;
    app->module<tz::GameRunState>().special = true;
    spinFive(g);
    rt->advance(2100);
    EXPECT_FALSE(app->myIAP.buy) << variant;
  }
}

}  // namespace
}  // namespace tz
