#include "flow/solo_save.h"

#include <algorithm>

#include "scene/game_visit.h"
#include "store/shop.h"

namespace tz {

using nlohmann::json;

void SoloSave::loadTileSet() {
  // A save that failed left the player's board in memory only: the file is
  // older and would give back used words and spent seconds.
  if (g.run.tileSetUnsaved) {
    app.log("tileSet.json: the last save failed; the board in memory is kept");
    return;
  }
  g.tileSet = TileSetRecord{};
  rt::LoadResult r = app.rt.storage().load("tileSet.json");
  if (!r.ok()) {
    app.rt.log().line(r.status == rt::LoadStatus::Missing
                          ? "tileSet.json missing: starting from a new board"
                          : "tileSet.json unreadable (" + r.error + "): starting from a new board");
    return;
  }
  if (!r.value.is_object() ||
      !validBoard(r.value.value("CLTT", json()), r.value.value("CCB", json()))) {
    app.rt.log().line("tileSet.json holds no sound board: starting from a new board");
    return;
  }
  from_json(r.value, g.tileSet);
  // The board as dealt feeds the top-list reports; keep it sound too.
  if (!validBoard(g.tileSet.CLTTN, g.tileSet.CCBN)) {
    g.tileSet.CLTTN = g.tileSet.CLTT;
    g.tileSet.CCBN = g.tileSet.CCB;
  }
}

void SoloSave::saveTileSet() {
  if (!g.word.initTiles) return;
  TileSetRecord& r = g.tileSet;
  r.CPO = g.coins.currentPayout;
  const TextPtr& nw = g.txt.newWord;
  r.CMSG = (nw && nw->alpha >= 0.999f) ? nw->text() : std::string(" ");
  r.CWC = g.word.validCount;
  r.CWT = g.word.usedWords;
  r.CGS = true;
  r.CLTT.assign(20, 1);
  r.CCB.assign(20, 2);
  for (int i = 1; i <= 20; ++i) {
    r.CLTT[i - 1] = g.tiles[i].letterFrame;
    r.CCB[i - 1] = g.tiles[i].comboFrame;
  }
  r.MT = g.soloGame.time;
  g.run.saveTileSet(app);
}

// The used words are a copy of the record's, never more than it counts.
void SoloSave::resumeCounters() {
  TileSetRecord& r = g.tileSet;
  g.coins.currentPayout = r.CPO;
  g.word.count = r.CWC;
  g.word.validCount = r.CWC;
  const size_t n = size_t(std::clamp<int64_t>(r.CWC, 0, int64_t(r.CWT.size())));
  g.word.usedWords.assign(r.CWT.begin(), r.CWT.begin() + ptrdiff_t(n));
}

// The board; an unsound one is never put on the tiles.
void SoloSave::resumeBoard() {
  TileSetRecord& r = g.tileSet;
  const bool sound = validBoard(r.CLTT, r.CCB);
  if (!sound) app.log("tileSet.json: unsound board at resume; tiles left as they are");
  for (int i = 1; i <= 20; ++i) {
    Tile& t = g.tiles[i];
    if (t.tile) t.tile->setFrame(1);
    g.touchZone.core[i].isSelected = false;
    if (sound) {
      t.setLetter(r.CLTT[i - 1]);
      t.setCombo(r.CCB[i - 1]);
    }
  }
}

// The last message returns; a blank (or a stub of one) does not.
void SoloSave::resumeMessage() {
  const TileSetRecord& r = g.tileSet;
  if (r.CMSG.size() > 5 && g.txt.newWord) {
    g.txt.newWord->setText(r.CMSG);
    g.txt.newWord->anchorX = 0.5f;
    g.txt.newWord->x = g.screen.W / 2;
    g.txt.newWord->alpha = 1;
    fadeTo(g.gfx.messageGroup, 0, 1, 1500);
  }
}

void SoloSave::resumeTileSet() {
  g.touchGroup.endTouchNow();
  resumeCounters();
  resumeBoard();
  g.btn.powerUp.isActive = true;
  g.userStats.tileReady = true;
  g.showMessage.done();
  g.showMessage.updateCoins();
  g.showMessage.updateDots();
  fadeTo(g.gfx.coinsGroup, 0, 1, 1500);
  fadeTo(g.gfx.payoutGroup, 0, 1, 1500);
  fadeTo(g.gfx.dotGroup, 0, 1, 1500);
  resumeMessage();
  g.currentTile = 0;
  g.previousTile = 0;
  g.word.used = false;
  // A board with coins on it fades in; an untouched one spins in again.
  if (g.coins.currentPayout > 0) {
    for (int i = 1; i <= 20; ++i) {
      fadeTo(g.tiles[i].combo, 0, 0.85f, 1500);
      fadeTo(g.tiles[i].letter, 0, 1, 1500);
    }
  } else {
    g.run.special = true;
    g.spinGroup.spinBoard();
  }
  g.soloGame.time = g.tileSet.MT;
  clockIntro("solo");
}

void SoloSave::removeIntro() {
  dropObject(timeBack);
  dropObject(timeLimit);
}

// The digits have reached the small clock: the clock starts, input follows.
void SoloSave::introDone(bool match, bool turnBased) {
  removeIntro();
  if (turnBased) g.soloGame.cancelTimer();
  g.touchGroup.count = std::max<int64_t>(g.touchGroup.count, 200);
  after(100, [this, match] {
    if (g.soloGame.extendOn) return;
    if (g.txt.timeLeft) g.txt.timeLeft->alpha = 1;
    if (match)
      g.matchGame.startTimer();
    else
      g.soloGame.startTimer();
    g.touchGroup.resumeTouchNow();
    if (!g.touchGroup.timerOn) g.touchGroup.startTimer();
    g.spinGroup.spinOn = false;
    // A bought "S" that arrived while no board was ready.
    if (!match) app.shop().placeWaitingTile();
  });
}

void SoloSave::clockIntro(const std::string& variant) {
  const bool match = variant == "realtime" || variant == "turnbased";
  const bool turnBased = variant == "turnbased";
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* view = g.localGroup.group.get();
  const std::string font = app.myFont.name[3];

  // A new clock text, written by its clock.
  dropObject(g.txt.timeLeft);
  // Its right end stays inside the payout strip (which ends 234 right of
  // the centre), however wide the digits run.
  g.txt.timeLeft =
      rt::newText(view, "", W / 2 + 229, H / 2 - 141, font, float(app.myFont.size + 10));
  g.txt.timeLeft->anchorX = 1;
  g.txt.timeLeft->name = "timeLeft";
  if (match)
    g.matchGame.showTime();
  else
    g.soloGame.showTime();

  // The big digits over their box.
  const int64_t t = match ? g.matchGame.time.value_or(0) : g.soloGame.time;
  removeIntro();
  auto box = rt::newImageRect(view, "PNG/darkblue320x140.png", 320, turnBased ? 130 : 140);
  box->x = W / 2 - 30;
  box->y = 180;
  box->alpha = 0.45f;
  box->name = "timeBack";
  timeBack = box;
  timeLimit = rt::newText(view, clockText(t, turnBased), box->x, box->y, font,
                          float(app.myFont.size + 100));
  timeLimit->name = "timeLimit";

  // The box goes, the digits fly to the small clock.
  rt::Tween fade;
  fade.time = 10;
  fade.delay = 1000;
  fade.alpha = 0;
  tween(timeBack, fade);

  rt::Tween fly;
  fly.time = 1500;
  fly.delay = 1000;
  fly.x = W / 2 + 175;
  fly.y = 19;
  fly.xScale = 0.25f;
  fly.yScale = 0.25f;
  fly.alpha = 0.3f;
  fly.onComplete = [this, match, turnBased](rt::DisplayObject&) { introDone(match, turnBased); };
  tween(timeLimit, fly);

  // Input stays off for the whole intro.
  g.touchGroup.count = std::max<int64_t>(g.touchGroup.count, 2600);
  if (!g.touchGroup.timerOn) g.touchGroup.startTimer();
}

}  // namespace tz
