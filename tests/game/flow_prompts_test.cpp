// The in-game prompts: the powerup hint, the gem gift, the rating request
// and the boost notice.
#include "flow_fixture.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/word_input.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Opens the prompts on a resumed solo board by calling the showMessage methods directly, or by
// tracing the word that brings the hint. The tests then tap, press back, let time pass or leave
// the scene. What a prompt did is read from the texts on screen, the saved data, the powerup
// panel's ready flag, and a counter raised by the step handed to the prompt.
class Prompts : public FlowFixture {
 protected:
  // The tile set must be on disk before the scene is entered, since the visit resumes from it. The
  // payout of 60 matters: a board with payout 0 would start with a spin. A second call makes a new
  // app, so take the returned reference afresh.
  GameVisit& startBoard() {
    makeApp();
    writeTileSet(knownTileSet(120, 60));
    enterAndSettle();
    return game();
  }
};

TEST_F(Prompts, GiftSavesItsGemsAtOnceAndLeadsToThePanel) {
  GameVisit& g = startBoard();
  app->data.GLD = 40;
  g.showMessage.giftPowerup();
  EXPECT_TRUE(showsText("We're giving\nyou 500 gems!"));
  EXPECT_TRUE(showsText("Try buying Powerups!"));
  // Read before any tap, so the 40 + 500 = 540 gems must have been written by the opening itself
  // and not by the close.
  auto saved = readDoc("data.json");
  EXPECT_EQ(saved["GLD"], 540) << "on disk before any tap";
  EXPECT_EQ(saved["GF1"], true);
  g.showMessage.giftPowerup();  // a second opening gives nothing more
  EXPECT_EQ(app->data.GLD, 540);
  ASSERT_TRUE(tap(find("prompt powerup")));
  EXPECT_FALSE(g.showMessage.giftOn());
  EXPECT_FALSE(showsText("Try buying Powerups!"));
  EXPECT_TRUE(g.powerUp.ready);
  // Taken once the panel is open; on a running clock the 5000 ms below would cost five seconds.
  const int64_t t = g.soloGame.time();
  advance(5000);
  EXPECT_EQ(g.soloGame.time(), t) << "the clock stands under the panel";
}

TEST_F(Prompts, GiftClosesByTheBackKeyStep) {
  GameVisit& g = startBoard();
  g.showMessage.giftPowerup();
  ASSERT_TRUE(rt->stage().overlayStack().has("gift"));
  ASSERT_TRUE(rt->stage().overlayStack().back());
  EXPECT_FALSE(rt->stage().overlayStack().has("gift"));
  EXPECT_FALSE(g.showMessage.giftOn());
  EXPECT_FALSE(showsText("Try buying Powerups!"));
  // Unlike a tap on the button, closing by back does not lead on to the panel.
  EXPECT_FALSE(g.powerUp.ready);
}

// The hint of the 89th word goes with its board: nothing of it stays over
// the extend screen, the end screen or the next board, whose first trace
// counts.
TEST_F(Prompts, TheHintGoesWhenTheClockRunsOut) {
  makeApp();
  app->myDict.insert("DOG");
  app->myDict.insert("RIN");
  // giftPowerup leaves GF1 true, so this board starts as one whose gift was already given.
  app->data.GF1 = true;
  app->data.GLD = 0;
  app->data.CN = 0;
  app->saveData();
  writeTileSet(knownTileSet(62, 60));
  enterAndSettle();
  GameVisit& g = game();
  std::vector<std::string> used{"CAT"};
  // CAT plus W1 to W87 makes 88 words, matching the count given to resume; DOG, traced next, is
  // the 89th.
  for (int k = 1; k < 88; ++k) used.push_back("W" + std::to_string(k));
  g.word.resume(88, used);
  tztest::dragThrough(*rt, g, {6, 7, 8});
  ASSERT_TRUE(showsText("Tap here to use Powerups!"));
  // At most 140 * 500 = 70,000 ms, enough for the 62 seconds on the clock. The bound turns a clock
  // that never runs out into a failed assertion instead of an endless loop.
  for (int k = 0; k < 140 && !g.soloGame.extendOn && !g.userStats.isOn(); ++k) advance(500);
  ASSERT_TRUE(g.soloGame.extendOn || g.userStats.isOn());
  EXPECT_FALSE(showsText("Tap here to use Powerups!"));
  EXPECT_FALSE(rt->stage().overlayStack().has("hint"));
  if (g.soloGame.extendOn) {
    ASSERT_TRUE(tap(find("NO THANKS")));
  }
  advance(500);
  ASSERT_TRUE(g.userStats.isOn());
  EXPECT_FALSE(showsText("Tap here to use Powerups!"));
}

TEST_F(Prompts, HintLeadsToThePanelOrClosesWithInputBack) {
  for (bool onButton : {true, false}) {
    // A fresh board for both rounds, because the first one ends with the panel open.
    GameVisit& g = startBoard();
    g.showMessage.tryPowerup();
    EXPECT_TRUE(showsText("Tap here to use Powerups!"));
    EXPECT_FALSE(inputOn());
    if (onButton) {
      ASSERT_TRUE(tap(find("prompt powerup")));
      EXPECT_TRUE(g.powerUp.ready);
    } else {
      // A tap away from the button dismisses the hint and hands input back to the board.
      tapAt(20, 20);
      EXPECT_FALSE(g.powerUp.ready);
      EXPECT_TRUE(inputOn());
    }
    EXPECT_FALSE(showsText("Tap here to use Powerups!"));
  }
}

TEST_F(Prompts, SureTappedTwiceClosesOnceAndOpensTheRatePage) {
  GameVisit& g = startBoard();
  app->data.SP = 15;
  int ran = 0;
  g.showMessage.reviewRequest([&] { ++ran; });
  EXPECT_TRUE(showsText("Please give us a good\nrating.  Thank you!"));
  EXPECT_EQ(app->data.GF2, 15);
  EXPECT_EQ(g.localGroup.alpha(), 0.f);
  ASSERT_TRUE(tap(find("review sure")));
  // Whether these late taps find a button is left open; what counts is one opened page and GF2
  // staying -1, where a working "nope" would have kept 15.
  tap(find("review sure"));
  tap(find("review nope"));
  EXPECT_EQ(app->data.GF2, -1);
  EXPECT_EQ(rt->native().urls().size(), 1u);
  EXPECT_EQ(ran, 0) << "the close waits 500 ms";
  advance(600);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(g.showMessage.reviewOn);
  EXPECT_FALSE(showsText("RATE TAZZERIN"));
  EXPECT_EQ(g.localGroup.alpha(), 1.f);
  // Well past the 500 ms wait, to show that the extra taps queued no second run.
  advance(1000);
  EXPECT_EQ(ran, 1);
}

TEST_F(Prompts, NopeKeepsTheGameNumberOfTheRequest) {
  GameVisit& g = startBoard();
  app->data.SP = 37;
  int ran = 0;
  g.showMessage.reviewRequest([&] { ++ran; });
  ASSERT_TRUE(tap(find("review nope")));
  // No time has passed here: "nope" runs the step at once, while "sure" delays it.
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(app->data.GF2, 37);
  EXPECT_TRUE(rt->native().urls().empty());
}

// A prompt up when the scene is left goes with it, and its step never runs.
TEST_F(Prompts, PromptsGoWithTheSceneAndTheirStepsNeverRun) {
  GameVisit& g = startBoard();
  int ran = 0;
  g.showMessage.reviewRequest([&] { ++ran; });
  // Leaves the 500 ms close pending, so the scene is left while the step is still due; the 1000 ms
  // afterwards would have run it.
  ASSERT_TRUE(tap(find("review sure")));
  g.showMessage.giftPowerup();
  leaveGame();
  advance(1000);
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(showsText("RATE TAZZERIN"));
  EXPECT_FALSE(showsText("Try buying Powerups!"));
  EXPECT_FALSE(find("review sure"));
  EXPECT_FALSE(find("prompt catcher"));
}

TEST_F(Prompts, BoostNoticeNamesTheBoostOfTheBoard) {
  struct Case {
    int64_t nts;
    const char* name;
    const char* text;
  } cases[] = {
      {2, "TOP 2%", "You're using TOP 2% tiles.\nCreate more words and\nwin big!"},
      {1, "TOP 1%", "You're using TOP 1% tiles.\nCreate more words and\nwin big!"},
      {5, "WILD", "Use this wild card symbol\nto create more combos!"},
      {4, "PAIR", "You only need two of a kind\nto match gems!"},
  };
  for (const Case& c : cases) {
    GameVisit& g = startBoard();
    // Set after the board is up, so the notice comes from the direct call below and not from
    // entering the scene. NTS 3 has its own test.
    app->data.NTS = c.nts;
    int ran = 0;
    g.showMessage.boost([&] { ++ran; });
    EXPECT_TRUE(showsText(c.name)) << c.nts;
    EXPECT_TRUE(showsText(c.text)) << c.nts;
    EXPECT_TRUE(showsText("*** ACTIVATED ***"));
    EXPECT_TRUE(g.showMessage.boostShowing());
    ASSERT_TRUE(tap(find("boost close")));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(g.showMessage.boostShowing());
    EXPECT_FALSE(showsText(c.text));
  }
}

// A saved board with a boost: the notice's close puts the board back.
TEST_F(Prompts, BoostNoticeOfASavedBoardResumesIt) {
  makeApp();
  app->data.SP = 12;
  app->data.NTS = 3;
  app->saveData();
  writeTileSet(knownTileSet(90, 60));
  enterGame();
  GameVisit& g = game();
  EXPECT_TRUE(g.showMessage.boostShowing());
  EXPECT_TRUE(showsText("DOUBLE"));
  ASSERT_TRUE(tap(find("boost close")));
  // The clock starts 2600 ms after the intro begins, so at 3000 ms it has run for less than a
  // second and still reads 90.
  advance(3000);
  EXPECT_TRUE(g.soloGame.timerOn());
  EXPECT_EQ(g.soloGame.time(), 90);
  EXPECT_TRUE(inputOn());
}

}  // namespace
}  // namespace tz::testing
