/*
 * Sends a row of five reel sprites down the four rows of the board and then brings the board back
 * into play. spinAnim makes the sprites and hands them to rowStep, which fades them in over one
 * row; the end of that fade calls rowEnd, which either moves the run down and calls rowStep again
 * or removes the reels. After the last row come the fade of gems and letters, touch input and a
 * possible purchase offer. Runs may overlap, and they share spinCount and the stop flags in g.txt.
 */
#include "board/spin.h"

#include <cmath>

#include "store/shop.h"

namespace tz {

namespace {

// Held by the pending fade's callback, so a run lives until its last row has ended.
struct SpinRun {
  std::array<SpritePtr, 6> reel;  // columns 1..5
  int row = 1;
};
using RunPtr = std::shared_ptr<SpinRun>;

void rowStep(App& app, GameModules& g, const RunPtr& run);

void placeReels(GameModules& g, const RunPtr& run) {
  for (int k = 1; k <= 5; ++k) {
    const int tile = k + 5 * (run->row - 1);
    if (auto& s = run->reel[size_t(k)]) {
      s->x = tileCenterX(tile);
      s->y = tileCenterY(tile);
    }
  }
  (void)g;
}

bool connected(App& app) {
  return app.myDevice.networkConnection ? app.myDevice.networkConnection()
                                        : app.rt.networkConnection();
}

// One purchase offer may follow the spin of every 10th game.
void offerTest(App& app, GameModules& g) {
  const double sp = app.data.real("SP");
  if (sp != std::floor(sp)) return;
  const int64_t SP = int64_t(sp);
  if (SP % 10 != 0 || g.soloGame.extendOn || !g.localGroup.special || !app.flags.isIAP ||
      app.myIAP.validProducts.empty())
    return;
  // Spent before the match, ownership and network tests, so a failed test also uses up the chance.
  g.localGroup.special = false;
  app.myIAP.restoreAction = nullptr;
  if (g.matchGame.isOn) return;
  Shop& shop = app.shop();
  void (Shop::*offer)() = nullptr;
  // SP is a multiple of 10 here, so the remainder is 0, 10, 20 or 30: SP 50 gives 10, the vowel
  // offer, and SP 80 gives 0.
  switch (SP % 40) {
    case 10:
      if (!app.data.flag("VWP")) offer = &Shop::offerVowel;
      break;
    case 20:
      if (!app.data.flag("SWP")) offer = &Shop::offerSwap;
      break;
    case 30:
      if (!app.data.flag("SMP")) offer = &Shop::offerSymbol;
      break;
    case 0:
      if (app.data.num("GLD") < 5000) offer = &Shop::offerSpecial;
      break;
  }
  if (!offer || !connected(app)) return;
  app.sceneState.localGroup = g.localGroup.group;
  const rt::OwnerId owner = g.owner;
  app.myIAP.resumeTimer = [&app, &g, owner] {
    app.rt.after(2000, [&g] { call(g.soloGame.resumeTimer); }, owner);
  };
  app.rt.after(2000, [&g] { call(g.soloGame.pauseTimer); }, owner);
  (shop.*offer)();
}

void rowEnd(App& app, GameModules& g, const RunPtr& run) {
  if (g.txt.playAnimStopped) return;
  call(g.touchGroup.endTouchNow);
  for (int k = 1; k <= 5; ++k) {
    if (auto& gem = g.tiles[size_t(k + 5 * (run->row - 1))].combo) gem->alpha = 1;
    if (auto& s = run->reel[size_t(k)]) s->alpha = 0;
  }
  if (run->row < 4) {
    run->row += 1;
    placeReels(g, run);
    rowStep(app, g, run);
    return;
  }
  for (auto& s : run->reel)
    if (s) s->removeSelf();
  // spinCount rises when a run starts, so with five runs started together each of them finds 5
  // here after its last row.
  if (g.spinGroup.spinCount >= 5) {
    for (int i = 1; i <= 20; ++i) {
      Tile& t = g.tiles[size_t(i)];
      rt::Tween gem;
      gem.time = 1500;
      gem.delay = 500;
      gem.alpha = 0.85f;
      gem.owner = g.owner;
      if (t.combo) app.rt.to(t.combo, gem);
      // Gems and letters share one delay and time: 500 + 1500 = 2000 ms, just when the timer below
      // gives touch input back.
      rt::Tween letter = gem;
      letter.alpha = 1;
      if (t.letter) app.rt.to(t.letter, letter);
    }
    if (g.localGroup.alpha() == 1) {
      app.rt.after(2000, [&g] {
        if (!g.soloGame.extendOn) call(g.touchGroup.resumeTouchNow);
      }, g.owner);
      g.touchGroup.count = std::max<int64_t>(g.touchGroup.count, 2100);
      if (!g.touchGroup.timerOn && !g.soloGame.extendOn) call(g.touchGroup.startTimer);
    }
  }
  offerTest(app, g);
}

void rowStep(App& app, GameModules& g, const RunPtr& run) {
  g.txt.playAnimStopped = false;
  if (g.txt.backKeyTapped) {
    g.txt.playAnimStopped = true;
    if (!g.txt.onBackCalled) call(g.changeScene.onBack);
    return;
  }
  call(g.touchGroup.endTouchNow);
  if (g.sounds.spinAudio) app.rt.audio().play(g.sounds.spinAudio);
  placeReels(g, run);
  for (int k = 1; k <= 5; ++k) {
    auto& s = run->reel[size_t(k)];
    if (!s) continue;
    rt::Tween fade;
    fade.time = 500;
    fade.alpha = 0.7f;
    fade.owner = g.owner;
    // All five fades last equally long, so the last reel alone reports the end and rowEnd runs
    // once per row.
    if (k == 5) fade.onComplete = [&app, &g, run](rt::DisplayObject&) { rowEnd(app, g, run); };
    app.rt.to(s, fade);
  }
}

}  // namespace

void spinAnim(App& app, GameModules& g) {
  call(g.touchGroup.endTouchNow);
  g.spinGroup.spinCount += 1;
  auto run = std::make_shared<SpinRun>();
  for (int k = 1; k <= 5; ++k) {
    auto s = rt::newSprite(g.tileGroup.get(), g.gfx.comboSheet[1], g.gfx.comboData2);
    s->name = "reel" + std::to_string(k);
    s->setSequence("anim" + std::to_string(k));
    s->play(app.rt.now());
    s->alpha = 0;
    run->reel[size_t(k)] = s;
  }
  run->row = 1;
  placeReels(g, run);
  rowStep(app, g, run);
}

void initSpin(App& app, GameModules& g) {
  g.spinGroup.spinAnim = [&app, &g] { spinAnim(app, g); };
}

}  // namespace tz
