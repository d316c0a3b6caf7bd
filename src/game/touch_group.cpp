#include "game/touch_group.h"

#include <map>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/score_fx.h"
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
    const std::function<void()> input = unlessLockedSince([this] { resumeTouchNow(); });
    after(10, [this, input] {
      if (awardCount() == 0) g.resumeClock();
      input();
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
  ++locks_;
}

std::function<void()> TouchGroup::unlessCoveredSince(std::function<void()> step) const {
  const rt::OverlayStack& stack = app.rt.stage().overlayStack();
  return [&stack, top = stack.topId(), step = std::move(step)] {
    if (stack.topId() == top) step();
  };
}

std::function<void()> TouchGroup::unlessLockedSince(std::function<void()> step) const {
  return unlessCoveredSince([this, locks = locks_, step = std::move(step)] {
    if (locks_ == locks) step();
  });
}

bool TouchGroup::locked() const {
  const rt::Group* view = g.localGroup.group.get();
  if (!g.gfx.blockTouch || !view) return false;
  const auto& kids = view->children();
  return kids.empty() || kids.front() != g.gfx.blockTouch;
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
  // The touches of the lock go once the step that ended it has run: a
  // caller that locks again at once keeps them for its own end.
  if (!kept_.empty() && !replayDue_) {
    replayDue_ = true;
    app.rt.post(g.hold([this] {
      replayDue_ = false;
      replayKept();
    }));
  }
}

// The tile whose zone the touch would reach with input on: the first
// listener under the blocker, as the stage would offer it.
int TouchGroup::tileAt(float x, float y) const {
  const rt::Stage& stage = app.rt.stage();
  for (const rt::ObjectPtr& o : stage.hitList({x, y})) {
    if (o == g.gfx.blockTouch || o->removed() || !stage.overlayStack().mayTouch(*o)) continue;
    for (int i = 1; i <= kTileCount; ++i)
      if (o == g.board.touchZone().core[i].rect) return i;
    return 0;
  }
  return 0;
}

ByTile<bool> TouchGroup::keptTiles() const {
  ByTile<bool> lit{};
  for (const KeptTouch& k : kept_)
    if (isTile(k.tile)) lit[k.tile] = true;
  return lit;
}

bool TouchGroup::keptLit(int i) const {
  if (!isTile(i)) return false;
  for (const KeptTouch& k : kept_)
    if (k.tile == i) return true;
  return false;
}

void TouchGroup::relightKept() {
  const ByTile<bool> lit = keptTiles();
  for (int i = 1; i <= kTileCount; ++i)
    if (lit[i] && g.board.tile(i).tile) g.board.tile(i).tile->setFrame(2);
}

void TouchGroup::unlightLost(const ByTile<bool>& litBefore) {
  const ByTile<bool> lit = keptTiles();
  for (int i = 1; i <= kTileCount; ++i)
    if (litBefore[i] && !lit[i] && !g.board.selected(i) && g.board.tile(i).tile)
      g.board.tile(i).tile->setFrame(1);
}

// Each finger's touches after its last lift are the press it still holds.
template <class Pred>
void TouchGroup::dropPresses(Pred gone) {
  const ByTile<bool> before = keptTiles();
  std::deque<KeptTouch> keep;
  std::map<int, bool> lifted;  // walking back: a later lift of that finger was met
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    const int id = it->e.id;
    if (rt::touchFinished(it->e.phase)) lifted[id] = true;
    if (!lifted[id] && gone(id)) continue;
    keep.push_front(*it);
  }
  kept_.swap(keep);
  unlightLost(before);
}

void TouchGroup::forgetPresses() {
  dropPresses([](int) { return true; });
}

void TouchGroup::dropKept() {
  const ByTile<bool> before = keptTiles();
  kept_.clear();
  unlightLost(before);
}

void TouchGroup::replayKept() {
  if (replaying_ || g.hasLeft() || g.txt.onBackCalled || g.txt.sceneChange) return;
  // A finger lifted while something else had the touches (an overlay, a
  // scene change) leaves no press behind.
  dropPresses([this](int id) { return !app.rt.touchDown(id); });
  replaying_ = true;
  // A word judged valid locks the board again: the rest waits for that
  // lock's end, in the same order.
  while (!kept_.empty() && !locked() && !g.hasLeft()) {
    const rt::TouchEvent e = kept_.front().e;
    kept_.pop_front();
    app.rt.replayTouch(e);
  }
  replaying_ = false;
}

void TouchGroup::hideAll() {
  forgetPresses();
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
  g.combo.hideRotation();
  g.scoreFx.hideUnderScreen();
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
  // With input on the blocker lies beneath everything: a touch it gets
  // then met nothing else and means nothing.
  if (!locked()) return true;
  KeptTouch k;
  k.e = e;
  k.e.target = nullptr;
  k.e.stage = nullptr;
  k.tile = tileAt(e.x, e.y);
  // A bound against a finger that never lifts: its moves stop being kept.
  if (kept_.size() >= kMaxKept && e.phase == rt::TouchPhase::Moved) return true;
  kept_.push_back(k);
  if (isTile(k.tile) && g.board.tile(k.tile).tile) g.board.tile(k.tile).tile->setFrame(2);
  return true;
}

void TouchGroup::leave() {
  kept_.clear();
  cancelTimer();
  if (g.gfx.blockTouch) g.gfx.blockTouch->clearTouchListener();
}

}  // namespace tz
