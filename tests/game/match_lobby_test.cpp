// The match lobbies and the boards menu, with two apps through one hub.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/match_net.h"
#include "match/match_scenes.h"
#include "match/stats.h"
#include "main/menu.h"
#include "shell/popup.h"

namespace {

using tz::StoreBuild;
using tztest::Player;

// The record the tests give their players, save the Google Play panel test, which passes its own
// with a WL as well.
const char* kRecord = R"({"SP": 3})";

// Each test first makes one or both players with make(), then drives them by taps. Answers from
// the hub arrive only while both() runs, so a check placed straight after a tap sees the waiting
// state, and one placed after both() sees the outcome.
class LobbyTest : public tztest::TwoPlayers {
 protected:
  // PLAY MATCH from the menu.
  void toLobby(Player& p) {
    // A failed ASSERT leaves only this helper, not the test that called it. A test that needs to
    // be sure of the lobby asserts the scene itself, as the first one does with matchGC.
    ASSERT_TRUE(p.tap("menu:PLAY MATCH"));
    both(600);
  }
  // Signs the Game Center lobby in with its own SIGN IN.
  void gcSignIn(Player& p) {
    // One tap from the signed-out state. While the sign-in is under way the same button is CANCEL,
    // so a second tap before both() would call it off. The boards menu uses the same button id, so
    // this helper serves there too.
    ASSERT_TRUE(p.tap("lobby:signIn"));
    both(100);
    ASSERT_TRUE(p.app->GNInit);
  }
};

// Follows one turn-based match through both lobbies: Ann signs in, picks Bob, enters the game and
// passes her turn, and Bob then enters the same match from his own lobby.
TEST_F(LobbyTest, GameCenterSignInThenStartMatchWithBob) {
  make(ann, StoreBuild::Apple, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Apple, "B-2", "Bob Roy", kRecord);
  toLobby(ann);
  ASSERT_EQ(ann.scene(), "matchGC");
  EXPECT_TRUE(ann.shows("START MATCH"));
  EXPECT_TRUE(ann.shows("CHECK MATCH"));
  EXPECT_TRUE(ann.shows("SIGN IN"));
  // Signed out: no matchmaker.
  ann.tap("lobby:START MATCH");
  EXPECT_TRUE(ann.shows("You are not signed\nin to Game Center.\nPlease sign in first."));
  EXPECT_FALSE(ann.find("networkView:matchmaker"));
  // Closes the message box before the lobby is used again.
  ann.tapAt(240, 160);
  // SIGN IN: connecting, then signed in with the actions moved down.
  ann.tap("lobby:signIn");
  // No both() has run since the tap, so these three lines see the lobby before the sign-in is
  // answered.
  EXPECT_TRUE(ann.shows("Connecting..."));
  EXPECT_TRUE(ann.shows("CANCEL"));
  EXPECT_FALSE(ann.shows("START MATCH"));
  both(100);
  EXPECT_TRUE(ann.app->GNInit);
  EXPECT_TRUE(ann.app->data.GCON);
  EXPECT_EQ(ann.app->myMatch.userID, "A-1");
  EXPECT_FALSE(ann.shows("SIGN IN"));
  EXPECT_FALSE(ann.shows("Connecting..."));
  // Signed in, the two actions sit at 150 and 220.
  EXPECT_FLOAT_EQ(ann.find("lobby:START MATCH")->y, 160 - 10);
  EXPECT_FLOAT_EQ(ann.find("lobby:CHECK MATCH")->y, 160 + 60);
  // Bob is known to the network once signed in.
  toLobby(bob);
  // Bob has to be signed in before Ann opens the matchmaker, or his name would not be there to
  // pick.
  gcSignIn(bob);
  ann.tap("lobby:START MATCH");
  both(60);
  ASSERT_TRUE(ann.find("networkView:matchmaker"));
  EXPECT_TRUE(ann.shows("Bob Roy"));
  EXPECT_TRUE(ann.shows("AUTO-MATCH"));
  ann.tap("view:Bob Roy");
  both(600);
  // The game scene of the fixture counts its entries and keeps what it was entered with in seen.
  // Asserting one entry first makes the reads of seen below meaningful.
  ASSERT_EQ(ann.game.entered, 1);
  EXPECT_TRUE(ann.game.seen.isMatch);
  EXPECT_EQ(ann.game.seen.extra["status"], "open");
  const std::string id = ann.game.seen.extra["matchID"];
  EXPECT_FALSE(id.empty());
  // Ann's first turn passes; Bob's CHECK MATCH finds it as his turn.
  bool passed = false;
  // The callback runs during the following both(), so passed must outlive that call, and the
  // ASSERT after it stops the test if the turn was not handed over.
  tz::matchnet::endTurn(*ann.app, id, 1, "{}", [&](bool ok) { passed = ok; });
  both(60);
  ASSERT_TRUE(passed);
  bob.tap("lobby:CHECK MATCH");
  both(60);
  EXPECT_TRUE(bob.shows("vs Ann Lee - Your turn"));
  bob.tap("view:vs Ann Lee - Your turn");
  both(600);
  ASSERT_EQ(bob.game.entered, 1);
  // Bob's list must lead to the match Ann started, not to a fresh one.
  EXPECT_EQ(bob.game.seen.extra["matchID"], id);
}

TEST_F(LobbyTest, GameCenterCancelWhileConnectingShowsHelpAndHoldsTheClose) {
  make(ann, StoreBuild::Apple, "A-1", "Ann Lee", kRecord);
  toLobby(ann);
  ann.tap("lobby:signIn");  // connecting: the answer is still on its way
  ann.tap("lobby:close");   // hidden and inert
  EXPECT_EQ(ann.scene(), "matchGC");
  // A second tap on the same button before both() has run, so it arrives as CANCEL and GCON must
  // stay off.
  ann.tap("lobby:signIn");  // CANCEL
  EXPECT_FALSE(ann.app->data.GCON);
  bool help = false;
  // Both fragments have to be in one and the same text. Searching for fragments keeps the check
  // free of the line breaks and wording between them.
  for (const auto& t : ann.texts())
    if (t.find("Please exit and shutdown Tazzerin.") != std::string::npos &&
        t.find("before returning to Tazzerin.") != std::string::npos)
      help = true;
  EXPECT_TRUE(help);
  EXPECT_TRUE(ann.shows("SIGN IN"));
  // The close comes back with the help box's close; two quick taps leave once.
  ann.tapAt(240, 160);
  both(100);
  ann.tap("lobby:close");
  ann.tap("lobby:close");
  both(600);
  EXPECT_EQ(ann.scene(), "menu");
}

TEST_F(LobbyTest, BoardsMenuGuardsAndLists) {
  make(ann, StoreBuild::Apple, "A-1", "Ann Lee", kRecord);
  ann.app->module<tz::Menu>().gamecenter();
  both(600);
  ASSERT_EQ(ann.scene(), "menu_gc");
  EXPECT_TRUE(ann.shows("LEADERBOARDS"));
  EXPECT_TRUE(ann.shows("ACHIEVEMENTS"));
  struct Case {
    bool simulator, online;
    const char* box;
  } cases[] = {{true, true, tz::kNotConnectedText},
               {false, false, tz::kNotConnectedText},
               {false, true, "You are not signed\nin to Game Center.\nPlease sign in first."}};
  for (const auto& c : cases) {
    ann.app->myDevice.isSimulator = c.simulator;
    ann.online = c.online;
    ann.tap("lobby:LEADERBOARDS");
    EXPECT_TRUE(ann.shows(c.box)) << c.simulator << c.online;
    EXPECT_FALSE(ann.find("networkView:leaderboards"));
    ann.tapAt(240, 160);
  }
  ann.app->myDevice.isSimulator = false;
  ann.online = true;
  gcSignIn(ann);
  ann.tap("lobby:ACHIEVEMENTS");
  both(60);
  ASSERT_TRUE(ann.find("networkView:achievements"));
  ann.tap("view:CLOSE");
  both(60);
  EXPECT_FALSE(ann.find("networkView:achievements"));
  ann.tap("lobby:close");
  both(600);
  EXPECT_EQ(ann.scene(), "menu");
}

TEST_F(LobbyTest, GooglePlayInvitationHandsBothPlayersTheRoom) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Google, "B-2", "Bob Roy", kRecord);
  // Start-up's silent sign-in went through the hub.
  ASSERT_TRUE(ann.app->GNInit);
  ASSERT_TRUE(bob.app->GNInit);
  toLobby(ann);
  toLobby(bob);
  ASSERT_EQ(ann.scene(), "matchGPGS");
  EXPECT_TRUE(ann.shows("SIGN OUT"));
  EXPECT_EQ(ann.app->myMatch.extra["firstName"], "Ann");
  ann.tap("lobby:START MATCH");
  EXPECT_TRUE(ann.shows("Just a moment..."));
  both(60);
  ASSERT_TRUE(ann.find("networkView:playerPicker"));
  ann.tap("view:Bob Roy");
  both(60);
  ASSERT_TRUE(ann.find("networkView:waitingRoom"));
  EXPECT_EQ(hub.countOp("createRoom"), 1u);
  bob.tap("lobby:INVITATIONS");
  both(60);
  EXPECT_TRUE(bob.shows("From Ann Lee"));
  bob.tap("view:From Ann Lee");
  both(700);
  ASSERT_EQ(ann.game.entered, 1);
  ASSERT_EQ(bob.game.entered, 1);
  const auto& a = ann.game.seen;
  const auto& b = bob.game.seen;
  EXPECT_TRUE(a.isMatch && a.newGame && b.isMatch && b.newGame);
  EXPECT_EQ(a.extra["roomID"], b.extra["roomID"]);
  EXPECT_EQ(a.extra["opID"], "B-2");
  EXPECT_EQ(b.extra["opID"], "A-1");
  EXPECT_EQ(a.extra["isHost"], true);
  EXPECT_EQ(b.extra["isHost"], false);
  EXPECT_EQ(b.extra["firstName"], "Bob");
  // The two can talk in the room they were handed.
  std::string heard;
  tz::matchnet::setRoomListeners(
      *bob.app, {[&](const std::string& t, const std::string&, const std::string&) { heard = t; }, nullptr, nullptr});
  tz::matchnet::sendTo(*ann.app, a.extra["roomID"], "B-2", "alias Ann");
  both(40);
  EXPECT_EQ(heard, "alias Ann");
}

TEST_F(LobbyTest, GooglePlayPickerCancelAndSignInQuestion) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  toLobby(ann);
  ann.tap("lobby:START MATCH");
  both(60);
  ann.tap("view:CANCEL");
  both(60);
  EXPECT_EQ(hub.countOp("createRoom"), 0u);
  EXPECT_EQ(ann.find("lobbyView")->alpha, 1);
  EXPECT_FALSE(ann.shows("Just a moment..."));
  // Signed out: the question, NO shows the lobby again, YES signs in.
  ann.tap("lobby:signIn");
  both(60);
  EXPECT_TRUE(ann.shows("SIGN IN"));
  EXPECT_FALSE(ann.app->GNInit);
  EXPECT_TRUE(ann.app->myMatch.userID.empty());
  ann.tap("lobby:START MATCH");
  EXPECT_TRUE(ann.shows("Sign in to Google+ to create a match game."));
  EXPECT_FALSE(ann.find("networkView:playerPicker"));
  // The back key closes only the question.
  ann.rt->key("back", "down");
  ann.rt->runPosted();
  EXPECT_FALSE(ann.app->popup().YesNo.isShowing());
  EXPECT_EQ(ann.scene(), "matchGPGS");
  EXPECT_EQ(ann.find("lobbyView")->alpha, 1);
  ann.tap("lobby:INVITATIONS");
  EXPECT_TRUE(ann.shows("Sign in to Google+ to join a match game."));
  ASSERT_TRUE(ann.app->popup().YesNo.yes);
  ann.tapAt(ann.app->popup().YesNo.yes->localToContent({0, 0}).x, ann.app->popup().YesNo.yes->localToContent({0, 0}).y);
  both(100);
  EXPECT_TRUE(ann.shows("SIGN OUT"));
  EXPECT_TRUE(ann.app->GNInit);
  EXPECT_EQ(ann.app->myMatch.userID, "A-1");
  ann.rt->key("back", "down");
  both(600);
  EXPECT_EQ(ann.scene(), "menu");
}

TEST_F(LobbyTest, GooglePlayAutoMatchPairsTwoCreators) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Google, "B-2", "Bob Roy", kRecord);
  toLobby(ann);
  toLobby(bob);
  // Ann's request is already with the hub when Bob makes his, so the second can be paired with the
  // first.
  for (Player* p : {&ann, &bob}) {
    p->tap("lobby:START MATCH");
    both(60);
    p->tap("view:AUTO PICK");
    both(60);
  }
  both(600);
  ASSERT_EQ(ann.game.entered, 1);
  ASSERT_EQ(bob.game.entered, 1);
  // Both created the room they share: both start as creators.
  EXPECT_EQ(ann.game.seen.extra["isHost"], true);
  // With two creators isHost does not yet name a single host. The election in RealtimeProtocol
  // settles that once the two are talking.
  EXPECT_EQ(bob.game.seen.extra["isHost"], true);
  EXPECT_EQ(ann.game.seen.extra["roomID"], bob.game.seen.extra["roomID"]);
}

// CANCEL in the waiting room leaves the room: the invitation goes from the
// list, and an AUTO PICK after it is not paired into the abandoned room.
TEST_F(LobbyTest, GooglePlayCancelInTheWaitingRoomLeavesTheRoom) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Google, "B-2", "Bob Roy", kRecord);
  toLobby(ann);
  toLobby(bob);
  struct Case {
    const char* what;
    const char* pick;  // Ann's choice in the picker
  } cases[] = {{"invitation", "view:Bob Roy"}, {"auto pick", "view:AUTO PICK"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t leavesBefore = hub.countOp("leaveRoom");
    ann.tap("lobby:START MATCH");
    both(60);
    ann.tap(c.pick);
    both(60);
    ASSERT_TRUE(ann.find("networkView:waitingRoom"));
    ann.tap("view:CANCEL");
    both(60);
    EXPECT_FALSE(ann.find("networkView:waitingRoom"));
    EXPECT_FALSE(ann.shows("Just a moment..."));
    EXPECT_EQ(ann.find("lobbyView")->alpha, 1);
    EXPECT_GT(hub.countOp("leaveRoom"), leavesBefore) << "the hub is told";
    EXPECT_EQ(hub.core().roomCount(), 0u) << "no room is left behind";
    // Bob finds nothing waiting for him, by invitation or by AUTO PICK.
    bob.tap("lobby:INVITATIONS");
    both(60);
    EXPECT_FALSE(bob.shows("From Ann Lee"));
    bob.tap("view:CANCEL");
    both(60);
    bob.tap("lobby:START MATCH");
    both(60);
    bob.tap("view:AUTO PICK");
    both(700);
    EXPECT_EQ(bob.game.entered, 0) << "not paired into the room Ann left";
    EXPECT_EQ(ann.game.entered, 0);
    ASSERT_TRUE(bob.find("networkView:waitingRoom"));
    bob.tap("view:CANCEL");
    both(60);
    EXPECT_EQ(hub.core().roomCount(), 0u);
  }
}

// The Google Play panel posts when it opens signed in, and after a sign-in.
TEST_F(LobbyTest, GooglePlayPanelPostsAndSignsIn) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", R"({"SP": 3, "WL": 30})");
  ann.app->settings.googlePlayAchievementIds = std::vector<std::string>(18, "");
  ann.app->settings.googlePlayAchievementIds[0] = "g-wealth25";
  hub.core().knownAchievements.insert("g-wealth25");  // as the network's console lists it
  bool closed = false;
  ann.app->module<tz::Stats>().choice(0, [&] { closed = true; });
  both(60);
  EXPECT_EQ(hub.countOp("achieve"), 1u);
  EXPECT_TRUE(ann.app->data.GCA.W25);
  EXPECT_TRUE(ann.shows("SIGN OUT"));
  ann.tap("choice:signIn");
  both(60);
  EXPECT_TRUE(ann.shows("SIGN IN"));
  ann.tap("choice:ACHIEVEMENT");
  EXPECT_TRUE(ann.shows("Sign in to Google+ to see Achievements."));
  ann.app->popup().closeYesNo();
  ann.tap("choice:close");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ann.app->module<tz::Stats>().choiceOpen());
  EXPECT_FALSE(ann.find("googlePlayPanel"));
}

TEST(FirstName, BeforeTheFirstBlankOrTheWholeAlias) {
  EXPECT_EQ(tz::firstNameOf("Ann Lee"), "Ann");
  EXPECT_EQ(tz::firstNameOf("Bob"), "Bob");
  // A leading blank has nothing before it, so the alias is kept whole with that blank taken off,
  // not cut to its first word.
  EXPECT_EQ(tz::firstNameOf(" Cy Twombly"), "Cy Twombly");
  EXPECT_EQ(tz::firstNameOf(""), "Player");
}

}  // namespace

namespace {

// The two-player fixture fails a test whose handler threw, for either player.
class PairFixtureTest : public tztest::TwoPlayers {
 protected:
  static PairFixtureTest* pair;
  static Player* thrower;
  static void checkThrower() { pair->failOnHandlerErrors(*thrower); }
};
PairFixtureTest* PairFixtureTest::pair = nullptr;
Player* PairFixtureTest::thrower = nullptr;

TEST_F(PairFixtureTest, AHandlerThatThrowsFailsTheTest) {
  make(ann, StoreBuild::Google, "A-1", "Ann Lee", kRecord);
  make(bob, StoreBuild::Google, "B-2", "Bob Roy", kRecord);
  bob.rt->post([] { throw std::runtime_error("boom in bob"); });
  bob.rt->runPosted();
  pair = this;
  thrower = &bob;
  EXPECT_NONFATAL_FAILURE(checkThrower(), "a handler threw: boom in bob");
  handlerErrorsExpected = true;  // seen above; the tear-down would report it again
}

}  // namespace
