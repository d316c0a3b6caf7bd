// A turn-based match when the link to the TCP hub drops mid-turn: the turn
// plays on, ends on the turn-passed screen with its end kept, the lobby
// shows the player signed out, and when the hub is back the player is
// signed in again and the kept end reaches the hub.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/desktop.h"
#include "game/match_fixture.h"
#include "main/main.h"
#include "game/coins.h"
#include "game/match_game.h"
#include "match/match_record.h"
#include "game/game_scene.h"
#include "game/game_visit.h"
#include "shell/popup.h"

namespace {

using json = nlohmann::json;

class LinkLossTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (rt) rt->gameNetwork().attach(nullptr);
    app.reset();
    net.reset();
    rt.reset();
    server.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void startHub(int wanted) {
    server = rt::TcpHubServer::start(wanted, hubFile);
    ASSERT_TRUE(server) << "port " << wanted;
    port = server->port();
  }

  void startAnn() {
    rt::RuntimeConfig cfg;
    cfg.documentsDir = (dir / "ann").string();
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = 5;
    cfg.logEcho = false;
    std::filesystem::create_directories(cfg.documentsDir);
    std::ofstream(dir / "ann" / "data.json") << R"({"SP": 3})";
    rt = std::make_unique<rt::Runtime>(cfg, rt::desktopParts());
    app = std::make_unique<tz::App>(*rt, tz::BuildFlags::make(tz::StoreBuild::Apple, tz::Edition::Standard, true, false),
                                    tz::Settings{});
    // No hub is started by the link: the test decides when the hub is there.
    net = std::make_shared<rt::NetClient>(*rt, std::make_shared<rt::TcpLink>(port), "A-1", "Ann Lee",
                                          "ann-secret-0123456789");
    rt->gameNetwork().attach(net);
    rt->probeOverride = [] { return true; };
    tz::registerScenes(*app);
    tz::registerGameScene(*app);
    tz::runMain(*app);
    rt->runPosted();
    rt->systemEvent("applicationStart");
    rt->runPosted();
    rt->advance(1000);
    app->isAdsOn = false;
  }

  // Runs the game in virtual time while the link's thread works in real time.
  bool until(const std::function<bool()>& done, int rounds = 600) {
    for (int i = 0; i < rounds && !done(); ++i) {
      rt->advance(10);
      rt->runPosted();
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return done();
  }
  void run(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 20) {
      rt->advance(20);
      rt->runPosted();
    }
  }
  bool shows(const std::string& s) const { return tztest::stageShows(*rt, s); }
  bool tap(const std::string& name) {
    auto o = tztest::findOnStage(*rt, name);
    if (!o) return false;
    rt::Point p = o->localToContent({0, 0});
    return tztest::tapStageAt(*rt, p.x, p.y);
  }
  tz::GameVisit* visit() { return tz::currentGameVisit(*app); }
  json hubMatches() {
    json m;
    server->withCore([&](rt::HubCore& c) { m = c.matchesJson()["matches"]; });
    return m;
  }

  std::filesystem::path dir = tztest::freshTempDir("tz_linkloss_");
  std::string hubFile = (dir / "hub" / "matches.json").string();
  std::unique_ptr<rt::TcpHubServer> server;
  int port = 0;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<tz::App> app;
  std::shared_ptr<rt::NetClient> net;
};

TEST_F(LinkLossTest, AHubKilledMidTurnEndsOnTheTurnPassedScreenAndTheTurnReachesItsReturn) {
  startHub(0);
  startAnn();
  ASSERT_TRUE(tap("menu:PLAY MATCH"));
  run(600);
  ASSERT_EQ(rt->scenes().current(), "matchGC");
  ASSERT_TRUE(tap("lobby:signIn"));
  ASSERT_TRUE(until([&] { return app->GNInit && net->connected(); }));
  ASSERT_TRUE(tap("lobby:START MATCH"));
  ASSERT_TRUE(until([&] { return tztest::findOnStage(*rt, "view:AUTO-MATCH") != nullptr; }));
  ASSERT_TRUE(tap("view:AUTO-MATCH"));
  ASSERT_TRUE(until([&] { return rt->scenes().current() == "game"; }));
  ASSERT_TRUE(until([&] { return visit() && visit()->matchGame.timerOn(); }));
  const std::string id = visit()->matchGame.matchID;
  ASSERT_FALSE(id.empty());
  visit()->coins.setPayout(2500);

  // The hub goes away mid-turn: the turn plays on.
  server.reset();
  ASSERT_TRUE(until([&] { return !net->connected(); }));
  run(2000);
  EXPECT_TRUE(visit()->matchGame.isOn);
  EXPECT_TRUE(visit()->matchGame.timerOn());
  run(188000);
  // The turn-passed screen, its one tap leading to the lobby; the end waits
  // in the file.
  EXPECT_TRUE(shows("You Scored:  2,500"));
  EXPECT_TRUE(shows("Check Match to find out the\noutcome of the game."));
  auto kept = tz::loadMatchSet(*app);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->MT, 0);
  EXPECT_EQ(kept->ID, id);
  tztest::tapStageAt(*rt, 400, 60);
  run(600);
  ASSERT_EQ(rt->scenes().current(), "matchGC") << ::testing::PrintToString(rt->stage().overlayStack().names())
                                               << ::testing::PrintToString(tztest::stageTexts(*rt));
  // Signed out, as it is: a match asked for now gets the sign-in box.
  EXPECT_FALSE(app->GNInit);
  ASSERT_TRUE(tap("lobby:CHECK MATCH"));
  run(60);
  EXPECT_TRUE(shows("You are not signed\nin to Game Center.\nPlease sign in first."));
  EXPECT_FALSE(tztest::findOnStage(*rt, "networkView:matchList"));
  app->popup().closeOK();
  run(60);

  // The hub is back on its port with its file: signed in again by itself.
  startHub(port);
  ASSERT_TRUE(until([&] { return net->connected() && app->GNInit; }, 4000));
  EXPECT_TRUE(hubMatches()[id]["data"].get<std::string>().empty()) << "nothing of the turn reached the hub yet";
  // The saved turn's end goes out when the match is opened again.
  ASSERT_TRUE(tap("lobby:close"));
  run(600);
  ASSERT_TRUE(tap("menu:PLAY MATCH"));
  ASSERT_TRUE(until([&] { return !hubMatches()[id]["data"].get<std::string>().empty(); }));
  const json m = hubMatches()[id];
  EXPECT_EQ(m["current"], 1);
  EXPECT_NE(m["data"].get<std::string>().find("2500"), std::string::npos);
  EXPECT_FALSE(rt->storage().exists("matchSet.json"));
}

// The lobby on show when the hub goes: signed out at once (SIGN IN back on
// the screen), and signed in again by itself when the hub returns.
TEST_F(LinkLossTest, TheLobbyOnShowFollowsTheLinkOutAndBackIn) {
  startHub(0);
  startAnn();
  ASSERT_TRUE(tap("menu:PLAY MATCH"));
  run(600);
  ASSERT_TRUE(tap("lobby:signIn"));
  ASSERT_TRUE(until([&] { return app->GNInit && net->connected(); }));
  auto signIn = tztest::findOnStage(*rt, "lobby:signIn");
  ASSERT_TRUE(signIn);
  EXPECT_EQ(signIn->alpha, 0.f) << "signed in: no SIGN IN button";
  server.reset();
  ASSERT_TRUE(until([&] { return !app->GNInit; }));
  EXPECT_GT(signIn->alpha, 0.f);
  ASSERT_TRUE(tap("lobby:START MATCH"));
  run(60);
  EXPECT_TRUE(shows("You are not signed\nin to Game Center.\nPlease sign in first."));
  app->popup().closeOK();
  startHub(port);
  ASSERT_TRUE(until([&] { return app->GNInit && net->connected(); }, 4000));
  EXPECT_EQ(signIn->alpha, 0.f);
  EXPECT_EQ(rt->scenes().current(), "matchGC");
}

}  // namespace
