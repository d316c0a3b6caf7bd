/*
 * Runs a six-page tutorial on an overlay: a welcome, four boards on which a finger spells a word,
 * and a closing page. setupPage lays out a page and starts a chain of timers that pops in the
 * tiles and moves the finger, lighting tiles as it arrives; a lit tile can then be traced by the
 * player. A trace gathers letters until they equal the page's word, which starts the reward
 * effects. Page timers and reward timers have separate owners, so either group can be cancelled
 * alone, and removeTips cancels both.
 */
#include "extras/tips.h"

#include <algorithm>

namespace tz {

namespace {

// The game's letter index: vowels first, then the consonants in order.
int letterIndex(char c) {
  // The result is a frame number that counts from 1: 'A' gives 1, and 'D', at position 7 in the
  // string, gives 8. A character not found gives 1, the same frame as 'A'.
  static const std::string order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  auto p = order.find(c);
  return p == std::string::npos ? 1 : static_cast<int>(p) + 1;
}

// The parts run one after another, so a move can pass over a tile on its way to the one it is for.
struct Move {
  std::vector<std::pair<int, int64_t>> parts;  // (tile the finger goes to, ms)
};

// Two rules hold for the tables below. wordTiles and outer together name the six tiles once each,
// so a tile is either traceable or ends the trace. moves is one shorter than wordTiles, because
// demoMove lights wordTiles[move + 1] after a move.
struct PageBoard {
  const char* letters;  // tiles 1..6
  int gems[6];
  std::vector<int> wordTiles;
  std::vector<int> outer;
  std::vector<Move> moves;  // after the finger starts on wordTiles[0]
};

// Pages 2 to 5.
const PageBoard& board(int page) {
  // The last board shows how to read an entry: tiles 5, 1, 3, 4, 6 of "RAOGFS" spell F, R, O, G,
  // S. Its second move goes from tile 1 back over tile 5 and then to tile 3, 500 ms for each part.
  static const PageBoard boards[4] = {
      {"DOXRCG", {4, 5, 4, 2, 3, 1}, {1, 2, 6}, {3, 4, 5}, {{{{2, 500}}}, {{{6, 500}}}}},
      {"CADTKT", {4, 4, 5, 4, 3, 1}, {1, 2, 4}, {3, 5, 6}, {{{{2, 500}}}, {{{4, 500}}}}},
      {"CAKTBD",
       {4, 5, 4, 3, 4, 1},
       {5, 2, 1, 3},
       {4, 6},
       {{{{2, 500}}}, {{{1, 500}}}, {{{3, 750}}}}},
      {"RAOGFS",
       {1, 3, 2, 4, 1, 1},
       {5, 1, 3, 4, 6},
       {2},
       {{{{1, 500}}}, {{{5, 500}, {3, 500}}}, {{{5, 500}, {4, 500}}}, {{{6, 750}}}}},
  };
  // Pages 2 to 5 map to entries 0 to 3; a page outside that range gets the nearest board instead
  // of reading past the table.
  return boards[std::clamp(page, 2, 5) - 2];
}

// matchedGems lists the word's tiles that show the same gem. For BACK the board has gem 4 on tiles
// 1, 3 and 5 and gem 5 on tile 2, so tile 2 is missing there but still appears in poppedLetters.
struct WordReward {
  std::vector<int> matchedGems;
  float gemEndAlpha = 1;
  std::vector<int> poppedLetters;
  const char* emitter;
  float rise;  // above the height of tile 2's centre
};

const WordReward& reward(const std::string& word) {
  // These must stay static: wordDone's delayed steps hold a reference to the entry and read it up
  // to 600 ms after the call.
  static const WordReward dog{{}, 1, {}, "COIN_1T", 0};
  static const WordReward cat{{1, 2, 4}, 1, {1, 2, 4}, "COIN_2T", 25};
  static const WordReward back{{1, 3, 5}, 0.5f, {1, 2, 3, 5}, "COIN_2T", 0};
  static const WordReward frogs{{1, 5, 6}, 1, {1, 3, 4, 5, 6}, "COIN_2T", 0};
  if (word == "CAT") return cat;
  if (word == "BACK") return back;
  if (word == "FROGS") return frogs;
  return dog;
}

// Indexed by page number, which starts at 1, so entry 0 is padding. Pages 1 and 6 have no word to
// spell.
const char* kWords[7] = {"", "", "DOG", "CAT", "BACK", "FROGS", ""};

const char* kTexts[7] = {"",
                         "The goal is to win as\nmany coins as you can\nby creating words.",
                         "Move your finger across\nthe tiles to spell DOG.",
                         "Match 3+ gemstones\nand win coins!",
                         "Look how I can spell\nthe word BACK.",
                         "Here's how I spell\nthe word FROGS.",
                         "Try to get 5 stars and\nbeat your friend's\nhigh scores!"};

// Board geometry, inside the board group.
float tileX(int n) { return 82.f * static_cast<float>((n - 1) % 3); }
// Tiles 1 to 3 form the upper row and 4 to 6 the lower. Tile 5 has column (5 - 1) % 3 = 1, which
// puts it at x 82, y 62.
float tileY(int n) { return n <= 3 ? 0.f : 62.f; }
constexpr float kBoardX = -80, kBoardY = -80;
// The finger points at a tile from above and to the right.
float fingerX(int n) { return tileX(n) + 20; }
// For tile 5 at (82, 62) the finger's centre goes to (102, 32).
float fingerY(int n) { return tileY(n) - 30; }

// The name is the key by which an emitter is made, started and stopped, so it is built in this one
// place.
std::string starName(int n) { return "star_" + std::to_string(n); }

// The twinkle over a tile of the word being shown.
rt::ParticleProps twinkleLook() {
  rt::ParticleProps twinkle;
  twinkle.image = "PNG/p_star.png";
  twinkle.w = twinkle.h = 30;
  twinkle.emitRadius = 35;
  twinkle.directionSpread = 50;
  twinkle.speed = 10;
  twinkle.speedVariation = 50;
  twinkle.weight = 0.1f;
  twinkle.alphaStart = 0.75f;
  twinkle.alphaVariation = 0.25f;
  twinkle.fadeInSpeed = 1;
  twinkle.scaleStart = 0.1f;
  twinkle.scaleVariation = 0.25f;
  twinkle.scaleInSpeed = 0.25f;
  twinkle.scaleMax = 1;
  twinkle.rotationStart = 360;
  twinkle.randomRotation = true;
  twinkle.rotationSpeed = 360;
  twinkle.lifeMs = 500;
  return twinkle;
}

// Coins thrown up from a finished word.
rt::ParticleProps coinScatterLook() {
  rt::ParticleProps scatter;
  scatter.image = "PNG/coin.png";
  scatter.w = 40;
  scatter.h = 36;
  scatter.directionSpread = 60;
  scatter.speed = 200;
  scatter.speedVariation = 50;
  scatter.speedChange = -0.5f;
  scatter.weight = 0.5f;
  scatter.alphaStart = 1;
  scatter.fadeOutSpeed = 2;
  scatter.fadeOutDelayMs = 500;
  scatter.rotationSpeed = 90;
  scatter.lifeMs = 1000;
  return scatter;
}

// The last page's spray of coins over the chest.
rt::ParticleProps coinSprayLook() {
  // Starts from the scatter's values and changes some of them: image, size and speed carry over,
  // while the fade is switched off for the shorter life of 500 ms.
  rt::ParticleProps spray = coinScatterLook();
  spray.directionSpread = 80;
  spray.weight = 0.75f;
  spray.fadeOutSpeed = 0;
  spray.fadeOutDelayMs = 0;
  spray.rotationSpeed = 180;
  spray.lifeMs = 500;
  return spray;
}


// Without the third argument the alpha stays unset and the tween is for scale alone, which suits
// the settling half of a pop.
rt::Tween scaleTo(int64_t ms, float s, std::optional<float> alpha = std::nullopt) {
  rt::Tween t;
  t.time = ms;
  t.xScale = s;
  t.yScale = s;
  t.alpha = alpha;
  return t;
}

}  // namespace

// Pending steps capture this object, so they must be cancelled before it goes. Owner 0 means that
// none was made.
Tips::~Tips() {
  if (pageOwner_) app_.rt.cancelOwner(pageOwner_);
  if (effectOwner_) app_.rt.cancelOwner(effectOwner_);
}

bool Tips::isOpen() const { return app_.rt.stage().overlayStack().contains(overlay_); }

// sounds_ is left empty when effects are off at opening, so callers can ask for a sound without
// testing the setting.
void Tips::play(const char* handle) {
  auto it = sounds_.find(handle);
  if (it != sounds_.end() && it->second) app_.rt.audio().play(it->second);
}

rt::TimerId Tips::after(int64_t ms, std::function<void()> fn, rt::OwnerId owner) {
  return app_.rt.after(ms, std::move(fn), owner);
}

void Tips::tween(const rt::ObjectPtr& o, rt::Tween t, rt::OwnerId owner) {
  // Null objects are skipped, so a caller need not test its handle first.
  if (!o) return;
  // A step that follows another on the same object takes over from it.
  app_.rt.transitions().cancelObject(o.get());
  t.owner = owner;
  app_.rt.to(o, std::move(t));
}

// ------------------------------------------------------------ opening

void Tips::showNow(Step onClose, Step onBack) {
  // A second opening replaces the first without its close step.
  if (isOpen()) removeTips();
  sounds_.clear();
  if (app_.data.SFX)
    for (const char* h : {"bonusAudio", "tapAudio", "goodWordAudio", "comboAudio", "multiAudio"}) {
      auto it = app_.sceneState.sounds.find(h);
      if (it != app_.sceneState.sounds.end() && it->second) sounds_[h] = it->second;
    }
  onClose_ = std::move(onClose);
  onBack_ = std::move(onBack);
  // The objects have to exist before the push below, since the entry takes root_ as its view and
  // board_ as the group that lets touches through.
  createTips();
  // The tutorial's own board takes the player's traces; nothing below it
  // takes a tap while it is up.
  overlay_ = app_.rt.stage().overlayStack().push({.name = "tips",
                                                  .back = [this] { back(); },
                                                  .blocksInput = true,
                                                  .view = root_,
                                                  .letThrough = {board_}});
  play("bonusAudio");
  nextTip_.button->alpha = 1;
  backTip_.button->alpha = 0;
  page_ = 1;
  setupPage(1);
}

void Tips::createTips() {
  rt::Stage& st = app_.rt.stage();
  btnSheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  bubbleSheet_ = rt::newImageSheet("PNG/tipChat.png", 270, 96, 2, 270, 192);
  tileSheet_ = rt::newImageSheet("PNG/tile.png", 80, 60, 2, 80, 120);
  gemSheet_ = rt::newImageSheet("PNG/combo.png", 80, 60, 5, 160, 180);
  letterSheet_ = rt::newImageSheet("PNG/letter.png", 40, 40, 27, 200, 240);

  root_ = rt::newGroup(&st.overlays());
  root_->name = "tips";
  root_->x = st.contentWidth() / 2;
  root_->y = st.contentHeight() / 2;

  auto panel = rt::newImageRect(root_.get(), "PNG/darkblue400x290.png", 400, 290);
  panel->alpha = 0.55f;
  panel_ = panel;
  welcome_ = rt::newImageRect(root_.get(), "PNG/welcome.png", 280, 100);
  welcome_->y = -75;
  welcome_->name = "tips:welcome";

  board_ = rt::newGroup(root_.get());
  board_->name = "tips:board";
  board_->x = kBoardX;
  board_->y = kBoardY;
  createTiles();
  createBumpers();
  lastTile_ = 0;
  tipSpelled_.clear();

  createControls();
  createBubble();
  createChest();
  createEffects();

  // Made as the last child of the board, over the tiles, and placed in the board's own
  // coordinates, which is what fingerX and fingerY return.
  auto finger = rt::newImageRect(board_.get(), "PNG/finger.png", 80, 100);
  finger->alpha = 0;
  finger->name = "tips:finger";
  finger_ = finger;
}

// The six tiles of the tutorial board: tile, gem, letter and touch target.
void Tips::createTiles() {
  for (int n = 1; n <= 6; ++n) {
    Tile& t = tiles_[n];
    t = Tile{};
    t.num = n;
    auto mk = [&](const rt::SheetPtr& sh, float w, float h) {
      auto s = rt::newSprite(board_.get(), sh);
      s->setSize(w, h);
      s->x = tileX(n);
      s->y = tileY(n);
      return s;
    };
    t.tile = mk(tileSheet_, 80, 60);
    t.gem = mk(gemSheet_, 80, 60);
    t.letter = mk(letterSheet_, 40, 40);
    // The target has no listener yet. It gets one when the demonstration begins, for an outer
    // tile, or when the finger reaches it, for a tile of the word.
    t.diamond = rt::newHitRect(board_.get(), tileX(n), tileY(n), 50, 50, true);
    t.diamond->name = "tips:tile" + std::to_string(n);
  }
}

// The targets between and around the tiles that end a trace: diamonds in the
// gaps, then four wide strips outside the board.
void Tips::createBumpers() {
  // The twelve diamonds sit near the corners of the tiles. The one at (40, 30), for example, lies
  // where tiles 1, 2, 4 and 5 meet. Since isOuter is false on them, a finger may cross one in the
  // middle of a trace; lifting it there ends the trace.
  bumpers_.clear();
  for (float by : {-30.f, 30.f, 92.f})
    for (float bx : {-40.f, 40.f, 122.f, 204.f}) {
      auto d = rt::newHitRect(board_.get(), bx, by, 50, 50, true);
      d->fields["isOuter"] = false;
      bumpers_.push_back(d);
    }
  struct R {
    float x, y, w, h;
  };
  // The strips begin where the tiles end. The upper one is centred at y -130 and 200 high, so it
  // reaches down to -30, the top edge of an upper tile. The left one is centred at x -90 and 100
  // wide and ends at -40, the left edge of tile 1.
  for (R r : {R{82, -130, 400, 200}, R{82, 192, 400, 200}, R{-90, 30, 100, 300},
              R{254, 30, 100, 300}}) {
    auto d = rt::newHitRect(board_.get(), r.x, r.y, r.w, r.h);
    d->fields["isOuter"] = true;
    bumpers_.push_back(d);
  }
  for (auto& b : bumpers_) {
    b->name = "tips:bumper";
    b->setTouchListener([this](rt::TouchEvent& e) { return onOuterTouch(e); });
  }
}

// The X with its glyph, and the two arrows.
void Tips::createControls() {
  rt::Group* g = root_.get();
  auto control = [&](Control& c, int up, int down, float x, float y,
                     std::function<void()> action, const char* name) {
    // The action is copied into the button's handler, so it does not depend on this lambda, which
    // is gone when createControls returns.
    rt::ButtonLook look = rt::sheetLook(btnSheet_, 50, 50, up, down);
    c.button = rt::newButton(g, look, x, y, [action](rt::Button&) { action(); });
    c.button->name = name;
    c.isActive = true;
  };
  control(closeTip_, 1, 4, 172, -116, [this] { close(); }, "tips:close");
  closeTip_.button->alpha = 0.85f;
  // The cross is a sprite apart from the button, so whatever hides or shows the X must change the
  // alpha of both.
  closeGlyph_ = rt::newSprite(g, btnSheet_);
  closeGlyph_->setSize(50, 50);
  closeGlyph_->setFrame(3);
  closeGlyph_->x = 172;
  closeGlyph_->y = -116;
  closeGlyph_->alpha = 0.85f;
  control(nextTip_, 2, 5, 170, -10, [this] { onNextTip(); }, "tips:next");
  control(backTip_, 2, 5, -170, -10, [this] { onBackTip(); }, "tips:back");
  backTip_.button->rotation = 180;
}

// The speech bubble with its two lines, and the fairy who speaks.
void Tips::createBubble() {
  rt::Group* g = root_.get();
  bubble_ = rt::newSprite(g, bubbleSheet_);
  bubble_->setSize(270, 96);
  bubble_->setFrame(2);
  bubble_->name = "tips:bubble";
  text_ = rt::newText(g, " ", 0, 0, app_.myFont.name[3], float(app_.myFont.size + 8));
  text_->setWrapBox(252, 92);
  text_->color = rt::Color::rgb(0.45f, 0.1f, 0.6f);
  text_->name = "tips:text";
  // Anchored at the top-left corner, because setBubble works out that corner and not the middle of
  // the text.
  text_->anchorX = text_->anchorY = 0;
  line2_ = rt::newText(g, " ", 0, 0, app_.myFont.name[3], float(app_.myFont.size + 8));
  line2_->setWrapBox(252, 30);
  line2_->color = rt::Color::rgb(0.1f, 0.6f, 0.15f);
  line2_->name = "tips:line2";
  line2_->anchorX = line2_->anchorY = 0;
  fairy_ = rt::newImageRect(g, "PNG/fairy124x194.png", 124, 194);
  fairy_->y = 65;
  fairy_->name = "tips:fairy";
}

// The last page's coin pile and open chest, and the group the coin effects
// fly in, over everything of the overlay.
void Tips::createChest() {
  chest_ = rt::newGroup(root_.get());
  chest_->name = "tips:chest";
  auto pile = rt::newImageRect(chest_.get(), "PNG/coins3.png", 112, 120);
  pile->x = -65;
  pile->y = -50;
  auto chest = rt::newImageRect(chest_.get(), "PNG/chestOpen2.png", 144, 128);
  chest->x = 65;
  chest->y = -50;
  chest_->isVisible = false;
  fx_ = rt::newGroup(root_.get());
  fx_->name = "tips:fx";
}

// The twinkle over each tile and the coin bursts of a finished word.
void Tips::createEffects() {
  rt::Particles& p = app_.rt.particles();
  // The types are registered first, since the attach calls below refer to them by name.
  p.createType("TwinkleT", twinkleLook());
  p.createType("CoinScatterT", coinScatterLook());
  p.createType("CoinSprayT", coinSprayLook());

  for (int n = 1; n <= 6; ++n) {
    // Stars are placed in the board's coordinates, as the tiles are. The coin emitters belong to
    // fx_, a child of root_, so the board's offset has to be added to their height: -80 + 0 = -80
    // for the upper row.
    p.createEmitter(starName(n), tileX(n), tileY(n), 0, true, board_.get());
    p.attach(starName(n), "TwinkleT", 40, 1000);
  }
  const float tile2Y = kBoardY + tileY(2);
  p.createEmitter("COIN_1T", 0, tile2Y, 90, false, fx_.get());
  p.attach("COIN_1T", "CoinScatterT", 10, 500);
  p.createEmitter("COIN_2T", 0, tile2Y, 90, false, fx_.get());
  p.attach("COIN_2T", "CoinScatterT", 20, 750);
  p.createEmitter("COINS_T", 0, -70, 90, false, fx_.get());
  p.attach("COINS_T", "CoinSprayT", 16, 2000);
  p.startUpdate();
}

// ------------------------------------------------------------ pages

void Tips::setBubble(int p) {
  struct Look {
    float bx, by, sx, sy, fairyX;
  };
  static const Look looks[7] = {{},
                                {15, 60, 0.9f, 1.2f, -170},
                                {0, 80, 0.9f, 1.1f, 182},
                                {0, 80, 0.8f, 1.0f, -180},
                                {0, 80, 0.8f, 1.0f, 182},
                                {0, 80, 0.8f, 1.0f, -180},
                                {-30, 80, 0.85f, 1.2f, 162}};
  const Look& l = looks[p];
  // The sign of fairyX picks the side. Mirroring uses a negative xScale, while the width below is
  // taken from the positive sx, so the text position is the same for either side.
  const bool fairyRight = l.fairyX > 0;
  bubble_->x = l.bx;
  bubble_->y = l.by;
  // The tail points at the fairy.
  bubble_->xScale = fairyRight ? -l.sx : l.sx;
  bubble_->yScale = l.sy;
  fairy_->x = l.fairyX;
  // She faces the panel.
  fairy_->xScale = fairyRight ? 1 : -1;
  text_->setText(kTexts[p]);
  // Both texts hang from their top-left corner inside the bubble.
  const float bubbleW = 270 * l.sx, bubbleH = 96 * l.sy;
  // The box keeps to the bubble, which is narrower than it at most scales.
  const float boxW = std::min(252.f, bubbleW - 24);
  text_->setWrapBox(boxW, 92);
  line2_->setWrapBox(boxW, 30);
  text_->x = l.bx - bubbleW / 2 + 12;
  text_->y = l.by - bubbleH / 2 + 12;
  line2_->x = text_->x;
  line2_->y = text_->y + 45;
}

// Cancelling drops the steps that would have set demoDone_ and cleared effectsOn_, so both flags
// are reset by hand. A stale effectsOn_ would keep showTipButtons from activating the buttons.
void Tips::newPageSteps() {
  if (pageOwner_) app_.rt.cancelOwner(pageOwner_);
  if (effectOwner_) app_.rt.cancelOwner(effectOwner_);
  pageOwner_ = app_.rt.newOwner();
  effectOwner_ = app_.rt.newOwner();
  demoDone_ = false;
  effectsOn_ = false;
}

void Tips::setupPage(int p) {
  page_ = p;
  newPageSteps();
  tipWord_ = kWords[p];
  // The first and last pages have no demonstration, so demoDone_ is set at once and the buttons
  // are not hidden. The board disappears here, and the coin spray started on page 6 runs until
  // clearPage or removeTips.
  if (p == 1 || p == 6) {
    tipWord_.clear();
    board_->isVisible = false;
    if (p == 1) {
      welcome_->isVisible = true;
      line2_->setText(" ");
    } else {
      chest_->isVisible = true;
      app_.rt.particles().start("COINS_T");
    }
    setBubble(p);
    demoDone_ = true;
    return;
  }
  // Pages change by one step at a time, so page 2 is the neighbour that hides the welcome picture
  // and page 5 the one that hides the chest. For the same reason those two pages bring back the
  // board further down.
  if (p == 2) welcome_->isVisible = false;
  if (p == 5) chest_->isVisible = false;
  // The buttons stay hidden and inactive until the demonstration ends; with pages 2 to 5 the X and
  // arrows cannot interrupt it, though the back key can.
  hideTipButtons();
  const PageBoard& b = board(p);
  for (int n = 1; n <= 6; ++n) {
    Tile& t = tiles_[n];
    t.tile->setFrame(1);
    for (auto& s : {t.gem, t.letter}) {
      // A reward may have left a gem dimmed or a letter enlarged, so both start again from
      // invisible and scale 1.
      s->alpha = 0;
      s->xScale = s->yScale = 1;
    }
    t.gem->setFrame(b.gems[n - 1]);
    t.letter->setFrame(letterIndex(b.letters[n - 1]));
    t.letterText = std::string(1, b.letters[n - 1]);
    if (auto e = app_.rt.particles().emitter(starName(n))) {
      *e->x = tileX(n);
      *e->y = tileY(n);
    }
  }
  if (p == 2 || p == 5) board_->isVisible = true;
  finger_->alpha = 0;
  popTiles();
  setBubble(p);
  // Page 3 blanks this line on the way forward and page 1 on the way back, so the later pages need
  // not touch it.
  if (p == 2) line2_->setText("Try it yourself!");
  if (p == 3) line2_->setText(" ");
}

// Gems grow to 1.2 until 200 ms and settle until 400; letters do the same from 400 to 800, when
// the demonstration begins. All steps belong to the page's owner, so a page change or removal
// stops the chain at any point.
void Tips::popTiles() {
  const rt::OwnerId o = pageOwner_;
  for (int n = 1; n <= 6; ++n) tween(tiles_[n].gem, scaleTo(200, 1.2f, 1.f), o);
  after(200, [this, o] {
    for (int n = 1; n <= 6; ++n) tween(tiles_[n].gem, scaleTo(200, 1), o);
  }, o);
  after(400, [this, o] {
    for (int n = 1; n <= 6; ++n) {
      // The settling tween cancelled the one that was fading the gem in, perhaps just short of its
      // end, so full alpha is set outright.
      tiles_[n].gem->alpha = 1;
      tween(tiles_[n].letter, scaleTo(200, 1.2f, 1.f), o);
    }
  }, o);
  after(600, [this, o] {
    for (int n = 1; n <= 6; ++n) tween(tiles_[n].letter, scaleTo(200, 1), o);
  }, o);
  after(800, [this] { playDemo(); }, o);
}

void Tips::playDemo() {
  const PageBoard& b = board(page_);
  // Tiles that are not in the word act as edges of the board from here on: touching one ends the
  // trace in any phase. The word's own tiles stay deaf until lightTile reaches them.
  for (int n : b.outer) {
    Tile& t = tiles_[n];
    t.isOuter = true;
    t.diamond->setTouchListener([this](rt::TouchEvent& e) { return onOuterTouch(e); });
  }
  // The board was made before the controls and the bubble, so it is raised over them. fx_ follows,
  // or the coins would fly beneath the board.
  if (page_ == 2) {
    board_->toFront();
    fx_->toFront();
  }
  const rt::OwnerId o = pageOwner_;
  // With the 800 ms of popTiles, the finger appears 1000 ms after the page is set up. On page 2
  // two moves of 500 and a fade of 500 follow, so the buttons return at about 2500 ms.
  after(200, [this] {
    const int first = board(page_).wordTiles[0];
    finger_->x = fingerX(first);
    finger_->y = fingerY(first);
    finger_->alpha = 1;
    finger_->toFront();
    lightTile(first);
    demoMove(0);
  }, o);
}

void Tips::demoMove(size_t move) {
  const PageBoard& b = board(page_);
  const rt::OwnerId o = pageOwner_;
  // Past the last move the finger fades out, and only then is the demonstration marked as done and
  // the buttons shown.
  if (move >= b.moves.size()) {
    rt::Tween fade;
    fade.time = 500;
    fade.alpha = 0;
    tween(finger_, fade, o);
    after(500, [this] {
      demoDone_ = true;
      showTipButtons();
    }, o);
    return;
  }
  const Move& m = b.moves[move];
  int64_t at = 0;
  // The parts are scheduled together, with at as the running start time. For parts of 500 and 500
  // the glides start at 0 and 500, and at ends as 1000, when the target tile lights and the next
  // move is scheduled.
  for (const auto& [to, ms] : m.parts) {
    const float x = fingerX(to), y = fingerY(to);
    const int64_t d = ms;
    // Position and duration are captured by value, because the loop's variables are gone when the
    // timer fires.
    after(at, [this, x, y, d, o] {
      rt::Tween t;
      t.time = d;
      t.x = x;
      t.y = y;
      tween(finger_, t, o);
    }, o);
    at += ms;
  }
  // The tile lights as the finger arrives on it.
  const int lit = b.wordTiles[move + 1];
  after(at, [this, lit, move] {
    lightTile(lit);
    demoMove(move + 1);
  }, o);
}

// Lighting a tile is also what makes it traceable, so the player can follow behind the finger
// before the demonstration is over.
void Tips::lightTile(int n) {
  Tile& t = tiles_[n];
  t.tile->setFrame(2);
  t.listens = true;
  t.diamond->setTouchListener([this](rt::TouchEvent& e) { return onTileTouch(e); });
}

// These flags are read by close, onNextTip and onBackTip; the buttons themselves still receive
// presses and are not changed here.
void Tips::setButtonsActive(bool on) {
  closeTip_.isActive = nextTip_.isActive = backTip_.isActive = on;
}

void Tips::hideTipButtons() {
  for (auto* c : {&closeTip_, &nextTip_, &backTip_}) c->button->alpha = 0;
  closeGlyph_->alpha = 0;
  setButtonsActive(false);
}

void Tips::showTipButtons() {
  // Reached on pages 2 to 5, where both arrows apply. The arrow that must be missing on page 1 or
  // 6 is hidden by the method that turns to that page.
  for (auto* c : {&closeTip_, &nextTip_, &backTip_}) c->button->alpha = 1;
  closeGlyph_->alpha = 1;
  // A finished word's pulse hands the buttons back itself.
  if (!effectsOn_) setButtonsActive(true);
}

// Settles the trace and makes the tiles deaf before a page change. Timers are not touched here;
// setupPage cancels them through newPageSteps.
void Tips::clearPage() {
  endTrace();
  for (int n = 1; n <= 6; ++n) {
    Tile& t = tiles_[n];
    t.diamond->clearTouchListener();
    t.listens = false;
    t.isOuter = false;
  }
  stopTwinkles();
  app_.rt.particles().stop("COINS_T");
}

void Tips::onNextTip() {
  // The page limit is tested apart from isActive, because on page 6 the arrow is transparent while
  // its flag is still true.
  if (!isOpen() || !nextTip_.isActive || page_ >= 6) return;
  clearPage();
  play("tapAudio");
  if (page_ == 1) {
    // Both arrows move from -10 to -45 on leaving page 1, and onBackTip moves them down again on
    // the return to it.
    nextTip_.button->y = backTip_.button->y = -45;
    setupPage(2);
  } else if (page_ <= 4) {
    setupPage(page_ + 1);
  } else {
    nextTip_.button->alpha = 0;
    setupPage(6);
    play("bonusAudio");
  }
}

void Tips::onBackTip() {
  if (!isOpen() || !backTip_.isActive || page_ <= 1) return;
  clearPage();
  play("tapAudio");
  if (page_ == 2) {
    // setupPage does not hide the buttons for page 1, so the arrow has to be made transparent
    // here.
    backTip_.button->alpha = 0;
    nextTip_.button->y = backTip_.button->y = -10;
    setupPage(1);
  } else if (page_ <= 5) {
    setupPage(page_ - 1);
  } else {
    nextTip_.button->alpha = 1;
    setupPage(5);
    play("bonusAudio");
  }
}

// ------------------------------------------------------------ closing

void Tips::close() {
  if (!isOpen() || !closeTip_.isActive) return;
  // removeTips clears the stored steps, so this one is moved out beforehand and run after the
  // overlay is gone.
  Step s = std::move(onClose_);
  onClose_ = nullptr;
  removeTips();
  if (s) s();
}

void Tips::back() {
  // Unlike close, this does not ask isActive, so the back key works even while a demonstration or
  // a reward has the buttons switched off.
  if (!isOpen()) return;
  Step s = onBack_ ? std::move(onBack_) : std::move(onClose_);
  onBack_ = onClose_ = nullptr;
  removeTips();
  if (s) s();
}

void Tips::removeTips() {
  // A second call finds no entry and does nothing, so callers may remove a tutorial that has just
  // closed itself.
  if (!isOpen()) return;
  app_.rt.stage().overlayStack().pop(overlay_);
  overlay_ = 0;
  // Nothing the pages scheduled may reach what goes now, nor a later opening.
  if (pageOwner_) app_.rt.cancelOwner(pageOwner_);
  if (effectOwner_) app_.rt.cancelOwner(effectOwner_);
  pageOwner_ = effectOwner_ = 0;
  // A finger still on the board gets no end event: settle its trace here.
  endTrace();
  for (int n = 1; n <= 6; ++n) {
    Tile& t = tiles_[n];
    if (t.diamond) t.diamond->clearTouchListener();
    t = Tile{};
  }
  for (auto& b : bumpers_) b->clearTouchListener();
  bumpers_.clear();
  if (root_) {
    // The X may be removing the overlay from its own handler.
    app_.rt.post([keep = root_] {});
    root_->removeSelf();
  }
  root_ = board_ = chest_ = fx_ = nullptr;
  panel_ = welcome_ = fairy_ = finger_ = nullptr;
  bubble_ = closeGlyph_ = nullptr;
  text_ = line2_ = nullptr;
  closeTip_ = nextTip_ = backTip_ = Control{};
  btnSheet_ = bubbleSheet_ = tileSheet_ = gemSheet_ = letterSheet_ = nullptr;
  sounds_.clear();
  onClose_ = onBack_ = nullptr;
  tipWord_.clear();
  app_.rt.particles().cleanUp();
}

// ------------------------------------------------------------ tracing

void Tips::stopTwinkles() {
  for (int n = 1; n <= 6; ++n) app_.rt.particles().stop(starName(n));
}

// Brings a trace back to nothing: drag sound, twinkles, marks, letters and last tile. It can be
// called with no trace under way, because the sound is stopped only when dragOn_ says it plays.
void Tips::endTrace() {
  if (dragOn_) app_.rt.audio().stop(dragChannel_);
  dragOn_ = false;
  dragChannel_ = 0;
  stopTwinkles();
  for (int n = 1; n <= 6; ++n) tiles_[n].isSelected = false;
  tipSpelled_.clear();
  lastTile_ = 0;
}

bool Tips::onTileTouch(rt::TouchEvent& e) {
  int n = 0;
  // Finds the tile by its touch target. A target that belongs to none of the six leaves n at 0,
  // and the event is ignored.
  for (int i = 1; i <= 6; ++i)
    if (tiles_[i].diamond.get() == e.target) n = i;
  if (n == 0 || !isOpen()) return false;
  Tile& t = tiles_[n];
  // Further events on a tile already in the trace add nothing. On page 5 a finger can go F, R,
  // back across F and on to O, and the letters so far are still "FRO".
  if (!t.isSelected) {
    lastTile_ = n;
    t.isSelected = true;
    app_.rt.particles().start(starName(n));
    tipSpelled_ += t.letterText;
    // The whole string must match in order. A trace of D and then G gives "DG", which cannot
    // become "DOG"; the player has to end the trace and begin again.
    if (tipSpelled_ == tipWord_) wordDone();
  }
  auto drag = sounds_.find("multiAudio");
  if (drag != sounds_.end() && !dragOn_) {
    dragChannel_ = app_.rt.audio().play(drag->second, 0, -1);
    // Channel 0 means that nothing was started, so dragOn_ stays false and the next event tries
    // again.
    dragOn_ = dragChannel_ != 0;
  }
  if (e.phase == rt::TouchPhase::Ended || e.phase == rt::TouchPhase::Cancelled || e.phase == rt::TouchPhase::ProgramCancelled) endTrace();
  return false;
}

bool Tips::onOuterTouch(rt::TouchEvent& e) {
  if (!isOpen()) return false;
  bool outer = false;
  for (int i = 1; i <= 6; ++i)
    if (tiles_[i].diamond.get() == e.target) outer = tiles_[i].isOuter;
  // Targets that are not tiles carry the mark as a field, true on the strips and false on the gap
  // diamonds. A target without the field counts as false.
  if (!outer && e.target) outer = e.target->fields.value("isOuter", false);
  // In a gap, movement is let through and a lift or cancel goes on to end the trace. On a strip or
  // an outer tile, any phase does.
  if (!outer && e.phase != rt::TouchPhase::Ended && e.phase != rt::TouchPhase::Cancelled) return false;
  if (lastTile_ != 0) {
    Tile& last = tiles_[lastTile_];
    // The end is delivered to the last traced tile as a touch of its own, so onTileTouch calls
    // endTrace and the letters and drag sound are cleared there. The event is copied because the
    // phase and target are changed.
    rt::TouchEvent cancel = e;
    cancel.phase = rt::TouchPhase::ProgramCancelled;
    cancel.target = last.diamond.get();
    last.diamond->deliverTouch(cancel);
    lastTile_ = 0;
  }
  // Repeats part of endTrace for the case where no last tile is set and nothing was delivered
  // above.
  stopTwinkles();
  for (int n = 1; n <= 6; ++n) tiles_[n].isSelected = false;
  return false;
}

void Tips::wordDone() {
  const WordReward& r = reward(tipWord_);
  const bool dog = tipWord_ == "DOG";
  // A new finish replaces the effects of the one before.
  if (effectOwner_) app_.rt.cancelOwner(effectOwner_);
  effectOwner_ = app_.rt.newOwner();
  const rt::OwnerId o = effectOwner_;
  effectsOn_ = true;
  // The other words wait 800 ms before pulseNext, so the buttons are switched off now; for DOG it
  // runs within this call and does that itself.
  if (!dog) setButtonsActive(false);
  play("goodWordAudio");
  play("comboAudio");
  rt::Particles& p = app_.rt.particles();
  // Three words share one emitter, so its height is set anew at each finish: CAT gives -80 + 0 -
  // 25 = -105, BACK gives -80.
  if (auto em = p.emitter(r.emitter)) *em->y = kBoardY + tileY(2) - r.rise;
  p.start(r.emitter);
  if (dog) {
    pulseNext();
    return;
  }
  // The letters over matching gems are hidden so that the gems can be seen to pulse. From 400 ms
  // the letters pop back in, and the gems go to their end alpha, 0.5 for BACK and 1 for the
  // others.
  for (int n : r.matchedGems) tiles_[n].letter->alpha = 0;
  for (int n : r.matchedGems) tween(tiles_[n].gem, scaleTo(200, 1.2f, 1.f), o);
  after(200, [this, o, &r] {
    for (int n : r.matchedGems) tween(tiles_[n].gem, scaleTo(200, 1), o);
  }, o);
  after(400, [this, o, &r] {
    for (int n : r.poppedLetters) tween(tiles_[n].letter, scaleTo(200, 1.2f, 1.f), o);
    for (int n : r.matchedGems) {
      rt::Tween t;
      t.time = 200;
      t.alpha = r.gemEndAlpha;
      tween(tiles_[n].gem, t, o);
    }
  }, o);
  after(600, [this, o, &r] {
    for (int n : r.poppedLetters) tween(tiles_[n].letter, scaleTo(200, 1), o);
  }, o);
  after(800, [this] { pulseNext(); }, o);
}

// The next arrow swells to 1.5 in 250 ms and shrinks back in another 250. After CAT, BACK or FROGS
// this ends 800 + 500 = 1300 ms after the word was finished.
void Tips::pulseNext() {
  const rt::OwnerId o = effectOwner_;
  setButtonsActive(false);
  tween(nextTip_.button, scaleTo(250, 1.5f), o);
  after(250, [this, o] { tween(nextTip_.button, scaleTo(250, 1), o); }, o);
  after(500, [this] {
    // The demonstration and the reward can end in either order, and whichever ends last activates
    // the buttons: this step if demoDone_ is already set, otherwise showTipButtons, which then
    // finds effectsOn_ false.
    effectsOn_ = false;
    // During the demonstration the buttons stay out until it ends.
    if (demoDone_) setButtonsActive(true);
  }, o);
}

}  // namespace tz
