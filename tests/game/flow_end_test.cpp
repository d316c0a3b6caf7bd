// The end of a solo board: the end screen's lines, stars, phrase and
// achievements, NEW GAME, and the way to the next board (notice, advert,
// boost choice, deal); the stats panel around play.
#include <algorithm>

#include "game/end_game.h"
#include "flow_fixture.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/get_tiles.h"
#include "game/word_input.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz::testing {
namespace {

// Plays solo boards through to the end screen on a headless app and checks what follows: stars,
// phrase, saved record, achievements, and whether a notice, an advert, the boost choice or a deal
// comes next. playBoard writes a known tile set and enters the scene, endBoard opens the end
// screen, and pressNewGame or nextBoard moves on. makeApp builds a new app over the same folder,
// so tests change flags and record fields after playBoard, and loops leave the game before the
// next case. Time is stepped with advance, so checks can sit just before and just after a timed
// step.
class FlowEnd : public FlowFixture {
 protected:
  // Resumes a board paid `cpo` with `mmt` seconds given, with the clock
  // running, after `games` games.
  void playBoard(int64_t cpo, int64_t mmt = 120, double games = 5,
                 BuildFlags flags = flagsFor(StoreBuild::Google)) {
    makeApp(flags, games);
    app->data.SP = games;  // a record left by an earlier case holds its own
    // The 40 is the seconds left on the clock. MMT, the seconds given in all, is a separate entry
    // and is the one the star cases vary.
    auto ts = knownTileSet(40, cpo);
    ts["MMT"] = mmt;
    // The tile set has to be on disk before enterGame, because the scene resumes from that file.
    writeTileSet(ts);
    enterGame();
    settleInput();
  }
  void settleInput() {
    // Gives up quietly after 100 steps of 100 ms, ten seconds in all, so a test that depends on
    // input must still check inputOn.
    for (int k = 0; k < 100 && !inputOn(); ++k) advance(100);
  }
  // The end button and YES: the end screen opens.
  void endBoard() {
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(tap(game().btn.spin.button));
    ASSERT_TRUE(tap(app->popup().YesNo.yes));
    ASSERT_TRUE(game().userStats.isOn());
  }
  // Stars lit on the end screen.
  int litStars() {
    int n = 0;
    for (int i = 1; i <= 5; ++i)
      if (game().userStats.myStars[size_t(i)]->frame() == 1) ++n;
    return n;
  }
  // The phrase as said (a long one is broken over two lines).
  std::string phrase() {
    std::string s = game().userStats.chatText->text();
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
  }
  // Phrases are grouped by star count. Tests ask for membership of the group, not for one fixed
  // phrase.
  static bool inList(int stars, const std::string& s) {
    const auto& l = UserStats::phrases()[size_t(stars)];
    return std::find(l.begin(), l.end(), s) != l.end();
  }
};

// The 120 s limits scale with the time given: 4000 in 300 s is the same rate as 1600 in 120 s, one
// star. The 3720 s rows show that rate is not the whole rule: 300001 there is only about 9677 per
// 120 s, less than the four-star 16001, yet it earns five.
TEST_F(FlowEnd, StarsFollowThePayoutAndTheSecondsGiven) {
  struct Case {
    int64_t payout, mmt;
    int stars;
  } cases[] = {{0, 120, 0},          {1600, 120, 1},        {1601, 120, 2},
               {3201, 120, 3},       {16001, 120, 4},       {32001, 120, 5},
               {4000, 300, 1},       {8001, 300, 3},        {80000, 300, 4},
               {80001, 300, 5},      {200000, 3720, 3},     {300000, 3720, 4},
               {300001, 3720, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.payout) + " in " + std::to_string(c.mmt));
    playBoard(c.payout, c.mmt);
    endBoard();
    // Five stars take 600 + 4 x 450 = 2400 ms, so 3000 ms covers the longest case.
    advance(3000);
    EXPECT_EQ(litStars(), c.stars);
    EXPECT_TRUE(inList(c.stars, phrase())) << phrase();
    EXPECT_TRUE(game().userStats.btnActive);
    EXPECT_EQ(game().userStats.chatGroup->alpha, 1);
    leaveGame();
  }
}

TEST_F(FlowEnd, TheLinesShowWordsPayoutAndCoinsWithCommas) {
  playBoard(12345);
  GameVisit& g = game();
  // Sets the word count to 3 and hands back the same used words, so only the count changes.
  g.word.resume(3, g.word.usedWords());
  app->data.CN = 1234567;
  // The coins part keeps its own total, so a change to CN in the record is not seen until it is
  // reloaded.
  g.coins.reloadTotal();
  endBoard();
  EXPECT_TRUE(showsText("Words:   3"));
  EXPECT_TRUE(showsText("Payout:   12,345"));
  EXPECT_TRUE(showsText("Coins:   1,234,567"));
  EXPECT_EQ(g.localGroup.alpha(), 0) << "the board stays hidden behind the end screen";
  // A huge total still fits the room left of the fairy.
  leaveGame();
  playBoard(12345);
  // Nineteen digits and six commas make a very wide line, while the value still fits int64, whose
  // limit is about 9.22e18.
  app->data.CN = 9'000'000'000'000'000'000;
  game().coins.reloadTotal();
  endBoard();
  // The line is found by its place, and the static cast checks nothing at run time: if the order
  // of overlayElement changes, this index must change with it.
  const auto& coinsLine = std::static_pointer_cast<rt::Text>(game().userStats.overlayElement[5]);
  EXPECT_LE(coinsLine->width(), 230.f);
}

TEST_F(FlowEnd, EveryPhraseFitsTheBubble) {
  playBoard(60);
  endBoard();
  GameVisit& g = game();
  for (const auto& list : UserStats::phrases())
    for (const auto& p : list) {
      // Each phrase gets a temporary text in the live bubble's group, in the font and size given
      // here, because fitPhrase changes the text object it is handed.
      auto t = rt::newText(g.userStats.chatGroup.get(), p, 0, 0, app->myFont.name[3],
                           float(app->myFont.size + 6));
      UserStats::fitPhrase(t);
      EXPECT_LE(t->width(), UserStats::kBubbleRoom) << p;
      EXPECT_LE(t->height(), 36.f) << p << " stays inside the bubble";
      EXPECT_GE(t->fontSize(), 12.f) << p << " stays readable";
      // Removed again so that the trial texts do not pile up in the bubble.
      t->removeSelf();
    }
  EXPECT_LE(g.userStats.chatText->width(), UserStats::kBubbleRoom);
}

TEST_F(FlowEnd, NewGameWaitsForTheStarsAndDealsOnce) {
  playBoard(32001);  // 5 stars: 600 ms plus 4 x 450 ms
  // The record's BPT counts rows from 0, the table in the coins part from 1, so this is the best
  // row.
  app->data.BPT[0].payout = 900000;  // not a new best: the deal follows at once
  const double games = app->data.SP;
  endBoard();
  // The tap itself lands, hence the ASSERT; what is refused is the action behind it.
  ASSERT_TRUE(tap(find("NEW GAME")));
  EXPECT_TRUE(game().userStats.isOn()) << "ignored while the stars light";
  EXPECT_EQ(app->data.SP, games);
  // 2350 ms is just short of the 2400 ms the stars need, and the next 100 ms pass it.
  advance(2350);
  EXPECT_FALSE(game().userStats.btnActive);
  EXPECT_FALSE(game().userStats.btnActive);
  advance(100);
  EXPECT_TRUE(game().userStats.btnActive);
  EXPECT_EQ(litStars(), 5);
  // Two quick presses: one board.
  const rt::ObjectPtr button = find("NEW GAME");
  ASSERT_TRUE(tap(button));
  // The result is left unchecked, because the first press has already closed the end screen this
  // button belongs to.
  tap(button);
  // Calling goNext past the button shows that a repeat is refused there too: SP goes from 5 to 6
  // and no further.
  game().userStats.goNext();
  EXPECT_FALSE(game().userStats.isOn());
  EXPECT_FALSE(find("endScreen"));
  EXPECT_EQ(app->data.SP, games + 1);
  settleInput();
  EXPECT_TRUE(inputOn());
  EXPECT_EQ(game().localGroup.alpha(), 1);
}

TEST_F(FlowEnd, NoStarsMeansNewGameAtOnceAndTheRecordSaved) {
  playBoard(0);
  app->data.GLD = 4321;  // a change only the end's save writes
  endBoard();
  // No time has been stepped since the end screen opened: with no stars to light, the button and
  // the save do not wait.
  EXPECT_TRUE(game().userStats.btnActive);
  EXPECT_EQ(litStars(), 0);
  EXPECT_TRUE(inList(0, phrase())) << phrase();
  EXPECT_EQ(readDoc("data.json")["GLD"], 4321);
  const double games = app->data.SP;
  ASSERT_TRUE(tap(find("NEW GAME")));
  EXPECT_EQ(app->data.SP, games + 1);
}

TEST_F(FlowEnd, TheRecordIsSavedHalfASecondAfterTheStars) {
  playBoard(1601);  // 2 stars: done after 1050 ms
  endBoard();
  // Set after the end screen is open, so only a later save can write it. With two stars that save
  // is due at 1050 + 500 = 1550 ms: absent at 1100, present at 1600.
  app->data.GLD = 777;
  advance(1100);
  ASSERT_TRUE(game().userStats.btnActive);
  EXPECT_NE(readDoc("data.json")["GLD"], 777);
  advance(500);
  EXPECT_EQ(readDoc("data.json")["GLD"], 777);
}

// The posted flag of the level reached decides alone. If it is clear, that level and the lower
// ones are marked earned; if it is set, nothing is, even when a lower level is still open, as in
// the second row.
TEST_F(FlowEnd, StarAchievementsAreEarnedOncePerLevel) {
  struct Case {
    int64_t payout;  // in 120 s
    bool st3, st4, st5;  // already posted
    bool gn3, gn4, gn5;  // earned after the end
  } cases[] = {
      {32001, true, true, false, true, true, true},     // 5 stars lift all three
      {16001, false, true, false, false, false, false},  // 4 stars, ST4 posted: nothing
      {16001, false, false, false, true, true, false},
      {3201, false, false, false, true, false, false},
      {3201, true, false, false, false, false, false},
      {1601, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payout);
    playBoard(c.payout);
    // Bound inside the loop, since playBoard replaces the app and the record with it.
    Achievements& a = app->data.GCA;
    a = Achievements{};
    a.ST3 = c.st3, a.ST4 = c.st4, a.ST5 = c.st5;
    endBoard();
    EXPECT_EQ(a.ST3_GN, c.gn3);
    EXPECT_EQ(a.ST4_GN, c.gn4);
    EXPECT_EQ(a.ST5_GN, c.gn5);
    leaveGame();
  }
}

// Three levels hang on the skill rating: 6 and 7 give SK3 alone, 8 adds SK4 and 10 adds SK5. With
// nine games the highest payout still gives none.
TEST_F(FlowEnd, SkillAchievementsNeedTenGamesAndABestOfAHundred) {
  struct Case {
    double games;
    int64_t payout, best;
    bool sk3, sk4, sk5;
  } cases[] = {
      {9, 500001, 500001, false, false, false},   // fewer than ten games
      {10, 150001, 150001, true, false, false},   // skill 6
      {10, 250001, 250001, true, false, false},   // skill 7
      {10, 375001, 375001, true, true, false},    // skill 8
      {10, 500001, 500001, true, true, true},     // skill 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.games) + " " + std::to_string(c.payout));
    playBoard(c.payout, 120, c.games);
    app->data.GCA = Achievements{};
    endBoard();
    const Achievements& a = app->data.GCA;
    EXPECT_EQ(a.SK3_GN, c.sk3);
    EXPECT_EQ(a.SK4_GN, c.sk4);
    EXPECT_EQ(a.SK5_GN, c.sk5);
    leaveGame();
  }
  // A best payout below 100 (the table in memory) rates no skill.
  playBoard(60, 120, 12);
  GameVisit& g = game();
  app->data.GCA = Achievements{};
  g.coins.setPayout(500001);
  {
    // The table read on enter, while the record keeps its own.
    const BestPayouts kept = app->data.BPT;
    PayoutTable t = g.coins.bestPayout();
    t[1].payout = 99;
    // coins.enter copies the record's table, so the record is changed just for that call and then
    // put back. The best payout of 99 is then held by the coins part alone.
    app->data.BPT = bestPayoutsFrom(t);
    g.coins.enter();
    app->data.BPT = kept;
  }
  endBoard();
  // SK3 is enough to check: in the rows above, SK4 and SK5 do not come without it.
  EXPECT_FALSE(app->data.GCA.SK3_GN);
}

// At most one thing opens per press. A new best shows its notice first and holds back whatever
// else is due, so game 7 shows no choice yet; SP rises only when the board is dealt at once.
TEST_F(FlowEnd, TheWayToTheNextBoardDependsOnTheGamesPlayed) {
  struct Case {
    const char* what;
    double games;
    bool adverts;
    int64_t payout;  // above 100 and the table's best: a new best
    bool notice, advert, choice, dealtAtOnce;
  } cases[] = {
      {"game 5, nothing due", 5, true, 60, false, false, false, true},
      {"game 4, advert", 4, true, 60, false, true, false, false},
      {"game 4, adverts off", 4, false, 60, false, false, false, true},
      {"game 4, new best: notice first", 4, true, 5000, true, false, false, false},
      {"game 5, new best", 5, true, 5000, true, false, false, false},
      {"game 6: boost choice", 6, true, 60, false, false, true, false},
      {"game 7, new best: notice, then the choice", 7, true, 5000, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    playBoard(c.payout, 120, c.games);
    // makeApp turns adverts off, so this has to come after playBoard.
    app->isAdsOn = c.adverts;
    endBoard();
    ASSERT_TRUE(pressNewGame());
    EXPECT_EQ(app->module<tz::TopSpin>().highScoreOn(), c.notice);
    EXPECT_EQ(app->module<tz::ShowAds>().adsOn, c.advert);
    EXPECT_EQ(app->module<tz::TopSpin>().choiceOn, c.choice);
    EXPECT_EQ(app->data.SP, c.games + (c.dealtAtOnce ? 1 : 0));
    leaveGame();
  }
}

// Follows the "game 4, new best" case to its end: each step opens only when the one before it
// closes, and SP stays at 4 until the advert is gone.
TEST_F(FlowEnd, NoticeThenAdvertThenTheNextBoard) {
  playBoard(5000, 120, 4);
  app->isAdsOn = true;
  endBoard();
  ASSERT_TRUE(pressNewGame());
  ASSERT_TRUE(app->module<tz::TopSpin>().highScoreOn());
  advance(1100);  // OK works with the last burst
  ASSERT_TRUE(tap(find("notice ok")));
  EXPECT_FALSE(app->module<tz::TopSpin>().highScoreOn());
  EXPECT_TRUE(app->module<tz::ShowAds>().adsOn) << "the advert follows the notice";
  EXPECT_EQ(app->data.SP, 4) << "no board behind the advert";
  advance(1500);
  ASSERT_TRUE(tap(find("advertClose")));
  EXPECT_EQ(app->data.SP, 5);
  settleInput();
  EXPECT_TRUE(inputOn());
}

TEST_F(FlowEnd, TheBoostChoiceShowsTheBoardAgainOnPlay) {
  playBoard(60, 120, 8);
  endBoard();
  ASSERT_TRUE(pressNewGame());
  ASSERT_TRUE(app->module<tz::TopSpin>().choiceOn);
  // The board is hidden while the choice is up; PLAY both deals and shows it again.
  EXPECT_EQ(game().localGroup.alpha(), 0);
  ASSERT_TRUE(tap(find("boostPlay")));
  EXPECT_EQ(app->data.SP, 9);
  EXPECT_EQ(game().localGroup.alpha(), 1);
  settleInput();
  EXPECT_TRUE(inputOn());
}

// The role is read after the next deal: starting at 9 the board dealt is the 10th and still has
// the tip, starting at 10 it is the 11th and has the stats. Adverts are off and 60 coins make no
// new best, so nextBoard has only the boost choice to pass.
TEST_F(FlowEnd, TheStatsButtonTakesItsRoleFromTheGamesPlayed) {
  struct Case {
    double games;
    ButtonAction action;
    int frame;
  } cases[] = {{9, ButtonAction::ShowTip, 9}, {10, ButtonAction::ShowStats, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.games);
    playBoard(60, 120, c.games);
    endBoard();
    ASSERT_TRUE(nextBoard());
    EXPECT_EQ(game().btn.showStats.action, c.action);
    EXPECT_EQ(game().gfx.showStats->frame(), c.frame);
    leaveGame();
  }
}

// The rows put the prices at 300 for Double, 500 for Pair and 200 for Wild: 250 gems leave 50
// after Wild, while 199 buy nothing and stay untouched.
TEST_F(FlowEnd, ABoostIsChargedOnlyWhenTheGemsStillCoverIt) {
  struct Case {
    Boost boost;
    int64_t gems;
    int64_t nts, gemsAfter;
  } cases[] = {{Boost::Double, 300, 3, 0},  {Boost::Double, 299, 0, 299},
               {Boost::Pair, 500, 4, 0},    {Boost::Pair, 100, 0, 100},
               {Boost::Wild, 250, 5, 50},   {Boost::Wild, 199, 0, 199}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gems);
    playBoard(60, 120, 8);
    app->boost = c.boost;
    app->data.GLD = c.gems;
    // Called directly, so the gems can be set too low after the boost is already chosen.
    game().getTiles.setupTiles();
    EXPECT_EQ(app->data.NTS, c.nts);
    EXPECT_EQ(app->data.GLD, c.gemsAfter);
    // The choice is cleared whether or not it was paid for, so it cannot be charged on a later
    // deal.
    EXPECT_EQ(app->boost, Boost::None);
    int wild = 0;
    for (int i = 1; i <= 20; ++i) wild += game().board.tile(i).comboFrame == 6;
    EXPECT_EQ(wild, c.nts == 5 ? 1 : 0);
    leaveGame();
  }
}

TEST_F(FlowEnd, LeavingDuringTheStarsLeavesNothingBehind) {
  playBoard(32001);
  endBoard();
  // 700 ms falls between the first star at 600 and the second at 1050, so the animation is under
  // way when the scene goes.
  advance(700);
  leaveGame();
  EXPECT_FALSE(find("endScreen"));
  EXPECT_EQ(rt->transitions().count(), 0u);
  // The star animation's save would write this change; it went with the scene.
  app->data.GLD = 555;
  // Well past 2400 + 500 = 2900 ms, when the save would have come.
  advance(5000);
  EXPECT_NE(readDoc("data.json")["GLD"], 555);
  EXPECT_TRUE(rt->errors().empty());
}

TEST_F(FlowEnd, TheStatsPanelPausesTheGameUntilItCloses) {
  playBoard(60, 120, 12);
  GameVisit& g = game();
  ASSERT_EQ(g.btn.showStats.action, ButtonAction::ShowStats);
  advance(2000);
  const int64_t left = g.soloGame.time();
  ASSERT_TRUE(tap(g.btn.showStats.button));
  ASSERT_TRUE(app->module<tz::Stats>().statsOpen());
  EXPECT_EQ(g.touchGroup.awardCount(), 1);
  // Opening the panel also saves the clock, so the file holds the same seconds as the paused game.
  EXPECT_EQ(readDoc("tileSet.json")["MT"], left);
  advance(5000);
  EXPECT_EQ(g.soloGame.time(), left) << "the clock stands";
  app->module<tz::Stats>().closeStats();
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  EXPECT_EQ(g.touchGroup.awardCount(), 0);
  advance(20);
  EXPECT_TRUE(inputOn());
  advance(1000);
  // One second of play costs one second: the 5000 ms behind the panel are not charged afterwards.
  EXPECT_EQ(g.soloGame.time(), left - 1);
}

// The limit lies between 2 and 3 seconds: 2 is refused, 3 still opens the panel. The tap succeeds
// in both cases, so the panel's own state has to be checked.
TEST_F(FlowEnd, TheGateRefusesPanelsInTheLastThreeSeconds) {
  playBoard(60, 120, 12);
  GameVisit& g = game();
  g.soloGame.setTime(2);
  ASSERT_TRUE(tap(g.btn.showStats.button));
  EXPECT_FALSE(app->module<tz::Stats>().statsOpen());
  g.soloGame.setTime(3);
  ASSERT_TRUE(tap(g.btn.showStats.button));
  EXPECT_TRUE(app->module<tz::Stats>().statsOpen());
  app->module<tz::Stats>().closeStats();
  advance(20);
  // The end and menu buttons are never refused.
  g.soloGame.setTime(1);
  ASSERT_TRUE(tap(g.btn.spin.button));
  EXPECT_TRUE(app->popup().YesNo.isShowing());
}

}  // namespace
}  // namespace tz::testing
