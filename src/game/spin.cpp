/*
 * Brings a board in with spinning reels laid over its tiles. Each instance owns five sprites and
 * walks them down four rows: the end of one row's 500 ms fade reveals that row's gems and starts
 * the next row. After its last row an instance starts the fade-in of gems and letters and tests
 * for a purchase offer. The instances share the counters and the back-key flags, so a back press
 * met at one row start also halts the others.
 */
#include "game/spin.h"

#include <cmath>

#include "game/game_visit.h"
#include "store/shop.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/change_scene.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

struct SpinGroup::Run {
  std::array<SpritePtr, 6> reel;  // columns 1..5
  int row = 1;
  void place() {
    for (int k = 1; k <= 5; ++k) {
      // Tiles count row by row from 1: column 2 of row 3 is tile 12.
      const int tile = k + 5 * (row - 1);
      if (auto& s = reel[size_t(k)]) {
        s->x = tileCenterX(tile);
        s->y = tileCenterY(tile);
      }
    }
  }
};

namespace {

bool connected(App& app) {
  return app.myDevice.networkConnection ? app.myDevice.networkConnection()
                                        : app.rt.networkConnection();
}

}  // namespace

// One purchase offer may follow the spin of every 10th game.
void SpinGroup::offerTest() {
  const double sp = app.data.SP;
  if (sp != std::floor(sp)) return;
  const int64_t SP = int64_t(sp);
  if (SP % 10 != 0 || g.soloGame.extendOn || !g.run.special || !app.flags.isIAP ||
      app.myIAP.validProducts.empty())
    return;
  // Cleared before the checks below, so the other instances ending the same spin make no second
  // offer.
  g.run.special = false;
  if (g.matchGame.isOn) return;
  Shop& shop = app.module<Shop>();
  void (Shop::*offer)(Step, rt::GroupPtr) = nullptr;
  // Offers rotate over 40 games: 50 gives 10 (vowel), 70 gives 30 (symbol), 80 gives 0.
  switch (SP % 40) {
    case 10:
      if (!app.data.VWP) offer = &Shop::offerVowel;
      break;
    case 20:
      if (!app.data.SWP) offer = &Shop::offerSwap;
      break;
    case 30:
      if (!app.data.SMP) offer = &Shop::offerSymbol;
      break;
    case 0:
      if (app.data.GLD < 5000) offer = &Shop::offerSpecial;
      break;
  }
  if (!offer || !connected(app)) return;
  after(2000, [this] { g.soloGame.pauseTimer(); });
  (shop.*offer)(g.hold([this] { after(2000, [this] { g.soloGame.resumeTimer(); }); }),
                g.localGroup.group);
}

// The last reel row is done: gems and letters fade in, input comes back.
void SpinGroup::fadeInBoard() {
  for (int i = 1; i <= kTileCount; ++i) {
    const Tile& t = g.board.tile(i);
    rt::Tween gem;
    gem.time = 1500;
    gem.delay = 500;
    gem.alpha = 0.85f;
    tween(t.combo, gem);
    rt::Tween letter = gem;
    letter.alpha = 1;
    tween(t.letter, letter);
  }
  if (g.localGroup.alpha() == 1) {
    after(2000, [this] {
      // Tested again here because the extend screen may have opened during the 2000 ms, which is
      // the fade's 500 delay plus its 1500.
      if (!g.soloGame.extendOn) g.touchGroup.resumeTouchNow();
    });
    g.touchGroup.holdAtLeast(2100);
    if (!g.soloGame.extendOn) g.touchGroup.startBlock();
  }
}

void SpinGroup::rowEnd(const std::shared_ptr<Run>& run) {
  if (g.txt.playAnimStopped) return;
  g.touchGroup.endTouchNow();
  for (int k = 1; k <= 5; ++k) {
    if (auto& gem = g.board.tile(k + 5 * (run->row - 1)).combo) gem->alpha = 1;
    if (auto& s = run->reel[size_t(k)]) s->alpha = 0;
  }
  if (run->row < 4) {
    run->row += 1;
    run->place();
    rowStep(run);
    return;
  }
  for (auto& s : run->reel)
    if (s) s->removeSelf();
  // Counts instances started, not finished, so with five started each one's last row gets here.
  if (spinCount >= 5) fadeInBoard();
  offerTest();
}

void SpinGroup::rowStep(const std::shared_ptr<Run>& run) {
  g.txt.playAnimStopped = false;
  // Lowered as the last row starts, since no later row start can catch a back press.
  if (run->row == 4 && rowsAhead_ > 0) --rowsAhead_;
  if (g.txt.backKeyTapped) {
    g.txt.playAnimStopped = true;
    if (!g.txt.onBackCalled) g.changeScene.onBack();
    return;
  }
  g.touchGroup.endTouchNow();
  play(g.sounds.spinAudio);
  run->place();
  for (int k = 1; k <= 5; ++k) {
    auto& s = run->reel[size_t(k)];
    if (!s) continue;
    rt::Tween fade;
    fade.time = 500;
    fade.alpha = 0.7f;
    // The five fades last equally long, so column 5 alone ends the row; its callback also keeps
    // the run alive, as no member holds it.
    if (k == 5) fade.onComplete = [this, run](rt::DisplayObject&) { rowEnd(run); };
    tween(s, fade);
  }
}

void SpinGroup::spinAnim() {
  g.touchGroup.endTouchNow();
  spinCount += 1;
  auto run = std::make_shared<Run>();
  for (int k = 1; k <= 5; ++k) {
    auto s = rt::newSprite(g.board.tileGroup().get(), g.gfx.comboSheet[1], g.gfx.comboData2);
    s->name = "reel" + std::to_string(k);
    s->setSequence("anim" + std::to_string(k));
    s->play(app.rt.now());
    s->alpha = 0;
    run->reel[size_t(k)] = s;
  }
  run->row = 1;
  ++rowsAhead_;
  rowStep(run);
}

void SpinGroup::spinBoard() {
  spinOn_ = true;
  // The flag is tested each round because a back press can stop the spin inside spinAnim.
  for (int k = 0; k < 5; ++k)
    if (!g.txt.playAnimStopped) spinAnim();
}

}  // namespace tz
