// The powerup panel, the six powerups and what they leave on disk.
#include "flow_fixture.h"
#include "platform/backends/render.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/transactions.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/word_input.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

using tztest::tileCentre;

// Each test resumes a known board, works the panel by taps on named nodes, and compares the tiles
// on screen with those in tileSet.json. Both are read into the same list of letter and gem pairs,
// so they can be compared directly.
class Powerups : public FlowFixture {
 protected:
  // A resumed board with `mt` seconds on a running clock.
  GameVisit& startBoard(int64_t mt = 120, BuildFlags flags = flagsFor(StoreBuild::Google)) {
    // Each call builds a new app, so the returned reference belongs to this visit alone. After
    // leaving and entering again, ask game() for the new one.
    makeApp(flags);
    writeTileSet(knownTileSet(mt, 60));
    enterAndSettle();
    return game();
  }
  void openPanel() {
    ASSERT_TRUE(tap(find("btn.powerUp")));
    ASSERT_TRUE(game().powerUp.ready);
  }
  bool tapCard(const std::string& label) { return tap(find("power " + label)); }
  void tapTile(int t) {
    rt::Point p = tileCentre(game(), t);
    tapAt(p.x, p.y);
  }
  // Tiles are numbered 1 to 20 but the list starts at 0, so tile 7 is found at index 6. Each pair
  // holds the letter frame first and the gem frame second.
  std::vector<std::pair<int, int>> boardNow() {
    std::vector<std::pair<int, int>> b;
    for (int i = 1; i <= 20; ++i) b.push_back({game().board.tile(i).letterFrame, game().board.tile(i).comboFrame});
    return b;
  }
  // The saved board's letters and gems, tile by tile.
  std::vector<std::pair<int, int>> savedBoard(const char* l = "CLTT", const char* c = "CCB") {
    // The file is read anew on each call, so the result is what has been saved by then. The
    // default keys give the board in play; CLTTN and CCBN give the board as dealt.
    auto j = readDoc("tileSet.json");
    std::vector<std::pair<int, int>> b;
    for (int i = 0; i < 20; ++i) b.push_back({j[l][i].get<int>(), j[c][i].get<int>()});
    return b;
  }
};

TEST_F(Powerups, PanelShowsFiveCardsWithPricesAndFreeMarks) {
  makeApp();
  // An owned Swap makes its card free. The flag is set and saved before the scene is entered,
  // which is why startBoard is not used here.
  app->data.SWP = true;
  app->saveData();
  writeTileSet(knownTileSet(120, 60));
  enterAndSettle();
  openPanel();
  for (const char* l : {"Swap", "Vowels", "Gemstone", "Top Flip", "Side Flip"})
    EXPECT_TRUE(showsText(l)) << l;
  auto cost = [&](const char* l) {
    // A missing card gives "(none)", so the comparison fails with a message instead of reading
    // through a null pointer.
    auto t = std::dynamic_pointer_cast<rt::Text>(find(std::string("power cost ") + l));
    return t ? t->text() : std::string("(none)");
  };
  EXPECT_EQ(cost("Swap"), "FREE");
  EXPECT_EQ(cost("Vowels"), "25");
  EXPECT_EQ(cost("Gemstone"), "25");
  EXPECT_EQ(cost("Top Flip"), "100");
  EXPECT_EQ(cost("Side Flip"), "100");
  EXPECT_FALSE(game().btn.spin.isActive) << "the board takes no input under the panel";
  EXPECT_FALSE(game().soloGame.timerOn());
}

// What a card does at the edge of each price.
TEST_F(Powerups, CardsStartOrRefuseAtTheEdgeOfTheirPrice) {
  struct Case {
    const char* card;
    int64_t gems, coins;
    bool ownsSwap;
    // The rows sit on both sides of a price: 50 gems start a Swap and 49 do not, 100 coins start a
    // flip and 99 do not. An owned Swap starts with no gems at all.
    const char* refusal;  // nullptr: the powerup starts
  } cases[] = {
      {"Swap", 50, 0, false, nullptr},
      {"Swap", 49, 0, false, "You don't have enough gems. Do you want to get some?"},
      {"Swap", 0, 0, true, nullptr},
      {"Vowels", 25, 0, false, nullptr},
      {"Gemstone", 24, 0, false, "You don't have enough gems. Do you want to get some?"},
      {"Top Flip", 0, 100, false, nullptr},
      {"Side Flip", 0, 99, false, "You don't have enough coins."},
  };
  for (const Case& c : cases) {
    makeApp();
    app->data.GLD = c.gems;
    app->data.CN = c.coins;
    app->data.SWP = c.ownsSwap;
    app->saveData();
    writeTileSet(knownTileSet(120, 60));
    enterAndSettle();
    openPanel();
    ASSERT_TRUE(tapCard(c.card)) << c.card;
    if (c.refusal) {
      EXPECT_TRUE(showsText(c.refusal)) << c.card << " " << c.gems << "/" << c.coins;
      EXPECT_TRUE(game().powerUp.ready) << "the panel stays";
      EXPECT_EQ(app->data.GLD, c.gems);
      EXPECT_EQ(app->data.CN, c.coins);
    } else {
      EXPECT_FALSE(game().powerUp.ready) << c.card;
      EXPECT_GE(app->data.GLD, 0);
      EXPECT_GE(app->data.CN, 0);
      // Swap with 50 gems ends at 50 - 50 = 0, and the owned one stays at 0 - 0 = 0. The flip
      // takes coins, so its gems must not change. Gemstone needs no price here because its row is
      // a refusal.
      const int64_t gemsPaid = std::string(c.card) == "Swap" ? (c.ownsSwap ? 0 : 50)
                               : std::string(c.card) == "Vowels" ? 25 : 0;
      EXPECT_EQ(app->data.GLD, c.gems - gemsPaid) << c.card;
    }
  }
}

// The balance is looked at again when the charge is taken.
TEST_F(Powerups, ChargeLooksAtTheBalanceAgain) {
  GameVisit& g = startBoard();
  app->data.GLD = 60;
  openPanel();
  // The card was built with 60 gems and so looked affordable. If the charge relied on that, the
  // balance would fall to 10 - 50 = -40; instead nothing is taken, the Swap count stays 0 and the
  // panel stays open.
  app->data.GLD = 10;  // spent since the panel was built
  ASSERT_TRUE(tapCard("Swap"));
  EXPECT_EQ(app->data.GLD, 10);
  EXPECT_EQ(app->data.PO[0], 0);
  EXPECT_TRUE(g.powerUp.ready);
  EXPECT_FALSE(g.txt.swapOpen);
}

TEST_F(Powerups, OpenPanelAndPowerupCostNoPlayTime) {
  GameVisit& g = startBoard(45);
  app->data.CN = 1000;
  app->data.CN = 1000;
  g.coins.reloadTotal();
  openPanel();
  // Ten seconds in the panel and the 2.5 seconds given to the flip must leave the clock at 45. The
  // first second comes off only in the last wait, after the timer is on again.
  advance(10000);
  ASSERT_TRUE(tapCard("Top Flip"));
  advance(1000);
  EXPECT_EQ(g.soloGame.time(), 45);
  EXPECT_FALSE(g.soloGame.timerOn()) << "the clock stands until the flip is done";
  advance(1500);  // the flip is done and the clock runs again
  EXPECT_TRUE(g.soloGame.timerOn());
  EXPECT_EQ(g.soloGame.time(), 45);
  EXPECT_TRUE(inputOn());
  advance(1000);
  EXPECT_EQ(g.soloGame.time(), 44);
  EXPECT_EQ(app->data.CN, 900);
  // The price has to show in both places, the saved data and the board's own total: 1000 - 100 =
  // 900.
  EXPECT_EQ(g.coins.total(), 900);
}

TEST_F(Powerups, ClosingThePanelGivesClockAndInputBack) {
  GameVisit& g = startBoard(80);
  openPanel();
  advance(5000);
  ASSERT_TRUE(tap(find("powerUp close")));
  advance(20);
  EXPECT_TRUE(g.soloGame.timerOn());
  EXPECT_EQ(g.soloGame.time(), 80);
  EXPECT_EQ(g.touchGroup.awardCount(), 0);
  EXPECT_TRUE(inputOn());
}

// Each flip mirrors the board; twice gives the board back.
TEST_F(Powerups, FlipsMirrorTheBoardAndTwiceRestoreIt) {
  struct Case {
    const char* card;
    // The board is four rows of five. Top Flip swaps rows, so tile 1 takes what tile 16 held and
    // tile 8 what 13 held. Side Flip mirrors within a row, so 7 takes what 9 held while the middle
    // column, such as 3 and 8, stays.
    std::vector<std::pair<int, int>> fromTo;  // tile now holds what tile held
  } cases[] = {
      {"Top Flip", {{1, 16}, {20, 5}, {8, 13}, {13, 8}}},
      {"Side Flip", {{1, 5}, {5, 1}, {3, 3}, {8, 8}, {13, 13}, {18, 18}, {7, 9}}},
  };
  for (const Case& c : cases) {
    GameVisit& g = startBoard();
    app->data.CN = 500;
    app->data.CN = 500;
    g.coins.reloadTotal();
    const auto before = boardNow();
    // The dealt board is kept apart from the board in play, so a flip must change CLTT and CCB and
    // leave CLTTN and CCBN as they were.
    const auto dealt = savedBoard("CLTTN", "CCBN");
    openPanel();
    ASSERT_TRUE(tapCard(c.card));
    advance(2500);
    const auto after1 = boardNow();
    for (auto [to, from] : c.fromTo)
      EXPECT_EQ(after1[size_t(to - 1)], before[size_t(from - 1)]) << c.card << " tile " << to;
    EXPECT_EQ(savedBoard(), after1) << "the saved board is the one on screen";
    EXPECT_EQ(savedBoard("CLTTN", "CCBN"), dealt) << "the dealt board stays";
    EXPECT_TRUE(inputOn());
    openPanel();
    ASSERT_TRUE(tapCard(c.card));
    advance(2500);
    EXPECT_EQ(boardNow(), before) << c.card;
    // Two flips at 100 coins each: 500 - 200 = 300.
    EXPECT_EQ(app->data.CN, 300);
    EXPECT_EQ(readDoc("data.json")["CN"], 300);
  }
}

TEST_F(Powerups, SwapOfTheFirstAndLastTileTradesLettersAndGems) {
  GameVisit& g = startBoard();
  app->data.GLD = 200;
  const auto before = boardNow();
  openPanel();
  ASSERT_TRUE(tapCard("Swap"));
  advance(20);
  EXPECT_TRUE(showsText("Select two tiles\nyou want to swap."));
  EXPECT_TRUE(g.txt.swapOpen);
  // The first tap only dismisses the instruction, so the tile picks have to come after it.
  tapAt(10, 10);  // closes the instruction
  tapTile(1);
  tapTile(1);  // the same tile again is not a second pick
  EXPECT_TRUE(g.txt.swapOpen);
  tapTile(20);
  advance(1400);
  auto after1 = boardNow();
  EXPECT_EQ(after1[0], before[19]);
  EXPECT_EQ(after1[19], before[0]);
  // The 18 tiles between the two picks must keep both letter and gem.
  for (int i = 2; i <= 19; ++i) EXPECT_EQ(after1[size_t(i - 1)], before[size_t(i - 1)]) << i;
  EXPECT_FALSE(g.txt.swapOpen);
  EXPECT_EQ(savedBoard(), after1);
  EXPECT_EQ(app->data.GLD, 150);
  EXPECT_EQ(app->data.PO[0], 1);
  EXPECT_EQ(readDoc("data.json")["GLD"], 150);
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(g.soloGame.timerOn());
}

TEST_F(Powerups, FourthSwapOnOneBoardIsRefused) {
  GameVisit& g = startBoard();
  app->data.GLD = 1000;
  // Each round has to go through the panel, the instruction and two picks, then wait for the swap
  // to end. The check at the end of the round keeps a swap still open from upsetting the next one.
  for (int n = 1; n <= 3; ++n) {
    openPanel();
    ASSERT_TRUE(tapCard("Swap"));
    advance(20);
    tapAt(10, 10);
    tapTile(2);
    tapTile(3);
    advance(1400);
    ASSERT_FALSE(g.txt.swapOpen) << n;
  }
  EXPECT_EQ(app->data.PO[0], 3);
  openPanel();
  ASSERT_TRUE(tapCard("Swap"));
  EXPECT_TRUE(showsText(
      "You are not allowed to use this powerup more than three times per spin."));
  EXPECT_FALSE(g.txt.swapOpen);
  // Three swaps at 50 gems leave 1000 - 150 = 850. The fourth is refused for the count and not for
  // the balance, so neither figure moves.
  EXPECT_EQ(app->data.GLD, 850);
  EXPECT_EQ(app->data.PO[0], 3);
}

TEST_F(Powerups, VowelsAndGemstoneChangeThePickedTile) {
  struct Case {
    const char* card;
    int choice;
    bool letter;
  } cases[] = {{"Vowels", 2, true}, {"Gemstone", 4, false}};
  for (const Case& c : cases) {
    GameVisit& g = startBoard();
    app->data.GLD = 100;
    const auto before = boardNow();
    openPanel();
    ASSERT_TRUE(tapCard(c.card));
    advance(20);
    EXPECT_TRUE(showsText("Select a tile you\nwant to change."));
    tapAt(10, 10);
    tapTile(7);
    advance(150);
    EXPECT_TRUE(showsText("Pick a New Tile"));
    // The choice's number is also the frame expected on the tile. Vowels may change only the
    // letter and Gemstone only the gem, so the other half of the pair is compared with the board
    // before.
    ASSERT_TRUE(tap(find("choice " + std::to_string(c.choice))));
    advance(800);
    auto now = boardNow();
    if (c.letter) {
      EXPECT_EQ(now[6].first, c.choice) << "E";
      EXPECT_EQ(now[6].second, before[6].second);
    } else {
      EXPECT_EQ(now[6].second, c.choice);
      EXPECT_EQ(now[6].first, before[6].first);
    }
    EXPECT_EQ(savedBoard(), now);
    EXPECT_EQ(app->data.GLD, 75);
    EXPECT_FALSE(g.txt.vowelOpen || g.txt.symbolOpen);
    EXPECT_TRUE(inputOn());
    EXPECT_TRUE(g.soloGame.timerOn());
  }
}

TEST_F(Powerups, BoughtSTileChangesTheTouchedTileOnce) {
  GameVisit& g = startBoard();
  const auto before = boardNow();
  PowerUp::tileSStep(*app)();
  EXPECT_TRUE(showsText("Select a tile you\nwant to change\nthe letter to S."));
  tapAt(10, 10);
  tapTile(9);
  // Just 50 ms after the first pick the change is still under way, the moment at which a second
  // tap could be taken as another pick.
  advance(50);
  tapTile(10);  // no second S
  advance(800);
  auto now = boardNow();
  EXPECT_EQ(now[8].first, tztest::letterIndex('S'));
  EXPECT_EQ(now[8].second, before[8].second);
  EXPECT_EQ(now[9], before[9]);
  EXPECT_EQ(savedBoard(), now);
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(g.soloGame.timerOn());
}

TEST_F(Powerups, STileGrantedAfterTheSceneWasLeftWaitsForTheNextBoard) {
  startBoard();
  const Step grant = PowerUp::tileSStep(*app);
  leaveGame();
  grant();  // the store's grant arrives in the menu
  EXPECT_TRUE(app->module<tz::Shop>().tileWaiting());
  enterAndSettle();
  EXPECT_FALSE(app->module<tz::Shop>().tileWaiting());
  EXPECT_TRUE(showsText("Select a tile you\nwant to change\nthe letter to S."));
}

TEST_F(Powerups, HelpCardHidesThePanelAndATapBringsItBack) {
  startBoard();
  openPanel();
  ASSERT_TRUE(tap(find("power help Gemstone")));
  EXPECT_TRUE(game().powerUp.power.helpOpen());
  EXPECT_TRUE(showsText(Power::helpText(PowerId::Gemstone)));
  EXPECT_FALSE(showsText("Top Flip")) << "the panel is hidden under the card";
  ASSERT_TRUE(tap(find("power help close")));
  EXPECT_FALSE(game().powerUp.power.helpOpen());
  EXPECT_TRUE(showsText("Top Flip"));
}

// "Add Gems" leads to the store and its close rebuilds the panel with what
// was traded; with and without purchases.
TEST_F(Powerups, AddGemsStoreCloseRebuildsThePanel) {
  for (bool purchases : {true, false}) {
    startBoard(120, flagsFor(StoreBuild::Google, Edition::Standard, purchases));
    app->data.GLD = 0;
    openPanel();
    ASSERT_TRUE(tap(find("powerUp add gems")));
    EXPECT_TRUE(app->module<tz::Shop>().shopOpen);
    EXPECT_FALSE(find("powerUp panel"));
    EXPECT_TRUE(game().powerUp.ready);
    app->data.GLD = 100;  // bought or traded
    ASSERT_TRUE(tap(find("shop close"))) << purchases;
    advance(300);
    EXPECT_TRUE(find("powerUp panel")) << purchases;
    auto gems = std::dynamic_pointer_cast<rt::Text>(find("powerUp gems"));
    ASSERT_TRUE(gems);
    EXPECT_EQ(gems->text(), "100");
    EXPECT_EQ(game().powerUp.cardAction(PowerId::Swap), PowerUp::CardAction::Start);
    EXPECT_FALSE(game().soloGame.timerOn());
  }
}

TEST_F(Powerups, PowerupBeforeAnyBoardAsksForASpin) {
  GameVisit& g = startBoard();
  g.userStats.setTileReady(false);  // as before the first deal
  // With 1000 coins the flip is affordable, so the refusal can only come from the board not being
  // ready.
  app->data.CN = 1000;
  g.coins.reloadTotal();
  g.powerUp.show();
  ASSERT_TRUE(tapCard("Top Flip"));
  EXPECT_TRUE(showsText("Please spin before\nyou use powerup."));
  EXPECT_TRUE(g.powerUp.ready);
  EXPECT_EQ(app->data.CN, 1000) << "nothing charged";
}

// In a match the match counters count, and the solo ones stay.
TEST_F(Powerups, MatchGameCountsOnTheMatchCounters) {
  GameVisit& g = startBoard();
  g.matchGame.isOn = true;
  app->data.GLD = 100;
  // The first match counter is already at the limit of three while the solo count is not, so Limit
  // shows which counter was read. Vowels then raises the second match counter and leaves its solo
  // counterpart at 0.
  app->data.POM = {3, 0, 0};
  g.powerUp.show();  // the match's button gate is not what is tested here
  EXPECT_EQ(g.powerUp.cardAction(PowerId::Swap), PowerUp::CardAction::Limit) << "the match's Swap count";
  ASSERT_TRUE(tapCard("Vowels"));
  EXPECT_EQ(app->data.POM[1], 1);
  EXPECT_EQ(app->data.PO[1], 0);
  EXPECT_EQ(app->data.GLD, 75);
}

// Leaving mid-powerup: nothing fires into the left visit, the price stays
// paid and the next visit plays on.
TEST_F(Powerups, LeavingDuringAPowerupLeavesNothingBehind) {
  for (const char* card : {"Swap", "Top Flip"}) {
    GameVisit& g = startBoard();
    app->data.GLD = 100;
    app->data.CN = 500;
    app->data.CN = 500;
    g.coins.reloadTotal();
    openPanel();
    ASSERT_TRUE(tapCard(card));
    // At this point Swap is still waiting for its picks, and Top Flip, which is given 2.5 seconds
    // elsewhere, is still moving.
    advance(700);
    leaveGame();
    // Time passes in the menu so that a timer left over from the powerup would fire now, with its
    // visit already gone.
    advance(3000);
    EXPECT_FALSE(find("powerUp strip")) << card;
    EXPECT_FALSE(find("powerUp panel")) << card;
    // Swap leaves 50 of the 100 gems, Top Flip 400 of the 500 coins; leaving gives neither price
    // back.
    EXPECT_TRUE(app->data.GLD == 50 || app->data.CN == 400) << card;
    enterAndSettle();
    EXPECT_TRUE(inputOn()) << card;
    EXPECT_FALSE(game().txt.swapOpen);
    EXPECT_EQ(game().touchGroup.awardCount(), 0);
  }
}

// The word's gem rotation hands input back 1.1 s after it began; a flip
// started from the hint bubble before then keeps input off until the flip
// has finished, and the panel keeps the board's buttons hidden meanwhile.
TEST_F(Powerups, AFlipKeepsInputOffUntilItFinishesWhoeverResumesTouch) {
  GameVisit& g = startBoard();
  app->data.CN = 500;
  app->data.CN = 500;
  g.coins.reloadTotal();
  g.combo.rotateGems();
  g.showMessage.tryPowerup();
  ASSERT_TRUE(tap(find("prompt powerup")));
  ASSERT_TRUE(g.powerUp.ready);
  advance(300);
  ASSERT_TRUE(tapCard("Top Flip"));
  // Taken right after the tap and compared again at the end: the tiles hold their new values at
  // once, and the flip that follows is movement only.
  const auto flipped = boardNow();
  // It is now 1600 ms since the rotation began, past its hand-over at 1100, but only 1300 ms into
  // the flip. Input that is on here would have been switched on by the rotation.
  advance(1300);  // the rotation has handed over; the flip still moves
  EXPECT_FALSE(inputOn()) << "mid-flip";
  EXPECT_FALSE(g.btn.spin.isActive);
  EXPECT_TRUE(rt->stage().overlayStack().has("powerUp flip"));
  advance(1500);
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(rt->stage().overlayStack().empty());
  EXPECT_EQ(boardNow(), flipped);
}

// The 89th word brings the hint while its gems turn; the panel it opens
// covers the board, so the turning copy and the word's coins go with it.
// The panel may open before the turn has begun (the hint comes with the
// word; the gems turn 100 ms later) or while it runs.
TEST_F(Powerups, APanelOpenedDuringTheGemRotationShowsNothingOfTheBoard) {
  for (int64_t at : {20, 150}) {
  SCOPED_TRACE(at);
  GameVisit& g = startBoard();
  app->myDict.insert("DOG");
  app->data.GF1 = true;
  std::vector<std::string> used{"CAT"};
  for (int k = 1; k < 88; ++k) used.push_back("W" + std::to_string(k));
  g.word.resume(88, used);
  tztest::dragThrough(*rt, g, {6, 7, 8});
  ASSERT_TRUE(showsText("Tap here to use Powerups!"));
  advance(at);
  EXPECT_EQ(find("rotateCopy") != nullptr, at > 100);
  ASSERT_TRUE(tap(find("prompt powerup")));
  ASSERT_TRUE(g.powerUp.ready);
  auto under = [](const rt::DisplayObject* o, const char* name) {
    for (; o; o = o->parent())
      if (o->name == name) return true;
    return false;
  };
  for (int t = 0; t <= 1500; t += 100) {
    const rt::DrawnLayout l =
        rt::drawnLayout(rt->stage(), rt::installTextMeasurer(*rt), rt->config().resourceDir);
    int board = 0, coins = 0;
    for (const rt::DrawnBox& b : l.boxes) {
      board += under(b.object, "rotateCopy");
      coins += b.effect;
    }
    EXPECT_EQ(board, 0) << "pieces of the turning board at " << t << " ms";
    EXPECT_EQ(coins, 0) << "coins over the panel at " << t << " ms";
    advance(100);
  }
  EXPECT_TRUE(g.powerUp.ready);
  }
}

TEST_F(Powerups, ThePanelKeepsTheBoardsButtonsHiddenWhenARotationEndsUnderIt) {
  GameVisit& g = startBoard();
  g.combo.rotateGems();
  g.showMessage.tryPowerup();
  ASSERT_TRUE(tap(find("prompt powerup")));
  ASSERT_TRUE(g.powerUp.ready);
  // 1500 ms is past the rotation's 1100, so its hand-over has run. The buttons must stay hidden
  // until the panel itself closes.
  advance(1500);  // the rotation's hand-over comes while the panel is up
  EXPECT_EQ(g.btn.spin.button->alpha, 0);
  EXPECT_FALSE(g.btn.menu.isActive);
  EXPECT_FALSE(inputOn());
  ASSERT_TRUE(tap(find("powerUp close")));
  advance(20);
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(g.btn.spin.button->alpha, 1);
}

constexpr const char* kSPick = "Select a tile you\nwant to change\nthe letter to S.";

// An "S" bought through the store, from its transaction to the pick on the
// board (the alert dismissed where the build shows one).
void grantS(rt::Runtime& rt, const std::string& id) {
  rt.store().injectTransaction("purchased", productId(7), {{"identifier", id}});
  rt.advance(1);
  rt.runPosted();
  while (rt.native().pressAlert(1)) rt.runPosted();
  rt.advance(10);
  rt.runPosted();
}

// A bought S is owed until it is placed: the back key (the first press
// closes the instruction, the second leaves the game) and a kill only put
// it off; the next solo board offers it again.
TEST_F(Powerups, ABoughtSIsOwedUntilPlacedThroughTheBackKeyAndAKill) {
  for (StoreBuild b : {StoreBuild::Google, StoreBuild::Kindle}) {
    startBoard(120, flagsFor(b));
    startStore(*app);
    grantS(*rt, "S-1");
    ASSERT_TRUE(showsText(kSPick)) << int(b);
    EXPECT_EQ(readDoc("purchases.json")["owedS"], 1);
    EXPECT_TRUE(key("back"));
    EXPECT_FALSE(showsText(kSPick)) << "the first press closes the instruction";
    EXPECT_EQ(rt->scenes().current(), "game");
    EXPECT_TRUE(key("back"));
    advance(3000);
    EXPECT_NE(rt->scenes().current(), "game") << "the second leaves the game";
    EXPECT_EQ(readDoc("purchases.json")["owedS"], 1) << "and the S is still owed";

    // Killed there: the next run's solo board offers it.
    makeApp(flagsFor(b));
    enterAndSettle();
    ASSERT_TRUE(showsText(kSPick)) << int(b);
    tapAt(10, 10);
    tapTile(9);
    advance(800);
    EXPECT_EQ(boardNow()[8].first, tztest::letterIndex('S'));
    EXPECT_EQ(savedBoard()[8].first, tztest::letterIndex('S'));
    EXPECT_EQ(readDoc("purchases.json")["owedS"], 0) << "placed: owed no more";
    leaveGame();
    enterAndSettle();
    EXPECT_FALSE(showsText(kSPick)) << "one S, placed once";
    TearDown();
  }
}

// An S granted while no board is on screen is kept on disk, so quitting
// loses nothing; two bought are offered one after the other.
TEST_F(Powerups, AnSGrantedInTheMenuWaitsOnDisk) {
  makeApp();
  startStore(*app);
  grantS(*rt, "S-1");
  grantS(*rt, "S-2");
  EXPECT_EQ(readDoc("purchases.json")["owedS"], 2);
  makeApp();  // quit, and start again
  writeTileSet(knownTileSet(120, 60));
  enterAndSettle();
  ASSERT_TRUE(showsText(kSPick));
  tapAt(10, 10);
  tapTile(9);
  advance(800);
  EXPECT_TRUE(showsText(kSPick)) << "the second S follows";
  tapAt(10, 10);
  tapTile(10);
  advance(800);
  EXPECT_EQ(savedBoard()[8].first, tztest::letterIndex('S'));
  EXPECT_EQ(savedBoard()[9].first, tztest::letterIndex('S'));
  EXPECT_EQ(readDoc("purchases.json")["owedS"], 0);
  EXPECT_TRUE(inputOn());
}

// The back key over a gem-paid pick (the choice box of Vowels or Gemstone,
// Swap's instruction or its first tile) closes the pick and gives back the
// gems and the use; the game goes on.
TEST_F(Powerups, TheBackKeyOverAGemPaidPickGivesTheGemsBack) {
  struct Case {
    const char* card;
    int tiles;  // tiles picked before the back key
    bool owned;
    int counter;
  } cases[] = {{"Vowels", 1, false, 1}, {"Gemstone", 1, false, 2}, {"Swap", 0, false, 0},
               {"Swap", 1, false, 0},   {"Vowels", 1, true, 1}};
  for (const Case& c : cases) {
    GameVisit& g = startBoard();
    app->data.GLD = 100;
    app->data.VWP = c.owned;
    const auto before = boardNow();
    openPanel();
    ASSERT_TRUE(tapCard(c.card));
    advance(20);
    if (c.tiles > 0) {
      tapAt(10, 10);  // the instruction goes
      tapTile(7);
      advance(150);
    }
    if (std::string(c.card) != "Swap" && c.tiles > 0) {
      ASSERT_TRUE(showsText("Pick a New Tile")) << c.card;
    }
    EXPECT_TRUE(key("back"));
    advance(500);
    EXPECT_EQ(rt->scenes().current(), "game") << c.card;
    EXPECT_EQ(app->data.GLD, 100) << c.card << " " << c.tiles;
    EXPECT_EQ(app->data.PO[size_t(c.counter)], 0) << c.card;
    EXPECT_EQ(readDoc("data.json")["GLD"], 100) << c.card;
    EXPECT_FALSE(showsText("Pick a New Tile")) << c.card;
    EXPECT_FALSE(find("powerUp strip")) << c.card;
    EXPECT_FALSE(g.txt.swapOpen || g.txt.vowelOpen || g.txt.symbolOpen) << c.card;
    EXPECT_EQ(boardNow(), before) << c.card;
    EXPECT_TRUE(inputOn()) << c.card;
    EXPECT_TRUE(g.soloGame.timerOn()) << c.card;
    EXPECT_TRUE(rt->stage().overlayStack().empty()) << c.card;
    // The powerup can be used again at its price.
    openPanel();
    ASSERT_TRUE(tapCard(c.card));
    EXPECT_EQ(app->data.GLD, c.owned ? 100 : 100 - Power::cost(c.counter == 0   ? PowerId::Swap
                                                              : c.counter == 1 ? PowerId::Vowels
                                                                               : PowerId::Gemstone));
    TearDown();
  }
}

}  // namespace
}  // namespace tz::testing
