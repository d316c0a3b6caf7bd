// The game scene's tables, small shared helpers and its create event.
#include "board/game.h"
#include "board/getTiles.h"
#include "board/spin.h"

namespace tz {

using nlohmann::json;

// ---------------------------------------------------------------- tables

GameModules::GameModules() {
  // Letter index -> letter: the five vowels first, then the consonants.
  const char* order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  // The table is read with letter numbers from 1, so slot n takes order[n - 1]: 2 is E, 7 is C, 26
  // is Z. Saved boards store these numbers, so changing the order would change the letters of a
  // saved board.
  for (int n = 1; n <= 26; ++n) letters[n] = std::string(1, order[n - 1]);
}

bool doNothing() { return true; }

// Works on the text and never on a number, so length is no limit and a fraction survives. Only the
// unbroken run of digits after the optional minus is grouped.
std::string formatCommas(const std::string& decimal) {
  // Digits of the whole part, after an optional minus; the rest stays as is.
  size_t start = (!decimal.empty() && decimal[0] == '-') ? 1 : 0;
  size_t end = start;
  while (end < decimal.size() && decimal[end] >= '0' && decimal[end] <= '9') ++end;
  std::string digits = decimal.substr(start, end - start);
  std::string grouped;
  // lead is the length of the short first group. Seven digits give 1, so commas go in before
  // positions 1 and 4, as in 1,234,567. Six digits give 0, and the i > 0 test keeps a comma from
  // opening the number.
  int lead = int(digits.size() % 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i >= size_t(lead) && (i - size_t(lead)) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  // Sign and tail are copied unchanged: "-1234.5" becomes "-1,234.5". Text that has no digit at
  // the start comes back as it was.
  return decimal.substr(0, start) + grouped + decimal.substr(end);
}

std::string formatCommas(int64_t n) { return formatCommas(std::to_string(n)); }

// ---------------------------------------------------------------- records

namespace {

// A missing key or a value of another type leaves out untouched, so the caller's earlier value
// acts as the default. For a whole-number T the cast cuts off a fraction: 3.7 becomes 3.
template <typename T>
void readNum(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_number()) out = static_cast<T>(it->get<double>());
}

void readStr(const json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

// The JSON library does not count 0 or 1 as a boolean, so such a value leaves out as it was.
void readBool(const json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

// A list of whole numbers; anything else leaves `out` as it was.
void readInts(const json& j, const char* key, std::vector<int>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  std::vector<int> v;
  for (auto& e : *it) {
    if (!e.is_number()) return;
    double d = e.get<double>();
    // A fraction fails the first test, since 4.5 turns into 4 and back into 4.0. The limits of one
    // billion either way keep the later cast within a 32-bit int.
    if (d != double(int64_t(d)) || d < -1e9 || d > 1e9) return;
    v.push_back(int(d));
  }
  // out is replaced only after every element has passed, so one bad entry cannot leave a half-read
  // list. Positions matter in these lists, which is why a bad entry is not simply skipped.
  out = std::move(v);
}

// Unlike readInts, this drops entries that are not strings and keeps the rest: "CAT", 5, "DOG"
// gives two words. An empty array empties out.
void readWords(const json& j, const char* key, std::vector<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  std::vector<std::string> v;
  for (auto& e : *it)
    if (e.is_string()) v.push_back(e.get<std::string>());
  out = std::move(v);
}

// Both limits are included. The test goes through double, so 3 and 3.0 pass alike while 3.5 fails,
// as does a value that is no number.
bool wholeInRange(const json& e, int lo, int hi) {
  if (!e.is_number()) return false;
  double d = e.get<double>();
  return d == double(int64_t(d)) && d >= lo && d <= hi;
}

}  // namespace

// The JSON library finds this pair of functions by name. The keys have to match those in from_json
// below, or a field would be saved and then never read back.
void to_json(json& j, const TileSetRecord& r) {
  j = json{{"MMT", r.MMT},   {"MT", r.MT},     {"CPO", r.CPO},   {"CMSG", r.CMSG},
           {"CWC", r.CWC},   {"CLTT", r.CLTT}, {"CCB", r.CCB},   {"CLTTN", r.CLTTN},
           {"CCBN", r.CCBN}, {"MPO", r.MPO},   {"CWT", r.CWT},   {"CGS", r.CGS}};
}

// Fields absent from j keep what r already holds, so a caller who wants defaults must pass a fresh
// record. List lengths and letter or gem ranges are not checked here; that is the work of
// validBoard.
void from_json(const json& j, TileSetRecord& r) {
  if (!j.is_object()) return;
  readNum(j, "MMT", r.MMT);
  readNum(j, "MT", r.MT);
  readNum(j, "CPO", r.CPO);
  readStr(j, "CMSG", r.CMSG);
  readNum(j, "CWC", r.CWC);
  readInts(j, "CLTT", r.CLTT);
  readInts(j, "CCB", r.CCB);
  readInts(j, "CLTTN", r.CLTTN);
  readInts(j, "CCBN", r.CCBN);
  readNum(j, "MPO", r.MPO);
  readWords(j, "CWT", r.CWT);
  readBool(j, "CGS", r.CGS);
}

void to_json(json& j, const MatchSetRecord& r) {
  j = json{{"ID", r.ID},     {"ME", r.ME},     {"OP", r.OP},       {"OPID", r.OPID},
           {"OPA", r.OPA},   {"OPS", r.OPS},   {"MMT", r.MMT},     {"MT", r.MT},
           {"CPO", r.CPO},   {"CMSG", r.CMSG}, {"CMX", r.CMX},     {"CMN", r.CMN},
           {"CWC", r.CWC},   {"CWT", r.CWT},   {"CLTT", r.CLTT},   {"CCB", r.CCB},
           {"CLTTN", r.CLTTN}, {"CCBN", r.CCBN}};
}

// Follows the same rule as the tile set reader: a j that is no object changes nothing, and each
// key that is missing or of the wrong type leaves its own field alone.
void from_json(const json& j, MatchSetRecord& r) {
  if (!j.is_object()) return;
  readStr(j, "ID", r.ID);
  readNum(j, "ME", r.ME);
  readNum(j, "OP", r.OP);
  readStr(j, "OPID", r.OPID);
  readStr(j, "OPA", r.OPA);
  readNum(j, "OPS", r.OPS);
  readNum(j, "MMT", r.MMT);
  readNum(j, "MT", r.MT);
  readNum(j, "CPO", r.CPO);
  readStr(j, "CMSG", r.CMSG);
  readNum(j, "CMX", r.CMX);
  readNum(j, "CMN", r.CMN);
  readNum(j, "CWC", r.CWC);
  readWords(j, "CWT", r.CWT);
  readInts(j, "CLTT", r.CLTT);
  readInts(j, "CCB", r.CCB);
  readInts(j, "CLTTN", r.CLTTN);
  readInts(j, "CCBN", r.CCBN);
}

// Accepts exactly 20 letters from 1 to 26 and 20 gems from 1 to 6, with gem 6 at most once. A
// missing list reaches this as a JSON null, which is no array and so gives false.
bool validBoard(const json& letters, const json& gems) {
  if (!letters.is_array() || !gems.is_array()) return false;
  if (letters.size() != 20 || gems.size() != 20) return false;
  int wild = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (!wholeInRange(letters[i], 1, 26)) return false;
    if (!wholeInRange(gems[i], 1, 6)) return false;
    if (gems[i].get<double>() == 6) ++wild;
  }
  return wild <= 1;
}

// The same rules for lists already read into a record. Both versions have to change together, or a
// board could pass on loading and fail afterwards.
bool validBoard(const std::vector<int>& letters, const std::vector<int>& gems) {
  if (letters.size() != 20 || gems.size() != 20) return false;
  int wild = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (letters[i] < 1 || letters[i] > 26) return false;
    if (gems[i] < 1 || gems[i] > 6) return false;
    if (gems[i] == 6) ++wild;
  }
  return wild <= 1;
}

PayoutTable payoutTableFromJson(const json& j) {
  PayoutTable t{};
  if (!j.is_array()) return t;
  // JSON rows count from 0 and table rows from 1, so j[0] fills t[1]. With three rows in j, t[4]
  // to t[11] keep their starting values; rows past the eleventh are ignored, and a malformed row
  // is skipped without shifting those after it.
  for (size_t r = 1; r <= 11 && r <= j.size(); ++r) {
    const json& row = j[r - 1];
    if (row.is_array() && row.size() >= 2 && row[0].is_number() && row[1].is_number())
      t[r] = {static_cast<int64_t>(row[0].get<double>()),
              static_cast<int64_t>(row[1].get<double>())};
  }
  return t;
}

json payoutTableToJson(const PayoutTable& t) {
  json j = json::array();
  // Writes rows 1 to 11 whatever they hold, in the order payoutTableFromJson reads them, so a
  // table survives the round trip. Slot 0 is left out.
  for (int r = 1; r <= 11; ++r) j.push_back(json::array({t[r].payout, t[r].game}));
  return j;
}

// ---------------------------------------------------------------- help box

void initHelpBox(App& app, GameModules& g) {
  // Both functions capture g by reference and are stored inside g itself, so g must stay at one
  // address for as long as they can be called.
  g.helpBox.close = [&g] {
    HelpBox& h = g.helpBox;
    if (!h.isShowing) return;
    // The button first, the image last, then the group.
    if (h.button) h.button->removeSelf();
    if (h.text) h.text->removeSelf();
    if (h.image) h.image->removeSelf();
    if (h.group) h.group->removeSelf();
    // Dropping the pointers along with the display objects leaves no handle to a removed box, and
    // show can then start from empty fields.
    h.button.reset();
    h.text.reset();
    h.image.reset();
    h.group.reset();
    h.isShowing = false;
  };
  // Returns the new group, though the box can also be closed without it through g.helpBox.close.
  g.helpBox.show = [&app, &g](float width, float height, const std::string& text) {
    HelpBox& h = g.helpBox;
    // One box at a time: a new one replaces the old.
    h.close();
    const float W = g.screen.W, H = g.screen.H;
    // The parent is looked up on each call: the scene's view once createGameBoard has stored it,
    // and the stage's overlay layer before that.
    rt::Group* parent =
        g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
    h.group = rt::newGroup(parent);
    h.image = rt::newImageRect(h.group.get(), "PNG/helpBox310x230.png", width, height);
    h.image->x = W / 2;
    h.image->y = H / 2;
    h.text = rt::newText(h.group.get(), text, 0, 0, app.myFont.name[3],
                         float(app.myFont.size + 10));
    // Anchors of 0 make x and y the top left corner of the text. For a box 310 wide the text
    // starts at W / 2 - 120, 35 inside the edge, and wraps at 248, which leaves 27 free on the
    // right.
    h.text->anchorX = 0;
    h.text->anchorY = 0;
    h.text->x = W / 2 - width / 2 + 35;
    h.text->y = H / 2 - height / 2 + 35;
    h.text->setWrapBox(width * 0.8f, height * 0.8f);
    h.text->color = rt::Color::rgb(0, 0, 0.49f);
    rt::ButtonLook look;
    // The button is invisible and 480 by 360, larger than the usual box, so a tap beside the box
    // closes it as well. It is made last in the group and so lies over image and text.
    look.upFile = "PNG/transparent.png";
    look.overFile = "PNG/transparent.png";
    look.width = 480;
    look.height = 360;
    h.button = rt::newButton(h.group.get(), look, W / 2, H / 2,
                             [&g](rt::Button&) { g.helpBox.close(); });
    h.group->toFront();
    h.isShowing = true;
    return h.group;
  };
}

// ---------------------------------------------------------------- create event

namespace {

// The result is a list because the sprite calls below take a list of sequences; it holds just this
// one. Without a time argument the sequence keeps 0.
std::vector<rt::Sequence> frames(const std::string& name, int first, int last, int time = 0) {
  rt::Sequence s;
  s.name = name;
  for (int n = first; n <= last; ++n) s.frames.push_back(n);
  s.time = time;
  return {s};
}

rt::ParticleProps coinLike(const std::string& image, float w, float h) {
  rt::ParticleProps p;
  p.image = image;
  p.w = w;
  p.h = h;
  p.rotationStart = 90;
  return p;
}

// Fills the given spec in place. Fields not named for a look stay at their defaults for the three
// built by coinLike, and at whatever s already held for twinkle.
void fillParticleSpec(ParticleSpec& s) {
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
  // e is copied into each slot, so the four explosions start alike but can be changed one by one.
  // Slot 0 is not written.
  for (int k = 1; k <= 4; ++k) s.explosion[k] = e;

  for (rt::ParticleProps* p : {&s.scatter, &s.spray, &s.boost, &s.twinkle}) {
    p->killOutsideScreen = true;
    p->ignoreEmitterRotation = true;
  }
}

// Loads "tileSet.json"; a missing, unreadable or unsound record gives the
// first-run record, so the enter event deals a new board instead of
// resuming a broken one.
void loadTileSet(App& app, GameModules& g) {
  // Resetting first means that each early return below leaves a first-run record, with nothing
  // left over from an earlier scene.
  g.tileSet = TileSetRecord{};
  rt::LoadResult r = app.rt.storage().load("tileSet.json");
  if (!r.ok()) {
    app.rt.log().line(r.status == rt::LoadStatus::Missing
                          ? "tileSet.json missing: starting from a new board"
                          : "tileSet.json unreadable (" + r.error + "): starting from a new board");
    return;
  }
  // The object test must come first, because value() throws on JSON that is not an object. A
  // missing key yields a null, which validBoard turns down.
  if (!r.value.is_object() || !validBoard(r.value.value("CLTT", json()), r.value.value("CCB", json()))) {
    app.rt.log().line("tileSet.json holds no sound board: starting from a new board");
    return;
  }
  from_json(r.value, g.tileSet);
  // The board as dealt feeds the top-list reports; keep it sound too.
  if (!validBoard(g.tileSet.CLTTN, g.tileSet.CCBN)) {
    // Letters and gems are replaced as a pair even when only one list is unsound, so the dealt
    // board never mixes two boards.
    g.tileSet.CLTTN = g.tileSet.CLTT;
    g.tileSet.CCBN = g.tileSet.CCB;
  }
}

}  // namespace

// Runs the numbered steps once, in order, with later steps using what earlier ones leave in g. The
// listeners and handlers made on the way hold references to g, and the help box also to app, so
// both must outlive the view.
void createGameBoard(App& app, GameModules& g, rt::Group& view, rt::OwnerId owner) {
  g.owner = owner;
  g.screen.W = app.rt.stage().contentWidth();
  g.screen.H = app.rt.stage().contentHeight();
  const float W = g.screen.W, H = g.screen.H;
  const std::string font = app.myFont.name[3];
  const float fontSize = float(app.myFont.size + 10);
  // This only stores the help box functions, so it can run before the view is recorded: show reads
  // g.localGroup and g.screen when it is called.
  initHelpBox(app, g);
  getTiles::initGetTiles(app, g);
  initSpin(app, g);

  // 1. The view.
  g.localGroup.group = std::static_pointer_cast<rt::Group>(view.self());
  if (app.myMatch.isMatch) view.alpha = 0;

  // 2, 3.
  loadTileSet(app, g);
  g.userStats.tileReady = false;

  // 4. Groups (inserted into the view below).
  g.tileGroup = rt::newGroup(nullptr);
  g.tileGroup->name = "tileGroup";
  // A null parent leaves a group outside the display tree. The pointers in g keep it alive until
  // it is inserted, and the moment of insertion decides its place in the drawing order.
  g.gfx.payoutGroup = rt::newGroup(nullptr);
  g.gfx.coinsGroup = rt::newGroup(nullptr);
  g.gfx.messageGroup = rt::newGroup(nullptr);
  g.gfx.dotGroup = rt::newGroup(nullptr);

  // 5. The input blocker lies beneath everything until the gate raises it.
  g.gfx.blockTouch = rt::newHitRect(nullptr, W / 2, H / 2, 480, 360);
  g.gfx.blockTouch->name = "blockTouch";
  view.insertAt(0, g.gfx.blockTouch);
  // The handler is looked up at each touch, so it may be set after the board is built. Until then
  // the listener answers true.
  g.gfx.blockTouch->setTouchListener([&g](rt::TouchEvent& e) {
    return g.touchGroup.blockTouch ? g.touchGroup.blockTouch(e) : true;
  });

  // 6. Sheets and sequences.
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
  // Frames of 40 by 40 in a 200 by 240 sheet make 30 cells, of which 27 are used, one more than
  // there are letters.
  gfx.letterSheet = rt::newImageSheet("PNG/letter.png", 40, 40, 27, 200, 240);
  gfx.tileData = frames("tileData", 1, 2);
  gfx.comboData = frames("comboData", 1, 6, 300);
  gfx.letterData = frames("letterData", 1, 27);
  gfx.btnGameData = frames("btnGameData", 1, 9);
  gfx.circleData = frames("circleData", 1, 8);
  gfx.starData = frames("starData", 1, 2);
  gfx.coinGemData = frames("coinGemData", 1, 2);
  gfx.powerData = frames("powerData", 1, 5);
  // Emptied first so that building the scene again leaves five reels instead of ten.
  gfx.comboData2.clear();
  const std::vector<std::vector<int>> reels = {
      {1, 2, 3, 4, 5}, {2, 3, 4, 5, 1}, {3, 2, 5, 1, 4}, {4, 5, 1, 2, 3}, {4, 1, 2, 5, 3}};
  for (int k = 0; k < 5; ++k) {
    rt::Sequence s;
    // Names count from 1 while the list counts from 0: comboData2[0] is anim1 and comboData2[4] is
    // anim5.
    s.name = "anim" + std::to_string(k + 1);
    s.frames = reels[size_t(k)];
    s.time = 300;
    gfx.comboData2.push_back(s);
  }

  // 7. Tiles, in drawing order: background, gem, letter, badge, badge text, target.
  rt::Group* tg = g.tileGroup.get();
  // Tile numbers run from 1 to 20, so slot 0 of the per-tile tables is not filled. A saved board's
  // lists count from 0 instead.
  for (int i = 1; i <= 20; ++i) {
    const float cx = tileCenterX(i), cy = tileCenterY(i);
    Tile& t = g.tiles[size_t(i)];
    t.tile = rt::newSprite(tg, gfx.tileSheet, gfx.tileData);
    t.tile->setFrame(1);
    t.tile->alpha = 0.85f;
    t.combo = rt::newSprite(tg, gfx.comboSheet[6], gfx.comboData);
    t.comboFrame = 1;
    t.combo->setFrame(1);
    t.combo->alpha = 0;
    t.letter = rt::newSprite(tg, gfx.letterSheet, gfx.letterData);
    t.letterFrame = 1;
    t.letter->setFrame(1);
    t.letter->alpha = 0;
    for (auto* s : {t.tile.get(), t.combo.get(), t.letter.get()}) {
      s->x = cx;
      s->y = cy;
    }
    gfx.numX[size_t(i)] = rt::newSprite(tg, gfx.circleSheet, gfx.circleData);
    gfx.numX[size_t(i)]->setFrame(8);
    gfx.numX[size_t(i)]->xScale = gfx.numX[size_t(i)]->yScale = 0.6f;
    gfx.numX[size_t(i)]->alpha = 0;
    gfx.numX[size_t(i)]->x = cx - 29;
    gfx.numX[size_t(i)]->y = cy - 19;
    g.txt.numX[size_t(i)] = rt::newText(tg, " ", cx - 29, cy - 19, font, fontSize);
    g.txt.numX[size_t(i)]->alpha = 0;
    CoreZone& z = g.touchZone.core[size_t(i)];
    // The target is 50 by 50 inside an 80 by 60 tile, which leaves 15 free at each side and 5
    // above and below, so a finger grazing the edge does not hit it.
    z.rect = rt::newHitRect(tg, cx, cy, 50, 50, true);
    z.rect->name = "core" + std::to_string(i);
    // The number is kept on the rectangle as well as in the zone record, so code that holds just
    // the rectangle can tell the tile.
    z.rect->fields["num"] = i;
    z.num = i;
    z.isSelected = false;
  }

  // 8. Highlight frame.
  g.tileLiner = rt::newImageRect(tg, "PNG/tileLiner.png", 94, 74);
  g.tileLiner->x = tileCenterX(1);
  g.tileLiner->y = tileCenterY(1);
  g.tileLiner->alpha = 0;

  // 9. Corner squares (over the targets), then the outer zones over them.
  const float cornerX[6] = {0, 82, 164, 246, 328, 410};
  // Centres in the tile group's own coordinates. Six columns and five rows make 30 squares, one
  // more each way than the five by four tiles they surround.
  const float cornerY[5] = {0, 60, 122, 184, 246};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) {
      int n = r * 6 + c + 1;
      EdgeZone& z = g.touchZone.ignore[size_t(n)];
      z.rect = rt::newHitRect(tg, cornerX[c], cornerY[r], 55, 55, true);
      z.rect->name = "ignore" + std::to_string(n);
      z.rect->fields["isOuter"] = false;
      z.isOuter = false;
    }
  auto outer = [&](int n, rt::Group* parent, float x, float y, float w, float h) {
    EdgeZone& z = g.outerZone[size_t(n)];
    z.rect = rt::newHitRect(parent, x, y, w, h);
    z.rect->name = "outer" + std::to_string(n);
    // The corner squares set this same field to false, so code given just a rectangle can tell the
    // two kinds apart.
    z.rect->fields["isOuter"] = true;
    z.isOuter = true;
  };
  // Zones 1, 3 and 4 use the tile group's coordinates. Zone 1 is centred at -100 and 200 wide, so
  // it ends at 0, the group's left origin; zone 3 ends at 0 from above in the same way.
  outer(1, tg, -100, H / 2, 200, 1000);
  outer(2, &view, W / 2 + 274, H / 2, 200, 1000);
  outer(3, tg, W / 2, -100, 1000, 200);
  outer(4, tg, W / 2, H + 26, 1000, 200);

  // 10. Counters.
  const float stripY = H / 2 - 141;
  const rt::Color gold = rt::Color::rgb(1, 0.78f, 0);
  auto strip = [&](int n, rt::Group* parent, float x) {
    gfx.blackStrip[size_t(n)] = rt::newImageRect(parent, "PNG/black.png", 230, 28);
    gfx.blackStrip[size_t(n)]->x = x;
    gfx.blackStrip[size_t(n)]->y = stripY;
    gfx.blackStrip[size_t(n)]->alpha = 0.35f;
  };
  // Strips 230 wide with these centres run from W / 2 - 233 to W / 2 - 3 and from W / 2 + 4 to W /
  // 2 + 234, which leaves a gap of 7 in the middle.
  strip(1, gfx.coinsGroup.get(), W / 2 - 118);
  strip(2, gfx.payoutGroup.get(), W / 2 + 119);
  g.txt.coinsCoin = rt::newText(gfx.coinsGroup.get(), "Coins: ", W / 2 - 195, stripY, font, fontSize);
  g.txt.coins = rt::newText(gfx.coinsGroup.get(), "", W / 2 - 160, stripY, font, fontSize);
  g.txt.coins->color = gold;
  g.txt.payoutPO = rt::newText(gfx.payoutGroup.get(), "Payout: ", W / 2 + 50, stripY, font, fontSize);
  g.txt.payout = rt::newText(gfx.payoutGroup.get(), "", W / 2 + 90, stripY, font, fontSize);
  g.txt.payout->color = gold;

  // 11. Message line.
  const float msgY = stripY + 28;
  g.txt.usedWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  g.txt.noWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  g.txt.newWord = rt::newText(gfx.messageGroup.get(), "", W / 2, msgY, font, fontSize);
  for (auto& t : {g.txt.usedWord, g.txt.noWord, g.txt.newWord}) t->align = rt::TextAlign::Center;

  // 12. Progress dots.
  const float dotY = msgY + 3;
  for (int k = 1; k <= 4; ++k) {
    auto d = rt::newSprite(gfx.dotGroup.get(), gfx.btnGameSheet, gfx.btnGameData);
    d->setFrame(7);
    d->alpha = 0.25f;
    // Steps of 14 put the four dots at W / 2 - 225, - 211, - 197 and - 183.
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
  // The count is written over the fifth dot and shares its x, so moving that dot moves the text
  // too.
  g.txt.wordCount = rt::newText(gfx.dotGroup.get(), " ", five->x, dotY, font, fontSize);
  g.txt.wordCount->align = rt::TextAlign::Center;

  // 13. Hidden until a board is dealt or put back.
  for (auto& grp : {gfx.coinsGroup, gfx.payoutGroup, gfx.messageGroup, gfx.dotGroup}) {
    // The group's alpha hides everything inside it, so showing it later needs one change and the
    // children keep their own alpha.
    grp->alpha = 0;
    view.insert(grp);
  }

  // 14. Game buttons with their icons.
  const bool tip = app.data.real("SP") < 10;
  // b and icon point into g.btn and g.gfx, so the loop fills the shared records, and the table can
  // vanish when the function ends.
  struct Row {
    GameButton* b;
    SpritePtr* icon;
    float y;
    const char* action;
    bool active;
    int frame;
    const char* name;
  };
  // Buttons 60 high at steps of 63 leave 3 between them. Menu alone starts active. The third row
  // depends on tip, fixed at this moment: an SP of 9 gives showTip with frame 9, an SP of 10
  // showStats with frame 6.
  const Row rows[4] = {
      {&g.btn.spin, &gfx.spin, 95, "spin", false, 3, "spin"},
      {&g.btn.powerUp, &gfx.powerUp, 158, "powerup", false, 5, "powerUp"},
      {&g.btn.showStats, &gfx.showStats, 221, tip ? "showTip" : "showStats", false, tip ? 9 : 6,
       "showStats"},
      {&g.btn.menu, &gfx.menu, 284, "menu", true, 4, "menu"},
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
    // b is captured by value because the rows are gone by the time a button is pressed. A press
    // does nothing while onGameButton is unset.
    b->button = rt::newButton(&view, look, W / 2 + 208, r.y, [&g, b](rt::Button&) {
      if (g.onGameButton) g.onGameButton(*b);
    });
    b->button->name = std::string("btn.") + r.name;
    b->button->alpha = 1;
    auto icon = rt::newSprite(&view, gfx.btnGameSheet, gfx.btnGameData);
    icon->setFrame(r.frame);
    icon->x = W / 2 + 208;
    icon->y = r.y;
    icon->alpha = 1;
    *r.icon = icon;
  }

  // 15. The board.
  g.tileGroup->x = W / 2 - 234;
  g.tileGroup->y = H / 2 - 95;
  view.insert(g.tileGroup);
  // Stacking on the right: the board, then the button column, then the
  // right-hand outer zone. The corner squares of the board's right edge
  // reach under the buttons' left side; with the buttons above them a tap
  // there still presses the button. The zone on top makes a finger leaving
  // the board to the right always end the trace, and its listener passes
  // the touch on to the buttons beneath.
  for (const Row& r : rows) {
    // Button and icon already belong to the view but were added before the board, so inserting
    // them again lifts them above it, with the icon over its button.
    view.insert(r.b->button);
    view.insert(*r.icon);
  }
  view.insert(g.outerZone[2].rect);

  // 16.
  fillParticleSpec(g.particleSpec);
}

}  // namespace tz
