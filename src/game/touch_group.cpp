#include "game/touch_group.h"

#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

std::array<SpritePtr*, 4> buttonIcons(GameVisit& g) {
  return {&g.gfx.spin, &g.gfx.powerUp, &g.gfx.showStats, &g.gfx.menu};
}

}  // namespace

// The board goes behind the stats panel and comes back after it; the panel
// counts as an award while it is up.
TouchGroup::TouchGroup(GameVisit& visit) : GamePart(visit) {
  g.events.matchEnded.on(OnMatchEnded::Board, [this] { hideAll(); });
  g.events.boardDealing.on(OnBoardDealing::Input, [this] { endTouchNow(); });
  g.events.statsShown.on(OnStatsShown::Board, [this](const StatsShown&) {
    awardStarted();
    hideTimer();
    hideAll();
  });
  g.events.gemAwardStarted.on(OnGemAwardStarted::Input, [this] { awardStarted(); });
  g.events.gemsPaid.on(OnGemsPaid::Input, [this](const GemsPaid&) { awardEnded(); });
  g.events.gemAwardsEnded.on(OnGemAwardsEnded::Input, [this] { awardEnded(); });
  g.events.statsClosed.on(OnStatsClosed::Board, [this](const StatsClosed&) { showAll(); });
  g.events.statsClosed.on(OnStatsClosed::Touch, [this](const StatsClosed&) {
    awardEnded();
    after(10, [this] {
      if (awardCount() == 0) g.resumeClock();
      resumeTouchNow();
    });
  });
}

// The buttons are gone once the scene has been left.
bool TouchGroup::buttonsExist() {
  for (GameButton* b : g.btn.all())
    if (!b->button || b->button->removed()) return false;
  return true;
}

void TouchGroup::endTouchNow() {
  if (g.txt.onBackCalled || g.txt.sceneChange) return;
  for (GameButton* b : g.btn.all()) b->isActive = false;
  if (g.gfx.blockTouch) g.gfx.blockTouch->toFront();
}

void TouchGroup::resumeTouchNow() {
  if (!buttonsExist() || timerOn || g.soloGame.extendOn) return;
  // The powerup panel and a running flip keep the board and buttons off:
  // the panel's close and the flip's finish turn them on.
  if (g.powerUp.ready || g.powerUp.running()) return;
  // A match clock that was never set starts at 180 s.
  if (g.matchGame.isOn) g.matchGame.ensureTime();
  for (GameButton* b : g.btn.all()) {
    b->isActive = true;
    b->button->alpha = 1;
  }
  if (g.gfx.blockTouch) g.gfx.blockTouch->toBack();
  for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 1);
  // A finger that came down during the block and still rests on the board
  // is taken as a press there; one lifted inside the block is forgotten.
  if (!held_.empty()) {
    const auto [id, p] = *held_.begin();
    held_.clear();
    // Its lift may have gone to something else meanwhile.
    if (app.rt.touchDown(id)) g.wordInput.pressHeld(id, p);
  }
}

void TouchGroup::hideAll() {
  g.showMessage.done();
  setAlpha(g.gfx.coinsGroup, 0);
  setAlpha(g.gfx.payoutGroup, 0);
  setAlpha(g.gfx.dotGroup, 0);
  setAlpha(g.txt.timeLeft, 0);
  endTouchNow();
  for (GameButton* b : g.btn.all()) setAlpha(b->button, 0);
  for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 0);
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.board.tile(i).tile, 0);
    setAlpha(g.board.tile(i).combo, 0);
    setAlpha(g.board.tile(i).letter, 0);
  }
  setAlpha(g.board.tileGroup(), 0);
}

void TouchGroup::showAll() {
  setAlpha(g.gfx.coinsGroup, 1);
  setAlpha(g.gfx.payoutGroup, 1);
  setAlpha(g.gfx.dotGroup, 1);
  setAlpha(g.txt.timeLeft, 1);
  for (GameButton* b : g.btn.all()) setAlpha(b->button, 1);
  for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 1);
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.board.tile(i).tile, 1);
    setAlpha(g.board.tile(i).combo, 0.85f);
    setAlpha(g.board.tile(i).letter, 1);
  }
  setAlpha(g.board.tileGroup(), 1);
  // A powerup or overlay still counted keeps the clock standing.
  if (awardCount_ == 0) g.resumeClock();
  resumeTouchNow();
}

// The timed block: input stays off until the count runs out.
void TouchGroup::startTimer() {
  if (g.hasLeft()) return;
  timerOn = true;
  checkTime = app.rt.timers().start(
      100, [this](const rt::TimerEvent&) { countUpdate(); }, 0, g.owner);
}

void TouchGroup::countUpdate() {
  count -= 100;
  if (count < 0) {
    count = 0;
    cancelTimer();
    resumeTouchNow();
  } else {
    timerOn = true;
    endTouchNow();
  }
}

void TouchGroup::cancelTimer() {
  if (timerOn && checkTime) app.rt.timers().cancel(checkTime);
  checkTime = 0;
  timerOn = false;
  count = 0;
}

void TouchGroup::hideTimer() { setAlpha(g.txt.timeLeft, 0); }
void TouchGroup::showTimer() { setAlpha(g.txt.timeLeft, 1); }
bool TouchGroup::blockTouch(rt::TouchEvent& e) {
  if (rt::touchFinished(e.phase))
    held_.erase(e.id);
  else
    held_[e.id] = {e.x, e.y};
  return true;
}

void TouchGroup::leave() {
  held_.clear();
  cancelTimer();
  if (g.gfx.blockTouch) g.gfx.blockTouch->clearTouchListener();
}

}  // namespace tz
