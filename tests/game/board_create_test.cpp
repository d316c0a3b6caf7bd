#include <gtest/gtest.h>

#include <fstream>

#include "game/get_tiles.h"
#include "board_fixture.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/help_box.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/solo_game.h"
#include "shell/app.h"

namespace tz {
namespace {

using nlohmann::json;
using testing::BoardFixture;

class BoardCreate : public BoardFixture {
 protected:
  // Gives every target, corner square and outer zone a listener, as the
  // enter event does, so hitList offers them.
  void listenAll(GameVisit& g) {
    auto swallow = [](rt::TouchEvent&) { return true; };
    for (int i = 1; i <= 20; ++i) g.board.touchZone().core[size_t(i)].rect->setTouchListener(swallow);
    for (int n = 1; n <= 30; ++n) g.board.touchZone().ignore[size_t(n)].rect->setTouchListener(swallow);
    for (int n = 1; n <= 4; ++n) g.board.outerZone(n).rect->setTouchListener(swallow);
  }
  // The topmost zone at a point given in board coordinates.
  std::string topAt(GameVisit& g, float bx, float by) {
    auto hits = rt->stage().hitList({g.board.tileGroup()->x + bx, g.board.tileGroup()->y + by});
    return hits.empty() ? "" : hits.front()->name;
  }
};

TEST_F(BoardCreate, TouchGeometry) {
  GameVisit& g = create();
  listenAll(g);
  EXPECT_FLOAT_EQ(g.board.tileGroup()->x, 240 - 234);
  EXPECT_FLOAT_EQ(g.board.tileGroup()->y, 160 - 95);
  for (int i = 1; i <= 20; ++i) {
    const float cx = tileCenterX(i), cy = tileCenterY(i);
    const std::string core = "core" + std::to_string(i);
    EXPECT_EQ(topAt(g, cx, cy), core);
    EXPECT_EQ(topAt(g, cx + 30, cy), core) << "30 px right of tile " << i;
    EXPECT_EQ(topAt(g, cx - 30, cy), core);
    EXPECT_EQ(topAt(g, cx, cy - 20), core);
  }
  // Midway between two tiles of a row: the corner square between them.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      int i = r * 5 + c + 1;
      std::string at = topAt(g, tileCenterX(i) + 41, tileCenterY(i));
      EXPECT_EQ(at.rfind("ignore", 0), 0u) << "between " << i << " and " << i + 1 << ": " << at;
    }
  // Every point of the board lies on a target or a corner square.
  for (float x = 0.5f; x < 408; x += 3.7f)
    for (float y = 0.5f; y < 246; y += 3.3f) {
      std::string at = topAt(g, x, y);
      ASSERT_TRUE(at.rfind("core", 0) == 0 || at.rfind("ignore", 0) == 0) << x << "," << y << " " << at;
    }
  // A straight move to any neighbour crosses no third tile.
  for (int i = 1; i <= 20; ++i)
    for (int j = 1; j <= 20; ++j) {
      int dr = (j - 1) / 5 - (i - 1) / 5, dc = (j - 1) % 5 - (i - 1) % 5;
      if (i == j || std::abs(dr) > 1 || std::abs(dc) > 1) continue;
      for (float t = 0; t <= 1; t += 0.02f) {
        float x = tileCenterX(i) + t * (tileCenterX(j) - tileCenterX(i));
        float y = tileCenterY(i) + t * (tileCenterY(j) - tileCenterY(i));
        std::string at = topAt(g, x, y);
        ASSERT_TRUE(at == "core" + std::to_string(i) || at == "core" + std::to_string(j) ||
                    at.rfind("ignore", 0) == 0)
            << i << "->" << j << " at " << t << ": " << at;
      }
    }
  // Just outside the board, on every side, also past the corner squares.
  struct Out {
    float x, y;
    const char* zone;
  } outs[] = {{-1, 0.f, "outer1"},   {-1, 123, "outer1"}, {-1, 246, "outer1"},
              {409, 0.f, "outer2"},  {409, 123, "outer2"}, {409, 246, "outer2"},
              {0.f, -1, "outer3"},   {204, -1, "outer3"}, {410, -1, "outer3"},
              {0.f, 247, "outer4"},  {204, 247, "outer4"}, {410, 247, "outer4"}};
  for (auto& o : outs) {
    std::string at = topAt(g, o.x, o.y);
    // Where two outer zones meet at a corner, either one will do.
    bool corner = (o.x < 0 || o.x > 408) && (o.y <= 0 || o.y >= 246);
    if (corner)
      EXPECT_EQ(at.rfind("outer", 0), 0u) << o.x << "," << o.y << " " << at;
    else
      EXPECT_EQ(at, o.zone) << o.x << "," << o.y;
  }
  // Right of the board, all the way down, also over the corner squares
  // that reach past its edge.
  for (float y = -20; y < 330; y += 2) EXPECT_EQ(topAt(g, 408.5f, y), "outer2") << y;
  EXPECT_TRUE(g.board.outerZone(2).isOuter);
  EXPECT_FALSE(g.board.touchZone().ignore[7].isOuter);
  EXPECT_EQ(g.board.outerZone(2).rect->parent(), view.get());
}

TEST_F(BoardCreate, GameButtonsButtonsAndTheThirdActionBySP) {
  struct Case {
    double SP;
    ButtonAction action;
    int frame;
  } cases[] = {{9, ButtonAction::ShowTip, 9},
               {10, ButtonAction::ShowStats, 6},
               {0.5, ButtonAction::ShowTip, 9}};
  for (auto& c : cases) {
    makeApp();
    app->data.SP = c.SP;
    GameVisit& g = create();
    EXPECT_EQ(g.btn.showStats.action, c.action) << c.SP;
    EXPECT_EQ(g.gfx.showStats->frame(), c.frame) << c.SP;
    EXPECT_EQ(g.btn.spin.action, ButtonAction::Spin);
    EXPECT_EQ(g.btn.powerUp.action, ButtonAction::PowerUp);
    EXPECT_EQ(g.btn.menu.action, ButtonAction::Menu);
    EXPECT_FALSE(g.btn.spin.isActive);
    EXPECT_FALSE(g.btn.powerUp.isActive);
    EXPECT_FALSE(g.btn.showStats.isActive);
    EXPECT_TRUE(g.btn.menu.isActive);
  }
  // A press on the end button asks the end question; so does a press on its
  // left part, where a corner square reaches, since the right-hand zone
  // passes touches on once the zone listeners are on.
  const char* question = "Are you sure you want to end this game?";
  for (float dx : {0.f, -26.f}) {
    makeApp();
    GameVisit& g = create();
    listenAll(g);
    g.board.outerZone(2).rect->setTouchListener([](rt::TouchEvent&) { return false; });
    g.btn.spin.isActive = true;
    g.soloGame.setTime(50);
    ASSERT_FALSE(showsText(question));
    rt->touch("began", 240 + 208 + dx, 95 - 20);
    rt->touch("ended", 240 + 208 + dx, 95 - 20);
    rt->runPosted();
    EXPECT_TRUE(showsText(question)) << dx;
  }
}

TEST_F(BoardCreate, StartsHiddenWithLettersAndOneTableOfLetters) {
  GameVisit& g = create();
  EXPECT_EQ(view->alpha, 1);
  EXPECT_FALSE(g.userStats.tileReady());
  for (auto& grp : {g.gfx.coinsGroup, g.gfx.payoutGroup, g.gfx.messageGroup, g.gfx.dotGroup})
    EXPECT_EQ(grp->alpha, 0);
  for (int i = 1; i <= 20; ++i) {
    EXPECT_FLOAT_EQ(g.board.tile(i).tile->alpha, 0.85f);
    EXPECT_EQ(g.board.tile(i).letter->alpha, 0);
    EXPECT_EQ(g.board.tile(i).combo->alpha, 0);
    EXPECT_FALSE(g.board.touchZone().core[size_t(i)].isSelected);
    EXPECT_EQ(g.board.touchZone().core[size_t(i)].num, i);
  }
  EXPECT_EQ(g.gfx.blockTouch.get(), view->children().front().get());
  EXPECT_EQ(g.board.letter(1), "A");
  EXPECT_EQ(g.board.letter(5), "U");
  EXPECT_EQ(g.board.letter(6), "B");
  EXPECT_EQ(g.board.letter(26), "Z");
  EXPECT_EQ(g.particleLooks.explosion[1].image, "PNG/p_explodeY.png");
  EXPECT_EQ(g.particleLooks.twinkle.emitRadius, 35);

  makeApp();
  app->myMatch.isMatch = true;
  create();
  EXPECT_EQ(view->alpha, 0);
}

TEST_F(BoardCreate, TileSetFileIsLoadedOrRepaired) {
  TileSetRecord saved;
  saved.CLTT = std::vector<int>(20, 7);
  saved.CCB = std::vector<int>(20, 3);
  saved.CCB[4] = 6;
  saved.CWT = {"CAT", "DOG"};
  saved.CPO = 640;
  saved.MT = 55;
  saved.CGS = true;
  json j = saved;
  rt->storage().save("tileSet.json", j);
  GameVisit& g = create();
  EXPECT_TRUE(g.tileSet.CGS);
  EXPECT_EQ(g.tileSet.CLTT, saved.CLTT);
  EXPECT_EQ(g.tileSet.CWT, saved.CWT);
  EXPECT_EQ(g.tileSet.MT, 55);
  EXPECT_EQ(json(g.tileSet), j);

  // Corrupt, unsound or missing files give the first-run record.
  std::vector<std::string> bad = {"{not json", "[]", R"({"CLTT":[1],"CCB":[2],"CGS":true})",
                                  json{{"CLTT", std::vector<int>(20, 30)},
                                       {"CCB", std::vector<int>(20, 2)},
                                       {"CGS", true}}
                                      .dump()};
  for (auto& text : bad) {
    makeApp();
    {
      std::ofstream(rt->storage().documentPath("tileSet.json")) << text;
    }
    GameVisit& h = create();
    EXPECT_FALSE(h.tileSet.CGS) << text;
    EXPECT_EQ(h.tileSet.CLTT, std::vector<int>(20, 1));
    EXPECT_TRUE(rt->log().contains("tileSet.json")) << text;
  }
}

TEST_F(BoardCreate, HelpBoxShowsOneAndCloses) {
  GameVisit& g = create();
  g.helpBox.close();  // nothing showing: nothing happens
  EXPECT_FALSE(g.helpBox.isShowing());
  auto grp = g.helpBox.show(310, 230, "Please spin before\nyou use powerup.");
  ASSERT_TRUE(grp);
  EXPECT_TRUE(g.helpBox.isShowing());
  EXPECT_EQ(g.helpBox.text->text(), "Please spin before\nyou use powerup.");
  // Its lines are centred across the box.
  EXPECT_FLOAT_EQ(g.helpBox.text->x, 240);
  EXPECT_EQ(g.helpBox.text->align.get(), rt::TextAlign::Center);
  EXPECT_EQ(view->children().back(), grp);
  auto second = g.helpBox.show(200, 100, "Two");
  EXPECT_TRUE(grp->removed());
  // A tap anywhere closes it.
  rt->touch("began", 10, 10);
  rt->touch("ended", 10, 10);
  EXPECT_FALSE(g.helpBox.isShowing());
  EXPECT_TRUE(second->removed());
}

}  // namespace
}  // namespace tz
