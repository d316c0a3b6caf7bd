// The hub as a service: players told apart by their secrets, every request
// checked and bounded, the match file written before an "ok", and the TCP
// hub's queues, reconnects and idle end.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "platform/desktop.h"
#include "platform/core/runtime.h"
#include "platform/core/storage.h"
#include "platform/standins/game_network.h"
#include "platform/standins/hub_store.h"
#include "support/hub_rows.h"
#include "support/program_run.h"
#include "support/temp_dir.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

const std::string kAnnSecret = "ann-secret-0123456789";
const std::string kBobSecret = "bob-secret-0123456789";

// A hub core driven frame by frame, as a transport would.
struct Core {
  explicit Core(const std::string& file = "") : core(file, [this](const std::string& l) { log.push_back(l); }) {}
  // Sends a frame as `who`; returns the reply to it (null when none).
  json ask(std::string& who, json f) {
    if (!f.contains("rid")) f["rid"] = ++rid;
    rt::HubCore::Out out;
    core.handle(who, f, out);
    json reply;
    for (auto& [to, frame] : out)
      if (frame.contains("re") && frame["re"] == f["rid"]) reply = frame;
    last = std::move(out);
    return reply;
  }
  json hello(std::string& who, const std::string& id, const std::string& secret) {
    return ask(who, {{"op", "hello"}, {"id", id}, {"alias", id + " alias"}, {"secret", secret}});
  }
  std::vector<std::string> log;
  rt::HubCore core;
  rt::HubCore::Out last;
  int64_t rid = 0;
};

TEST(HubPlayers, SecretBindsTheIdAndASecondLiveLinkIsRefused) {
  Core c;
  std::string first, second, third;
  json r = c.hello(first, "A-1", kAnnSecret);
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(r["hub"], c.core.hubID());
  // Another connection with the same id while the first is live.
  r = c.hello(second, "A-1", kAnnSecret);
  EXPECT_FALSE(r["ok"].get<bool>());
  EXPECT_EQ(r["error"], "This player is already signed in in another window.");
  EXPECT_TRUE(second.empty()) << "a refused hello binds nothing";
  rt::HubCore::Out out;
  c.core.disconnected(first, out);
  // Gone: a wrong secret is still refused, the right one signs in.
  r = c.hello(third, "A-1", "someone-elses-secret");
  EXPECT_FALSE(r["ok"].get<bool>());
  EXPECT_EQ(r["error"], "This player's secret does not match.");
  r = c.hello(third, "A-1", kAnnSecret);
  EXPECT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(third, "A-1");
  // Signed out and in again on the same link.
  EXPECT_TRUE(c.ask(third, {{"op", "bye"}})["ok"].get<bool>());
  EXPECT_TRUE(third.empty());
  EXPECT_TRUE(c.hello(third, "A-1", kAnnSecret)["ok"].get<bool>());
  // A short secret, or none, is no secret.
  std::string fourth;
  EXPECT_FALSE(c.hello(fourth, "C-3", "short")["ok"].get<bool>());
  EXPECT_FALSE(c.ask(fourth, {{"op", "hello"}, {"id", "C-3"}, {"alias", "C"}})["ok"].get<bool>());
}

// The second window of a player already signed in hears why, in words.
TEST(HubPlayers, ASecondWindowOfAConnectedPlayerIsToldWhy) {
  auto dir = tztest::freshTempDir("tz_hubtwice_");
  rt::RuntimeConfig cfg;
  cfg.documentsDir = dir.string();
  cfg.logEcho = false;
  rt::Runtime r1(cfg, rt::desktopParts()), r2(cfg, rt::desktopParts());
  rt::LocalHub hub;
  auto first = hub.connect(r1, "A-1", "Ann", kAnnSecret);
  auto second = hub.connect(r2, "A-1", "Ann", kAnnSecret);
  first->login(nullptr);
  r1.advance(20);
  ASSERT_TRUE(first->connected());
  std::string said;
  second->setRefusedListener([&](const std::string& why) { said = why; });
  rt::ServiceEvent got;
  second->login([&](const rt::ServiceEvent& e) { got = e; });
  r2.advance(20);
  r2.advance(20);
  EXPECT_TRUE(got.isError);
  EXPECT_FALSE(second->connected());
  EXPECT_EQ(said, "This player is already signed in in another window.");
  EXPECT_TRUE(first->connected()) << "the first window keeps its link";
  // Once the first window goes, the second signs in.
  first.reset();
  second->login(nullptr);
  r2.advance(20);
  r2.advance(20);
  EXPECT_TRUE(second->connected());
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(HubPlayers, TheSenderIsStampedByTheHub) {
  Core c;
  std::string a, b;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  const std::string room = c.ask(a, {{"op", "createRoom"}, {"invite", {"B-2"}}})["roomID"];
  c.ask(b, {{"op", "joinRoom"}, {"roomID", room}});
  c.ask(a, {{"op", "msg"}, {"roomID", room}, {"to", {"B-2"}}, {"text", "hi"}, {"from", "B-2"}});
  bool heard = false;
  for (auto& [to, f] : c.last)
    if (f.value("ev", "") == "message") {
      heard = true;
      EXPECT_EQ(to, "B-2");
      EXPECT_EQ(f["from"], "A-1") << "a sender field of the client's choosing is ignored";
    }
  EXPECT_TRUE(heard);
}

TEST(HubPlayers, TheListShowsPlayersHereOrSharingAMatchAndStaysInsideAFrame) {
  Core c;
  std::string a, b, gone;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  c.hello(gone, "G-0", "gone-secret-0123456789");
  c.ask(a, {{"op", "tb.create"}, {"invite", "G-0"}});
  rt::HubCore::Out out;
  c.core.disconnected(gone, out);
  // 1,100 players that came and went, with the longest aliases.
  for (int i = 0; i < 1100; ++i) {
    std::string w;
    const std::string id = "P-" + std::to_string(i);
    c.ask(w, {{"op", "hello"}, {"id", id}, {"alias", std::string(64, 'x')}, {"secret", "secret-of-" + id + "-000000"}});
    c.core.disconnected(w, out);
  }
  json r = c.ask(a, {{"op", "players"}});
  ASSERT_TRUE(r["ok"].get<bool>());
  std::set<std::string> ids;
  for (auto& p : r["players"]) ids.insert(p["playerID"]);
  EXPECT_EQ(ids, (std::set<std::string>{"B-2", "G-0"})) << "B is here, G shares a match";
  // Even with every one of them online the reply fits the client's limit.
  for (int i = 0; i < 1100; ++i) {
    std::string w;
    const std::string id = "P-" + std::to_string(i);
    c.ask(w, {{"op", "hello"}, {"id", id}, {"alias", std::string(64, 'x')}, {"secret", "secret-of-" + id + "-000000"}});
  }
  r = c.ask(a, {{"op", "players"}});
  EXPECT_LE(r["players"].size(), rt::kMaxPlayerRows);
  EXPECT_LE(r.dump().size(), rt::kMaxFrameBytes);
  EXPECT_TRUE(rt::validReply("players", r));
  // A long match list stays inside a frame as well: 1,100 invitations,
  // each declined (ended matches stay on Ann's list until she removes them).
  for (int i = 0; i < 1100; ++i) {
    const std::string to = "P-" + std::to_string(i);
    json made = c.ask(a, {{"op", "tb.create"}, {"invite", to}});
    ASSERT_TRUE(made["ok"].get<bool>()) << made.dump();
    std::string w = to;  // P-i is online from the hellos above
    ASSERT_TRUE(c.ask(w, {{"op", "tb.decline"}, {"matchID", made["matchID"]}})["ok"].get<bool>());
  }
  r = c.ask(a, {{"op", "tb.list"}});
  EXPECT_LE(r.dump().size(), rt::kMaxFrameBytes);
  EXPECT_TRUE(rt::validReply("tb.list", r));
}

// Requests the hub must refuse with an error frame, leaving its state as it was.
TEST(HubRequests, BadRequestsAreRefusedWithAnErrorFrame) {
  struct Case {
    const char* what;
    json frame;
  };
  const std::vector<Case> cases = {
      {"score below zero", {{"op", "score"}, {"board", "b"}, {"value", -1}}},
      {"score above the range", {{"op", "score"}, {"board", "b"}, {"value", 9223372036854775807LL}}},
      {"score as text", {{"op", "score"}, {"board", "b"}, {"value", "5"}}},
      {"score as a fraction", {{"op", "score"}, {"board", "b"}, {"value", 1.5}}},
      {"score with no board", {{"op", "score"}, {"value", 5}}},
      {"unknown op", {{"op", "teleport"}}},
      {"op not text", {{"op", 7}}},
      {"invite not a list", {{"op", "createRoom"}, {"invite", "B-2"}}},
      {"invite of two", {{"op", "createRoom"}, {"invite", {"B-2", "C-3"}}}},
      {"invite of nobody known", {{"op", "createRoom"}, {"invite", {"Z-9"}}}},
      {"message to a room not joined", {{"op", "msg"}, {"roomID", "R999"}, {"to", {"B-2"}}, {"text", "x"}}},
      {"message too long", {{"op", "msg"}, {"roomID", "R1"}, {"to", {"B-2"}}, {"text", std::string(9000, 'x')}}},
      {"turn to a seat that is not there", {{"op", "tb.endTurn"}, {"matchID", "M1"}, {"next", {5}}, {"data", "x"}}},
      {"turn with data not text", {{"op", "tb.endTurn"}, {"matchID", "M1"}, {"next", {1}}, {"data", 5}}},
      {"end before the other seat played", {{"op", "tb.endMatch"}, {"matchID", "M1"}, {"data", "x"}}},
      {"match id not text", {{"op", "tb.load"}, {"matchID", 1}}},
      {"match that is not there", {{"op", "tb.load"}, {"matchID", "M77"}}},
      {"achievement not text", {{"op", "achieve"}, {"id", 3}}},
      {"score for a board the network does not know", {{"op", "score"}, {"board", "b"}, {"value", 5}}},
      {"achievement the network does not know", {{"op", "achieve"}, {"id", "grp.com.tazzerin.Flying"}}},
      {"second hello on a signed-in link", {{"op", "hello"}, {"id", "C-3"}, {"alias", "C"}, {"secret", kBobSecret}}},
  };
  for (const auto& k : cases) {
    Core c;
    std::string a, b;
    c.hello(a, "A-1", kAnnSecret);
    c.hello(b, "B-2", kBobSecret);
    ASSERT_EQ(c.ask(a, {{"op", "tb.create"}, {"invite", "B-2"}})["matchID"], "M1");
    const json before = c.core.matchesJson();
    const size_t rooms = c.core.roomCount();
    json r = c.ask(a, k.frame);
    ASSERT_TRUE(r.is_object()) << k.what << ": no reply";
    EXPECT_FALSE(r["ok"].get<bool>()) << k.what;
    EXPECT_TRUE(r.contains("error") && r["error"].is_string()) << k.what;
    EXPECT_EQ(c.core.matchesJson(), before) << k.what;
    EXPECT_EQ(c.core.roomCount(), rooms) << k.what;
  }
  // Nothing before a sign-in.
  Core c;
  std::string nobody;
  json r = c.ask(nobody, {{"op", "players"}});
  EXPECT_FALSE(r["ok"].get<bool>());
}

TEST(HubRequests, RoomsOfOnePlayerAreBounded) {
  Core c;
  std::string a;
  c.hello(a, "A-1", kAnnSecret);
  int refused = 0;
  for (int i = 0; i < 2000; ++i)
    if (!c.ask(a, {{"op", "createRoom"}})["ok"].get<bool>()) ++refused;
  EXPECT_EQ(c.core.roomCount(), rt::kMaxRoomsPerPlayer);
  EXPECT_EQ(refused, 2000 - int(rt::kMaxRoomsPerPlayer));
  // Leaving one makes room for one.
  c.ask(a, {{"op", "leaveRoom"}, {"roomID", "R1"}});
  EXPECT_TRUE(c.ask(a, {{"op", "createRoom"}})["ok"].get<bool>());
}

TEST(HubRequests, AMatchEndsOnlyAfterBothSeatsPlayed) {
  Core c;
  std::string a, b;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  const std::string id = c.ask(a, {{"op", "tb.create"}, {"invite", "B-2"}})["matchID"];
  // The first player, acting as if it played second, tries to end it 0-0.
  EXPECT_FALSE(c.ask(a, {{"op", "tb.endMatch"}, {"matchID", id}, {"data", "0-0"}})["ok"].get<bool>());
  ASSERT_TRUE(c.ask(a, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {1}}, {"data", "one"}})["ok"].get<bool>());
  // Still invited: the second seat has not played either.
  EXPECT_FALSE(c.ask(b, {{"op", "tb.endMatch"}, {"matchID", id}, {"data", "x"}})["ok"].get<bool>())
      << "not before the invited player opened the match";
  ASSERT_TRUE(c.ask(b, {{"op", "tb.load"}, {"matchID", id}})["ok"].get<bool>());
  EXPECT_TRUE(c.ask(b, {{"op", "tb.endMatch"}, {"matchID", id}, {"data", "end"},
                        {"outcome", {{"0", "won"}, {"1", "lost"}}}})["ok"]
                  .get<bool>());
}

class HubFileTest : public ::testing::Test {
 protected:
  HubFileTest() : dir_(tztest::freshTempDir("tz_hubfile_")), file_((dir_ / "matches.json").string()) {
    fs::create_directories(dir_);
  }
  ~HubFileTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
  fs::path dir_;
  std::string file_;
};

TEST_F(HubFileTest, AFailedWriteAnswersAnErrorAndKeepsTheStateItHad) {
  Core c(file_);
  std::string a, b;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  const std::string id = c.ask(a, {{"op", "tb.create"}, {"invite", "B-2"}})["matchID"];
  bool failing = true;
  c.core.writer = [&](std::string* e) {
    if (failing && e) *e = "No space left on device";
    return !failing;
  };
  json r = c.ask(a, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {1}}, {"data", "one"}});
  EXPECT_FALSE(r["ok"].get<bool>());
  EXPECT_EQ(c.core.matchesJson()["matches"][id]["current"], 0) << "the refused turn is not held either";
  EXPECT_FALSE(c.log.empty());
  // The database holds the last good row, and the hub goes on once writes work.
  EXPECT_EQ(tztest::hubRows(file_)["matches"].size(), 1u);
  EXPECT_EQ(tztest::hubRows(file_)["matches"][id]["current"], 0);
  failing = false;
  ASSERT_TRUE(c.ask(a, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {1}}, {"data", "one"}})["ok"].get<bool>());
  EXPECT_EQ(tztest::hubRows(file_)["matches"][id]["data"], "one");
}

// Write faults and restarts over many turns: no acknowledged turn is lost.
TEST_F(HubFileTest, NoAcknowledgedTurnIsLostToWriteFaultsOrRestarts) {
  std::mt19937 rng(11);
  std::map<std::string, std::string> acked;  // match -> data of its last "ok" turn
  std::vector<std::string> ids;
  auto core = std::make_unique<Core>(file_);
  std::string a, b;
  auto restart = [&] {
    core.reset();  // one hub on the file at a time
    core = std::make_unique<Core>(file_);
    a.clear();
    b.clear();
    core->hello(a, "A-1", kAnnSecret);
    core->hello(b, "B-2", kBobSecret);
    core->core.writer = [&rng](std::string*) { return rng() % 5 != 0; };
  };
  restart();
  while (ids.size() < 4) {
    json r = core->ask(a, {{"op", "tb.create"}, {"invite", "B-2"}});
    if (r["ok"].get<bool>()) ids.push_back(r["matchID"]);
  }
  std::map<std::string, int> turn;
  int refused = 0;
  for (int t = 0; t < 400; ++t) {
    const std::string& id = ids[size_t(t) % ids.size()];
    const bool annPlays = turn[id] % 2 == 0;
    const std::string data = "turn " + std::to_string(turn[id]);
    json r = core->ask(annPlays ? a : b, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {annPlays ? 1 : 0}}, {"data", data}});
    if (r["ok"].get<bool>()) {
      acked[id] = data;
      ++turn[id];
    } else {
      ++refused;
    }
    if (t % 37 == 36) restart();
  }
  EXPECT_GT(refused, 0) << "faults were injected";
  core.reset();
  const json kept = Core(file_).core.matchesJson()["matches"];
  for (const auto& [id, data] : acked) EXPECT_EQ(kept[id]["data"], data) << id;
  // No temp file is left behind by the failed writes.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_FALSE(rt::Storage::isTempName(e.path().filename().string())) << e.path();
}

TEST_F(HubFileTest, EveryFieldIsReadSafelyAndABadEntryCostsOnlyItself) {
  const std::string seats = R"("seats":[{"playerID":"A-1","status":"active"},{"playerID":"B-2","status":"invited"}])";
  write(std::string(R"({"nextMatch":2,"matches":{)") +
        R"("M1":{)" + seats + R"(,"current":1,"status":"open","data":"kept","auto":"yes"},)" +
        R"("M2":{"seats":5,"current":0,"status":"open","data":""},)" +
        R"("M3":{)" + seats + R"(,"current":"one","status":"open","data":""},)" +
        R"("M4":{)" + seats + R"(,"current":0,"status":"open","data":"also kept","removedBy":[1,"A-1"]},)" +
        R"("X9":{)" + seats + R"(,"current":0,"status":"open","data":""}},)" +
        R"("aliases":{"A-1":"Ann","B-2":7}})");
  Core c(file_);
  const json m = c.core.matchesJson()["matches"];
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m["M1"]["data"], "kept");
  EXPECT_EQ(m["M1"]["auto"], false) << "a non-boolean auto reads as false";
  EXPECT_EQ(m["M4"]["data"], "also kept");
  EXPECT_FALSE(fs::exists(file_ + ".bad")) << "a bad entry never sets the whole file aside";
  ASSERT_FALSE(c.log.empty());
  EXPECT_NE(c.log.back().find("bad entries dropped"), std::string::npos);
  // "nextMatch" said 2, below M4: the next id lies above every id.
  std::string a;
  c.hello(a, "A-1", kAnnSecret);
  EXPECT_EQ(c.ask(a, {{"op", "tb.create"}})["matchID"], "M5");
}

// An id or "nextMatch" past any sane count is one bad row: the hub goes on
// handing out ids, never "full" because of it.
TEST_F(HubFileTest, AMatchIdOrNextMatchBeyondTheBoundIsOneBadRow) {
  const std::string row = R"({"seats":[{"playerID":"A-1","status":"active"},{"playerID":"B-2","status":"active"}],)"
                          R"("current":0,"status":"open","data":"old"})";
  write(R"({"nextMatch":9223372036854775807,"matches":{"M9223372036854775807":)" + row + R"(,"M3":)" + row + "}}");
  Core c(file_);
  EXPECT_EQ(c.core.matchCount(), 1u);
  std::string a;
  c.hello(a, "A-1", kAnnSecret);
  json r = c.ask(a, {{"op", "tb.create"}});
  ASSERT_TRUE(r["ok"].get<bool>());
  EXPECT_EQ(r["matchID"], "M4") << "above the kept ids";
  const json rows = tztest::hubRows(file_);
  ASSERT_EQ(rows["aside"].size(), 1u);
  EXPECT_EQ(rows["aside"][0]["key"], "M9223372036854775807");
  EXPECT_EQ(rows["meta"]["nextMatch"], "5");
}

TEST_F(HubFileTest, AnUnreadableFileIsKeptAsideNeverOverAnEarlierOne) {
  write("{ not json");
  { Core c(file_); }
  EXPECT_EQ(tztest::readText(file_ + ".bad"), "{ not json");
  write("[\"also not a hub file\"]");
  { Core c(file_); }
  EXPECT_EQ(tztest::readText(file_ + ".bad"), "{ not json") << "the first set-aside is kept";
  EXPECT_EQ(tztest::readText(file_ + ".bad-1"), "[\"also not a hub file\"]");
  // A file whose matches cannot be read at all goes aside as well.
  write("{\"matches\": 5}");
  { Core c(file_); }
  EXPECT_EQ(tztest::readText(file_ + ".bad-2"), "{\"matches\": 5}");
  // A folder where the file should be is never renamed.
  const std::string folder = (dir_ / "folder.json").string();
  fs::create_directories(folder + "/inside");
  { rt::HubCore c(folder); }
  EXPECT_TRUE(fs::is_directory(folder + "/inside"));
  EXPECT_FALSE(fs::exists(folder + ".bad"));
}

TEST_F(HubFileTest, TheHubKeepsItsIdentityInItsFile) {
  std::string id;
  { Core c(file_); id = c.core.hubID(); }
  EXPECT_FALSE(id.empty());
  EXPECT_EQ(Core(file_).core.hubID(), id);
  fs::remove(file_);
  const std::string db = rt::hubDatabasePath(file_);
  for (const char* tail : {"", "-wal", "-shm"}) fs::remove(db + tail);
  EXPECT_NE(Core(file_).core.hubID(), id) << "a new database is a new hub";
  // The database holds the players' secrets: owner-only.
  struct stat st {};
  ASSERT_EQ(::stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The file keeps a salted hash of each secret, never the secret itself.
TEST_F(HubFileTest, SecretsAreKeptOnlyAsSaltedHashes) {
  {
    Core c(file_);
    std::string a, b;
    ASSERT_TRUE(c.hello(a, "A-1", kAnnSecret)["ok"].get<bool>());
    ASSERT_TRUE(c.hello(b, "B-2", kAnnSecret)["ok"].get<bool>());  // the same secret, by chance
  }
  const std::string db = rt::hubDatabasePath(file_);
  EXPECT_EQ(tztest::readText(db).find(kAnnSecret), std::string::npos);
  EXPECT_EQ(tztest::readText(db + "-wal").find(kAnnSecret), std::string::npos);
  const json players = tztest::hubRows(file_)["players"];
  for (const char* id : {"A-1", "B-2"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(players[id].contains("secret"));
    EXPECT_EQ(players[id]["hash"].get<std::string>().size(), 64u);
    EXPECT_EQ(players[id]["salt"].get<std::string>().size(), 32u);
  }
  // Salted: one secret, two different hashes.
  EXPECT_NE(players["A-1"]["hash"], players["B-2"]["hash"]);
  // After a restart the hash still tells the right secret from a wrong one.
  Core again(file_);
  std::string w, r;
  EXPECT_EQ(again.hello(w, "A-1", kBobSecret)["error"], "This player's secret does not match.");
  EXPECT_TRUE(again.hello(r, "A-1", kAnnSecret)["ok"].get<bool>());
}

// A file of an older hub held the secrets in clear: they are hashed as it
// is read, so each player keeps its id, and the clear text leaves the disk.
TEST_F(HubFileTest, ClearSecretsOfAnOlderFileAreHashedOnLoad) {
  write(json{{"hub", "Hold"},
             {"nextMatch", 2},
             {"matches", json::object()},
             {"players",
              {{"A-1", {{"alias", "Ann"}, {"secret", kAnnSecret}}},
               {"B-2", {{"alias", "Bob"}, {"secret", kBobSecret}}},
               // A hash that is no hash: that entry goes, the others stay.
               {"C-3", {{"alias", "Cy"}, {"salt", "00"}, {"hash", "zz"}}}}}}
            .dump());
  Core c(file_);
  EXPECT_EQ(c.core.hubID(), "Hold");
  EXPECT_EQ(c.core.playerCount(), 2u);
  // Neither the database nor the imported file set aside keeps them.
  EXPECT_FALSE(fs::exists(file_));
  for (const std::string& f : {file_ + ".imported", rt::hubDatabasePath(file_)}) {
    const std::string text = tztest::readText(f);
    EXPECT_FALSE(text.empty()) << f;
    EXPECT_EQ(text.find(kAnnSecret), std::string::npos) << f;
    EXPECT_EQ(text.find(kBobSecret), std::string::npos) << f;
  }
  std::string a, b, wrong;
  EXPECT_FALSE(c.hello(wrong, "A-1", kBobSecret)["ok"].get<bool>());
  EXPECT_TRUE(c.hello(a, "A-1", kAnnSecret)["ok"].get<bool>());
  EXPECT_TRUE(c.hello(b, "B-2", kBobSecret)["ok"].get<bool>());
}

// A real-time invitation turned down in the inbox: the inviter's waiting
// room starts without an opponent, whether it was already waiting or asks
// after the decline; a declined invitation can no longer be joined.
TEST(HubRequests, ADeclinedRoomInvitationEndsTheInvitersWait) {
  for (bool waitingFirst : {true, false}) {
    SCOPED_TRACE(waitingFirst ? "waiting before the decline" : "asking after the decline");
    Core c;
    std::string a, b;
    c.hello(a, "A-1", kAnnSecret);
    c.hello(b, "B-2", kBobSecret);
    const std::string room = c.ask(a, {{"op", "createRoom"}, {"invite", {"B-2"}}})["roomID"];
    ASSERT_FALSE(room.empty());
    const json wait = {{"op", "waitRoom"}, {"roomID", room}, {"rid", 100}};
    rt::HubCore::Out started;
    if (waitingFirst) {
      EXPECT_TRUE(c.ask(a, wait).is_null()) << "nobody has answered yet";
    }
    ASSERT_EQ(c.ask(b, {{"op", "invitations"}})["invitations"].size(), 1u);
    EXPECT_TRUE(c.ask(b, {{"op", "declineRoom"}, {"roomID", room}})["ok"].get<bool>());
    started = c.last;
    if (!waitingFirst) {
      c.ask(a, wait);
      started = c.last;
    }
    json start;
    for (auto& [to, f] : started)
      if (to == "A-1" && f.value("re", int64_t(0)) == 100) start = f;
    ASSERT_FALSE(start.is_null());
    EXPECT_EQ(start["phase"], "start");
    EXPECT_TRUE(start["playerIDs"].empty());
    EXPECT_TRUE(c.ask(b, {{"op", "invitations"}})["invitations"].empty());
    EXPECT_EQ(c.ask(b, {{"op", "joinRoom"}, {"roomID", room}})["error"], "no such invitation");
    EXPECT_EQ(c.ask(b, {{"op", "declineRoom"}, {"roomID", room}})["error"], "no such invitation");
  }
  // Only an invited player may turn a room down.
  Core c;
  std::string a, b, d;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  c.hello(d, "D-4", "dee-secret-0123456789");
  const std::string room = c.ask(a, {{"op", "createRoom"}, {"invite", {"B-2"}}})["roomID"];
  EXPECT_EQ(c.ask(d, {{"op", "declineRoom"}, {"roomID", room}})["error"], "no such invitation");
  EXPECT_EQ(c.ask(a, {{"op", "declineRoom"}, {"roomID", room}})["error"], "no such invitation");
  EXPECT_EQ(c.ask(b, {{"op", "declineRoom"}, {"roomID", 7}})["error"], "bad room");
  // An auto-match room waiting for anyone is never a dead end.
  std::string e;
  c.hello(e, "E-5", "eve-secret-0123456789");
  const std::string open = c.ask(e, {{"op", "createRoom"}})["roomID"];
  EXPECT_TRUE(c.ask(e, {{"op", "waitRoom"}, {"roomID", open}}).is_null());
}

// ------------------------------------------------------------------ TCP

rt::RuntimeConfig quiet(const std::string& dir) {
  rt::RuntimeConfig c;
  c.documentsDir = dir;
  c.logEcho = false;
  c.seed = 3;
  return c;
}

bool until(rt::Runtime& r, const std::function<bool()>& done, int rounds = 400) {
  for (int i = 0; i < rounds && !done(); ++i) {
    r.advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

TEST(TcpHubService, ALostLinkShowsSignedOutAndSignsBackInWhenTheHubReturns) {
  auto dir = tztest::freshTempDir("tz_tcpsvc_");
  const std::string file = (dir / "m.json").string();
  auto server = rt::TcpHubServer::start(0, file);
  ASSERT_TRUE(server);
  const int port = server->port();
  rt::Runtime ra(quiet((dir / "a").string()), rt::desktopParts());
  auto link = std::make_shared<rt::TcpLink>(port);
  rt::NetClient ann(ra, link, "A-1", "Ann Lee", kAnnSecret);
  std::vector<bool> told;
  ann.setStatusListener([&](bool on) { told.push_back(on); });
  bool in = false;
  ann.login([&](const rt::ServiceEvent& e) { in = !e.isError; });
  ASSERT_TRUE(until(ra, [&] { return in && ann.connected(); }));
  const std::string hub = ann.hubID();
  EXPECT_FALSE(hub.empty());
  server->stop();
  server.reset();
  ASSERT_TRUE(until(ra, [&] { return !ann.connected(); })) << "the loss is seen";
  for (int i = 0; i < 50 && !server; ++i) {
    server = rt::TcpHubServer::start(port, file);
    if (!server) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(server);
  ASSERT_TRUE(until(ra, [&] { return ann.connected(); }, 1000)) << "signed in again, with no new login";
  EXPECT_EQ(ann.hubID(), hub) << "the same file, the same hub";
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
  // Requests work on the new link.
  bool answered = false;
  ann.request("players", json::object(), [&](const rt::ServiceEvent& e) { answered = !e.isError; });
  EXPECT_TRUE(until(ra, [&] { return answered; }));
  server->stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(TcpHubService, AClientThatDoesNotReadIsDroppedAndTheOthersAreServed) {
  auto dir = tztest::freshTempDir("tz_tcpslow_");
  auto server = rt::TcpHubServer::start(0, "");
  ASSERT_TRUE(server);
  rt::Runtime rb(quiet((dir / "b").string()), rt::desktopParts());
  // Ann's program hangs: a raw socket that signs in and never reads again.
  int slow = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(server->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  int small = 4096;
  setsockopt(slow, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  const std::string hello =
      json{{"op", "hello"}, {"id", "A-1"}, {"alias", "Ann"}, {"secret", kAnnSecret}, {"rid", 1}}.dump() + "\n";
  ASSERT_EQ(::send(slow, hello.data(), hello.size(), 0), ssize_t(hello.size()));
  auto bl = std::make_shared<rt::TcpLink>(server->port());
  rt::NetClient bob(rb, bl, "B-2", "Bob", kBobSecret);
  bool in = false;
  bob.login([&](const rt::ServiceEvent& e) { in = !e.isError; });
  ASSERT_TRUE(until(rb, [&] { return in; }));
  std::string room;
  bob.request("createRoom", {{"invite", {"A-1"}}}, [&](const rt::ServiceEvent& e) { room = e.data.value("roomID", ""); });
  ASSERT_TRUE(until(rb, [&] { return !room.empty(); }));
  const std::string join = json{{"op", "joinRoom"}, {"roomID", room}, {"rid", 2}}.dump() + "\n";
  ::send(slow, join.data(), join.size(), 0);
  // Ann reads up to her join's answer, and from then on nothing.
  {
    std::string seen;
    char b[4096];
    pollfd p{slow, POLLIN, 0};
    while (seen.find("\"re\":2") == std::string::npos && ::poll(&p, 1, 3000) > 0) {
      ssize_t n = ::recv(slow, b, sizeof b, 0);
      if (n <= 0) break;
      seen.append(b, size_t(n));
    }
    ASSERT_NE(seen.find("\"re\":2"), std::string::npos) << seen;
  }
  // Bob floods Ann with the longest messages until the hub lets her go.
  std::string left;
  bob.setRoomListener([&](const rt::ServiceEvent& e) { left = e.type; });
  const std::string text(rt::kMaxMessageText, 'w');
  // Bounded, but generous: a loaded machine drains the sockets slowly.
  for (int i = 0; i < 20000 && server->droppedSlowReaders() == 0; ++i) {
    bob.sendMessage(room, {"A-1"}, text);
    rb.advance(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(server->droppedSlowReaders(), 1u);
  // Bob hears that Ann left and his requests are still answered.
  bool answered = false;
  bob.request("players", json::object(), [&](const rt::ServiceEvent& e) { answered = !e.isError; });
  EXPECT_TRUE(until(rb, [&] { return answered && left == "peerLeft"; }, 2000));
  EXPECT_EQ(bob.droppedFrames(), 0u) << "every frame Bob got was whole";
  // What reached Ann before the drop is whole frames, one after another
  // (the last may stop short where the link ended; no frame is cut and
  // followed by another).
  std::string got;
  char buf[65536];
  for (ssize_t n; (n = ::recv(slow, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, size_t(n));
  size_t start = 0, nl;
  while ((nl = got.find('\n', start)) != std::string::npos) {
    EXPECT_FALSE(rt::parseFrame(got.substr(start, nl - start)).is_null());
    start = nl + 1;
  }
  EXPECT_GT(start, 0u);
  ::close(slow);
  server->stop();
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// Out of file descriptors the hub pauses accepting and serves the links it
// has; the connects that waited are greeted once descriptors are free.
TEST(TcpHubService, OutOfDescriptorsTheHubKeepsServingAndAcceptsLater) {
  auto server = rt::TcpHubServer::start(0, "");
  ASSERT_TRUE(server);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(server->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto connectOne = [&] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  };
  auto askHello = [](int fd, const std::string& id) {
    const std::string h =
        json{{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", "secret-of-" + id + "-00000000"}, {"rid", 1}}.dump() + "\n";
    ::send(fd, h.data(), h.size(), MSG_NOSIGNAL);
  };
  auto answered = [](int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    return ::poll(&p, 1, ms) > 0 && ::recv(fd, buf, sizeof buf, 0) > 0;
  };
  const int kept = connectOne();
  ASSERT_GE(kept, 0);
  askHello(kept, "K-0");
  ASSERT_TRUE(answered(kept, 3000));
  // Leave this process a handful of descriptors and take them all.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  int open = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) (void)e, ++open;
  rlimit low = old;
  low.rlim_cur = rlim_t(open + 6);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> waiting;
  for (int i = 0; i < 12; ++i) {
    int fd = connectOne();
    if (fd < 0) break;
    waiting.push_back(fd);
  }
  ASSERT_FALSE(waiting.empty());
  for (size_t i = 0; i < waiting.size(); ++i) askHello(waiting[i], "W-" + std::to_string(i));
  // The link it has is still served.
  const std::string players = json{{"op", "players"}, {"rid", 2}}.dump() + "\n";
  ::send(kept, players.data(), players.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(answered(kept, 3000)) << "an existing link is served while accepts fail";
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  // Descriptors again: every connect that waited is greeted.
  int greeted = 0;
  for (int fd : waiting) greeted += answered(fd, 3000) ? 1 : 0;
  EXPECT_EQ(greeted, int(waiting.size()));
  for (int fd : waiting) ::close(fd);
  ::close(kept);
  server->stop();
}

TEST(TcpHubService, TheHubEndsByItselfOnlyWhenNobodyIsConnected) {
  auto server = rt::TcpHubServer::start(0, "", 300);
  ASSERT_TRUE(server);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(server->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(server->finished()) << "a client is connected";
  ::close(fd);
  for (int i = 0; i < 300 && !server->finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(server->finished());
}

}  // namespace

// A "rid" no reply can carry gets an error frame at once, and the request
// does not run.
TEST(HubRequests, ABadRidIsAnsweredWithAnErrorAndRunsNothing) {
  const json rids[] = {-1, 1.5, "7", true, nullptr, json::array({1}), json::object()};
  for (const json& rid : rids) {
    SCOPED_TRACE(rid.dump());
    Core c;
    std::string a, b;
    c.hello(a, "A-1", kAnnSecret);
    c.hello(b, "B-2", kBobSecret);
    rt::HubCore::Out out;
    c.core.handle(a, {{"op", "tb.create"}, {"invite", "B-2"}, {"rid", rid}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, "A-1");
    EXPECT_EQ(out[0].second, (json{{"ok", false}, {"error", "bad rid"}}));
    EXPECT_EQ(c.core.matchCount(), 0u);
    // Before a sign-in too, to the link that asked.
    std::string nobody;
    out.clear();
    c.core.handle(nobody, {{"op", "hello"}, {"id", "C-3"}, {"alias", "C"}, {"secret", kBobSecret}, {"rid", rid}}, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].first, "");
    EXPECT_TRUE(nobody.empty()) << "the hello did not run";
  }
  // A request with no rid asks for no reply and still runs.
  Core c;
  std::string a;
  c.hello(a, "A-1", kAnnSecret);
  rt::HubCore::Out out;
  c.core.handle(a, {{"op", "tb.create"}}, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(c.core.matchCount(), 1u);
}

// Scores and achievements the network knows are kept and listed; the rest
// never reach anyone's list.
TEST(HubRequests, OnlyKnownBoardsAndAchievementsAreKept) {
  Core c;
  std::string a, b;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  EXPECT_TRUE(c.ask(a, {{"op", "score"}, {"board", "grp.com.tazzerin.Wins"}, {"value", 3}})["ok"].get<bool>());
  EXPECT_FALSE(c.ask(a, {{"op", "score"}, {"board", "Spam"}, {"value", 9}})["ok"].get<bool>());
  EXPECT_TRUE(c.ask(a, {{"op", "achieve"}, {"id", "grp.com.tazzerin.Level20"}})["ok"].get<bool>());
  EXPECT_FALSE(c.ask(a, {{"op", "achieve"}, {"id", "spam"}})["ok"].get<bool>());
  const json boards = c.ask(b, {{"op", "boards"}})["scores"];
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0]["board"], "grp.com.tazzerin.Wins");
  EXPECT_EQ(c.ask(a, {{"op", "achievements"}})["ids"], json::array({"grp.com.tazzerin.Level20"}));
  // A build configured with ids of its own: the hub knows them once told.
  c.core.knownAchievements.insert("g-wealth25");
  EXPECT_TRUE(c.ask(a, {{"op", "achieve"}, {"id", "g-wealth25"}})["ok"].get<bool>());
}

namespace {

// A player row as the hub writes it, for files and rows made by hand.
const std::string kSeats = R"("seats":[{"playerID":"A-1","status":"active"},{"playerID":"B-2","status":"invited"}])";
std::string matchText(const std::string& data, const std::string& extra = "") {
  return "{" + kSeats + R"(,"current":0,"status":"open","data":")" + data + "\"" + extra + "}";
}
std::string deep(int n) { return std::string(size_t(n), '[') + std::string(size_t(n), ']'); }

}  // namespace

// One bad match or player in an old hub file costs only itself: the rest of
// the file, bindings and all, is imported; the bad ones are logged and kept
// in the table aside, and the file is set aside as imported.
TEST_F(HubFileTest, ImportDropsEachBadRowAloneAndKeepsItAside) {
  struct Case {
    const char* what;
    std::string text;     // the file
    std::set<std::string> gone;  // the keys kept aside
  };
  const std::string players =
      R"("players":{"A-1":{"alias":"Ann","secret":"ann-secret-0123456789"},"B-2":{"alias":"Bob","secret":"bob-secret-0123456789"}})";
  const std::vector<Case> cases = {
      {"a value nested deeper than 64", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" +
                                            matchText("b", R"(,"x":)" + deep(200)) + "}," + players + "}",
       {"M2"}},
      {"a number beyond double range", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" +
                                           matchText("b", R"(,"x":1e999)") + "}," + players + "}",
       {"M2"}},
      {"a key twice inside a match", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" +
                                         matchText("b", R"(,"data":"")") + "}," + players + "}",
       {"M2"}},
      {"a match id twice", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" + matchText("b") + R"(,"M2":{}},)" +
                               players + "}",
       {"M2"}},
      {"the matches twice, the later empty", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" + matchText("b") +
                                                 R"(},"matches":{},)" + players + "}",
       {}},
      {"a player nested too deep", R"({"matches":{"M1":)" + matchText("a") + R"(,"M2":)" + matchText("b") +
                                       R"(},"players":{"A-1":{"alias":"Ann","secret":"ann-secret-0123456789"},)"
                                       R"("B-2":{"alias":"Bob","secret":"bob-secret-0123456789"},"C-3":{"alias":)" +
                                       deep(100) + "}}}",
       {"C-3"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    write(k.text);
    std::set<std::string> aside;
    {
      Core c(file_);
      EXPECT_EQ(c.core.matchCount(), 2u - k.gone.count("M2"));
      EXPECT_EQ(c.core.matchesJson()["matches"]["M1"]["data"], "a");
      // The bindings came through: a wrong secret is still refused.
      std::string a, wrong;
      EXPECT_FALSE(c.hello(wrong, "A-1", kBobSecret)["ok"].get<bool>());
      EXPECT_TRUE(c.hello(a, "A-1", kAnnSecret)["ok"].get<bool>());
      bool logged = k.gone.empty();
      for (const auto& l : c.log) logged = logged || l.find("dropped") != std::string::npos;
      EXPECT_TRUE(logged);
    }
    const json rows = tztest::hubRows(file_);
    for (const auto& row : rows["aside"]) aside.insert(row["key"].get<std::string>());
    EXPECT_EQ(aside, k.gone);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(fs::exists(file_ + ".imported")) << "set aside as imported";
    EXPECT_FALSE(fs::exists(file_ + ".bad")) << "never the whole file";
    // Imported once: a restart reads the database alone.
    Core again(file_);
    EXPECT_EQ(again.core.matchCount(), 2u - k.gone.count("M2"));
  }
}

// A row that fails its checks when the database is read is moved aside
// alone: the other rows, the bindings among them, stay.
TEST_F(HubFileTest, ABadRowInTheDatabaseIsMovedAsideAlone) {
  std::string id;
  {
    Core c(file_);
    std::string a, b;
    c.hello(a, "A-1", kAnnSecret);
    c.hello(b, "B-2", kBobSecret);
    id = c.ask(a, {{"op", "tb.create"}, {"invite", "B-2"}})["matchID"];
  }
  // Rows damaged by hand (or by a bad disk).
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(rt::hubDatabasePath(file_).c_str(), &db), SQLITE_OK);
  const std::string sql = "INSERT INTO matches VALUES('M7', '" + matchText("x", R"(,"x":)" + deep(70)) +
                          "'); INSERT INTO matches VALUES('M9223372036854775807', '" + matchText("y") +
                          "'); INSERT INTO players VALUES('C-3', '{\"alias\": 5}');"
                          " INSERT INTO meta VALUES('nextMatch', '9223372036854775807') ON CONFLICT(key) DO UPDATE SET value = excluded.value;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
  Core c(file_);
  EXPECT_EQ(c.core.matchCount(), 1u);
  EXPECT_EQ(c.core.playerCount(), 2u);
  std::string a, wrong;
  EXPECT_FALSE(c.hello(wrong, "A-1", kBobSecret)["ok"].get<bool>()) << "the bindings stay";
  EXPECT_TRUE(c.hello(a, "A-1", kAnnSecret)["ok"].get<bool>());
  EXPECT_EQ(c.ask(a, {{"op", "tb.create"}})["matchID"], "M2") << "ids go on above the good rows";
  const json rows = tztest::hubRows(file_);
  std::set<std::string> aside;
  for (const auto& r : rows["aside"]) aside.insert(r["key"].get<std::string>());
  EXPECT_EQ(aside, (std::set<std::string>{"M7", "M9223372036854775807", "C-3"}));
  EXPECT_FALSE(rows["matches"].contains("M7"));
  EXPECT_TRUE(rows["matches"].contains(id));
}

// WAL mode, a row per request: an "ok" is on disk, readable by another
// reader, while the hub still runs.
TEST_F(HubFileTest, AnOkIsInTheDatabaseBeforeItIsAnswered) {
  Core c(file_);
  std::string a, b;
  c.hello(a, "A-1", kAnnSecret);
  c.hello(b, "B-2", kBobSecret);
  const std::string id = c.ask(a, {{"op", "tb.create"}, {"invite", "B-2"}})["matchID"];
  ASSERT_TRUE(c.ask(a, {{"op", "tb.endTurn"}, {"matchID", id}, {"next", {1}}, {"data", "one"}})["ok"].get<bool>());
  const json rows = tztest::hubRows(file_);
  EXPECT_EQ(rows["matches"][id]["data"], "one");
  EXPECT_EQ(rows["matches"][id]["current"], 1);
  EXPECT_EQ(rows["players"].size(), 2u);
  EXPECT_EQ(rows["meta"]["hub"], c.core.hubID());
  // The file's header says WAL (read and write versions 2).
  const std::string head = tztest::readText(rt::hubDatabasePath(file_)).substr(0, 20);
  ASSERT_EQ(head.size(), 20u);
  EXPECT_EQ(head.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(int(head[18]), 2);
  EXPECT_EQ(int(head[19]), 2);
}

// One hub per database: a second core on the file holds nothing and says
// which port serves it; a TCP hub on it never listens.
TEST_F(HubFileTest, ASecondHubOnTheDatabaseIsTurnedAway) {
  auto server = rt::TcpHubServer::start(0, file_);
  ASSERT_TRUE(server);
  EXPECT_EQ(rt::hubServingPort(file_), server->port());
  int servedBy = 0;
  EXPECT_FALSE(rt::TcpHubServer::start(0, file_, 0, nullptr, &servedBy));
  EXPECT_EQ(servedBy, server->port());
  rt::HubCore second(file_);
  EXPECT_TRUE(second.served());
  EXPECT_EQ(second.servedBy(), server->port());
  // A game given the file and another port joins the hub that serves it.
  EXPECT_EQ(rt::hubPortFor(file_, 1), server->port());
  EXPECT_EQ(rt::hubPortFor((dir_ / "other.json").string(), 1), 1) << "a file nobody serves";
  server->stop();
  server.reset();
  EXPECT_EQ(rt::hubServingPort(file_), 0) << "nobody serves it once the hub is gone";
  EXPECT_EQ(rt::hubPortFor(file_, 1), 1);
  rt::HubCore third(file_);
  EXPECT_FALSE(third.served());
}

// New ids are bounded per link and per minute, and a full hub lets the
// stalest binding with no match give way.
TEST_F(HubFileTest, NewIdsAreBoundedPerLinkAndAFullHubLetsStaleBindingsGo) {
  Core c(file_);
  int64_t now = 1000000000;
  c.core.clock = [&] { return now; };
  auto helloOn = [&](rt::HubCore::LinkState& link, const std::string& id) {
    std::string who;
    rt::HubCore::Out out;
    c.core.handle(who, {{"op", "hello"}, {"id", id}, {"alias", id}, {"secret", kAnnSecret}, {"rid", 1}}, out, &link);
    const json r = out.at(0).second;
    if (r["ok"].get<bool>()) c.core.handle(who, {{"op", "bye"}}, out, &link);
    return r;
  };
  rt::HubCore::LinkState one;
  for (size_t i = 0; i < rt::kNewIdsPerLinkMinute; ++i)
    ASSERT_TRUE(helloOn(one, "n-" + std::to_string(i))["ok"].get<bool>()) << i;
  EXPECT_FALSE(helloOn(one, "n-next")["ok"].get<bool>()) << "past the link's bound";
  EXPECT_TRUE(helloOn(one, "n-0")["ok"].get<bool>()) << "a known id is no new id";
  rt::HubCore::LinkState other;
  EXPECT_TRUE(helloOn(other, "n-next")["ok"].get<bool>()) << "another link has its own";
  now += 60;
  EXPECT_TRUE(helloOn(one, "n-later")["ok"].get<bool>()) << "a minute later";
  // Fill the hub, each link a few ids, a minute apart when the hub's bound is met.
  const std::string bob = "with-a-match";
  {
    rt::HubCore::LinkState l;
    helloOn(l, bob);
    std::string a, b;
    c.hello(a, "n-0", kAnnSecret);
    // n-0 and the bob id share a match: neither gives way.
    c.ask(a, {{"op", "tb.create"}, {"invite", bob}});
    c.ask(a, {{"op", "bye"}});
  }
  int made = 0;
  while (c.core.playerCount() < rt::kMaxHubPlayers) {
    rt::HubCore::LinkState l;
    if (!helloOn(l, "fill-" + std::to_string(made++))["ok"].get<bool>()) now += 61;
  }
  rt::HubCore::LinkState late;
  EXPECT_EQ(helloOn(late, "newcomer")["error"], "The game network is full.") << "nobody is stale yet";
  // A week on, the stalest binding without a match gives way: the first ids.
  now += rt::kStaleBindingSeconds + 1;
  ASSERT_TRUE(helloOn(late, "newcomer")["ok"].get<bool>());
  EXPECT_EQ(c.core.playerCount(), rt::kMaxHubPlayers);
  const json rows = tztest::hubRows(file_);
  EXPECT_TRUE(rows["players"].contains("newcomer"));
  EXPECT_TRUE(rows["players"].contains(bob)) << "a binding with a match stays";
  EXPECT_TRUE(rows["players"].contains("n-0"));
  EXPECT_EQ(rows["players"].size(), rt::kMaxHubPlayers);
}

// Links that never sign in are closed after a few seconds, counted apart,
// keep no hub alive, and never lock a player out.
TEST(TcpHubService, LinksThatNeverSignInAreClosedAndCountedApart) {
  // Both ends of every link are in this process.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit more = old;
  more.rlim_cur = std::min<rlim_t>(old.rlim_max, rlim_t(4 * rt::kMaxUnsignedLinks + 256));
  if (more.rlim_cur < rlim_t(2 * rt::kMaxUnsignedLinks + 128)) GTEST_SKIP() << "too few file descriptors";
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &more), 0);
  struct Restore {
    rlimit r;
    ~Restore() { setrlimit(RLIMIT_NOFILE, &r); }
  } restore{old};
  auto server = rt::TcpHubServer::start(0, "", 400);
  ASSERT_TRUE(server);
  server->setHelloWindowMs(300);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(server->port()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto connectOne = [&] {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  };
  auto closedByHub = [](int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    char b[64];
    return ::poll(&p, 1, ms) > 0 && ::recv(fd, b, sizeof b, 0) == 0;
  };
  // More idle sockets than the bound of links with no player.
  std::vector<int> idle;
  for (size_t i = 0; i < rt::kMaxUnsignedLinks + 20; ++i) idle.push_back(connectOne());
  const int player = connectOne();
  const std::string h =
      json{{"op", "hello"}, {"id", "A-1"}, {"alias", "Ann"}, {"secret", kAnnSecret}, {"rid", 1}}.dump() + "\n";
  ::send(player, h.data(), h.size(), MSG_NOSIGNAL);
  {
    pollfd p{player, POLLIN, 0};
    char b[4096];
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    const ssize_t n = ::recv(player, b, sizeof b, 0);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(b, size_t(n)).find("\"ok\":true"), std::string::npos) << "idle sockets lock nobody out";
  }
  EXPECT_LE(server->unsignedCount(), rt::kMaxUnsignedLinks);
  // Past the window every silent link is closed; the player's stays.
  int closed = 0;
  for (int fd : idle) closed += closedByHub(fd, 3000) ? 1 : 0;
  EXPECT_EQ(closed, int(idle.size()));
  EXPECT_EQ(server->unsignedCount(), 0u);
  EXPECT_GE(server->silentLinksClosed(), idle.size());
  EXPECT_FALSE(server->finished()) << "a player is signed in";
  // Signed out, the player's link is a link with no player again: counted
  // so, and closed in its turn.
  const std::string bye = json{{"op", "bye"}, {"rid", 2}}.dump() + "\n";
  ::send(player, bye.data(), bye.size(), MSG_NOSIGNAL);
  for (int i = 0; i < 200 && server->unsignedCount() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server->unsignedCount(), 1u);
  {
    pollfd p{player, POLLIN, 0};
    char b[4096];
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    EXPECT_GT(::recv(player, b, sizeof b, 0), 0) << "the bye's answer";
  }
  EXPECT_TRUE(closedByHub(player, 3000));
  EXPECT_EQ(server->unsignedCount(), 0u);
  ::close(player);
  // A silent link alone keeps no hub alive past its idle time.
  const int lingering = connectOne();
  for (int i = 0; i < 300 && !server->finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(server->finished());
  ::close(lingering);
  for (int fd : idle) ::close(fd);
}

// An old file found again beside a database (a backup put back by hand)
// never overwrites what the database holds: its rows of ids already kept go
// aside, the others come in, and the file is set aside again.
TEST_F(HubFileTest, AnOldFileFoundAgainNeverOverwritesTheDatabase) {
  write(R"({"matches":{"M1":)" + matchText("from the database") + "}}");
  { Core c(file_); }
  write(R"({"matches":{"M1":)" + matchText("older") + R"(,"M2":)" + matchText("new") + "}}");
  Core c(file_);
  const json m = c.core.matchesJson()["matches"];
  EXPECT_EQ(m["M1"]["data"], "from the database");
  EXPECT_EQ(m["M2"]["data"], "new");
  const json rows = tztest::hubRows(file_);
  ASSERT_EQ(rows["aside"].size(), 1u);
  EXPECT_EQ(rows["aside"][0]["key"], "M1");
  EXPECT_EQ(rows["aside"][0]["why"], "already in the database");
  EXPECT_TRUE(fs::exists(file_ + ".imported"));
  EXPECT_TRUE(fs::exists(file_ + ".imported-1")) << "the first set-aside is kept";
}

// A hub file named without ".json" that holds an older hub's JSON, or no
// database at all, is kept aside (and imported when it reads), never served
// from memory alone.
TEST_F(HubFileTest, AFileThatIsNoDatabaseIsKeptAsideAndImportedWhenItReads) {
  const std::string named = (dir_ / "hubdata").string();
  std::ofstream(named) << R"({"matches":{"M1":)" + matchText("kept") + "}}";
  {
    Core c(named);
    EXPECT_EQ(c.core.matchesJson()["matches"]["M1"]["data"], "kept");
  }
  EXPECT_EQ(tztest::hubRows(named)["matches"]["M1"]["data"], "kept") << "now a database";
  EXPECT_TRUE(fs::exists(named + ".bad.imported"));
  // Damage: kept aside as it is, and a new database starts.
  const std::string damaged = (dir_ / "damaged").string();
  std::ofstream(damaged) << "not a database, not JSON";
  {
    Core c(damaged);
    std::string a;
    c.hello(a, "A-1", kAnnSecret);
    EXPECT_TRUE(c.ask(a, {{"op", "tb.create"}})["ok"].get<bool>());
  }
  EXPECT_EQ(tztest::readText(damaged + ".bad"), "not a database, not JSON");
  EXPECT_EQ(tztest::hubRows(damaged)["matches"].size(), 1u);
}
