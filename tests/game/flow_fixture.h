// A headless app whose game scene can be entered and left, in a temp
// documents folder that outlives the app (so a fresh app can resume).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/game.h"
#include "flow/flow.h"
#include "flow/game_scene.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "shell/app.h"
#include "shell/qex_init.h"

namespace tz::testing {

// Letter indexes of the shared letter table.
inline int letterIndex(char c) {
  const std::string order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  return int(order.find(c)) + 1;
}

// A sound board: row 1 reads C A T S E, the rest a fixed mix; gems cycle 1..5.
inline nlohmann::json knownTileSet(int64_t mt = 120, int64_t cpo = 60) {
  const std::string letters = "CATSEDOGRINLMPAUBHKE";
  nlohmann::json l = nlohmann::json::array(), c = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) {
    l.push_back(letterIndex(letters[size_t(i)]));
    c.push_back(i % 5 + 1);
  }
  return {{"MMT", 120}, {"MT", mt},     {"CPO", cpo},  {"CMSG", cpo > 0 ? "CAT (60 coins)" : " "},
          {"CWC", cpo > 0 ? 1 : 0},     {"CLTT", l},   {"CCB", c},
          {"CLTTN", l}, {"CCBN", c},    {"MPO", 0},
          {"CWT", cpo > 0 ? nlohmann::json::array({"CAT"}) : nlohmann::json::array()},
          {"CGS", true}};
}

class FlowFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    app.reset();
    rt.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }

  const std::string& docs() {
    if (dir.empty()) {
      std::random_device rd;
      dir = (std::filesystem::temp_directory_path() /
             ("tz_flow_" + std::to_string(rd()) + "_" + std::to_string(rd())))
                .string();
      std::filesystem::create_directories(dir);
    }
    return dir;
  }

  // A fresh runtime and app on the test's folder; "data.json" is read when
  // present, else a first-run record is made (and games played set).
  App& makeApp(BuildFlags flags = BuildFlags::make(StoreBuild::Google, Edition::Standard, true,
                                                   false),
               double gamesPlayed = 5) {
    app.reset();
    rt.reset();
    rt::RuntimeConfig cfg;
    cfg.documentsDir = docs();
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = 5;
    cfg.logEcho = false;
    rt = std::make_unique<rt::Runtime>(cfg);
    app = std::make_unique<App>(*rt, flags, Settings{});
    app->myFont.name[1] = app->myFont.name[2] = app->myFont.name[3] = "DejaVuSans.ttf";
    app->myDevice.networkConnection = [this] { return online; };
    app->isAdsOn = false;
    auto r = rt->storage().load("data.json");
    if (r.ok()) {
      app->data.raw() = r.value;
    } else {
      app->data.raw() = QEX_init::userData();
      app->data.set("SP", gamesPlayed);
      app->saveData();
    }
    rt->scenes().define("menu", [] { return std::make_unique<rt::Scene>(); });
    registerGameScene(*app);
    return *app;
  }

  void writeDoc(const std::string& name, const std::string& text) {
    std::ofstream out(std::filesystem::path(docs()) / name, std::ios::binary);
    out << text;
  }
  void writeTileSet(const nlohmann::json& j) { writeDoc("tileSet.json", j.dump()); }
  nlohmann::json readDoc(const std::string& name) {
    std::ifstream in(std::filesystem::path(docs()) / name);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
  }

  GameModules& game() { return app->game(); }

  void enterGame() {
    rt->scenes().gotoScene("game", rt::SceneEffect::None);
    rt->runPosted();
  }
  void leaveGame() {
    rt->scenes().gotoScene("menu", rt::SceneEffect::None);
    rt->runPosted();
  }
  // Enters and waits until the clock intro has handed over to the clock.
  void enterAndSettle() {
    enterGame();
    advance(3000);
  }
  void advance(int64_t ms) {
    rt->advance(ms);
    rt->runPosted();
  }

  // Input is on: the blocker lies at the back and the game buttons are active.
  bool inputOn() {
    GameModules& g = game();
    if (!g.gfx.blockTouch || !g.localGroup.group) return false;
    const auto& kids = g.localGroup.group->children();
    return !kids.empty() && kids.front() == g.gfx.blockTouch && g.btn.spin.isActive &&
           g.btn.menu.isActive;
  }

  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& t : rt::visibleTexts(rt->stage())) out.push_back(t.text);
    return out;
  }
  bool showsText(const std::string& s) {
    for (const auto& t : texts())
      if (t == s) return true;
    return false;
  }

  // Finds a named object anywhere on the stage.
  rt::ObjectPtr find(const std::string& name) {
    rt::ObjectPtr found;
    rt::forEachFrontToBack(rt->stage().root(), [&](rt::DisplayObject& o) {
      if (!found && o.name == name && !o.removed()) found = o.self();
      return found == nullptr;
    });
    return found;
  }
  bool tap(const rt::ObjectPtr& o) {
    if (!o) return false;
    rt::Point p = o->localToContent({0, 0});
    if (o->kind() != rt::ObjectKind::Button)
      p = o->localToContent({o->width() / 2, o->height() / 2});
    bool a = rt->touch("began", p.x, p.y);
    bool b = rt->touch("ended", p.x, p.y);
    rt->runPosted();
    return a || b;
  }

  bool online = false;
  std::string dir;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<App> app;
};

}  // namespace tz::testing
