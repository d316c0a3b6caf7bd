// Gem combos and the award cascade. Every step is chained on one-shot timers
// of the visit's owner, so leaving the scene stops a cascade mid-way.
#include "game/combo.h"

#include <algorithm>
#include <vector>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

using nlohmann::json;

namespace {

// Doubling belongs to solo play: a Double board in a match pays the plain award.
bool doubleBoost(GameVisit& g) {
  return boardKind(g.app.data.NTS) == BoardKind::Double && !g.matchGame.isOn;
}

// Slots are indexed by gem kind, so slot 0 stays unused. Kind 6 is left out as well, since
// awardAnimation lets wild gems through by itself.
std::array<bool, 7> kindsOf(std::initializer_list<int> ks) {
  std::array<bool, 7> m{};
  for (int k : ks)
    if (k >= 1 && k <= 5) m[k] = true;
  return m;
}

}  // namespace

Combo::Combo(GameVisit& visit) : GamePart(visit) {
  // saveWinnings copies the total out of Coins, so the saved figure includes this award only if
  // the Coins handler of the same event has already run.
  g.events.gemsPaid.on(OnGemsPaid::Save, [this](const GemsPaid&) {
    saveWinnings();
    if (g.word.pointsEarned() > 10000) {
      after(100, [this] { g.showAward.playBigWin(); });
    }
  });
}

// Coins won by an award are kept at once: player record and board record.
void Combo::saveWinnings() {
  app.data.CN = g.coins.total();
  app.saveData();
  g.saveBoard();
}

// One award animation; `all` animates every tile of the word (five kinds).
void Combo::awardAnimation(std::array<bool, 7> kinds, bool all) {
  // Only the start of one award runs here; the rest is timed. The sound comes at 100 ms, the gems
  // fade from 500 to 700, the coins burst at 950, addGems deals at 1000 and cascadeStep looks for
  // the next award at 2000. The clock stays paused throughout and is resumed in handOver.
  g.pauseClock();
  g.events.gemAwardStarted.emit();
  noMore = false;
  ++awarded_;
  std::vector<int> animated;
  for (int i = 1; i <= kTileCount; ++i) {
    if (!g.word.comboTiles()[i]) continue;
    const int k = g.board.tile(i).comboFrame;
    // A wild gem of the word vanishes with whatever kinds are paid. With `all` set the kind is not
    // looked at.
    if (!all && !(k >= 1 && k <= 6 && (kinds[k] || k == 6))) continue;
    animated.push_back(i);
    if (g.board.tile(i).letter) g.board.tile(i).letter->alpha = 0;
    if (g.board.tile(i).combo) g.board.tile(i).combo->alpha = 1;
  }
  g.touchGroup.endTouchNow();

  after(100, [this] { play(g.sounds.comboAudio); });
  for (int i : animated) {
    rt::Tween t;
    t.delay = 500;
    t.time = 200;
    t.xScale = t.yScale = 0.01f;
    t.alpha = 0;
    tween(g.board.tile(i).combo, t);
  }
  // The gems have vanished: the coin burst follows unless a chest waits.
  after(700, [this] {
    if (g.showAward.chestPending()) return;
    after(250, [this] {
      g.scoreFx.showCoins(g.word.comboPoints());
      if (doubleBoost(g)) app.rt.particles().start("BOOST");
    });
  });
  after(1000, [this] { addGems(); });
  after(2000, [this] { cascadeStep(); });
}

// Each paying step pays and calls showNow, whose animation calls this step again two seconds
// later. awarded_ bounds the loop: after the fifth animation it is 5, so check is skipped and the
// cascade ends.
void Combo::cascadeStep() {
  Word& w = g.word;
  if (awarded_ < 5)
    check();
  else
    noMore = true;

  if (!noMore) {
    // Doubling must come before the event, since both the payment and the bonus shown read the
    // doubled points. check sets the points anew for each award, so the doubling does not pile up.
    if (doubleBoost(g)) w.doubleComboPoints();
    g.events.gemsPaid.emit(GemsPaid{.coins = w.comboPoints()});
    showNow(w.comboPoints());
    return;
  }

  // The cascade ends.
  app.data.CN = g.coins.total();
  app.saveData();
  g.events.gemAwardsEnded.emit();
  g.soloGame.runOrPark([this] { handOver(true); });
  reset();
}

// A pending award takes precedence and play is not resumed here in that case. Only the cascade
// path restarts the clock, because awardAnimation paused it and a rotation does not.
void Combo::handOver(bool afterCascade) {
  ShowAward& a = g.showAward;
  switch (a.pending()) {
    case PendingAward::LetterBonus: return a.letterbonus();
    case PendingAward::ChestOne: return a.specialOne();
    case PendingAward::ChestTwo: return a.specialTwo();
    case PendingAward::ChestThree: return a.specialThree();
    case PendingAward::ChestFour: return a.specialFour();
    case PendingAward::None: break;
  }
  if (afterCascade) {
    after(10, [this] {
      // While awards are still counted, neither clock nor touch comes back from here.
      if (g.touchGroup.awardCount() != 0) return;
      g.resumeClock();
      g.touchGroup.resumeTouchNow();
    });
  } else {
    after(100, [this] { g.touchGroup.resumeTouchNow(); });
  }
}

// Judges the word's current gem counts and leaves the result in three places: symbolMatched for
// addGems, comboData for showNow and the award points in the word. noMore ends up false only when
// something pays.
void Combo::check() {
  Word& w = g.word;
  noMore = true;
  for (int k = 1; k <= 5; ++k) symbolMatched[k] = false;
  const BoardKind kind = boardKind(app.data.NTS);
  const bool solo = !g.matchGame.isOn;
  // The Pair and Wild rules apply to solo boards only; a match passes false for both.
  const ComboAwards r =
      comboRule(w.combo(), solo && kind == BoardKind::Pair, solo && kind == BoardKind::Wild);
  for (int k = 1; k <= 5; ++k) {
    g.txt.comboData[k] = r.award[k] > 0 ? 1 : 0;
    symbolMatched[k] = r.award[k] > 0;
  }
  w.setAwards(r.award, r.total);
  g.txt.comboData[6] = r.paying;
  g.showAward.setComboShowing(r.paying > 0);
  if (r.paying > 0) noMore = false;

  Achievements& gca = g.achieveFlags();
  // The counts are compared exactly, so five of a kind sets neither flag.
  for (int k = 1; k <= 5; ++k) {
    if (w.combo()[k] == 3) gca.SY3_GN = true;
    if (w.combo()[k] == 4) gca.SY4_GN = true;
  }
  if (r.paying >= 2 && !gca.SY23) gca.SY23_GN = true;
}

void Combo::startRotation() {
  // showNow clears this flag, not the end of the turn, so rotating() still answers true after the
  // gems have landed.
  rotateOn_ = true;
  // Input stays off until the rotation has run, so no trace starts in
  // the gap before it.
  g.touchGroup.endTouchNow();
  after(100, [this] { rotateGems(); });
}

// Turns the flags set by check into one ShowAward call. With comboData 1 at kinds 2 and 5, kinds
// is {2, 5} and two(2, 5) runs. With no flag set, no animation starts and so no further cascade
// step is scheduled.
void Combo::showNow(int64_t bonus) {
  rotateOn_ = false;
  std::vector<int> kinds;
  for (int k = 1; k <= 5; ++k)
    if (g.txt.comboData[k]) kinds.push_back(k);
  const int n = int(kinds.size());
  if (n >= 2) g.showAward.setComboShowing(true);
  ShowAward& a = g.showAward;
  switch (n) {
    case 1: a.one(kinds[0]); break;
    case 2: a.two(kinds[0], kinds[1]); break;
    case 3: a.three(kinds[0], kinds[1], kinds[2]); break;
    case 4: a.four(kinds[0], kinds[1], kinds[2], kinds[3]); break;
    case 5: a.five(); break;
    default: break;
  }
  if (bonus > 0) g.scoreFx.showBonus(bonus);
}

// These ShowAward methods are defined here because they need Combo's private awardAnimation, open
// to them through the friend declaration.
void ShowAward::one(int a) { g.combo.awardAnimation(kindsOf({a}), false); }
void ShowAward::two(int a, int b) { g.combo.awardAnimation(kindsOf({a, b}), false); }
void ShowAward::three(int a, int b, int c) { g.combo.awardAnimation(kindsOf({a, b, c}), false); }
void ShowAward::four(int a, int b, int c, int d) {
  g.combo.awardAnimation(kindsOf({a, b, c, d}), false);
}
// No kinds are needed, as `all` skips the kind test.
void ShowAward::five() { g.combo.awardAnimation({}, true); }

// Replaces the paid gems with random ones, then counts the word again so that the next check can
// find a new award among them.
void Combo::addGems() {
  Word& w = g.word;
  const bool wordWild = w.combo()[6] > 0;
  for (int i = 1; i <= kTileCount; ++i) {
    const Tile& t = g.board.tile(i);
    bool ofWord = w.comboTiles()[i];
    // Once the word holds a wild gem, every wild on the board joins the pulse, traced or not.
    if (t.comboFrame == 6 && wordWild) {
      symbolMatched[6] = true;
      ofWord = true;
    }
    if (!ofWord || t.comboFrame < 1 || t.comboFrame > 6 || !symbolMatched[t.comboFrame]) continue;
    // Wild gems keep their kind, and the range 1 to 5 never deals a new one.
    if (t.comboFrame != 6) g.board.setCombo(i, int(app.rt.random().range(1, 5)));
    if (t.combo) {
      t.combo->alpha = 1;
      rt::Tween up;
      up.time = 250;
      up.xScale = up.yScale = 1.2f;
      tween(t.combo, up);
    }
  }
  // Brings back the letters that awardAnimation hid. Starting 1000 ms into the award, this ends at
  // 1000 + 500 + 300 = 1800, ahead of the next cascadeStep at 2000.
  after(500, [this] {
    for (int i = 1; i <= kTileCount; ++i) {
      rt::Tween back;
      back.time = 300;
      back.xScale = back.yScale = 1;
      back.alpha = 0.85f;
      tween(g.board.tile(i).combo, back);
      rt::Tween letter;
      letter.time = 300;
      letter.alpha = 1;
      tween(g.board.tile(i).letter, letter);
    }
  });
  // Count the word's gems afresh for the next check.
  std::array<int, 7> counts{};
  // Counts by the board's selection, so the word's tiles must stay selected until the cascade ends
  // in reset.
  for (int i = 1; i <= kTileCount; ++i) {
    const int k = g.board.tile(i).comboFrame;
    if (g.board.selected(i) && k >= 1 && k <= 6) ++counts[size_t(k)];
  }
  w.setGemCounts(counts);
}

// Unlights and deselects every tile and forgets the path. relightKept has to come last, or the
// frame reset would put out the tiles it lights.
void Combo::reset() {
  for (int i = 1; i <= kTileCount; ++i) {
    if (g.board.tile(i).tile) g.board.tile(i).tile->setFrame(1);
    g.board.select(i, false);
  }
  g.word.clearGems();
  g.wordInput.clearPath();
  awarded_ = 0;
  // Traces made while the board is locked still wait to be judged.
  g.touchGroup.relightKept();
}

// A copy of the board that slides its gems down one row while the board
// itself is hidden.
rt::GroupPtr Combo::rotateCopy(const std::array<int, 6>& top, const ByTile<int>& old) {
  rt::Group* parent = g.board.tileGroup() ? g.board.tileGroup()->parent() : nullptr;
  // A null result is allowed: rotateGems then turns the board without the slide.
  if (!parent || !g.gfx.tileSheet) return nullptr;
  rt::GroupPtr copy = rt::newGroup(parent);
  copy->name = "rotateCopy";
  copy->x = g.board.tileGroup()->x;
  copy->y = g.board.tileGroup()->y;
  for (int i = 1; i <= kTileCount; ++i) {
    auto bg = rt::newSprite(copy.get(), g.gfx.tileSheet, g.gfx.tileData);
    bg->setFrame(g.touchGroup.keptLit(i) ? 2 : 1);
    bg->alpha = 0.85f;
    bg->x = tileCenterX(i);
    bg->y = tileCenterY(i);
  }
  auto gem = [&](int kind, int i, float dy, float a0, float a1) {
    auto s = rt::newSprite(copy.get(), g.gfx.comboSheet[6], g.gfx.comboData);
    s->setFrame(kind);
    s->x = tileCenterX(i);
    s->y = tileCenterY(i) + dy;
    s->alpha = a0;
    rt::Tween t;
    t.time = 500;
    // One row is 62 high, so the copy of gem 3 ends over tile 8, the tile that receives its kind
    // in rotateGems.
    t.y = s->y + 62;
    t.alpha = a1;
    tween(s, t);
  };
  // The new gems fade in from one row above, while the bottom row, tiles 16 to 20, fades out below
  // the board.
  for (int col = 1; col <= 5; ++col) gem(top[col], col, -62, 0, 0.85f);
  for (int i = 1; i <= kTileCount; ++i) gem(old[i], i, 0, 0.85f, i > 15 ? 0.f : 0.85f);
  // Letters do not move with the gems; added last, they are drawn over them.
  if (g.gfx.letterSheet)
    for (int i = 1; i <= kTileCount; ++i) {
      auto l = rt::newSprite(copy.get(), g.gfx.letterSheet, g.gfx.letterData);
      l->setFrame(g.board.tile(i).letterFrame);
      l->x = tileCenterX(i);
      l->y = tileCenterY(i);
    }
  return copy;
}

void Combo::hideRotation() {
  if (copy_) copy_->isVisible = false;
}

void Combo::rotateGems() {
  g.touchGroup.endTouchNow();
  // Selection and path go first, so the copy shows only the kept traces as lit.
  reset();

  // The new top row, column by column; a wild gem climbs back to the top of
  // its own column.
  std::array<int, 6> top{};
  for (int col = 1; col <= 5; ++col)
    top[col] = g.board.tile(15 + col).comboFrame == 6 ? 6 : int(app.rt.random().range(1, 5));
  // The snapshot serves both the shift and the copy: tile 20 takes old[15], tile 6 takes old[1],
  // and tiles 1 to 5 take the new row.
  ByTile<int> old{};
  for (int i = 1; i <= kTileCount; ++i) old[i] = g.board.tile(i).comboFrame;
  for (int i = 20; i >= 6; --i) g.board.setCombo(i, old[i - 5]);
  for (int col = 1; col <= 5; ++col) g.board.setCombo(col, top[col]);

  rt::GroupPtr copy = rotateCopy(top, old);
  copy_ = copy;
  // A screen that opened in the gap before the turn keeps the board hidden.
  if (copy && g.board.tileGroup() && g.board.tileGroup()->alpha <= 0) hideRotation();
  if (g.board.tileGroup()) g.board.tileGroup()->isVisible = false;
  if (g.scoreFx.group) g.scoreFx.group->toFront();

  // The slide lasts 500 ms, so the real board reappears just as the copy lands on the same gems.
  // copy_ is cleared only if it still names this copy.
  after(500, [this, copy] {
    if (copy) copy->removeSelf();
    if (copy_ == copy) copy_ = nullptr;
    if (g.board.tileGroup()) g.board.tileGroup()->isVisible = true;
    g.saveBoard();
  });
  // Input returns half a second after the board is visible again.
  after(1000, [this] { g.soloGame.runOrPark([this] { handOver(false); }); });
}

}  // namespace tz
