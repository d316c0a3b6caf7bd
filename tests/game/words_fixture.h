// A headless app with the game board built by the create event, every step
// of the scene filled, the word listeners on and a known tile layout.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_visit.h"
#include "game/game_scene.h"
#include "shell/app.h"
#include "shell/qex_init.h"
#include "support/app_fixture.h"
#include "support/known_board.h"
#include "game/game_board.h"
#include "game/word_input.h"

namespace tz::wordstest {

using tztest::letterIndex;

class WordsFixture : public tztest::HeadlessAppFixture {
 protected:
  void SetUp() override {
    newApp(3, tztest::flagsFor(StoreBuild::Google));
    app->myFont.name[1] = app->myFont.name[2] = app->myFont.name[3] = "DejaVuSans.ttf";
    app->myDevice.networkConnection = [] { return false; };
    app->isAdsOn = false;
    app->data.raw() = QEX_init::userData();
    app->data.SP = 20;
    app->data.GF1 = true;  // no gem gift prompt in the way
    for (const char* w : {"CAT", "CATS", "ACT", "TEN", "NET", "SAT", "DOG", "GOD", "TAN", "ANT",
                          "EAT", "TEA", "SEA", "SET", "TOE", "DOT", "NOD", "TOD", "ODE", "DOE",
                          "ATE", "ETA", "CAST", "SCAT", "ACTS"})
      app->myDict.insert(w);

    // The scene as a player enters it, resuming a board that reads
    // C A T S E / S O G N T / ... with gems 1..5 by column.
    tztest::writeBoardRecord(docs(), "CATSESOGNTRILMPAUBHK",
                             {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5});
    rt->scenes().define("menu", [] { return std::make_unique<rt::Scene>(); });
    registerGameScene(*app);
    rt->scenes().gotoScene("game", rt::SceneEffect::None);
    rt->runPosted();
    advance(6000);
    GameVisit& g = game();
    view = g.localGroup.group;
    owner = g.owner;
    for (auto& grp : {g.gfx.coinsGroup, g.gfx.payoutGroup, g.gfx.messageGroup, g.gfx.dotGroup})
      grp->alpha = 1;
  }

  void setBoard(const std::string& letters, const std::vector<int>& gems) {
    GameVisit& g = game();
    for (int i = 1; i <= 20; ++i) {
      g.board.setLetter(i, letterIndex(letters[size_t(i - 1)]));
      g.board.setCombo(i, gems[size_t(i - 1)]);
    }
  }
  void setGems(std::initializer_list<std::pair<int, int>> tileGem) {
    for (auto [t, k] : tileGem) game().board.setCombo(t, k);
  }

  rt::Point centre(int tile) { return tztest::tileCentre(game(), tile); }
  void drag(const std::vector<int>& tiles, bool lift = true) {
    tztest::dragThrough(*rt, game(), tiles, lift);
  }

  // Input is on: the blocker lies at the back of the view.
  bool inputOn() {
    const auto& kids = view->children();
    return !kids.empty() && kids.front() == game().gfx.blockTouch && game().btn.spin.isActive;
  }

  // Pretends n valid words were made on this board already.
  void madeWords(int64_t n) {
    GameVisit& g = game();
    std::vector<std::string> words;
    for (int64_t k = 0; k < n; ++k) words.push_back("W" + std::to_string(k));
    g.word.resume(n, words);
  }

  // Uses a scripted generator for the draws that follow.
  rt::ScriptedRandom& script(std::vector<int64_t> ranges) {
    auto r = std::make_unique<rt::ScriptedRandom>();
    r->ranges = std::move(ranges);
    rt::ScriptedRandom& ref = *r;
    rt->setRandom(std::move(r));
    return ref;
  }

  rt::GroupPtr view;
  rt::OwnerId owner = 0;
};

}  // namespace tz::wordstest
