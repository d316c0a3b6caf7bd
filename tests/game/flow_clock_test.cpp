// The solo clock, its end, the extend screen's offers and the steps parked
// while it is up.
#include "flow_fixture.h"
#include "shell/popup.h"
#include "store/transactions.h"
#include "game/coins.h"
#include "game/end_game.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Puts a saved board in place and lets the game resume it. In that file MT is the time left and
// MMT all the time the board has been given so far, and MMT decides which extensions are offered.
class FlowClock : public FlowFixture {
 protected:
  // Resumes a board with payout (no spin) and `mt` seconds, with the clock
  // running once this returns.
  void startBoard(int64_t mt, int64_t mmt = 120, BuildFlags flags = flagsFor(StoreBuild::Google)) {
    makeApp(flags);
    auto ts = knownTileSet(mt, 60);
    ts["MMT"] = mmt;
    writeTileSet(ts);
    enterAndSettle();
    // Taken once the board has settled, so ended() counts from this board on.
    gamesBefore = app->data.SP;
  }
  // Games ended since startBoard: each end leads to a new, counted board.
  int ended() const { return int(app->data.SP - gamesBefore); }
  // Runs the clock out: the tick that finds 0 opens the end.
  void runOut() {
    // A clock at 37 needs 38 seconds: 37 ticks to reach 0 and one more to find it there. At 0 a
    // single tick is enough.
    advance(1000 * (game().soloGame.time() + 1));
  }
  double gamesBefore = 0;
};

TEST_F(FlowClock, ShowsZeroForOneTickThenOpensTheExtendScreen) {
  startBoard(120);
  GameVisit& g = game();
  EXPECT_TRUE(g.soloGame.timerOn());
  advance(400);  // between ticks
  EXPECT_EQ(g.txt.timeLeft->text(), "02:00");
  // 1.4 seconds have passed, which is one tick. The 400 ms keep the later checks between ticks as
  // well, so none depends on what runs first at a full second.
  advance(1000);
  EXPECT_EQ(g.txt.timeLeft->text(), "01:59");
  advance(119 * 1000);
  EXPECT_EQ(g.txt.timeLeft->text(), "00:00");
  EXPECT_FALSE(g.soloGame.extendOn) << "00:00 stays up for one tick";
  advance(1000);
  EXPECT_TRUE(g.soloGame.extendOn);
  EXPECT_TRUE(showsText("Extend game by..."));
  EXPECT_FALSE(inputOn());
  EXPECT_EQ(readDoc("tileSet.json")["MT"], 0);
}

TEST_F(FlowClock, PausedClockStandsAndResumesIntoTheEnd) {
  startBoard(1);
  GameVisit& g = game();
  advance(1000);
  EXPECT_EQ(g.soloGame.time(), 0);
  // Paused at 0, the clock has only the closing tick left. Five seconds must not bring it, and one
  // second after resuming must.
  g.soloGame.pauseTimer();
  advance(5000);
  EXPECT_FALSE(g.soloGame.extendOn);
  g.soloGame.resumeTimer();
  advance(1000);
  EXPECT_TRUE(g.soloGame.extendOn);
}

TEST_F(FlowClock, FirstEndOffersThreeMinutesForCoinsOrGems) {
  // The coin price is 5,000 and having exactly that is enough. One coin less turns the offer into
  // 15 gems.
  for (int64_t coins : {4999, 5000}) {
    SCOPED_TRACE(coins);
    startBoard(0);
    app->data.CN = coins;
    app->data.CN = coins;
    // The counter keeps its own total, and this makes it take over the balance just set in the
    // record.
    game().coins.reloadTotal();
    runOut();
    ASSERT_TRUE(game().soloGame.extendOn);
    EXPECT_TRUE(showsText("3 minutes"));
    EXPECT_EQ(showsText("5,000"), coins >= 5000);
    EXPECT_EQ(showsText("15"), coins < 5000);
    EXPECT_FALSE(showsText("Buy Now"));
  }
}

TEST_F(FlowClock, CoinOfferTestsAndChargesTheCounterBalance) {
  startBoard(0);
  GameVisit& g = game();
  app->data.CN = 6000;
  g.coins.reloadTotal();
  app->data.CN = 100;  // a stale record balance must not decide
  runOut();
  ASSERT_TRUE(showsText("5,000"));
  ASSERT_TRUE(tap(find("offer:3 minutes")));
  // 6000 on the counter less 5000 leaves 1000, and that is also written over the stale 100 in the
  // record.
  EXPECT_EQ(g.coins.total(), 1000);
  EXPECT_EQ(app->data.CN, 1000);
  EXPECT_EQ(g.txt.coins->text(), "1,000");
  EXPECT_FALSE(g.soloGame.extendOn);
  EXPECT_EQ(g.soloGame.time(), 180);
  // The 180 seconds bought are added to the 120 the board began with, while the time left starts
  // from 0 and so becomes 180.
  EXPECT_EQ(g.tileSet.MMT, 300);
  auto saved = readDoc("tileSet.json");
  EXPECT_EQ(saved["MT"], 180);
  EXPECT_EQ(saved["MMT"], 300);
  EXPECT_TRUE(inputOn());
  advance(1000);
  EXPECT_EQ(g.soloGame.time(), 179) << "the clock runs again";

  // The other way round: a rich record but a poor counter gets the gem offer.
  startBoard(0);
  // The order matters: the counter reads 100 first, and the 9000 set afterwards reaches the record
  // only.
  app->data.CN = 100;
  game().coins.reloadTotal();
  app->data.CN = 9000;
  runOut();
  EXPECT_FALSE(showsText("5,000"));
  EXPECT_TRUE(showsText("15"));
}

TEST_F(FlowClock, GemOffersNeedTheirPriceAndLeaveWhatIsLeft) {
  struct Case {
    int64_t mmt;
    const char* offer;
    int64_t price, seconds;
  };
  // The first MMT, 120, is a board not yet extended, and 300 is one that has had its three
  // minutes.
  for (const Case& c : {Case{120, "offer:3 minutes", 15, 180}, Case{300, "offer:5 min", 25, 300},
                        Case{300, "offer:30 min", 150, 1800}}) {
    // Each offer is tried one gem short and with the exact price. For the half hour, 149 gems
    // raise the question, and 150 buy 1800 seconds and leave none.
    for (int64_t extra : {-1, 0}) {
      SCOPED_TRACE(std::string(c.offer) + " with " + std::to_string(c.price + extra));
      startBoard(0, c.mmt);
      GameVisit& g = game();
      app->data.CN = 0;
      g.coins.reloadTotal();
      app->data.GLD = c.price + extra;
      runOut();
      ASSERT_TRUE(tap(find(c.offer)));
      if (extra < 0) {
        EXPECT_TRUE(app->popup().YesNo.isShowing()) << "the not-enough-gems question";
        EXPECT_TRUE(g.soloGame.extendOn);
        EXPECT_EQ(app->data.GLD, c.price - 1);
        ASSERT_TRUE(tap(app->popup().YesNo.no));
        EXPECT_FALSE(app->popup().YesNo.isShowing());
        EXPECT_TRUE(g.soloGame.extendOn) << "NO leaves the screen usable";
        EXPECT_TRUE(find(c.offer));
      } else {
        EXPECT_FALSE(g.soloGame.extendOn);
        EXPECT_EQ(app->data.GLD, 0);
        EXPECT_EQ(g.soloGame.time(), c.seconds);
        // MMT grows by what was bought, so the half hour turns 300 into 2100.
        EXPECT_EQ(g.tileSet.MMT, c.mmt + c.seconds);
        // The charge is already in the file here, not just in memory.
        EXPECT_EQ(readDoc("data.json")["GLD"], 0);
      }
    }
  }
}

TEST_F(FlowClock, OffersFollowTheTimeGivenAndTheBuild) {
  const auto iap = flagsFor(StoreBuild::Google);
  const auto noIap = flagsFor(StoreBuild::Google, Edition::Standard, false);
  struct Case {
    int64_t mmt;
    bool purchases;
    std::vector<std::string> present, absent;
  };
  // The values follow a board through its extensions: 300 after the three minutes, 600 after five
  // more, 2100 after the half hour instead. The half hour is offered only at 300, and at 2100 just
  // the hour is left, which needs purchases.
  const std::vector<Case> cases = {
      {300, true, {"5 min", "30 min", "60 min"}, {"3 minutes"}},
      {600, true, {"5 min", "60 min"}, {"30 min"}},
      {2100, true, {"60 minutes"}, {"5 min"}},
      {300, false, {"5 min", "30 min"}, {"Buy Now"}},
      {600, false, {"5 min"}, {"30 min", "Buy Now"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mmt) + (c.purchases ? " purchases" : " no purchases"));
    startBoard(0, c.mmt, c.purchases ? iap : noIap);
    runOut();
    ASSERT_TRUE(game().soloGame.extendOn);
    for (const auto& s : c.present) EXPECT_TRUE(showsText(s)) << s;
    for (const auto& s : c.absent) EXPECT_FALSE(showsText(s)) << s;
  }
}

TEST_F(FlowClock, WithoutPurchasesALongBoardEndsStraightAway) {
  // At 2100 the hour is the only offer left, and this build cannot sell it. With nothing to offer,
  // the extend screen is skipped.
  startBoard(0, 2100, flagsFor(StoreBuild::Google, Edition::Standard, false));
  runOut();
  EXPECT_FALSE(game().soloGame.extendOn);
  EXPECT_TRUE(game().userStats.isOn()) << "the end screen";
  ASSERT_TRUE(pressNewGame());
  EXPECT_EQ(ended(), 1);
}

TEST_F(FlowClock, NoThanksEndsTheGameAndDropsParkedSteps) {
  startBoard(0);
  GameVisit& g = game();
  runOut();
  int ran = 0;
  // The extend screen is up, so the step is held back and not run.
  g.soloGame.runOrPark([&] { ++ran; });
  ASSERT_TRUE(tap(find("NO THANKS")));
  EXPECT_FALSE(g.soloGame.extendOn);
  ASSERT_TRUE(pressNewGame());
  EXPECT_EQ(ended(), 1);
  // Still 0 with the next board in play: a step parked for the ended board must not run on a new
  // one.
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(find("extendGroup"));
}

TEST_F(FlowClock, ParkedStepsEachRunOnceInOrderAfterAnExtension) {
  startBoard(0);
  GameVisit& g = game();
  // Enough for both gem extensions below, 15 for the first and 25 for the second. With no coins,
  // the first offer is the one in gems.
  app->data.GLD = 100;
  app->data.CN = 0;
  g.coins.reloadTotal();
  runOut();
  ASSERT_TRUE(g.soloGame.extendOn);
  std::vector<std::string> log;
  // A chest due after a word must not be lost behind a later step.
  g.soloGame.runOrPark([&] { log.push_back("gem rotation end"); });
  g.soloGame.runOrPark([&] { log.push_back("treasure chest"); });
  g.soloGame.runOrPark([&] { log.push_back("letter bonus"); });
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(tap(find("offer:3 minutes")));
  EXPECT_EQ(log, (std::vector<std::string>{"gem rotation end", "treasure chest", "letter bonus"}));
  EXPECT_EQ(g.soloGame.parkedCount(), 0u);

  // They do not run again at the next extension, and a step offered while
  // no screen is up runs at once.
  g.soloGame.runOrPark([&] { log.push_back("now"); });
  EXPECT_EQ(log.size(), 4u);
  // The first extension raised MMT to 300, so this time the five-minute offer is the one to tap.
  runOut();
  ASSERT_TRUE(tap(find("offer:5 min")));
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(FlowClock, EndButtonWithTimeLeftAsksAndNoGivesTheClockBack) {
  startBoard(40);
  GameVisit& g = game();
  advance(3000);
  ASSERT_EQ(g.soloGame.time(), 37);
  ASSERT_TRUE(tap(g.btn.spin.button));
  EXPECT_EQ(readDoc("tileSet.json")["MT"], 37) << "saved before the question";
  EXPECT_TRUE(app->popup().YesNo.isShowing());
  EXPECT_EQ(rt->stage().overlayStack().names(), std::vector<std::string>{"popupYesNo"});
  EXPECT_FALSE(inputOn());
  ASSERT_TRUE(tap(app->popup().YesNo.no));
  EXPECT_FALSE(app->popup().YesNo.isShowing());
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(g.txt.timeLeft->text(), "00:37");
  advance(1000);
  EXPECT_EQ(g.txt.timeLeft->text(), "00:36");

  ASSERT_TRUE(tap(g.btn.spin.button));
  // Held here because the game drops its own pointer when the next board brings a new clock, and
  // removed() is asked after that.
  const TextPtr oldClock = g.txt.timeLeft;
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  ASSERT_TRUE(pressNewGame());
  EXPECT_EQ(ended(), 1);
  // The ended board's clock is gone; the next board brings its own.
  EXPECT_TRUE(oldClock->removed());
  ASSERT_TRUE(g.soloGame.timeLimit);
  // A full two minutes again, with nothing carried over from the 37 seconds or so left on the
  // ended board.
  EXPECT_EQ(g.soloGame.timeLimit->text(), "02:00");
}

TEST_F(FlowClock, BuyNowOfflineKeepsTheScreen) {
  startBoard(0, 300);
  GameVisit& g = game();
  // Set before the offer is tapped, so that the purchase finds no connection. The player gets a
  // message and can still take another offer.
  online = false;
  runOut();
  ASSERT_TRUE(tap(find("offer:60 min")));
  EXPECT_TRUE(app->popup().OK.isShowing());
  EXPECT_TRUE(g.soloGame.extendOn);
}

TEST_F(FlowClock, BuyNowReturnsThroughTheStoredStepOnEveryOutcome) {
  startBoard(0, 300);
  GameVisit& g = game();
  online = true;
  runOut();
  int ran = 0;
  g.soloGame.runOrPark([&] { ++ran; });
  // The store cancels the hour: the screen comes back and the parked step
  // still waits.
  tz::fillStoreRecord(*app);
  tz::startStore(*app);
  // Product 11 is the hour. The outcome is fixed before the tap, and the advance below gives the
  // store time to deliver it.
  rt->store().scriptOutcome(tz::productId(11), rt::Store::Outcome::Cancel);
  ASSERT_TRUE(tap(find("offer:60 min")));
  advance(2000);
  rt->native().pressAlert(1);  // "Cancelled"
  EXPECT_TRUE(g.soloGame.extendOn);
  EXPECT_TRUE(find("offer:60 min"));
  EXPECT_EQ(ran, 0);
  // The hour's step ran once: later looks build no second screen.
  rt::DisplayObject* screen = find("offer:60 min").get();
  advance(5000);
  EXPECT_EQ(find("offer:60 min").get(), screen) << "the stored step is used once";

  // A bought hour (as the store will run it): the screen went at Buy Now,
  // the grant put 3600 more seconds into the file, then the stored step.
  g.soloGame.removeExtend();
  auto ts = readDoc("tileSet.json");
  // MT was 0 when the screen opened, so it becomes 3600, and MMT goes from 300 to 3900.
  ts["MT"] = ts["MT"].get<int64_t>() + 3600;
  ts["MMT"] = ts["MMT"].get<int64_t>() + 3600;
  writeTileSet(ts);
  // Has to be set before showOver, which takes it as the news that the hour was bought and resumes
  // the board instead of showing the offers again.
  app->myIAP.bought60min = true;
  g.soloGame.showOver();
  advance(10);
  EXPECT_FALSE(g.soloGame.extendOn);
  // The time comes from the file written above, as nothing in this test sets the clock directly.
  EXPECT_EQ(g.soloGame.time(), 3600);
  EXPECT_EQ(g.txt.timeLeft->text(), "60:00");
  // The step parked before the cancelled purchase has waited through it and runs now, exactly
  // once.
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(inputOn());
  // The optional is emptied after use, so a later end of the clock does not count the same hour
  // again.
  EXPECT_FALSE(app->myIAP.bought60min.has_value());
}

TEST_F(FlowClock, InviteShowsOnTheSeventhGameAfterOneExtension) {
  // 14 is a multiple of seven, and the MMT of 300 set below is what a single three-minute
  // extension leaves. The invite needs both.
  makeApp(flagsFor(StoreBuild::Google), 14);
  auto ts = knownTileSet(0, 60);
  ts["MMT"] = 300;
  writeTileSet(ts);
  enterAndSettle();
  GameVisit& g = game();
  online = true;
  runOut();
  ASSERT_TRUE(g.soloGame.showInvite);
  // Either wording may appear, but exactly one of them. The check further down then looks for the
  // message in the matching list.
  const bool sms = showsText("Invite Friends by SMS");
  EXPECT_NE(sms, showsText("Invite Friends by Email"));
  ASSERT_TRUE(tap(find("invite")));
  ASSERT_TRUE(g.soloGame.extendNow3);
  EXPECT_EQ(sms ? rt->native().smses().size() : rt->native().mails().size(), 1u);
  // The activity indicator covers the screen until the cover says so.
  EXPECT_TRUE(rt->native().activityIndicator());
  advance(5000);
  EXPECT_TRUE(showsText("TAP TO CONTINUE"));
  EXPECT_FALSE(rt->native().activityIndicator());
  // Read just before the tap, so that any write to the player's record by the free extension would
  // show as a difference.
  const auto dataBefore = readDoc("data.json");
  ASSERT_TRUE(tap(g.soloGame.extendNow3));
  EXPECT_FALSE(g.soloGame.extendOn);
  EXPECT_FALSE(g.soloGame.showInvite);
  EXPECT_EQ(g.soloGame.time(), 300);
  // The invite gives five minutes: 300 seconds on the clock, and MMT up from 300 to 600.
  EXPECT_EQ(readDoc("tileSet.json")["MMT"], 600);
  EXPECT_EQ(readDoc("data.json"), dataBefore) << "only the board is saved";
}

// Minutes run past 59 by default, so 3660 seconds read 61:00. With the second argument true they
// read 1:01:00, but exactly 3600 stays 60:00, so hours appear only above one full hour.
TEST(FlowClockText, Digits) {
  EXPECT_EQ(clockText(0), "00:00");
  EXPECT_EQ(clockText(7), "00:07");
  EXPECT_EQ(clockText(75), "01:15");
  EXPECT_EQ(clockText(120), "02:00");
  EXPECT_EQ(clockText(3600), "60:00");
  EXPECT_EQ(clockText(3660), "61:00");
  EXPECT_EQ(clockText(3660, true), "1:01:00");
  EXPECT_EQ(clockText(3600, true), "60:00");
}

}  // namespace
}  // namespace tz::testing
