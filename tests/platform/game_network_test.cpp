/*
 * Drives the play-together services through NetClient objects, each tied to its own Runtime, and
 * checks what reaches their callbacks. Answers and messages are handed over when the receiver's
 * runtime is advanced, so the tests move the clocks by hand. HubTest joins two clients through one
 * in-process LocalHub and can inject faults there. One test feeds HubCore directly to check stored
 * matches, and the TcpHub tests use real loopback connections with a bounded number of polls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/desktop.h"
#include "platform/standins/game_network.h"
#include "platform/core/runtime.h"
#include "support/temp_dir.h"

namespace {

using json = nlohmann::json;

// Each player gets a separate directory, so two runtimes in one process do not share stored files.
rt::RuntimeConfig quiet(const std::string& dir) {
  rt::RuntimeConfig c;
  c.documentsDir = dir;
  c.logEcho = false;
  c.seed = 3;
  return c;
}

// Two players, each with its own runtime and clock, on one in-process hub.
class HubTest : public ::testing::Test {
 protected:
  HubTest()
      : dir_(tztest::freshTempDir("tz_hub_")),
        annRt_(quiet((dir_ / "ann").string()), rt::desktopParts()),
        bobRt_(quiet((dir_ / "bob").string()), rt::desktopParts()) {
    ann_ = hub_.connect(annRt_, "A-1", "Ann Lee");
    bob_ = hub_.connect(bobRt_, "B-2", "Bob Roy");
  }
  ~HubTest() override {
    // The clients go first, while the hub and the runtimes they were connected with still exist.
    // The error_code form of remove_all keeps a failed delete from throwing out of the destructor.
    ann_.reset();
    bob_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void both(int64_t ms) {
    annRt_.advance(ms);
    bobRt_.advance(ms);
  }
  void signIn() {
    ann_->login(nullptr);
    bob_->login(nullptr);
    both(20);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(ann_->connected());
    ASSERT_TRUE(bob_->connected());
  }
  // A request answered on its own runtime; returns the answer.
  rt::ServiceEvent ask(rt::NetClient& c, rt::Runtime& r, const std::string& op, json params = json::object()) {
    rt::ServiceEvent out;
    // Marks "no answer yet", since the answer overwrites the whole event. If none arrives, the
    // caller gets this event back still named "none".
    out.name = "none";
    c.request(op, std::move(params), [&](const rt::ServiceEvent& e) { out = e; });
    // At most ten rounds of 10 ms. Both clocks move, because an answer may depend on what the
    // other player's side does.
    for (int i = 0; i < 10 && out.name == "none"; ++i) {
      annRt_.advance(10);
      bobRt_.advance(10);
      (void)r;
    }
    return out;
  }
  // Ann invites Bob to a room, Bob joins: the room id.
  std::string room() {
    auto created = ask(*ann_, annRt_, "createRoom", {{"invite", {"B-2"}}});
    EXPECT_FALSE(created.isError);
    const std::string id = created.data.value("roomID", "");
    auto joined = ask(*bob_, bobRt_, "joinRoom", {{"roomID", id}});
    EXPECT_FALSE(joined.isError) << joined.errorMessage;
    return id;
  }

  // Members are built in this order and destroyed in reverse. The runtimes are made from paths
  // under dir_, and the clients come last because they need both the hub and a runtime.
  std::filesystem::path dir_;
  rt::Runtime annRt_, bobRt_;
  rt::LocalHub hub_;
  std::shared_ptr<rt::NetClient> ann_, bob_;
};

TEST_F(HubTest, AnswersAndMessagesLandOnTheReceiversLoopOnly) {
  signIn();
  const std::string id = room();
  std::vector<std::string> got;
  bob_->setMessageListener([&](const rt::ServiceEvent& e) { got.push_back(e.data["text"]); });
  ann_->sendMessage(id, {"B-2"}, "alias Ann");
  EXPECT_TRUE(got.empty());  // never inside the call
  // Only Ann's clock moves here, which shows that delivery hangs on the receiver's loop and not on
  // time passing somewhere in the hub.
  annRt_.advance(100);
  EXPECT_TRUE(got.empty());  // the sender's clock does not deliver it
  bobRt_.advance(20);
  ASSERT_EQ(got, std::vector<std::string>{"alias Ann"});
}

TEST_F(HubTest, InvitationWaitingRoomAndStart) {
  signIn();
  int invitations = 0;
  bob_->setInvitationListener([&](const rt::ServiceEvent& e) {
    ++invitations;
    EXPECT_EQ(e.data["alias"], "Ann Lee");
  });
  auto created = ask(*ann_, annRt_, "createRoom", {{"invite", {"B-2"}}});
  const std::string id = created.data["roomID"];
  EXPECT_EQ(invitations, 1);
  rt::ServiceEvent annStart;
  // The answer is held back until the invited player has joined, so an empty type below means that
  // the request is still waiting.
  ann_->request("waitRoom", {{"roomID", id}}, [&](const rt::ServiceEvent& e) { annStart = e; });
  both(50);
  EXPECT_TRUE(annStart.type.empty());  // nobody joined yet
  auto inbox = ask(*bob_, bobRt_, "invitations");
  ASSERT_EQ(inbox.data["invitations"].size(), 1u);
  EXPECT_EQ(inbox.data["invitations"][0]["roomID"], id);
  ask(*bob_, bobRt_, "joinRoom", {{"roomID", id}});
  auto bobStart = ask(*bob_, bobRt_, "waitRoom", {{"roomID", id}});
  both(20);
  EXPECT_EQ(annStart.type, "start");
  // Each side is told about the other player only, not about itself.
  EXPECT_EQ(annStart.data["playerIDs"], json::array({"B-2"}));
  EXPECT_EQ(bobStart.type, "start");
  EXPECT_EQ(bobStart.data["playerIDs"], json::array({"A-1"}));
  // A player that was not invited cannot join.
  auto third = hub_.connect(bobRt_, "C-3", "Cy");
  third->login(nullptr);
  both(20);
  auto refused = ask(*third, bobRt_, "joinRoom", {{"roomID", id}});
  EXPECT_TRUE(refused.isError);
}

TEST_F(HubTest, AutoMatchPairsTwoCreatorsInOneRoom) {
  signIn();
  // Both ask for exactly one other player and invite nobody. The first call opens a room that
  // waits, and the second is put into it instead of opening another, so the ids match.
  auto a = ask(*ann_, annRt_, "createRoom", {{"autoMin", 1}, {"autoMax", 1}});
  auto b = ask(*bob_, bobRt_, "createRoom", {{"autoMin", 1}, {"autoMax", 1}});
  EXPECT_EQ(a.data["roomID"], b.data["roomID"]);
  auto start = ask(*ann_, annRt_, "waitRoom", {{"roomID", a.data["roomID"]}});
  EXPECT_EQ(start.type, "start");
}

TEST_F(HubTest, FaultsLatencyDropDuplicateReorder) {
  signIn();
  const std::string id = room();
  std::vector<std::string> got;
  bob_->setMessageListener([&](const rt::ServiceEvent& e) { got.push_back(e.data["text"]); });
  hub_.latencyMs = 300;
  ann_->sendMessage(id, {"B-2"}, "one");
  // Ann's clock is never moved here: the delay is counted on Bob's. At 299 ms the message is still
  // under way, and at 301 it has arrived.
  bobRt_.advance(299);
  EXPECT_TRUE(got.empty());
  bobRt_.advance(2);
  EXPECT_EQ(got, std::vector<std::string>{"one"});
  hub_.latencyMs = 0;
  got.clear();
  // The faults are used up one message at a time. "lost" takes the drop, "twice" takes the
  // duplication, and reorderNext swaps the two sent after it, so "second" arrives before "first".
  hub_.dropNext(1);
  hub_.duplicateNext(1);
  ann_->sendMessage(id, {"B-2"}, "lost");
  ann_->sendMessage(id, {"B-2"}, "twice");
  hub_.reorderNext();
  ann_->sendMessage(id, {"B-2"}, "first");
  ann_->sendMessage(id, {"B-2"}, "second");
  bobRt_.advance(20);
  EXPECT_EQ(got, (std::vector<std::string>{"twice", "twice", "second", "first"}));
}

TEST_F(HubTest, DisconnectTellsThePeerAndFailsWhatWaits) {
  signIn();
  const std::string id = room();
  std::string leftType, leftWho;
  ann_->setRoomListener([&](const rt::ServiceEvent& e) {
    leftType = e.type;
    leftWho = e.data["playerID"];
  });
  rt::ServiceEvent pending;
  // Bob's clock does not move between this request and the cut, so no answer has reached him yet,
  // and the lost link has to settle the request with an error.
  bob_->request("waitRoom", {{"roomID", id}}, [&](const rt::ServiceEvent& e) { pending = e; });
  hub_.disconnect("B-2");
  both(20);
  EXPECT_EQ(leftType, "peerLeft");
  EXPECT_EQ(leftWho, "B-2");
  EXPECT_TRUE(pending.isError);
  EXPECT_FALSE(bob_->connected());
  // A link that is down refuses at once (answered on the next step).
  rt::ServiceEvent after;
  bob_->request("players", json::object(), [&](const rt::ServiceEvent& e) { after = e; });
  // A single millisecond is enough: the refusal does not wait for a time-out.
  bobRt_.advance(1);
  EXPECT_TRUE(after.isError);
}

TEST_F(HubTest, OnlyTheCurrentParticipantEndsATurnAndRemovalIsPerPlayer) {
  signIn();
  auto m = ask(*ann_, annRt_, "tb.create", {{"invite", "B-2"}});
  const std::string id = m.data["matchID"];
  EXPECT_EQ(m.data["status"], "open");
  // The number in next is a place in the participant list; 1 is Bob, as the check on
  // participants[1] shows. The turn data is one plain string that must come back unchanged.
  json turn = {{"matchID", id}, {"next", {1}}, {"data", "{\"opScore\":3000}"}};
  EXPECT_TRUE(ask(*bob_, bobRt_, "tb.endTurn", turn).isError);  // not Bob's turn
  EXPECT_FALSE(ask(*ann_, annRt_, "tb.endTurn", turn).isError);
  EXPECT_TRUE(ask(*ann_, annRt_, "tb.endTurn", turn).isError);  // not Ann's any more
  auto load = ask(*bob_, bobRt_, "tb.load", {{"matchID", id}});
  EXPECT_EQ(load.data["data"], "{\"opScore\":3000}");
  ASSERT_EQ(load.data["participants"].size(), 2u);
  EXPECT_EQ(load.data["participants"][1]["playerID"], "B-2");
  EXPECT_FALSE(ask(*bob_, bobRt_, "tb.endMatch", {{"matchID", id}, {"data", "{}"}, {"outcome", {{"0", "won"}}}}).isError);
  EXPECT_TRUE(ask(*bob_, bobRt_, "tb.endMatch", {{"matchID", id}, {"data", "{}"}}).isError);  // ended once
  // Removal takes the match off Ann's list alone. Bob still sees it as ended, with Ann's alias as
  // his opponent.
  EXPECT_FALSE(ask(*ann_, annRt_, "tb.remove", {{"matchID", id}}).isError);
  EXPECT_TRUE(ask(*ann_, annRt_, "tb.list").data["matches"].empty());
  auto bobs = ask(*bob_, bobRt_, "tb.list").data["matches"];
  ASSERT_EQ(bobs.size(), 1u);
  EXPECT_EQ(bobs[0]["status"], "ended");
  EXPECT_EQ(bobs[0]["opponent"], "Ann Lee");
}

TEST_F(HubTest, ScriptedFailuresOfATurnOrARemoval) {
  signIn();
  const std::string id = ask(*ann_, annRt_, "tb.create", {{"invite", "B-2"}}).data["matchID"];
  // Hits only the next request of that name. The same turn is accepted right after, so the failed
  // attempt did not pass the move to Bob.
  hub_.failNext("tb.endTurn");
  EXPECT_TRUE(ask(*ann_, annRt_, "tb.endTurn", {{"matchID", id}, {"next", {1}}, {"data", "x"}}).isError);
  EXPECT_FALSE(ask(*ann_, annRt_, "tb.endTurn", {{"matchID", id}, {"next", {1}}, {"data", "x"}}).isError);
  hub_.failNext("tb.remove");
  EXPECT_TRUE(ask(*ann_, annRt_, "tb.remove", {{"matchID", id}}).isError);
  // A removal that failed must leave the match on the list.
  EXPECT_EQ(ask(*ann_, annRt_, "tb.list").data["matches"].size(), 1u);
}

TEST_F(HubTest, BadFramesAreDroppedNeverDelivered) {
  signIn();
  const std::string id = room();
  int heard = 0;
  bob_->setMessageListener([&](const rt::ServiceEvent&) { ++heard; });
  bob_->setRoomListener([&](const rt::ServiceEvent&) { ++heard; });
  // Covers text that does not parse, JSON that is not an object, fields of the wrong type or
  // absent, an unknown event, replies that match no request, a cut-off line and raw bytes.
  const char* bad[] = {"not json",
                       "[1,2,3]",
                       "",
                       "{\"ev\":\"message\",\"roomID\":\"R1\",\"from\":\"A-1\",\"text\":5}",
                       "{\"ev\":\"message\",\"roomID\":\"R1\",\"text\":\"no sender\"}",
                       "{\"ev\":\"room\",\"type\":7,\"roomID\":\"R1\",\"playerID\":\"A-1\"}",
                       "{\"ev\":\"whatever\"}",
                       "{\"re\":999,\"ok\":true}",
                       "{\"re\":\"1\",\"ok\":true}",
                       "{\"ev\":\"message\",\"roomID\":\"R1\",\"from\":\"A-1\",\"text\":\"ok\"",
                       "\x01\x02\xff"};
  // Taken after the sign-in and the room set-up, so only the frames injected below are counted.
  const size_t before = bob_->droppedFrames();
  for (const char* line : bad) hub_.injectRaw("B-2", line);
  bobRt_.advance(20);
  EXPECT_EQ(heard, 0);
  // Each bad line counts exactly once. The expected number comes from the array, so a new row
  // needs no other change.
  EXPECT_EQ(bob_->droppedFrames() - before, std::size(bad));
  // A forged reply for no request is dropped; the real one still answers.
  rt::ServiceEvent e;
  e.name = "none";
  bob_->request("players", json::object(), [&](const rt::ServiceEvent& x) { e = x; });
  // Arrives while the real request is still open; a reply is matched by its number, so this one
  // must not be taken as the answer to it.
  hub_.injectRaw("B-2", "{\"re\":" + std::to_string(0) + ",\"ok\":true}");
  bobRt_.advance(20);
  EXPECT_FALSE(e.isError);
  ann_->sendMessage(id, {"B-2"}, "still fine");
  bobRt_.advance(20);
  // One good message after all the bad ones raises the count to 1, so the link still works and the
  // earlier frames really were kept from the listeners.
  EXPECT_EQ(heard, 1);
}

TEST_F(HubTest, TurnBasedMatchesOutliveTheHub) {
  const std::string file = (dir_ / "hub" / "matches.json").string();
  std::string id;
  {
    rt::HubCore core(file);
    rt::HubCore::Out out;
    std::string a, b;
    core.handle(a, {{"op", "hello"}, {"id", "A-1"}, {"alias", "Ann Lee"}, {"secret", "ann-secret-0123456789"}, {"rid", 1}}, out);
    core.handle(b, {{"op", "hello"}, {"id", "B-2"}, {"alias", "Bob Roy"}, {"secret", "bob-secret-0123456789"}, {"rid", 1}}, out);
    // Drops the replies to the two greetings, so that out.at(0) below is the answer to tb.create,
    // which carries the match id.
    out.clear();
    core.handle(a, {{"op", "tb.create"}, {"invite", "B-2"}, {"rid", 2}}, out);
    id = out.at(0).second["matchID"];
    core.handle(a, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {1}}, {"data", "turn one"}, {"rid", 3}}, out);
  }
  {
    // The first core was destroyed at the end of its block, so this one can know the match only
    // from what was stored.
    rt::HubCore again(file);
    ASSERT_EQ(again.matchCount(), 1u);
    rt::HubCore::Out out;
    std::string b;
    again.handle(b, {{"op", "hello"}, {"id", "B-2"}, {"alias", "Bob Roy"}, {"secret", "bob-secret-0123456789"}, {"rid", 1}}, out);
    again.handle(b, {{"op", "tb.load"}, {"matchID", id}, {"rid", 2}}, out);
    // The greeting has put its own reply into out, so the loaded match is the last entry.
    EXPECT_EQ(out.back().second["data"], "turn one");
  }
  // A damaged file put back where the old hub file was is set aside, not
  // trusted, and the database beside it keeps its matches.
  { std::ofstream(file) << "{\"matches\": 5}"; }
  // The stream above is a temporary, closed at the end of its statement, so the damaged text is
  // already on disk when this constructor looks at it.
  rt::HubCore damaged(file);
  EXPECT_EQ(damaged.matchCount(), 1u);
  EXPECT_TRUE(std::filesystem::exists(file + ".bad"));
}

// Two clients over TCP on 127.0.0.1; bounded in time.
TEST(TcpHub, TwoClientsMeetAndExchangeMessages) {
  auto dir = tztest::freshTempDir("tz_tcphub_");
  // Port 0 lets the system choose a free one; the links below ask the server which it was.
  auto server = rt::TcpHubServer::start(0, (dir / "m.json").string());
  ASSERT_TRUE(server);
  rt::Runtime ra(quiet((dir / "a").string()), rt::desktopParts()), rb(quiet((dir / "b").string()), rt::desktopParts());
  // The test keeps its own hold on the link so that it can later send a raw line past the client.
  auto la = std::make_shared<rt::TcpLink>(server->port());
  auto lb = std::make_shared<rt::TcpLink>(server->port());
  rt::NetClient ann(ra, la, "A-1", "Ann Lee"), bob(rb, lb, "B-2", "Bob Roy");
  auto until = [&](const std::function<bool()>& done) {
    // The clocks must be advanced for callbacks to run, and the real sleep gives the sockets time
    // to work. With 300 rounds of 5 ms the sleeping adds up to about 1.5 seconds before it gives
    // up.
    for (int i = 0; i < 300 && !done(); ++i) {
      ra.advance(17);
      rb.advance(17);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  bool aIn = false, bIn = false;
  ann.login([&](const rt::ServiceEvent& e) { aIn = !e.isError; });
  bob.login([&](const rt::ServiceEvent& e) { bIn = !e.isError; });
  ASSERT_TRUE(until([&] { return aIn && bIn; }));
  std::string roomID;
  ann.request("createRoom", {{"invite", {"B-2"}}}, [&](const rt::ServiceEvent& e) { roomID = e.data.value("roomID", ""); });
  ASSERT_TRUE(until([&] { return !roomID.empty(); }));
  bool joined = false;
  bob.request("joinRoom", {{"roomID", roomID}}, [&](const rt::ServiceEvent& e) { joined = !e.isError; });
  ASSERT_TRUE(until([&] { return joined; }));
  std::string heard;
  bob.setMessageListener([&](const rt::ServiceEvent& e) { heard = e.data["text"]; });
  ann.sendMessage(roomID, {"B-2"}, "opnum 71");
  ASSERT_TRUE(until([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, "opnum 71");
  // A garbage line to the hub is dropped; the connection stays usable.
  la->send("garbage {");
  std::string after;
  bob.setMessageListener([&](const rt::ServiceEvent& e) { after = e.data["text"]; });
  // Sent on the same connection as the garbage line, so its arrival shows that the hub neither
  // closed the link nor lost its place in the stream.
  ann.sendMessage(roomID, {"B-2"}, "opbegan");
  ASSERT_TRUE(until([&] { return !after.empty(); }));
  // Ann leaves: Bob hears it.
  std::string left;
  bob.setRoomListener([&](const rt::ServiceEvent& e) { left = e.type; });
  // Bob's listener is set before this call, so the event cannot slip past him.
  ann.leaveRoom(roomID);
  ASSERT_TRUE(until([&] { return !left.empty(); }));
  EXPECT_EQ(left, "peerLeft");
  // Stopped before the directory with its match file is deleted.
  server->stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The first program that finds no hub starts one; the second uses it.
TEST(TcpHub, FirstLinkStartsTheHub) {
  auto dir = tztest::freshTempDir("tz_tcphub2_");
  // A free port: bind one and let it go.
  int port = 0;
  {
    auto probe = rt::TcpHubServer::start(0, "");
    ASSERT_TRUE(probe);
    // Read while the server is alive; leaving the block destroys it and frees the port for the hub
    // started later.
    port = probe->port();
  }
  // Guards started and starts, since the link may call back from a thread other than the test's
  // own.
  std::mutex m;
  std::unique_ptr<rt::TcpHubServer> started;
  int starts = 0;
  rt::Runtime ra(quiet((dir / "a").string()), rt::desktopParts());
  auto first = std::make_shared<rt::TcpLink>(port, [&] {
    std::lock_guard<std::mutex> lock(m);
    ++starts;
    // A repeated call keeps the running hub instead of replacing it.
    if (!started) started = rt::TcpHubServer::start(port, (dir / "m.json").string());
  });
  rt::NetClient ann(ra, first, "A-1", "Ann Lee");
  bool in = false;
  ann.login([&](const rt::ServiceEvent& e) { in = !e.isError; });
  for (int i = 0; i < 300 && !in; ++i) {
    ra.advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(in) << "the sign-in waits for the hub it started";
  {
    std::lock_guard<std::mutex> lock(m);
    // Read under the same lock that the callback takes. One start means that the link went on to
    // use the hub and did not ask again.
    EXPECT_EQ(starts, 1);
  }
  // A second hub on the same port is refused.
  EXPECT_FALSE(rt::TcpHubServer::start(port, ""));
  ann.logout();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
