// A real-time match's messages between two apps through the hub.
#include <gtest/gtest.h>

#include "game/match_fixture.h"
#include "match/match_record.h"
#include "match/realtime_session.h"

namespace {

using json = nlohmann::json;
using tz::RealtimeSession;
using tz::StoreBuild;
using tztest::Player;

// Plays real-time matches between two sessions in one process, with the hub carrying the texts.
// SetUp makes two Google players, and room() puts them in a room and fills myMatch.extra before a
// test builds a RealtimeSession on each app and starts it. both() then advances time, which drives
// the election of a host, the host's deal and the repeated sends. The tests read the outcome from
// the protocol state of the sessions and from the texts the hub recorded.
class RealtimeTest : public tztest::TwoPlayers {
 protected:
  void SetUp() override {
    make(ann, StoreBuild::Google, "A-1", "Ann Lee", R"({"SP": 3})");
    make(bob, StoreBuild::Google, "B-2", "Bob Roy", R"({"SP": 3})");
  }
  // A room as the lobby hands it over: Ann invited Bob, or both auto-matched.
  void room(bool autoMatch) {
    std::string id;
    json params = autoMatch ? json{{"autoMin", 1}, {"autoMax", 1}} : json{{"invite", {"B-2"}}};
    ann.net->request("createRoom", params, [&](const rt::ServiceEvent& e) { id = e.data["roomID"]; });
    // The answer fills id during this wait; without it the join below would carry an empty room
    // ID.
    both(40);
    if (autoMatch)
      bob.net->request("createRoom", params, [](const rt::ServiceEvent&) {});
    else
      bob.net->request("joinRoom", {{"roomID", id}}, [](const rt::ServiceEvent&) {});
    both(40);
    for (Player* p : {&ann, &bob}) {
      p->app->myMatch.extra["roomID"] = id;
      p->app->myMatch.extra["opID"] = p == &ann ? "B-2" : "A-1";
      // An auto-match gives both players isHost true, which sets up the tie the election must
      // break; with an invitation Ann alone has it.
      p->app->myMatch.extra["isHost"] = p == &ann || autoMatch;
      p->app->myMatch.extra["firstName"] = p == &ann ? "Ann" : "Bob";
    }
  }
  // Keeps repeats and sending order, so that the count helpers can measure resends.
  std::vector<std::string> sentBy(const std::string& who) const {
    std::vector<std::string> out;
    for (const auto& [from, f] : hub.received())
      if (from == who && f.value("op", "") == "msg") out.push_back(f["text"]);
    return out;
  }
  static int count(const std::vector<std::string>& v, const std::string& s) {
    return int(std::count(v.begin(), v.end(), s));
  }
  // A board travels as JSON text and begins with "{", unlike texts such as "alias Ann"; rfind from
  // position 0 tests just the start.
  static int countBoards(const std::vector<std::string>& v) {
    return int(std::count_if(v.begin(), v.end(), [](const std::string& s) { return s.rfind("{", 0) == 0; }));
  }
  // Uses a fixed formula, so a second call gives an equal board to compare with the one that
  // arrived. For i = 4 the values are 1 + 28 % 26 = 3 and 1 + 4 % 5 = 5.
  tz::MatchSetRecord dealt() {
    tz::MatchSetRecord r;
    for (int i = 0; i < 20; ++i) {
      r.CLTT[size_t(i)] = r.CLTTN[size_t(i)] = 1 + (i * 7) % 26;
      r.CCB[size_t(i)] = r.CCBN[size_t(i)] = 1 + i % 5;
    }
    return r;
  }
};

TEST_F(RealtimeTest, HappyPathWithItsMessagesAndCounts) {
  room(false);
  int annDecided = 0, bobDecided = 0, bobBoard = 0, bobDone = 0;
  // Declared ahead of construction because Ann's first hook calls back into a; it runs after
  // start(), when the pointer is set.
  std::unique_ptr<RealtimeSession> a, b;
  a = std::make_unique<RealtimeSession>(
      *ann.app,
      RealtimeSession::Hooks{[&](bool host) {
                               ++annDecided;
                               if (host) a->hostDeal(dealt());
                             },
                             nullptr, nullptr, nullptr, nullptr, nullptr},
      tz::RealtimeTiming{}, 71);
  b = std::make_unique<RealtimeSession>(
      *bob.app,
      RealtimeSession::Hooks{[&](bool) { ++bobDecided; }, [&] { ++bobBoard; }, nullptr, nullptr, [&] { ++bobDone; },
                             nullptr});
  a->start();
  b->start();
  both(8000);
  ASSERT_EQ(annDecided, 1);
  ASSERT_EQ(bobDecided, 1);
  EXPECT_TRUE(a->protocol().isHost());
  EXPECT_FALSE(b->protocol().isHost());
  ASSERT_EQ(bobBoard, 1);
  EXPECT_EQ(b->protocol().board().CLTT, dealt().CLTT);
  EXPECT_EQ(a->protocol().opName(), "Bob");
  EXPECT_EQ(b->protocol().opName(), "Ann");
  // Makes Bob send "opbegan", six times in all, which ends Ann's resending of the board.
  b->playStarted();  // Next on the vs screen
  both(6000);
  const auto annSent = sentBy("A-1"), bobSent = sentBy("B-2");
  ASSERT_FALSE(annSent.empty());
  EXPECT_EQ(annSent[0], "alias Ann");
  EXPECT_GE(count(annSent, "opnum 71"), 1);
  EXPECT_GE(count(bobSent, "opnum 0"), 1);
  EXPECT_EQ(count(bobSent, "opbegan"), 6);
  // The board went out until "opbegan" came, then no more.
  const int boards = countBoards(annSent);
  EXPECT_GE(boards, 1);
  both(5000);
  EXPECT_EQ(countBoards(sentBy("A-1")), boards);
  EXPECT_FALSE(a->protocol().resendDue());
  // Scores and the end.
  a->sendScore(400);
  both(100);
  EXPECT_EQ(b->protocol().opScore(), 400);
  // The first local end fixes the score: 1200 goes out five times, yet Bob's done hook fires once
  // and his opScore moves from 400 to 1200.
  EXPECT_TRUE(a->endLocal(1200));
  EXPECT_FALSE(a->endLocal(1300));  // one local end
  both(6500);
  EXPECT_EQ(count(sentBy("A-1"), "gameover 1200"), 5);
  EXPECT_EQ(count(sentBy("A-1"), "gameover 1300"), 0);
  EXPECT_EQ(bobDone, 1);
  EXPECT_EQ(b->protocol().opScore(), 1200);
  EXPECT_TRUE(b->endLocal(900));
  both(1500);
  EXPECT_EQ(a->protocol().opScore(), 900);
  // result() takes the player's own final score and sets it against opScore: 1200 to 900 for Ann,
  // 900 to 1200 for Bob.
  EXPECT_EQ(a->protocol().result(1200), tz::RealtimeProtocol::Result::Won);
  EXPECT_EQ(b->protocol().result(900), tz::RealtimeProtocol::Result::Lost);
}

TEST_F(RealtimeTest, ForcedTieWithSkewEndsWithOneHost) {
  for (int64_t skew : {0, 900}) {
    // Each skew needs a fresh hub and new players, so the pass repeats the fixture's own cycle,
    // with the hub replaced between TearDown and SetUp.
    TearDown();
    hub = rt::LocalHub();
    SetUp();
    room(true);
    int decided = 0;
    // Both sessions get the number 50 and both players hold isHost, so neither value settles the
    // election. Bob starts 0 or 900 ms after Ann, and exactly one side must still end up as host.
    RealtimeSession a(*ann.app, {[&](bool) { ++decided; }, nullptr, nullptr, nullptr, nullptr, nullptr}, {}, 50);
    RealtimeSession b(*bob.app, {[&](bool) { ++decided; }, nullptr, nullptr, nullptr, nullptr, nullptr}, {}, 50);
    a.start();
    both(skew);
    b.start();
    both(12000);
    EXPECT_EQ(decided, 2) << skew;
    EXPECT_NE(a.protocol().isHost(), b.protocol().isHost()) << skew;
  }
}

TEST_F(RealtimeTest, LeavingStopsTheResendAndTellsThePeer) {
  room(false);
  int bobDone = 0;
  std::unique_ptr<RealtimeSession> a;
  a = std::make_unique<RealtimeSession>(
      *ann.app,
      RealtimeSession::Hooks{[&](bool host) {
                               if (host) a->hostDeal(dealt());
                             },
                             nullptr, nullptr, nullptr, nullptr, nullptr},
      tz::RealtimeTiming{}, 10);
  // Bob takes part in the election but never says "opbegan": the board keeps coming.
  tz::RealtimeTiming silent;
  // Without "opbegan" from Bob, Ann's board is still being resent when she leaves, so the later
  // count shows that leave() stopped it.
  silent.opbeganSends = 0;
  RealtimeSession b(*bob.app, {nullptr, nullptr, nullptr, nullptr, [&] { ++bobDone; }, nullptr}, silent);
  a->start();
  b.start();
  both(8000);
  const int before = countBoards(sentBy("A-1"));
  ASSERT_GE(before, 1);
  // A text from a player who is not the opponent is not heard.
  hub.injectRaw("A-1", R"({"ev":"message","roomID":"R1","from":"C-3","text":"gameover 99"})");
  both(40);
  EXPECT_FALSE(a->protocol().opFinished());
  a->endLocal(700);
  // The score must be set by endLocal first, as the copy sent here carries it. Leaving also cuts
  // the repeats: one "gameover 700" instead of the five of a session that stays.
  a->leave();  // before the first "gameover" went out: one copy goes now
  both(4000);
  EXPECT_EQ(countBoards(sentBy("A-1")), before);
  EXPECT_EQ(count(sentBy("A-1"), "gameover 700"), 1);
  EXPECT_EQ(bobDone, 1);
  EXPECT_EQ(b.protocol().opScore(), 700);
}

}  // namespace
