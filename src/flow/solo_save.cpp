// The solo board's save and resume, and the big-clock intro every board
// shows before its clock starts.
#include <algorithm>

#include "flow/flow.h"

namespace tz {

std::string clockText(int64_t t, bool withHours) {
  if (t < 0) t = 0;
  auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (withHours && t > 3600) {
    const int64_t h = t / 3600, rest = t % 3600;
    return std::to_string(h) + ":" + two(rest / 60) + ":" + two(rest % 60);
  }
  return two(t / 60) + ":" + two(t % 60);
}

namespace {

void fadeTo(App& app, GameModules& g, const rt::ObjectPtr& o, float from, float to, int64_t ms) {
  if (!o) return;
  o->alpha = from;
  rt::Tween tw;
  tw.time = ms;
  tw.alpha = to;
  tw.owner = g.owner;
  app.rt.to(o, tw);
}

void removeIntro(GameModules& g) {
  dropObject(g.pos.timeBack);
  dropObject(g.pos.timeLimit);
}

}  // namespace

void initSoloSave(App& app, GameModules& g) {
  g.saveTileSet = [&app, &g] {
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
    nlohmann::json j;
    to_json(j, r);
    if (!app.rt.storage().save("tileSet.json", j))
      app.log("tileSet.json: save failed; the board lives on in memory");
  };

  g.resumeTileSet = [&app, &g] {
    TileSetRecord& r = g.tileSet;
    // 1.
    call(g.touchGroup.endTouchNow);
    // 2. The used words are a copy of the record's, never more than it counts.
    g.coins.currentPayout = r.CPO;
    g.word.count = r.CWC;
    g.word.validCount = r.CWC;
    const size_t n = size_t(std::clamp<int64_t>(r.CWC, 0, int64_t(r.CWT.size())));
    g.word.usedWords.assign(r.CWT.begin(), r.CWT.begin() + ptrdiff_t(n));
    // 3. The board; an unsound one is never put on the tiles.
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
    // 4.
    g.btn.powerUp.isActive = true;
    g.userStats.tileReady = true;
    call(g.showMessage.done);
    call(g.showMessage.updateCoins);
    call(g.showMessage.updateDots);
    fadeTo(app, g, g.gfx.coinsGroup, 0, 1, 1500);
    fadeTo(app, g, g.gfx.payoutGroup, 0, 1, 1500);
    fadeTo(app, g, g.gfx.dotGroup, 0, 1, 1500);
    // 5. The last message returns; a blank (or a stub of one) does not.
    if (r.CMSG.size() > 5 && g.txt.newWord) {
      g.txt.newWord->setText(r.CMSG);
      g.txt.newWord->anchorX = 0.5f;
      g.txt.newWord->x = g.screen.W / 2;
      g.txt.newWord->alpha = 1;
      fadeTo(app, g, g.gfx.messageGroup, 0, 1, 1500);
    }
    // 6.
    g.currentTile = 0;
    g.previousTile = 0;
    g.word.used = false;
    // 7.
    if (g.coins.currentPayout > 0) {
      for (int i = 1; i <= 20; ++i) {
        fadeTo(app, g, g.tiles[i].combo, 0, 0.85f, 1500);
        fadeTo(app, g, g.tiles[i].letter, 0, 1, 1500);
      }
    } else {
      g.localGroup.special = true;
      g.spinGroup.spinOn = true;
      for (int k = 0; k < 5; ++k)
        if (!g.txt.playAnimStopped) call(g.spinGroup.spinAnim);
    }
    // 8, 9.
    g.soloGame.time = r.MT;
    call(g.clockIntro, std::string("solo"));
  };

  g.clockIntro = [&app, &g](const std::string& variant) {
    const bool match = variant == "realtime" || variant == "turnbased";
    const bool turnBased = variant == "turnbased";
    const float W = g.screen.W, H = g.screen.H;
    rt::Group* view = g.localGroup.group.get();
    const std::string font = app.myFont.name[3];

    // 1. A new clock text, written by its clock.
    dropObject(g.txt.timeLeft);
    g.txt.timeLeft = rt::newText(view, "", W / 2 + 175, H / 2 - 141, font,
                                 float(app.myFont.size + 10));
    g.txt.timeLeft->anchorX = 0;
    g.txt.timeLeft->name = "timeLeft";
    if (match)
      call(g.matchGame.showTime);
    else
      call(g.soloGame.showTime);

    // 2, 3. The big digits over their box.
    const int64_t t = match ? g.matchGame.time.value_or(0) : g.soloGame.time;
    removeIntro(g);
    auto box = rt::newImageRect(view, "PNG/darkblue320x140.png", 320, turnBased ? 130 : 140);
    box->x = W / 2 - 30;
    box->y = 180;
    box->alpha = 0.45f;
    box->name = "timeBack";
    g.pos.timeBack = box;
    g.pos.timeLimit = rt::newText(view, clockText(t, turnBased), box->x, box->y, font,
                                  float(app.myFont.size + 100));
    g.pos.timeLimit->name = "timeLimit";

    // 4. The box goes, the digits fly to the small clock.
    rt::Tween fade;
    fade.time = 10;
    fade.delay = 1000;
    fade.alpha = 0;
    fade.owner = g.owner;
    app.rt.to(g.pos.timeBack, fade);

    rt::Tween fly;
    fly.time = 1500;
    fly.delay = 1000;
    fly.x = W / 2 + 175;
    fly.y = 19;
    fly.xScale = 0.25f;
    fly.yScale = 0.25f;
    fly.alpha = 0.3f;
    fly.owner = g.owner;
    fly.onComplete = [&app, &g, match, turnBased](rt::DisplayObject&) {
      // 6.
      removeIntro(g);
      if (turnBased) call(g.soloGame.cancelTimer);
      g.touchGroup.count = std::max<int64_t>(g.touchGroup.count, 200);
      app.rt.after(
          100,
          [&g, match] {
            if (g.soloGame.extendOn) return;
            if (g.txt.timeLeft) g.txt.timeLeft->alpha = 1;
            if (match)
              call(g.matchGame.startTimer);
            else
              call(g.soloGame.startTimer);
            call(g.touchGroup.resumeTouchNow);
            if (!g.touchGroup.timerOn) call(g.touchGroup.startTimer);
            g.spinGroup.spinOn = false;
          },
          g.owner);
    };
    app.rt.to(g.pos.timeLimit, fly);

    // 5. Input stays off for the whole intro.
    g.touchGroup.count = std::max<int64_t>(g.touchGroup.count, 2600);
    if (!g.touchGroup.timerOn) call(g.touchGroup.startTimer);
  };
}

}  // namespace tz
