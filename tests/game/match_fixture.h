// Two apps side by side, each with its own runtime, clock and documents
// folder, meeting through one in-process hub: "Ann Lee" and
// "Bob Roy" (B-2). The scene "game" is a probe that notes what a lobby
// handed over and stays put.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/standins/game_network.h"
#include "platform/backends/headless.h"
#include "platform/core/runtime.h"
#include "main/main.h"
#include "shell/app.h"
#include "support/stage_helpers.h"
#include "support/temp_dir.h"

namespace tztest {

// Lets a test play both sides of a match in one process. make builds or restarts a player on its
// own runtime and connects it to the shared hub, both moves the two clocks forward together, and
// TearDown takes everything apart. When a lobby goes to "game", ProbeScene counts the entry and
// copies the match info into the player's GameProbe. That probe lives in Player, not in the app,
// so its count carries over a restart.
struct GameProbe {
  int entered = 0;
  tz::MatchInfo seen;
};

class ProbeScene : public rt::Scene {
 public:
  ProbeScene(tz::App& app, GameProbe& p) : app_(app), p_(p) {}
  void enter() override {
    ++p_.entered;
    p_.seen = app_.myMatch;
  }

 private:
  tz::App& app_;
  GameProbe& p_;
};

struct Player {
  std::filesystem::path dir;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<tz::App> app;
  std::shared_ptr<rt::NetClient> net;
  GameProbe game;
  bool online = true;

  std::vector<std::string> texts() const { return stageTexts(*rt); }
  bool shows(const std::string& s) const { return stageShows(*rt, s); }
  rt::ObjectPtr find(const std::string& name) const { return findOnStage(*rt, name); }
  bool tapAt(float x, float y) { return tapStageAt(*rt, x, y); }
  bool tap(const std::string& name) {
    auto o = find(name);
    if (!o) return false;
    // Aims at the object's local origin. An unknown name gives false without touching the stage.
    rt::Point p = o->localToContent({0, 0});
    return tapAt(p.x, p.y);
  }
  std::string scene() const { return rt->scenes().current(); }
};

class TwoPlayers : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Player* p : {&ann, &bob}) {
      failOnHandlerErrors(*p);
      if (p->rt) p->rt->gameNetwork().attach(nullptr);
      p->app.reset();
      p->net.reset();
      p->rt.reset();
      std::error_code ec;
      if (!p->dir.empty()) std::filesystem::remove_all(p->dir, ec);
      p->dir.clear();
    }
  }

  void make(Player& p, tz::StoreBuild store, const std::string& id, const std::string& alias,
            const std::string& record = "") {
    // A second make of a player is a restart on the same documents folder.
    if (p.rt) {
      failOnHandlerErrors(p);
      p.rt->gameNetwork().attach(nullptr);
      p.app.reset();
      p.net.reset();
      p.rt.reset();
    } else {
      p.dir = freshTempDir("tz_match_" + id + "_");
    }
    std::filesystem::create_directories(p.dir);
    if (!record.empty()) {
      std::ofstream(p.dir / "data.json") << record;
    }
    rt::RuntimeConfig cfg;
    cfg.documentsDir = p.dir.string();
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = id == "A-1" ? 5 : 6;
    cfg.logEcho = false;
    p.rt = std::make_unique<rt::Runtime>(cfg, rt::desktopParts());
    p.app = std::make_unique<tz::App>(*p.rt, tz::BuildFlags::make(store, tz::Edition::Standard, true, false),
                                      tz::Settings{});
    p.net = hub.connect(*p.rt, id, alias);
    p.rt->gameNetwork().attach(p.net);
    Player* self = &p;
    p.rt->probeOverride = [self] { return self->online; };
    tz::registerScenes(*p.app);
    tz::App* app = p.app.get();
    p.rt->scenes().define("game", [app, self] { return std::make_unique<ProbeScene>(*app, self->game); });
    tz::runMain(*p.app);
    p.rt->runPosted();
    p.rt->systemEvent("applicationStart");
    p.rt->runPosted();
    p.rt->advance(1000);
    p.rt->runPosted();
  }

  void both(int64_t ms) {
    // A test may run one player only.
    for (int64_t t = 0; t < ms; t += 20)
      for (Player* p : {&ann, &bob})
        if (p->rt) {
          p->rt->advance(20);
          p->rt->runPosted();
        }
  }

  // A handler that threw fails the test, as in the one-app fixture, unless
  // the test expects it.
  void failOnHandlerErrors(const Player& p) {
    if (!p.rt || handlerErrorsExpected) return;
    for (const auto& e : p.rt->errors()) ADD_FAILURE() << p.dir.filename() << ": a handler threw: " << e;
  }

  rt::LocalHub hub;
  Player ann, bob;
  bool handlerErrorsExpected = false;
};

}  // namespace tztest
