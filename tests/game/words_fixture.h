// A headless app with the game board built by the create event, every step
// of the scene filled, the word listeners on and a known tile layout.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/word_input.h"
#include "flow/game_scene.h"
#include "platform/headless.h"
#include "platform/runtime.h"
#include "shell/app.h"
#include "shell/qex_init.h"

namespace tz::wordstest {

inline int letterIndex(char c) {
  const std::string order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  return int(order.find(c)) + 1;
}

class WordsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir = (std::filesystem::temp_directory_path() /
           ("tz_words_" + std::to_string(rd()) + "_" + std::to_string(rd())))
              .string();
    std::filesystem::create_directories(dir);
    rt::RuntimeConfig cfg;
    cfg.documentsDir = dir;
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = 3;
    cfg.logEcho = false;
    rt = std::make_unique<rt::Runtime>(cfg);
    app = std::make_unique<App>(*rt, BuildFlags::make(StoreBuild::Google, Edition::Standard, true, false),
                                Settings{});
    app->myFont.name[1] = app->myFont.name[2] = app->myFont.name[3] = "DejaVuSans.ttf";
    app->myDevice.networkConnection = [] { return false; };
    app->isAdsOn = false;
    app->data.raw() = QEX_init::userData();
    app->data.set("SP", 20);
    app->data.set("GF1", true);  // no gem gift prompt in the way
    for (const char* w : {"CAT", "CATS", "ACT", "TEN", "NET", "SAT", "DOG", "GOD", "TAN", "ANT",
                          "EAT", "TEA", "SEA", "SET", "TOE", "DOT", "NOD", "TOD", "ODE", "DOE",
                          "ATE", "ETA", "CAST", "SCAT", "ACTS"})
      app->myDict.insert(w);

    GameModules& g = app->game();
    view = rt::newGroup(&rt->stage().scenes());
    owner = rt->newOwner();
    initGameModules(*app, g);
    initWords(*app, g);
    createGameBoard(*app, g, *view, owner);
    g.owner = owner;
    g.achieveFlags = app->data.raw()["GCA"];
    g.coins.total = app->data.num("CN");
    g.word.initTiles = true;
    g.soloGame.time = 100;
    call(g.scoreFx.pcCreate);
    rt->particles().startUpdate();
    attachWordInput(*app, g);
    for (int k = 1; k <= 4; ++k) g.outerZone[k].rect->toFront();
    // Row 1: C A T S E; row 2: S O G N T; rows 3-4 a mix. Gems 1..5 by column.
    setBoard("CATSESOGNTRILMPAUBHK", {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5});
    for (auto& grp : {g.gfx.coinsGroup, g.gfx.payoutGroup, g.gfx.messageGroup, g.gfx.dotGroup})
      grp->alpha = 1;
    for (int i = 1; i <= 20; ++i) {
      g.tiles[i].combo->alpha = 0.85f;
      g.tiles[i].letter->alpha = 1;
    }
    g.userStats.tileReady = true;
    call(g.touchGroup.resumeTouchNow);
  }

  void TearDown() override {
    app.reset();
    rt.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  GameModules& game() { return app->game(); }

  void setBoard(const std::string& letters, const std::vector<int>& gems) {
    GameModules& g = game();
    for (int i = 1; i <= 20; ++i) {
      g.tiles[i].setLetter(letterIndex(letters[size_t(i - 1)]));
      g.tiles[i].setCombo(gems[size_t(i - 1)]);
    }
  }
  void setGems(std::initializer_list<std::pair<int, int>> tileGem) {
    for (auto [t, k] : tileGem) game().tiles[t].setCombo(k);
  }

  // Content point of a tile's centre.
  rt::Point centre(int tile) {
    GameModules& g = game();
    return {g.screen.W / 2 - 234 + tileCenterX(tile), g.screen.H / 2 - 95 + tileCenterY(tile)};
  }

  // A finger put down on the first tile, slid in small steps through the
  // centres of the others, and lifted on the last.
  void drag(const std::vector<int>& tiles, bool lift = true) {
    rt::Point p = centre(tiles.front());
    rt->touch("began", p.x, p.y);
    for (size_t k = 1; k < tiles.size(); ++k) {
      rt::Point q = centre(tiles[k]);
      const int steps = 16;
      for (int s = 1; s <= steps; ++s)
        rt->touch("moved", p.x + (q.x - p.x) * float(s) / steps, p.y + (q.y - p.y) * float(s) / steps);
      p = q;
    }
    if (lift) rt->touch("ended", p.x, p.y);
    rt->runPosted();
  }
  void advance(int64_t ms) {
    rt->advance(ms);
    rt->runPosted();
  }

  // Input is on: the blocker lies at the back of the view.
  bool inputOn() {
    const auto& kids = view->children();
    return !kids.empty() && kids.front() == game().gfx.blockTouch && game().btn.spin.isActive;
  }

  // Pretends n valid words were made on this board already.
  void madeWords(int64_t n) {
    GameModules& g = game();
    g.word.validCount = n;
    g.word.usedWords.clear();
    for (int64_t k = 0; k < n; ++k) g.word.usedWords.push_back("W" + std::to_string(k));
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
    bool a = rt->touch("began", p.x, p.y);
    bool b = rt->touch("ended", p.x, p.y);
    rt->runPosted();
    return a || b;
  }
  nlohmann::json readDoc(const std::string& name) {
    std::ifstream in(std::filesystem::path(dir) / name);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Uses a scripted generator for the draws that follow.
  rt::ScriptedRandom& script(std::vector<int64_t> ranges) {
    auto r = std::make_unique<rt::ScriptedRandom>();
    r->ranges = std::move(ranges);
    rt::ScriptedRandom& ref = *r;
    rt->setRandom(std::move(r));
    return ref;
  }

  std::string dir;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<App> app;
  rt::GroupPtr view;
  rt::OwnerId owner = 0;
};

}  // namespace tz::wordstest
