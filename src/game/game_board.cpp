/*
 * Builds the scene's display objects once per visit and then serves as the store of tile state.
 * createGameBoard runs the steps in a fixed order: empty groups and image sheets first, then the
 * sprites and hit areas that use them, and last the stacking that settles what lies over what.
 * Most handles go into the shared g.gfx, g.txt and g.btn, where other parts of the visit reach
 * them, while tiles, zones and letters stay in the class. Positions inside the tile group are
 * relative to it, and stackBoard gives the group its place on screen.
 */
#include "game/game_board.h"

#include "game/game_visit.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/change_scene.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz {

namespace {

// Both ends count, so 1 and 6 give the frames 1, 2, 3, 4, 5, 6. The result is a list of one
// sequence because newSprite takes a list; comboData2 is the list here with several.
std::vector<rt::Sequence> frames(const std::string& name, int first, int last, int time = 0) {
  rt::Sequence s;
  s.name = name;
  for (int n = first; n <= last; ++n) s.frames.push_back(n);
  s.time = time;
  return {s};
}

// The shared start for the two coin looks and the boost look; each caller then sets its own motion
// and fading. What neither sets keeps the defaults of rt::ParticleProps.
rt::ParticleProps coinLike(const std::string& image, float w, float h) {
  rt::ParticleProps p;
  p.image = image;
  p.w = w;
  p.h = h;
  p.rotationStart = 90;
  return p;
}

void fillLooks(ParticleLooks& s) {
  s.scatter = coinLike("PNG/coin.png", 40, 36);
  s.scatter.speed = 200;
  s.scatter.speedVariation = 50;
  s.scatter.speedChange = -0.5f;
  s.scatter.directionSpread = 60;
  s.scatter.fadeOutSpeed = -2;
  s.scatter.fadeOutDelayMs = 500;
  s.scatter.weight = 0.5f;
  s.scatter.rotationSpeed = 90;
  s.scatter.lifeMs = 1000;

  s.spray = coinLike("PNG/coin.png", 40, 36);
  s.spray.speed = 200;
  s.spray.speedVariation = 50;
  s.spray.speedChange = -0.5f;
  s.spray.directionSpread = 80;
  s.spray.fadeOutSpeed = 1;
  s.spray.fadeOutDelayMs = 750;
  s.spray.weight = 0.75f;
  s.spray.rotationSpeed = 180;
  s.spray.lifeMs = 500;

  s.boost = coinLike("PNG/boost3.png", 30, 30);
  s.boost.speed = 300;
  s.boost.speedVariation = 50;
  s.boost.speedChange = -0.5f;
  s.boost.directionSpread = 60;
  s.boost.fadeOutSpeed = -2;
  s.boost.fadeOutDelayMs = 500;
  s.boost.weight = 0.5f;
  s.boost.rotationSpeed = 90;
  s.boost.lifeMs = 1000;

  rt::ParticleProps& t = s.twinkle;
  t.image = "PNG/p_star.png";
  t.w = 30;
  t.h = 30;
  t.speed = 10;
  t.speedVariation = 50;
  t.directionSpread = 50;
  t.alphaStart = 0.75f;
  t.alphaVariation = 0.25f;
  t.fadeInSpeed = 1;
  t.fadeOutSpeed = -1;
  t.fadeOutDelayMs = 500;
  t.scaleStart = 0.1f;
  t.scaleVariation = 0.25f;
  t.scaleInSpeed = 0.25f;
  t.scaleMax = 1;
  t.weight = 0.1f;
  t.rotationStart = 360;
  t.randomRotation = true;
  t.rotationSpeed = 360;
  t.emitRadius = 35;
  t.lifeMs = 500;

  // One look is filled in and then copied into slots 1 to 4, so all four explosions start out
  // identical. A value set on e after the copying loop would not reach them.
  rt::ParticleProps e;
  e.image = "PNG/p_explodeY.png";
  e.w = 25;
  e.h = 50;
  e.speed = 30;
  e.speedVariation = 30;
  e.speedChange = -0.25f;
  e.directionSpread = 360;
  e.alphaStart = 0.1f;
  e.alphaVariation = 0.5f;
  e.fadeInSpeed = 2;
  e.fadeOutSpeed = -2;
  e.fadeOutDelayMs = 500;
  e.scaleStart = 0.01f;
  e.scaleVariation = 0.2f;
  e.scaleInSpeed = 0.2f;
  e.weight = 0;
  e.rotationStart = 360;
  e.randomRotation = true;
  e.alignToMotion = true;
  e.lifeMs = 1000;
  for (int k = 1; k <= 4; ++k) s.explosion[k] = e;

  // The explosions are not in this list, so these two settings keep their defaults there. A new
  // look that should share them has to be added by hand.
  for (rt::ParticleProps* p : {&s.scatter, &s.spray, &s.boost, &s.twinkle}) {
    p->killOutsideScreen = true;
    p->ignoreEmitterRotation = true;
  }
}

}  // namespace

ParticleLooks sceneParticleLooks() {
  ParticleLooks s;
  fillLooks(s);
  return s;
}

GameBoard::GameBoard(GameVisit& visit) : GamePart(visit) {
  // Letter index -> letter: the five vowels first, then the consonants.
  const char* order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  // Index n reads character n - 1: 1 gives "A", 5 gives "U", 6 gives "B" and 26 gives "Z". Slot 0
  // stays an empty string, since letter indexes start at 1.
  for (int n = 1; n <= 26; ++n) letters_[size_t(n)] = std::string(1, order[n - 1]);
}

// The order matters. Groups and sheets must exist before anything is made from them, tiles come
// before the gap squares that lie over them, and stackBoard needs the finished buttons and outer
// zone 2 so it can lift them above the board.
void GameBoard::createGameBoard(rt::Group& view) {
  g.screen.W = app.rt.stage().contentWidth();
  g.screen.H = app.rt.stage().contentHeight();
  g.localGroup.group = std::static_pointer_cast<rt::Group>(view.self());
  // In a match the view starts fully transparent; in a solo game its alpha is left alone. Nothing
  // in this class raises it again.
  if (app.myMatch.isMatch) view.alpha = 0;
  g.soloSave.loadTileSet();
  // GameScene::linkStore reports this flag to the store as boardReady, so the store does not see a
  // ready board while the tiles are still blank.
  g.userStats.setTileReady(false);
  makeGroups();
  makeBlocker(view);
  loadSheets();
  makeTiles();
  makeTouchZones(view);
  makeCounters();
  makeMessageLine();
  makeDots();
  hideHud(view);
  makeGameButtons(view);
  stackBoard(view);
  g.particleLooks = sceneParticleLooks();
}

// Groups, inserted into the view by the later steps.
void GameBoard::makeGroups() {
  // With a null parent the groups belong to no view yet. They can be filled first and take their
  // place in the drawing order when hideHud and stackBoard insert them.
  tileGroup_ = rt::newGroup(nullptr);
  tileGroup_->name = "tileGroup";
  g.gfx.payoutGroup = rt::newGroup(nullptr);
  g.gfx.coinsGroup = rt::newGroup(nullptr);
  g.gfx.messageGroup = rt::newGroup(nullptr);
  g.gfx.dotGroup = rt::newGroup(nullptr);
}

// The input blocker lies beneath everything until the gate raises it.
void GameBoard::makeBlocker(rt::Group& view) {
  const float W = g.screen.W, H = g.screen.H;
  g.gfx.blockTouch = rt::newHitRect(nullptr, W / 2, H / 2, 480, 360);
  g.gfx.blockTouch->name = "blockTouch";
  view.insertAt(0, g.gfx.blockTouch);
  g.gfx.blockTouch->setTouchListener(
      [this](rt::TouchEvent& e) { return g.touchGroup.blockTouch(e); });
}

// The numbers are frame width, frame height, frame count, then the size of the whole sheet. For
// the letters, 200 by 240 holds 5 columns and 6 rows of 40 by 40 cells, of which 27 are used. The
// frame ranges below must stay within these counts.
void GameBoard::loadSheets() {
  Gfx& gfx = g.gfx;
  gfx.btnSheet2 = rt::newImageSheet("PNG/btnBlue120x40.png", 120, 40, 2, 120, 80);
  gfx.btnSheet3 = rt::newImageSheet("PNG/btnBlue100x65.png", 100, 65, 2, 100, 130);
  gfx.btnSheet4 = rt::newImageSheet("PNG/btnBlue185x65.png", 185, 65, 2, 185, 130);
  gfx.btnGameSheet = rt::newImageSheet("PNG/btnGame.png", 60, 60, 9, 180, 180);
  gfx.starSheet = rt::newImageSheet("PNG/star_big.png", 42, 40, 2, 84, 40);
  gfx.circleSheet = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  gfx.powerSheet = rt::newImageSheet("PNG/powerups.png", 60, 60, 5, 180, 120);
  gfx.coinGemSheet = rt::newImageSheet("PNG/coin_gem.png", 30, 24, 2, 60, 24);
  gfx.tileSheet = rt::newImageSheet("PNG/tile.png", 80, 60, 2, 80, 120);
  for (int k = 1; k <= 5; ++k) gfx.comboSheet[k] = rt::newImageSheet("PNG/combo.png", 80, 60, 5, 160, 280);
  gfx.comboSheet[6] = rt::newImageSheet("PNG/combo.png", 80, 60, 6, 160, 180);
  gfx.letterSheet = rt::newImageSheet("PNG/letter.png", 40, 40, 27, 200, 240);
  gfx.tileData = frames("tileData", 1, 2);
  gfx.comboData = frames("comboData", 1, 6, 300);
  gfx.letterData = frames("letterData", 1, 27);
  gfx.btnGameData = frames("btnGameData", 1, 9);
  gfx.circleData = frames("circleData", 1, 8);
  gfx.starData = frames("starData", 1, 2);
  gfx.coinGemData = frames("coinGemData", 1, 2);
  gfx.powerData = frames("powerData", 1, 5);
  // Emptied first because the loop appends; a second run would otherwise leave ten sequences. Each
  // row of reels holds the same five frames in a different order, so sprites playing different
  // sequences show different frames at the same moment.
  gfx.comboData2.clear();
  const std::vector<std::vector<int>> reels = {
      {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 2, 5, 1, 4}, {4, 5, 1, 2, 3}, {4, 1, 2, 5, 3}};
  for (int k = 0; k < 5; ++k) {
    rt::Sequence s;
    s.name = "anim" + std::to_string(k + 1);
    s.frames = reels[size_t(k)];
    s.time = 300;
    gfx.comboData2.push_back(s);
  }
}

// Tiles, in drawing order: background, gem, letter, badge, badge text,
// target; then the highlight frame.
void GameBoard::makeTiles() {
  const std::string font = app.myFont.name[3];
  const float fontSize = float(app.myFont.size + 10);
  Gfx& gfx = g.gfx;
  rt::Group* tg = tileGroup_.get();
  for (int i = 1; i <= kTileCount; ++i) {
    const float cx = tileCenterX(i), cy = tileCenterY(i);
    Tile& t = tiles_[i];
    t.tile = rt::newSprite(tg, gfx.tileSheet, gfx.tileData);
    t.tile->setFrame(1);
    t.tile->alpha = 0.85f;
    // Gems use the six-frame sheet, so a gem kind from 1 to 6 is also its frame number.
    t.combo = rt::newSprite(tg, gfx.comboSheet[6], gfx.comboData);
    t.comboFrame = 1;
    t.combo->setFrame(1);
    t.combo->alpha = 0;
    t.letter = rt::newSprite(tg, gfx.letterSheet, gfx.letterData);
    // letterFrame and comboFrame are what letterList and gemList read back, so they are set
    // together with the sprite's frame. Until a board arrives each tile counts as letter 1 and gem
    // 1, both invisible.
    t.letterFrame = 1;
    t.letter->setFrame(1);
    t.letter->alpha = 0;
    for (auto* s : {t.tile.get(), t.combo.get(), t.letter.get()}) {
      s->x = cx;
      s->y = cy;
    }
    gfx.numX[size_t(i)] = rt::newSprite(tg, gfx.circleSheet, gfx.circleData);
    gfx.numX[size_t(i)]->setFrame(8);
    // At 0.6 the 50-wide circle is 30 across. Centred 29 left of and 19 above the middle of an 80
    // by 60 tile, it overhangs the upper left corner by 4 each way. The text below repeats the
    // same offsets and has to move with it.
    gfx.numX[size_t(i)]->xScale = gfx.numX[size_t(i)]->yScale = 0.6f;
    gfx.numX[size_t(i)]->alpha = 0;
    gfx.numX[size_t(i)]->x = cx - 29;
    gfx.numX[size_t(i)]->y = cy - 19;
    g.txt.numX[size_t(i)] = rt::newText(tg, " ", cx - 29, cy - 19, font, fontSize);
    g.txt.numX[size_t(i)]->alpha = 0;
    CoreZone& z = touchZone_.core[size_t(i)];
    // Smaller than the tile: 50 by 50 inside 80 by 60 leaves 15 free at each side and 5 above and
    // below, so a finger near a tile's edge is not yet on its core.
    z.rect = rt::newHitRect(tg, cx, cy, 50, 50, true);
    z.rect->name = "core" + std::to_string(i);
    // The tile number is kept twice, on the display object and in the zone record; the two must
    // agree.
    z.rect->fields["num"] = i;
    z.num = i;
    z.isSelected = false;
  }

  // At 94 by 74 the frame stands out 7 beyond an 80 by 60 tile on every side. Made after the loop,
  // it draws over all the tiles; it waits on tile 1, hidden.
  tileLiner_ = rt::newImageRect(tg, "PNG/tileLiner.png", 94, 74);
  tileLiner_->x = tileCenterX(1);
  tileLiner_->y = tileCenterY(1);
  tileLiner_->alpha = 0;
}

// Gap squares over the targets, then the outer zones over them.
void GameBoard::makeTouchZones(rt::Group& view) {
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* tg = tileGroup_.get();
  // Six columns and five rows of corner points enclose the 5 by 4 cells of the 20 tiles. The
  // positions are relative to the tile group.
  const float cornerX[6] = {0, 82, 164, 246, 328, 410};
  const float cornerY[5] = {0, 60, 122, 184, 246};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) {
      // Numbered row by row from 1: the first square of the second row is 1 * 6 + 0 + 1 = 7, and
      // the last is 4 * 6 + 5 + 1 = 30.
      int n = r * 6 + c + 1;
      EdgeZone& z = touchZone_.ignore[size_t(n)];
      z.rect = rt::newHitRect(tg, cornerX[c], cornerY[r], 55, 55, true);
      z.rect->name = "ignore" + std::to_string(n);
      z.rect->fields["isOuter"] = false;
      z.isOuter = false;
    }
  auto outer = [&](int n, rt::Group* parent, float x, float y, float w, float h) {
    EdgeZone& z = outerZone_[size_t(n)];
    z.rect = rt::newHitRect(parent, x, y, w, h);
    z.rect->name = "outer" + std::to_string(n);
    z.rect->fields["isOuter"] = true;
    z.isOuter = true;
  };
  // Zones 1 and 3 end at 0 in the tile group, on the first column and row of corner points. Zone 4
  // starts at H - 74, which is the last corner row, 246, when the content height is 320.
  outer(1, tg, -100, H / 2, 200, 1000);
  // This one belongs to the view, since a child of the tile group could not lie above the buttons.
  // Its left edge is W / 2 + 174, or 408 measured from the tile group, close to the last corner
  // column at 410. The buttons, from W / 2 + 178 to W / 2 + 238, lie wholly inside it.
  outer(2, &view, W / 2 + 274, H / 2, 200, 1000);
  outer(3, tg, W / 2, -100, 1000, 200);
  outer(4, tg, W / 2, H + 26, 1000, 200);
}

void GameBoard::makeCounters() {
  const float W = g.screen.W, H = g.screen.H;
  const std::string font = app.myFont.name[3];
  const float fontSize = float(app.myFont.size + 10);
  Gfx& gfx = g.gfx;
  const float stripY = H / 2 - 141;
  const rt::Color gold = rt::Color::rgb(1, 0.78f, 0);
  auto strip = [&](int n, rt::Group* parent, float x, float w) {
    gfx.blackStrip[size_t(n)] = rt::newImageRect(parent, "PNG/black.png", w, 28);
    gfx.blackStrip[size_t(n)]->x = x;
    gfx.blackStrip[size_t(n)]->y = stripY;
    gfx.blackStrip[size_t(n)]->alpha = 0.35f;
  };
  strip(1, gfx.coinsGroup.get(), W / 2 - 118, 230);
  // Reaching 4 further left than its old 230, so its rounded end lies
  // clear of the label's first letter; the right end stays.
  strip(2, gfx.payoutGroup.get(), W / 2 + 117, 234);
  g.txt.coinsCoin = rt::newText(gfx.coinsGroup.get(), "Coins: ", W / 2 - 195, stripY, font, fontSize);
  g.txt.coins = rt::newText(gfx.coinsGroup.get(), "", W / 2 - 160, stripY, font, fontSize);
  g.txt.coins->color = gold;
  g.txt.payoutPO = rt::newText(gfx.payoutGroup.get(), "Payout: ", W / 2 + 50, stripY, font, fontSize);
  g.txt.payout = rt::newText(gfx.payoutGroup.get(), "", W / 2 + 90, stripY, font, fontSize);
  g.txt.payout->color = gold;
}

// The list counts from 0 and the tiles from 1, so tile i is at position i - 1 and tile 20 at 19.
// gemList has the same layout.
std::vector<int> GameBoard::letterList() const {
  std::vector<int> v;
  for (int i = 1; i <= kTileCount; ++i) v.push_back(tiles_[i].letterFrame);
  return v;
}

std::vector<int> GameBoard::gemList() const {
  std::vector<int> v;
  for (int i = 1; i <= kTileCount; ++i) v.push_back(tiles_[i].comboFrame);
  return v;
}

void GameBoard::makeMessageLine() {
  const float W = g.screen.W, H = g.screen.H;
  const std::string font = app.myFont.name[3];
  const float fontSize = float(app.myFont.size + 10);
  Gfx& gfx = g.gfx;
  const float msgY = H / 2 - 141 + 28;
  // All three texts share one spot, so two of them holding words at once would print over each
  // other.
  g.txt.usedWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  g.txt.noWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  g.txt.newWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  for (auto& t : {g.txt.usedWord, g.txt.noWord, g.txt.newWord}) t->align = rt::TextAlign::Center;
}

void GameBoard::makeDots() {
  const float W = g.screen.W, H = g.screen.H;
  const std::string font = app.myFont.name[3];
  const float fontSize = float(app.myFont.size + 10);
  Gfx& gfx = g.gfx;
  const float dotY = H / 2 - 141 + 28 + 3;
  for (int k = 1; k <= 4; ++k) {
    auto d = rt::newSprite(gfx.dotGroup.get(), gfx.btnGameSheet, gfx.btnGameData);
    d->setFrame(7);
    d->alpha = 0.25f;
    // The dots step by 14, from W / 2 - 225 to W / 2 - 183 for the fourth. The fifth marker sits
    // 18 past that one, at W / 2 - 165, and reads its position from it, so it has to be made after
    // the loop.
    d->x = W / 2 - 225 + 14.f * float(k - 1);
    d->y = dotY;
    gfx.wordCount[size_t(k)] = d;
  }
  auto five = rt::newSprite(gfx.dotGroup.get(), gfx.circleSheet, gfx.circleData);
  five->setFrame(8);
  five->xScale = five->yScale = 0.5f;
  five->alpha = 0.25f;
  five->x = gfx.wordCount[4]->x + 18;
  five->y = dotY;
  gfx.wordCount[5] = five;
  // Made after the fifth marker in the same group, so the number draws on top of it.
  g.txt.wordCount = rt::newText(gfx.dotGroup.get(), " ", five->x, dotY, font, fontSize);
  g.txt.wordCount->align = rt::TextAlign::Center;
}

// Hidden until a board is dealt or put back.
void GameBoard::hideHud(rt::Group& view) {
  Gfx& gfx = g.gfx;
  // These groups first join the view here. Hiding works on the group's alpha alone, so one
  // assignment shows a whole group again, as GameScene::firstSoloGame does with messageGroup.
  for (auto& grp : {gfx.coinsGroup, gfx.payoutGroup, gfx.messageGroup, gfx.dotGroup}) {
    grp->alpha = 0;
    view.insert(grp);
  }
}

void GameBoard::makeGameButtons(rt::Group& view) {
  const float W = g.screen.W;
  Gfx& gfx = g.gfx;
  // Decided when the board is built: with SP at 9 the third button gets the tip action and frame
  // 9, with SP at 10 the stats action and frame 6.
  const bool tip = app.data.SP < 10;
  struct Row {
    GameButton* b;
    SpritePtr* icon;
    float y;
    ButtonAction action;
    bool active;
    int frame;
    const char* name;
  };
  // The rows are 63 apart for buttons 60 high, which leaves a gap of 3. Only the menu starts
  // active; the other three wait for later code to set isActive.
  const Row rows[4] = {
      {&g.btn.spin, &gfx.spin, 95, ButtonAction::Spin, false, 3, "spin"},
      {&g.btn.powerUp, &gfx.powerUp, 158, ButtonAction::PowerUp, false, 5, "powerUp"},
      {&g.btn.showStats, &gfx.showStats, 221, tip ? ButtonAction::ShowTip : ButtonAction::ShowStats, false, tip ? 9 : 6,
       "showStats"},
      {&g.btn.menu, &gfx.menu, 284, ButtonAction::Menu, true, 4, "menu"},
  };
  rt::ButtonLook look;
  look.sheet = gfx.btnGameSheet;
  look.upFrame = 1;
  look.overFrame = 2;
  look.width = 60;
  look.height = 60;
  for (const Row& r : rows) {
    GameButton* b = r.b;
    b->action = r.action;
    b->isActive = r.active;
    // The callback keeps b, which points into the visit's g.btn, and not the row, because rows is
    // a local array that is gone when this method returns.
    b->button = rt::newButton(&view, look, W / 2 + 208, r.y, [this, b](rt::Button&) { g.changeScene.onGameButton(*b); });
    b->button->name = std::string("btn.") + r.name;
    b->button->alpha = 1;
    auto icon = rt::newSprite(&view, gfx.btnGameSheet, gfx.btnGameData);
    icon->setFrame(r.frame);
    icon->x = W / 2 + 208;
    icon->y = r.y;
    icon->alpha = 1;
    *r.icon = icon;
  }
}

void GameBoard::stackBoard(rt::Group& view) {
  const float W = g.screen.W, H = g.screen.H;
  // Moves everything in the group at once. In a 480 by 320 content area the group's origin lands
  // at 6, 65.
  tileGroup_->x = W / 2 - 234;
  tileGroup_->y = H / 2 - 95;
  view.insert(tileGroup_);
  // Stacking on the right: the board, then the button column, then the
  // right-hand outer zone. The corner squares of the board's right edge
  // reach under the buttons' left side; with the buttons above them a tap
  // there still presses the button. The zone on top makes a finger leaving
  // the board to the right always end the trace, and its listener passes
  // the touch on to the buttons beneath.
  const SpritePtr icons[4] = {g.gfx.spin, g.gfx.powerUp, g.gfx.showStats, g.gfx.menu};
  int k = 0;
  // Each button is followed at once by its icon, so the icon ends up above it. The icons array
  // must list the same buttons in the same order as g.btn.all(), or a button would be paired with
  // another's icon.
  for (GameButton* b : g.btn.all()) {
    view.insert(b->button);
    view.insert(icons[k++]);
  }
  view.insert(outerZone_[2].rect);
}

}  // namespace tz
