// Matches played in the game scene by two apps side by side, from the lobby
// to the result screen and back: "Ann Lee" (A-1) and "Bob Roy" (B-2).
#include <gtest/gtest.h>

#include "game/game_visit.h"
#include "game/game_scene.h"
#include "game/match_fixture.h"
#include "match/match_net.h"
#include "match/match_record.h"
#include "shell/popup.h"
#include "support/known_board.h"
#include "support/program_run.h"
#include "match/turn_based.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "game/change_scene.h"
#include "game/match_game.h"
#include "shell/app.h"
#include <fstream>

namespace {

using json = nlohmann::json;
using tz::GameVisit;
using tz::StoreBuild;
using tztest::Player;

class MatchGameTest : public tztest::TwoPlayers {
 protected:
  void player(Player& p, StoreBuild store, const std::string& id, const std::string& alias) {
    make(p, store, id, alias, R"({"SP": 3})");
    p.app->isAdsOn = false;
    tz::registerGameScene(*p.app);
  }
  GameVisit& visit(Player& p) {
    GameVisit* v = tz::currentGameVisit(*p.app);
    EXPECT_NE(v, nullptr);
    return *v;
  }
  // Input is on: the blocker lies at the back and the game buttons are active.
  static bool inputOn(GameVisit& g) {
    if (!g.gfx.blockTouch || !g.localGroup.group) return false;
    const auto& kids = g.localGroup.group->children();
    return !kids.empty() && kids.front() == g.gfx.blockTouch && g.btn.spin.isActive;
  }
  std::vector<std::string> sentBy(const std::string& who) const {
    std::vector<std::string> out;
    for (const auto& [from, f] : hub.received())
      if (from == who && f.value("op", "") == "msg") out.push_back(f["text"]);
    return out;
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
  static int startingWith(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count_if(v.begin(), v.end(), [&](const std::string& t) { return t.rfind(s, 0) == 0; }));
  }

  // ---- real-time: Ann invites Bob; both enter the game scene.
  void enterRoom() {
    player(ann, StoreBuild::Google, "A-1", "Ann Lee");
    player(bob, StoreBuild::Google, "B-2", "Bob Roy");
    for (Player* p : {&ann, &bob}) {
      ASSERT_TRUE(p->tap("menu:PLAY MATCH"));
      both(600);
    }
    ann.tap("lobby:START MATCH");
    both(60);
    ann.tap("view:Bob Roy");
    both(60);
    bob.tap("lobby:INVITATIONS");
    both(60);
    ASSERT_TRUE(bob.tap("view:From Ann Lee"));
    both(700);
    ASSERT_EQ(ann.scene(), "game");
    ASSERT_EQ(bob.scene(), "game");
  }
  void googleRoom() {
    enterRoom();
    both(6000);  // handshake and election
  }
  void nextOnBoth() {
    ASSERT_TRUE(ann.tap("match:next"));
    ASSERT_TRUE(bob.tap("match:next"));
    both(3000);  // the clock intro
  }

  // ---- turn-based
  void appleLobby(Player& p) {
    ASSERT_TRUE(p.tap("menu:PLAY MATCH"));
    both(600);
    ASSERT_TRUE(p.tap("lobby:signIn"));
    both(100);
  }
  void applePlayers() {
    player(ann, StoreBuild::Apple, "A-1", "Ann Lee");
    player(bob, StoreBuild::Apple, "B-2", "Bob Roy");
    appleLobby(ann);
    appleLobby(bob);
  }
  // Ann starts a match with Bob and plays her turn to `score`.
  void annsTurn(int64_t score) {
    ann.tap("lobby:START MATCH");
    both(60);
    ASSERT_TRUE(ann.tap("view:Bob Roy"));
    both(800);
    ASSERT_EQ(ann.scene(), "game");
    both(3000);
    GameVisit& g = visit(ann);
    ASSERT_TRUE(g.matchGame.isOn);
    ASSERT_TRUE(g.matchGame.timerOn());
    g.coins.setPayout(score);
    annBoard = g.matchSet.CLTTN;
    matchID = g.matchSet.ID;
  }
  // Bob opens it from CHECK MATCH.
  void bobOpens() {
    ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
    both(60);
    ASSERT_TRUE(bob.tap("view:vs Ann Lee - Your turn"));
    both(800);
    ASSERT_EQ(bob.scene(), "game");
  }
  void runOutClock() { both(188000); }
  // The program starts again on the player's folder; signed in at start when
  // the record says so.
  void restartApple(Player& p, const std::string& id, const std::string& alias, bool gameCenterOn) {
    make(p, StoreBuild::Apple, id, alias, gameCenterOn ? R"({"SP": 3, "GCON": true})" : R"({"SP": 3})");
    p.app->isAdsOn = false;
    tz::registerGameScene(*p.app);
  }
  // The saved turn with a payout of its own.
  void savedPayout(Player& p, int64_t payout) {
    auto r = tz::loadMatchSet(*p.app);
    ASSERT_TRUE(r);
    r->CPO = payout;
    ASSERT_TRUE(tz::saveMatchSet(*p.app, *r));
  }

  std::vector<int> annBoard;
  std::string matchID;
};

TEST_F(MatchGameTest, RealtimeHappyPathToBothResultScreens) {
  googleRoom();
  // The vs screen: own first name, "vs", the opponent's.
  for (auto [p, me, op] : {std::tuple{&ann, "Ann", "Bob"}, std::tuple{&bob, "Bob", "Ann"}}) {
    ASSERT_TRUE(p->find("match:vs"));
    EXPECT_TRUE(p->shows(me));
    EXPECT_TRUE(p->shows("vs"));
    EXPECT_TRUE(p->shows(op));
  }
  EXPECT_TRUE(visit(ann).matchGame.isHost);
  EXPECT_FALSE(visit(bob).matchGame.isHost);
  EXPECT_EQ(ann.app->data.SP, 4);  // the host counts the game when it deals
  nextOnBoth();
  EXPECT_EQ(bob.app->data.SP, 4);  // the other when the board came
  GameVisit& a = visit(ann);
  GameVisit& b = visit(bob);
  // Both play the host's board, fresh.
  EXPECT_EQ(b.matchSet.CLTT, a.matchSet.CLTT);
  EXPECT_EQ(b.matchSet.CCB, a.matchSet.CCB);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(b.board.tile(i).letterFrame, a.matchSet.CLTT[size_t(i - 1)]);
  EXPECT_TRUE(ann.shows("03:00"));
  a.coins.setPayout(1200);
  b.coins.setPayout(900);
  b.matchGame.sendScore();
  runOutClock();
  const auto annSent = sentBy("A-1"), bobSent = sentBy("B-2");
  ASSERT_FALSE(annSent.empty());
  EXPECT_EQ(annSent[0], "alias Ann");
  EXPECT_GE(startingWith(annSent, "opnum "), 1);
  EXPECT_GE(count(bobSent, "opnum 0"), 1);
  EXPECT_EQ(count(bobSent, "opbegan"), 6);
  EXPECT_EQ(count(annSent, "gameover 1200"), 5);
  EXPECT_EQ(count(bobSent, "gameover 900"), 5);
  EXPECT_EQ(count(bobSent, "opscore 900"), 1);
  // Each side compares its own final score with the other's.
  for (const char* s : {"YOU WON!!", "You: 1,200", "Bob: 900"}) EXPECT_TRUE(ann.shows(s)) << s;
  for (const char* s : {"YOU LOST", "You: 900", "Ann: 1,200"}) EXPECT_TRUE(bob.shows(s)) << s;
  EXPECT_TRUE(a.matchGame.resultGroupShowing());
  EXPECT_TRUE(ann.rt->particles().hasEmitter("Fireworks1"));
  EXPECT_FALSE(bob.rt->particles().hasEmitter("Fireworks1"));
  // Done: back to the lobby, the room left.
  ASSERT_TRUE(ann.tap("match:done"));
  ASSERT_TRUE(bob.tap("match:done"));
  both(600);
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_EQ(bob.scene(), "matchGPGS");
  EXPECT_TRUE(ann.app->myMatch.isMatch);
  EXPECT_FALSE(ann.find("match:result"));
}

TEST_F(MatchGameTest, RealtimeEarlyEndWaitsThenTheFinalScoreReplacesTheWaitScreen) {
  googleRoom();
  nextOnBoth();
  GameVisit& a = visit(ann);
  GameVisit& b = visit(bob);
  b.coins.setPayout(5000);
  b.matchGame.sendScore();
  both(100);
  a.coins.setPayout(400);
  a.matchGame.endLocal();  // YES to the end question
  a.matchGame.endLocal();  // a second path in the same tick ends nothing
  a.matchGame.resumeTimer();
  // Below the opponent's last score: lost already, but still waiting.
  for (const char* s : {"YOU LOST", "You: 400", "Bob: 5,000*", "* Still waiting for the final score."})
    EXPECT_TRUE(ann.shows(s)) << s;
  EXPECT_TRUE(a.matchGame.waitGroupShowing());
  // Quit, then NO: the wait screen stays.
  ASSERT_TRUE(ann.tap("match:quit"));
  EXPECT_TRUE(ann.shows("Do you want to quit without waiting for the final score from Bob?"));
  EXPECT_TRUE(a.txt.quitQ);
  auto no = ann.app->popup().YesNo.no;
  ASSERT_TRUE(no);
  rt::Point at = no->localToContent({0, 0});
  ann.tapAt(at.x, at.y);
  both(20);
  b.coins.setPayout(6000);
  b.matchGame.endLocal();
  both(1500);
  // The question goes with the wait screen; the result is built once.
  EXPECT_FALSE(a.txt.quitQ);
  EXPECT_FALSE(a.matchGame.waitGroupShowing());
  EXPECT_TRUE(ann.shows("Bob: 6,000"));
  EXPECT_TRUE(bob.shows("YOU WON!!"));
  // A late "opscore" never lowers the final score.
  tz::matchnet::sendTo(*bob.app, b.matchGame.roomID, "A-1", "opscore 5000");
  both(6000);
  EXPECT_TRUE(ann.shows("Bob: 6,000"));
  EXPECT_EQ(count(sentBy("A-1"), "gameover 400"), 5);
  EXPECT_EQ(startingWith(sentBy("A-1"), "gameover "), 5);
}

TEST_F(MatchGameTest, RealtimeNextBeforeTheBoardShowsTheWaitingOverlay) {
  enterRoom();
  // Next at once: the board is taken only after Bob's own decision, so it
  // comes with the host's next resend.
  for (int t = 0; t < 600 && !bob.find("match:vs"); ++t) both(20);
  ASSERT_TRUE(bob.tap("match:next"));
  EXPECT_TRUE(bob.shows("Waiting for the tiles..."));
  EXPECT_TRUE(visit(bob).matchGame.indicatorOn());
  both(1500);
  EXPECT_FALSE(bob.shows("Waiting for the tiles..."));
  EXPECT_TRUE(visit(bob).matchGame.gpgs.gameOn);
  EXPECT_EQ(visit(bob).matchSet.CLTT, visit(ann).matchSet.CLTT);
}

TEST_F(MatchGameTest, RealtimeEntryWithoutANewMatchGoesBackToTheLobby) {
  player(ann, StoreBuild::Google, "A-1", "Ann Lee");
  ann.tap("menu:PLAY MATCH");
  both(600);
  ann.app->myMatch.isMatch = true;
  ann.app->myMatch.newGame = false;
  ann.rt->scenes().gotoScene("game", rt::SceneEffect::None);
  both(100);
  EXPECT_TRUE(ann.shows("Something went wrong.  Please try again."));
  // The box is the same for every cause; the log says which it was.
  EXPECT_TRUE(ann.rt->log().contains("match: cannot start: no new match from the lobby"));
  ann.tapAt(240, 160);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGPGS");
}

// ---- turn-based

TEST_F(MatchGameTest, TurnBasedFromTheFirstTurnThroughCheckMatch) {
  applePlayers();
  annsTurn(3000);
  EXPECT_EQ(ann.app->data.SP, 4);
  // The match is saved from the start: a restart would resume it.
  auto saved = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->ID, matchID);
  runOutClock();
  EXPECT_TRUE(ann.shows("You Scored:  3,000"));
  EXPECT_TRUE(ann.shows("Check Match to find out the\noutcome of the game."));
  EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
  // A tap anywhere closes it: a far corner too, not only the upper right.
  ann.tapAt(20, 300);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");

  // Ann looks before Bob has played: her status screen, nothing dealt.
  ASSERT_TRUE(ann.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(ann.tap("view:vs Bob Roy - Their turn"));
  both(800);
  EXPECT_TRUE(ann.shows("Waiting for Friend"));
  EXPECT_TRUE(ann.shows("You Scored:  3,000\nWe're still waiting for your\nfriend to join this match."));
  EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  EXPECT_EQ(ann.app->data.SP, 4);
  ann.tapAt(20, 300);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");

  // Bob: the vs screen, then Ann's board as dealt.
  bobOpens();
  EXPECT_TRUE(bob.shows("Bob Roy"));
  EXPECT_TRUE(bob.shows("Ann Lee"));
  EXPECT_EQ(bob.app->data.SP, 4);
  ASSERT_TRUE(bob.find("match:vs"));
  bob.tapAt(240, 160);
  both(3000);
  GameVisit& b = visit(bob);
  EXPECT_EQ(b.matchSet.CLTT, annBoard);
  EXPECT_EQ(b.matchGame.opScore, 3000);
  b.coins.setPayout(2000);
  runOutClock();
  for (const char* s : {"YOU LOST", "Ann Lee:  3,000", "vs", "Bob Roy:  2,000"}) EXPECT_TRUE(bob.shows(s)) << s;
  EXPECT_EQ(hub.countOp("tb.endMatch"), 1u);
  EXPECT_EQ(bob.app->data.GCW, 0);
  bob.tapAt(400, 60);
  both(600);
  EXPECT_EQ(bob.scene(), "matchGC");

  // Ann's CHECK MATCH: the result, her win counted once, the match removed.
  ASSERT_TRUE(ann.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(ann.tap("view:vs Bob Roy - Ended"));
  both(800);
  for (const char* s : {"YOU WON!", "Ann Lee:  3,000", "Bob Roy:  2,000"}) EXPECT_TRUE(ann.shows(s)) << s;
  EXPECT_EQ(ann.app->data.GCW, 1);
  EXPECT_EQ(hub.countOp("tb.remove"), 1u);
  EXPECT_TRUE(ann.rt->particles().hasEmitter("Fireworks1"));
}

TEST_F(MatchGameTest, TurnBasedTieCountsForNobody) {
  applePlayers();
  annsTurn(3000);
  runOutClock();
  ann.tapAt(400, 60);
  both(600);
  bobOpens();
  bob.tapAt(240, 160);
  both(3000);
  visit(bob).coins.setPayout(3000);
  runOutClock();
  EXPECT_TRUE(bob.shows("YOU TIED!"));
  EXPECT_TRUE(bob.shows("Bob Roy:  3,000"));
  EXPECT_TRUE(bob.shows("Ann Lee:  3,000"));
  EXPECT_FALSE(bob.rt->particles().hasEmitter("Fireworks1"));
  ann.tap("lobby:CHECK MATCH");
  both(60);
  ASSERT_TRUE(ann.tap("view:vs Bob Roy - Ended"));
  both(800);
  EXPECT_TRUE(ann.shows("YOU TIED!"));
  EXPECT_EQ(ann.app->data.GCW, 0);
  EXPECT_EQ(bob.app->data.GCW, 0);
}

TEST_F(MatchGameTest, TurnBasedEveryEndPathInOneTickEndsOnceAndCountsOneWin) {
  applePlayers();
  annsTurn(1000);
  runOutClock();
  ann.tapAt(400, 60);
  both(600);
  bobOpens();
  bob.tapAt(240, 160);
  both(3000);
  GameVisit& b = visit(bob);
  b.coins.setPayout(4000);
  // YES, an overlay's close and a resume with the clock at 2 all at once.
  b.matchGame.setTime(2);
  b.matchGame.pauseTimer();
  b.matchGame.gc.gameOver();
  b.matchGame.resumeTimer();
  b.matchGame.endLocal();
  b.matchGame.saveNow();  // a late save does not bring the file back
  both(2000);
  EXPECT_EQ(hub.countOp("tb.endMatch"), 1u);
  EXPECT_EQ(bob.app->data.GCW, 1);
  EXPECT_TRUE(bob.shows("YOU WON!"));
  EXPECT_FALSE(bob.rt->storage().exists("matchSet.json"));
  b.changeScene.menu();  // leaving writes nothing back either
  both(600);
  EXPECT_FALSE(bob.rt->storage().exists("matchSet.json"));
  // A restart finds nothing to resume or end again.
  make(bob, StoreBuild::Apple, "B-2", "Bob Roy");
  bob.app->isAdsOn = false;
  tz::registerGameScene(*bob.app);
  ASSERT_TRUE(bob.tap("menu:PLAY MATCH"));
  both(600);
  EXPECT_EQ(bob.scene(), "matchGC");
  EXPECT_EQ(hub.countOp("tb.endMatch"), 1u);
  EXPECT_EQ(bob.app->data.GCW, 1);
}

TEST_F(MatchGameTest, TurnBasedMenuLeavesAndTheFileResumesWithoutAskingTheNetwork) {
  applePlayers();
  annsTurn(0);
  GameVisit& g = visit(ann);
  // A word on the board: saved at once with the clock.
  const std::string word = "CAT";
  for (int i = 1; i <= 3; ++i) g.board.setLetter(i, tztest::letterIndex(word[size_t(i - 1)]));
  ann.app->myDict.insert(word);
  both(2000);  // the spin has let input back in
  tztest::dragThrough(*ann.rt, g, {1, 2, 3});
  both(2500);
  auto saved = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->CWT, std::vector<std::string>{"CAT"});
  EXPECT_GT(saved->CPO, 0);
  EXPECT_EQ(saved->CLTT[0], tztest::letterIndex('C'));
  EXPECT_EQ(saved->CLTTN, annBoard);  // the deal stays as dealt
  const int64_t payout = saved->CPO;
  ann.app->data.POM[0] = 2;  // a powerup used on this board
  g.changeScene.menu();
  both(600);
  ASSERT_EQ(ann.scene(), "menu");
  const size_t loads = hub.countOp("tb.load");
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(600);
  ASSERT_EQ(ann.scene(), "game");
  both(3000);
  GameVisit& again = visit(ann);
  // The board is the file's; the network is asked once, only which end of
  // the match this turn is (offline it resumes all the same).
  EXPECT_EQ(hub.countOp("tb.load"), loads + 1);
  EXPECT_EQ(again.coins.currentPayout(), payout);
  EXPECT_EQ(again.word.usedWords(), std::vector<std::string>{"CAT"});
  EXPECT_EQ(ann.app->data.SP, 4);  // not counted again
  EXPECT_EQ(ann.app->data.POM[0], 2);  // nor its powerup uses reset
  EXPECT_TRUE(again.matchGame.timerOn());
}

// The spin button tapped while a word locks a match board: the end question
// comes when the lock ends, with the clock held, and the tap is spent there.
TEST_F(MatchGameTest, SpinButtonTappedDuringAWordsLockAsksWhenTheLockEnds) {
  struct Case {
    const char* name;
    bool realtime;
    bool sameKindGems;   // the word's gems all of one kind: a combo award locks longer
    int64_t tapAfterMs;  // after the word's lift
  } cases[] = {
      {"real-time, early in the lock", true, false, 300},
      {"real-time, late in the lock", true, false, 1000},
      {"real-time, inside a combo award", true, true, 1500},
      {"turn-based, early in the lock", false, false, 300},
      {"turn-based, late in the lock", false, false, 1000},
      {"turn-based, inside a combo award", false, true, 1500},
  };
  const std::string question = "Are you sure you want to end this game and submit your score now?";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.realtime) {
      googleRoom();
      nextOnBoth();
    } else {
      applePlayers();
      annsTurn(0);
    }
    GameVisit& g = visit(ann);
    ASSERT_TRUE(g.matchGame.isOn);
    const std::string word = "CAT";
    for (int i = 1; i <= 3; ++i) g.board.setLetter(i, tztest::letterIndex(word[size_t(i - 1)]));
    ann.app->myDict.insert(word);
    if (c.sameKindGems)
      for (int t : {1, 2, 3}) g.board.setCombo(t, 1);
    for (int t = 0; t < 3000 && !inputOn(g); t += 20) both(20);
    ASSERT_TRUE(inputOn(g)) << "input is on before the word";
    tztest::dragThrough(*ann.rt, g, {1, 2, 3});
    ASSERT_EQ(g.word.usedWords().back(), "CAT");
    both(c.tapAfterMs);
    ASSERT_FALSE(inputOn(g)) << "the tap lands inside the word's lock";
    const rt::Point spin = g.btn.spin.button->localToContent({0, 0});
    ASSERT_TRUE(ann.tapAt(spin.x, spin.y));
    EXPECT_FALSE(ann.shows(question)) << "not while the board is locked";
    int64_t waited = 0;
    for (; waited < 8000 && !ann.shows(question); waited += 20) both(20);
    ASSERT_TRUE(ann.shows(question)) << "the tap acts once the lock ends";
    EXPECT_FALSE(g.matchGame.timerOn()) << "the question holds the match clock";
    const std::optional<int64_t> left = g.matchGame.time();
    both(2000);
    EXPECT_EQ(g.matchGame.time(), left);
    // NO: the board plays on and the tap that was kept is spent.
    auto no = ann.app->popup().YesNo.no;
    ASSERT_TRUE(no);
    const rt::Point at = no->localToContent({0, 0});
    ann.tapAt(at.x, at.y);
    both(200);
    EXPECT_FALSE(ann.shows(question));
    EXPECT_TRUE(g.matchGame.timerOn());
    EXPECT_FALSE(g.matchGame.ended);
    both(1500);
    EXPECT_FALSE(ann.shows(question)) << "the kept tap asks once";
  }
}

// A match board saved at a chest's count comes back with its dots dimmed,
// as the chest's close left them, and the mark of the chest.
TEST_F(MatchGameTest, TurnBasedBoardResumedAtAChestCountShowsItsDimmedDots) {
  applePlayers();
  annsTurn(0);
  GameVisit& g = visit(ann);
  both(2000);
  g.changeScene.menu();
  both(600);
  ASSERT_EQ(ann.scene(), "menu");
  auto saved = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(saved);
  saved->CWC = 25;
  saved->CWT.assign(25, "W");
  ASSERT_TRUE(tz::saveMatchSet(*ann.app, *saved));
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(3600);
  GameVisit& again = visit(ann);
  ASSERT_EQ(again.word.validCount(), 25);
  for (int d = 1; d <= 5; ++d) EXPECT_EQ(again.gfx.wordCount[d]->alpha, 0.25f) << d;
  EXPECT_EQ(again.txt.wordCount->text(), "T");
}

TEST_F(MatchGameTest, MatchClockEndsOnTheTickAfterZeroAndResumesByTheTwoSecondRule) {
  applePlayers();
  annsTurn(500);
  GameVisit& g = visit(ann);
  tz::MatchGame& m = g.matchGame;
  // Paused at 3: counts on from 3.
  m.setTime(3);
  m.pauseTimer();
  both(2000);
  EXPECT_EQ(*m.time(), 3);
  m.resumeTimer();
  EXPECT_TRUE(m.timerOn());
  both(3000);
  EXPECT_EQ(*m.time(), 0);
  EXPECT_TRUE(ann.shows("00:00"));
  EXPECT_FALSE(m.ended);  // 00:00 shows a full second first
  both(1000);
  EXPECT_TRUE(m.ended);
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
  // Nothing after the end counts or ends again.
  m.resumeTimer();
  EXPECT_FALSE(m.timerOn());
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
}

TEST_F(MatchGameTest, FailedLoadShowsAStatusScreenAndKeepsTheMatch) {
  applePlayers();
  ann.app->myMatch.isMatch = true;
  ann.app->myMatch.extra["matchID"] = "no-such-match";
  ann.app->myMatch.extra["status"] = "open";
  ann.rt->scenes().gotoScene("game", rt::SceneEffect::None);
  both(200);
  EXPECT_TRUE(ann.shows("Status Unknown"));
  ann.tapAt(400, 60);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
  EXPECT_EQ(hub.countOp("tb.remove"), 0u);
}

// What the match data and the participants say decides the screen; only
// "declined" and "unknown" take the match off the list when closed.
TEST_F(MatchGameTest, StatusScreensByMatchStateAndParticipants) {
  struct Case {
    const char* status;
    const char* opStatus;
    const char* data;
    const char* title;
    const char* text;
    bool removes;
    int myIndex = 0;
  };
  const std::string mine = tz::turnbased::firstTurnData(tz::MatchSetRecord{}, 2500, "A-1", "Ann Lee");
  const Case cases[] = {
      {"open", "invited", "", nullptr, nullptr, false},  // Ann's own new match: she deals
      // Bob's new match, opened by Ann before his first turn: not hers to deal.
      {"open", "active", "", "Friend Taking Turn",
       "You Scored:  0\nWe're waiting for your friend\nto finish the game.", false, 1},
      {"open", "invited", mine.c_str(), "Waiting for Friend",
       "You Scored:  2,500\nWe're still waiting for your\nfriend to join this match.", false},
      {"open", "active", mine.c_str(), "Friend Taking Turn",
       "You Scored:  2,500\nWe're waiting for your friend\nto finish the game.", false},
      {"matching", "", mine.c_str(), "Waiting For Player",
       "You Scored:  2,500\nAuto-match is waiting for a\nplayer to join the match.", false},
      {"ended", "declined", mine.c_str(), "Invitation Declined", "Your friend declined to play\nthis match game.",
       true},
      {"open", "active", "{\"tileData\": 5}", "Status Unknown",
       "Something went wrong with\nthis match.  It will be removed\nfrom the system.", true},
      {"lost", "active", mine.c_str(), "Status Unknown",
       "Something went wrong with\nthis match.  It will be removed\nfrom the system.", true},
  };
  applePlayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " / " + c.opStatus + " / " + c.data);
    ann.app->myMatch.isMatch = true;
    ann.app->myMatch.extra["matchID"] = "M-9";
    ann.app->myMatch.extra["status"] = c.status;
    ann.rt->scenes().gotoScene("game", rt::SceneEffect::None);
    both(100);
    const size_t removals = hub.countOp("tb.remove");
    json parts = json::array({{{"playerID", "A-1"}, {"index", c.myIndex}, {"status", "active"}}});
    json op = {{"index", 1 - c.myIndex}, {"status", c.opStatus}};
    if (std::string(c.status) != "matching") op["playerID"] = "B-2";
    parts.push_back(op);
    GameVisit& g = visit(ann);
    g.matchGame.gc.matchDataListener({true, c.status, c.data, parts});
    both(100);
    if (!c.title) {
      EXPECT_TRUE(g.matchGame.isOn);  // a board to play, no status screen
      EXPECT_FALSE(ann.find("match:status"));
      tz::removeMatchSet(*ann.app);
    } else {
      EXPECT_FALSE(g.matchGame.isOn);
      EXPECT_TRUE(ann.shows(c.title));
      EXPECT_TRUE(ann.shows(c.text));
      ann.tapAt(400, 60);
      both(600);
      EXPECT_EQ(ann.scene(), "matchGC");
      EXPECT_EQ(hub.countOp("tb.remove") - removals, c.removes ? 1u : 0u);
    }
    EXPECT_EQ(ann.app->data.SP, c.title ? 3 : 4);
    ann.app->data.SP = 3;
    ann.rt->scenes().gotoScene("matchGC", rt::SceneEffect::None);
    both(100);
  }
}

// An opponent that never answers: after the give-up a box, then the lobby.
TEST_F(MatchGameTest, RealtimeHandshakeGivesUpAndLeadsBackToTheLobby) {
  enterRoom();
  bob.rt->gameNetwork().attach(nullptr);  // Bob's device is gone
  hub.disconnect("B-2");
  both(40000);
  EXPECT_TRUE(ann.shows("Something went wrong.  Please try again."));
  EXPECT_FALSE(ann.find("match:vs"));
  ann.tapAt(240, 160);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGPGS");
}

// Only one player's clock runs: the other is frozen (its program stopped).
void runOnly(Player& p, int64_t ms) {
  for (int64_t t = 0; t < ms; t += 20) {
    p.rt->advance(20);
    p.rt->runPosted();
  }
}

// The joiner stops answering right after it joined (frozen 31 s): the host
// gives up, leaves the room and deals nothing; when the joiner runs again
// it hears the host left and ends its own start at once. Nobody sees a vs
// screen, nobody plays alone.
TEST_F(MatchGameTest, AStartThatGivesUpEndsForGoodOnBothSides) {
  enterRoom();
  const size_t leaves = hub.countOp("leaveRoom");
  runOnly(ann, 31000);
  EXPECT_TRUE(ann.shows("Something went wrong.  Please try again."));
  EXPECT_EQ(hub.countOp("leaveRoom"), leaves + 1) << "the room goes with the box";
  const size_t annSent = sentBy("A-1").size();
  // Bob runs again: Ann's words of the last 31 s reach him, then her leave.
  both(3000);
  EXPECT_TRUE(bob.shows("Something went wrong.  Please try again."));
  for (Player* p : {&ann, &bob}) {
    EXPECT_FALSE(p->find("match:vs"));
    EXPECT_FALSE(p->find("match:waiting"));
    EXPECT_EQ(p->app->data.SP, 3) << "no board was dealt";
  }
  EXPECT_EQ(sentBy("A-1").size(), annSent) << "Ann says nothing after her give-up";
  // The boxes lead both to the lobby; nothing turns up there later.
  ann.tapAt(240, 160);
  bob.tapAt(240, 160);
  both(35000);
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_EQ(bob.scene(), "matchGPGS");
  EXPECT_FALSE(ann.shows("YOU TIED!"));
  EXPECT_FALSE(bob.shows("YOU TIED!"));
}

// Words and leaves from another room (the same opponent, an older match)
// are not this match's: they neither decide the start nor end it.
TEST_F(MatchGameTest, ARealtimeMatchHearsOnlyItsOwnRoom) {
  enterRoom();
  const std::string room = ann.app->myMatch.extra.value("roomID", "");
  ASSERT_FALSE(room.empty());
  auto from = [](const std::string& roomID, const std::string& text) {
    return json{{"ev", "message"}, {"roomID", roomID}, {"from", "B-2"}, {"text", text}}.dump();
  };
  // Bob is frozen; an older room of his speaks the whole handshake to Ann.
  for (const char* t : {"alias Bob", "alias Bob", "opnum 0", "opnum 0", "opnum 0", "opnum 0"})
    hub.injectRaw("A-1", from("R-old", t));
  hub.injectRaw("A-1", json{{"ev", "room"}, {"type", "peerLeft"}, {"roomID", "R-old"}, {"playerID", "B-2"}}.dump());
  runOnly(ann, 4000);
  EXPECT_FALSE(ann.find("match:vs")) << "no decision from another room";
  EXPECT_FALSE(ann.shows("Something went wrong.  Please try again.")) << "another room's leave ends nothing";
  EXPECT_EQ(ann.app->data.SP, 3);
  // Bob runs again: the match starts in its own room.
  both(6000);
  EXPECT_TRUE(ann.find("match:vs"));
  EXPECT_TRUE(bob.find("match:vs"));
  EXPECT_EQ(visit(ann).matchGame.opName, "Bob");
}

// A damaged match file brought by the menu leads to the lobby, with the file
// kept aside (an earlier one kept too); nothing is removed from the network.
TEST_F(MatchGameTest, DamagedMatchFileGoesToTheLobbyAndIsKeptAside) {
  player(ann, StoreBuild::Apple, "A-1", "Ann Lee");
  appleLobby(ann);
  for (const std::string bad : {R"({"MT": "soon", "CLTT": [1, 2]})", "{\"MT\": 3"}) {
    SCOPED_TRACE(bad);
    ann.rt->scenes().gotoScene("menu", rt::SceneEffect::None);
    both(600);
    std::ofstream(ann.dir / "matchSet.json") << bad;
    ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
    both(1200);
    EXPECT_EQ(ann.scene(), "matchGC");
    EXPECT_FALSE(ann.shows("Status Unknown"));
    EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  }
  EXPECT_EQ(tztest::readText((ann.dir / "matchSet.json.corrupt.1").string()), R"({"MT": "soon", "CLTT": [1, 2]})");
  EXPECT_EQ(tztest::readText((ann.dir / "matchSet.json.corrupt").string()), "{\"MT\": 3");
  EXPECT_EQ(hub.countOp("tb.load"), 0u);
  EXPECT_EQ(hub.countOp("tb.remove"), 0u);
  // With the file aside the menu opens the lobby straight away.
  ann.rt->scenes().gotoScene("menu", rt::SceneEffect::None);
  both(600);
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
}

// Ann's turn is saved by the menu; the program starts again without the
// network. The board resumes as saved, its end waits in the file, and goes
// out once when she is next in the game signed in.
TEST_F(MatchGameTest, ASavedTurnResumesWithoutTheNetworkAndItsEndGoesOutLater) {
  applePlayers();
  annsTurn(1500);
  visit(ann).changeScene.menu();
  both(600);
  savedPayout(ann, 1500);
  restartApple(ann, "A-1", "Ann Lee", false);  // a restart, offline
  ann.rt->gameNetwork().attach(nullptr);
  ann.app->myMatch.userID.clear();
  ann.app->GNInit = false;
  const size_t loads = hub.countOp("tb.load");
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(600);
  ASSERT_EQ(ann.scene(), "game");
  both(3000);
  GameVisit& g = visit(ann);
  EXPECT_TRUE(g.matchGame.isOn);
  EXPECT_TRUE(g.matchGame.timerOn());
  EXPECT_EQ(g.coins.currentPayout(), 1500);
  EXPECT_EQ(hub.countOp("tb.load"), loads);
  runOutClock();
  EXPECT_TRUE(ann.shows("You Scored:  1,500"));
  EXPECT_EQ(hub.countOp("tb.endTurn"), 0u);
  auto kept = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->MT, 0);
  EXPECT_EQ(kept->CPO, 1500);
  ann.tapAt(400, 60);
  both(600);
  ASSERT_EQ(ann.scene(), "matchGC");
  // Back online and signed in: the finished board ends at once, once.
  ann.rt->gameNetwork().attach(ann.net);
  ASSERT_TRUE(ann.tap("lobby:signIn"));
  both(100);
  ASSERT_EQ(ann.app->myMatch.userID, "A-1");
  ann.tap("lobby:close");
  both(600);
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(6000);
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
  EXPECT_EQ(hub.countOp("tb.endMatch"), 0u);
  EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  // Bob then gets her board and her score.
  bobOpens();
  bob.tapAt(240, 160);
  both(3000);
  EXPECT_EQ(visit(bob).matchSet.CLTT, annBoard);
  EXPECT_EQ(visit(bob).matchGame.opScore, 1500);
}

// A file that names an opponent for what is the first turn on the network
// does not make the resumed turn the second player's: the match the network
// holds decides, also when the player had not loaded yet.
TEST_F(MatchGameTest, TheNetworksMatchDecidesWhichEndAResumedTurnIs) {
  applePlayers();
  annsTurn(700);
  visit(ann).changeScene.menu();
  both(600);
  auto saved = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->OPA, "TBD");
  json tampered = *saved;
  tampered["OPA"] = "Bob Roy";
  tampered["OPID"] = "B-2";
  tampered["OPS"] = 9000;
  ASSERT_TRUE(ann.rt->storage().save("matchSet.json", tampered));
  savedPayout(ann, 700);
  restartApple(ann, "A-1", "Ann Lee", true);  // a restart, signed in at start
  ASSERT_TRUE(ann.net->connected());
  ann.app->myMatch.userID.clear();  // the local player has not loaded yet
  ann.app->myMatch.userAlias.clear();
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(600);
  ASSERT_EQ(ann.scene(), "game");
  both(3000);
  GameVisit& g = visit(ann);
  EXPECT_EQ(ann.app->myMatch.userID, "A-1");  // the network's own player
  EXPECT_FALSE(ann.find("match:vs"));          // no opponent yet: straight to the board
  EXPECT_TRUE(g.matchGame.timerOn());
  EXPECT_EQ(g.matchGame.opAlias, "TBD");
  runOutClock();
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
  EXPECT_EQ(hub.countOp("tb.endMatch"), 0u);
  EXPECT_TRUE(ann.shows("You Scored:  700"));
  EXPECT_EQ(ann.app->data.GCW, 0);
}

// A saved board whose turn the network already has is not played again: the
// match as the network holds it shows instead.
TEST_F(MatchGameTest, AResumedTurnTheNetworkAlreadyHasShowsTheMatchInstead) {
  applePlayers();
  annsTurn(800);
  visit(ann).changeScene.menu();
  both(600);
  auto saved = tz::loadMatchSet(*ann.app);
  ASSERT_TRUE(saved);
  // Her turn reached the network by another way (another device).
  tz::matchnet::endTurn(*ann.app, matchID, 1, tz::turnbased::firstTurnData(*saved, 800, "A-1", "Ann Lee"));
  both(60);
  ASSERT_TRUE(ann.tap("menu:PLAY MATCH"));
  both(3600);
  EXPECT_TRUE(ann.shows("Waiting for Friend"));
  EXPECT_FALSE(visit(ann).matchGame.timerOn());
  EXPECT_FALSE(ann.rt->storage().exists("matchSet.json"));
  EXPECT_EQ(hub.countOp("tb.endTurn"), 1u);
}

// Bob declines from his match list; Ann's CHECK MATCH then shows the
// declined screen, whose close takes the match off her list.
TEST_F(MatchGameTest, ADeclinedInvitationReachesTheInvitersDeclinedScreen) {
  applePlayers();
  annsTurn(1200);
  runOutClock();
  ann.tapAt(400, 60);
  both(600);
  ASSERT_TRUE(bob.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(bob.tap("view:DECLINE"));
  both(60);
  ASSERT_TRUE(bob.tap("view:CLOSE"));
  both(60);
  ASSERT_TRUE(ann.tap("lobby:CHECK MATCH"));
  both(60);
  ASSERT_TRUE(ann.tap("view:vs Bob Roy - Ended"));
  both(800);
  EXPECT_TRUE(ann.shows("Invitation Declined"));
  EXPECT_TRUE(ann.shows("Your friend declined to play\nthis match game."));
  const size_t removals = hub.countOp("tb.remove");
  ann.tapAt(400, 60);
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
  EXPECT_EQ(hub.countOp("tb.remove"), removals + 1);
}

// Each match screen is on the overlay stack while it is up; the stack's
// back does what the back key did on it: the screen goes, and the lobby.
TEST_F(MatchGameTest, MatchScreensAreOnTheOverlayStackAndBackLeadsToTheLobby) {
  googleRoom();
  for (Player* p : {&ann, &bob}) {
    ASSERT_TRUE(p->find("match:vs"));
    EXPECT_EQ(p->rt->stage().overlayStack().names(), std::vector<std::string>{"match:vs"});
  }
  nextOnBoth();
  for (Player* p : {&ann, &bob}) EXPECT_TRUE(p->rt->stage().overlayStack().empty());
  // Bob ends first: his wait screen, with the quit question over it.
  GameVisit& b = visit(bob);
  b.matchGame.endLocal();
  ASSERT_TRUE(b.matchGame.waitGroupShowing());
  EXPECT_TRUE(bob.rt->stage().overlayStack().has("match:wait"));
  ASSERT_TRUE(bob.tap("match:quit"));
  ASSERT_TRUE(b.txt.quitQ);
  ASSERT_TRUE(bob.rt->stage().overlayStack().back());  // the question first
  EXPECT_FALSE(b.txt.quitQ);
  EXPECT_TRUE(b.matchGame.waitGroupShowing());
  ASSERT_TRUE(bob.rt->stage().overlayStack().back());
  both(600);
  EXPECT_EQ(bob.scene(), "matchGPGS");
  EXPECT_TRUE(bob.rt->stage().overlayStack().empty());
}

// The real back key: during the handshake it leaves the start, room and all,
// and the opponent's start ends at once instead of waiting out its count.
TEST_F(MatchGameTest, TheBackKeyInTheHandshakeLeavesTheRoomAndTheOpponentIsToldAtOnce) {
  enterRoom();
  ASSERT_TRUE(visit(ann).matchGame.checkStatusOn || visit(ann).matchGame.indicatorOn());
  EXPECT_EQ(ann.rt->stage().overlayStack().names(), std::vector<std::string>{"match:checking"});
  const size_t leaves = hub.countOp("leaveRoom");
  ann.rt->key("back", "down");
  both(600);
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_GT(hub.countOp("leaveRoom"), leaves);
  EXPECT_FALSE(ann.rt->native().activityIndicator());
  both(1000);
  EXPECT_TRUE(bob.shows("Something went wrong.  Please try again."));
  EXPECT_FALSE(bob.find("match:vs"));
  EXPECT_FALSE(bob.rt->native().activityIndicator());
  bob.tapAt(240, 160);
  both(600);
  EXPECT_EQ(bob.scene(), "matchGPGS");
  EXPECT_EQ(ann.app->data.SP, 3) << "nothing was dealt";
  EXPECT_EQ(bob.app->data.SP, 3);
}

// Over the players screen the back key leads to the lobby, the room left.
TEST_F(MatchGameTest, TheBackKeyOverThePlayersLeavesForTheLobby) {
  googleRoom();
  ASSERT_TRUE(ann.find("match:vs"));
  EXPECT_EQ(ann.rt->stage().overlayStack().names(), std::vector<std::string>{"match:vs"});
  ann.rt->key("back", "down");
  both(600);
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_TRUE(ann.rt->stage().overlayStack().empty());
}

TEST_F(MatchGameTest, TurnBasedStatusAndResultScreensAreOnTheOverlayStack) {
  applePlayers();
  annsTurn(500);
  runOutClock();
  ASSERT_TRUE(ann.find("match:result"));
  EXPECT_TRUE(ann.rt->stage().overlayStack().has("match:result"));
  ASSERT_TRUE(ann.rt->stage().overlayStack().back());
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
  // The status screen's back closes it without the removal its tap asks for.
  ann.app->myMatch.isMatch = true;
  ann.app->myMatch.extra["matchID"] = "M-9";
  ann.app->myMatch.extra["status"] = "lost";
  ann.rt->scenes().gotoScene("game", rt::SceneEffect::None);
  both(100);
  visit(ann).matchGame.gc.matchDataListener({true, "lost", "", json::array()});
  both(100);
  ASSERT_TRUE(ann.shows("Status Unknown"));
  EXPECT_TRUE(ann.rt->stage().overlayStack().has("match:status"));
  ASSERT_TRUE(ann.rt->stage().overlayStack().back());
  both(600);
  EXPECT_EQ(ann.scene(), "matchGC");
  EXPECT_EQ(hub.countOp("tb.remove"), 0u);
  EXPECT_TRUE(ann.rt->stage().overlayStack().empty());
  // Bob's players screen: back leads to his lobby too.
  bobOpens();
  ASSERT_TRUE(bob.find("match:vs"));
  ASSERT_TRUE(bob.rt->stage().overlayStack().has("match:vs"));
  ASSERT_TRUE(bob.rt->stage().overlayStack().back());
  both(600);
  EXPECT_EQ(bob.scene(), "matchGC");
}

}  // namespace
