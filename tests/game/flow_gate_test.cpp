// The input gate's timed block and refusals, the counters, dots and the
// message line.
#include "flow_fixture.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Checks the input gate, the counters and the message line on a resumed board with 120 seconds
// left and 60 coins. The tests mostly call the parts of the visit directly and set their flags by
// hand instead of tapping, so each rule can be tried alone. SetUp waits for the intro to pass, and
// the tests start with input on. After a value is changed, the matching update call has to follow
// before the screen is checked.
class FlowGate : public FlowFixture {
 protected:
  void SetUp() override {
    resumeKnownBoard(120, 60);
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // board that is not ready.
    ASSERT_TRUE(inputOn()) << "the resumed board should be playable after its intro";
  }
};

// The block ends one tick late: with 600 ms input is still off at 600 and at 699, and comes back
// at 700. The three lengths run on one visit, so each block must also leave nothing over for the
// next.
TEST_F(FlowGate, TimedBlockGivesInputBackOnTheTickAfterItRunsOut) {
  for (int64_t n : {100, 600, 2600}) {
    SCOPED_TRACE(n);
    GameVisit& g = game();
    g.touchGroup.holdAtLeast(n);
    g.touchGroup.startTimer();
    // Tick by tick the block holds input off, also against a resume.
    for (int64_t t = 100; t <= n; t += 100) {
      advance(100);
      // A resume during the block must be refused, or other code could cut the block short.
      g.touchGroup.resumeTouchNow();
      ASSERT_FALSE(inputOn()) << "at " << t << " ms";
    }
    advance(99);
    EXPECT_FALSE(inputOn());
    advance(1);  // n + 100 ms
    EXPECT_TRUE(inputOn());
    EXPECT_FALSE(g.touchGroup.blocking());
    EXPECT_EQ(g.touchGroup.blockLeft(), 0);
  }
}

TEST_F(FlowGate, CancelledBlockLeavesInputOff) {
  GameVisit& g = game();
  g.touchGroup.holdAtLeast(1000);
  g.touchGroup.startTimer();
  advance(300);
  // Cancelling clears the time left but does not give input back; whoever cancels has to resume
  // it.
  g.touchGroup.cancelTimer();
  // Longer than the 1000 ms hold, so a timer still running would have shown itself.
  advance(2000);
  EXPECT_FALSE(inputOn());
  EXPECT_EQ(g.touchGroup.blockLeft(), 0);
  g.touchGroup.resumeTouchNow();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowGate, ResumeIsRefusedWhileTheExtendScreenIsUp) {
  GameVisit& g = game();
  g.touchGroup.endTouchNow();
  g.soloGame.extendOn = true;
  g.touchGroup.resumeTouchNow();
  EXPECT_FALSE(inputOn());
  g.soloGame.extendOn = false;
  g.touchGroup.resumeTouchNow();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowGate, EndTouchDoesNothingWhileTheSceneIsLeft) {
  GameVisit& g = game();
  g.txt.sceneChange = true;
  g.touchGroup.endTouchNow();
  EXPECT_TRUE(inputOn());
  // The first flag is cleared before the second is set, which shows that either one alone is
  // enough.
  g.txt.sceneChange = false;
  g.txt.onBackCalled = true;
  g.touchGroup.endTouchNow();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowGate, FirstResumeOfAMatchSetsItsClock) {
  GameVisit& g = game();
  g.touchGroup.endTouchNow();
  // With a match on, the resume finds a clock without a value and starts it at 180; the solo clock
  // keeps its own time.
  g.matchGame.isOn = true;
  ASSERT_FALSE(g.matchGame.time().has_value()) << "a clock never set";
  const int64_t solo = g.soloGame.time();
  g.touchGroup.resumeTouchNow();
  EXPECT_EQ(g.matchGame.time(), 180);
  EXPECT_EQ(g.soloGame.time(), solo);
}

// Dots fill in fives and start over: 25 lights five, 26 lights one. The rows fit a mark of "T" in
// the last five of each 25, such as 21 to 25 and 49, and "+" elsewhere.
TEST_F(FlowGate, DotsAndMarkFollowTheValidCount) {
  struct Case {
    int64_t count;
    int lit;
    const char* mark;
  };
  for (const Case& c : {Case{0, 0, "+"}, Case{5, 5, "+"}, Case{21, 1, "T"}, Case{25, 5, "T"},
                        Case{26, 1, "+"}, Case{49, 4, "T"}}) {
    SCOPED_TRACE(c.count);
    GameVisit& g = game();
    g.word.resume(c.count, g.word.usedWords());
    g.showMessage.updateDots();
    int lit = 0;
    for (int i = 1; i <= 5; ++i) {
      const float a = g.gfx.wordCount[i]->alpha;
      EXPECT_TRUE(a == 1.f || a == 0.25f);
      if (a == 1.f) {
        ++lit;
        // Fails on a gap: with dots 1 and 3 lit, the count is 2 when i is 3.
        EXPECT_EQ(lit, i) << "lit dots come first";
      }
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(g.txt.wordCount->text(), c.mark);
  }
}

TEST_F(FlowGate, BestPayoutsTakeOnlyAPayoutAboveARow) {
  GameVisit& g = game();
  PayoutTable t{};
  // Rows run from 1100 down to 100 and fill the table, so a new payout has to beat the last row to
  // get in.
  for (int r = 1; r <= 11; ++r) t[r] = {int64_t(1200 - 100 * r), r};  // lowest row 100
  app->data.BPT = bestPayoutsFrom(t);
  // Makes the coins part take over the table just written to the record.
  g.coins.enter();
  g.coins.setPayout(100);
  g.showMessage.updateCoins();
  EXPECT_EQ(g.coins.bestPayout(), t) << "a payout equal to the lowest row changes nothing";

  g.coins.setPayout(101);
  g.showMessage.updateCoins();
  EXPECT_NE(g.coins.bestPayout(), t);
  // The record is updated along with the table in memory, not at some later save.
  EXPECT_EQ(payoutTableFromJson(app->data.raw()["BPT"]), g.coins.bestPayout());
  EXPECT_EQ(g.txt.payout->text(), "101");
}

TEST_F(FlowGate, MatchUnderDoubleChangesNoBestPayout) {
  GameVisit& g = game();
  // NTS 3 is the value a paid Double leaves.
  app->data.NTS = 3;
  app->data.BP = 10;
  app->data.BPD = 10;
  g.matchGame.isOn = true;
  g.coins.setPayout(5000);
  g.showMessage.updateCoins();
  EXPECT_EQ(app->data.BP, 10);
  EXPECT_EQ(app->data.BPD, 10);
  // The same payout counts once the match is off, but goes to BPD; BP stays at 10, so boards under
  // Double keep a best of their own.
  g.matchGame.isOn = false;
  g.showMessage.updateCoins();
  EXPECT_EQ(app->data.BPD, 5000);
  EXPECT_EQ(app->data.BP, 10);
}

TEST_F(FlowGate, CountersShowThousandsCommas) {
  GameVisit& g = game();
  app->data.CN = 1234567;
  g.coins.reloadTotal();
  g.coins.setPayout(32000);
  g.showMessage.updateCoins();
  EXPECT_EQ(g.txt.coins->text(), "1,234,567");
  EXPECT_EQ(g.txt.payout->text(), "32,000");
}

TEST_F(FlowGate, MessageLineShowsOneVerdictAtATime) {
  GameVisit& g = game();
  g.word.addWin(60);
  g.showMessage.wordCreated("CAT");
  EXPECT_TRUE(showsText("CAT (60 coins)"));

  g.txt.inProgress = false;
  g.showMessage.hidePrevWord();
  EXPECT_FALSE(showsText("CAT (60 coins)"));
  g.showMessage.alreadyUsed("CAT");
  EXPECT_TRUE(showsText("CAT is already used."));

  g.showMessage.done();
  g.showMessage.invalidWord("CTA");
  EXPECT_TRUE(showsText("CTA is not a valid word."));
  EXPECT_FALSE(showsText("CAT is already used."));

  g.showMessage.done();
  g.showMessage.noJump();
  EXPECT_TRUE(showsText("Jumping over tiles is not allowed."));

  // A cascade step raises the word's coins on the line.
  g.showMessage.done();
  // The 60 won at the start of the test outlives startTrace and setCurrent, so 2000 more shows
  // 2060. Unlike the counters, this line has no thousands comma.
  g.word.startTrace("C");
  g.word.setCurrent("CAT");
  g.word.addWin(2000);  // the award on top of the word's 60
  g.showMessage.coinsPostComboAward();
  EXPECT_TRUE(showsText("CAT (2060 coins)"));
}

TEST_F(FlowGate, HideAllAndShowAllTakeTheBoardAwayAndBack) {
  GameVisit& g = game();
  g.touchGroup.hideAll();
  EXPECT_FALSE(inputOn());
  EXPECT_EQ(g.board.tileGroup()->alpha, 0);
  EXPECT_EQ(g.gfx.coinsGroup->alpha, 0);
  EXPECT_EQ(g.btn.menu.button->alpha, 0);
  // Paused by hand first, so that a running clock afterwards can only come from showAll.
  g.soloGame.pauseTimer();
  g.touchGroup.showAll();
  EXPECT_TRUE(inputOn());
  EXPECT_TRUE(g.soloGame.timerOn()) << "showAll resumes the clock";
  EXPECT_EQ(g.board.tileGroup()->alpha, 1);
  // The combo picture rests at 0.85, so showAll has to bring back each object's own alpha and not
  // set them all to 1.
  EXPECT_FLOAT_EQ(g.board.tile(7).combo->alpha, 0.85f);
  EXPECT_EQ(g.board.tile(7).letter->alpha, 1);
}

}  // namespace
}  // namespace tz::testing
