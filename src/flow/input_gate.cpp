// The input gate (when the board and the game buttons take touches, the
// timed block while a board comes in) and the HUD writers of showMessage:
// counters, progress dots and the message line.
#include <array>

#include "board/checkLevel.h"
#include "board/checkPayout.h"
#include "flow/flow.h"

namespace tz {

namespace {

// Pointers into g itself, so a loop over the result changes the real buttons. Every step below
// that touches the buttons as a set goes through this list.
std::array<GameButton*, 4> gameButtons(GameModules& g) {
  return {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu};
}

// In the order of gameButtons. The entries point at the handles, which may be empty, so callers
// pass each one through setAlpha.
std::array<SpritePtr*, 4> buttonIcons(GameModules& g) {
  return {&g.gfx.spin, &g.gfx.powerUp, &g.gfx.showStats, &g.gfx.menu};
}

// An empty handle is passed over, which lets hideAll and showAll run when some texts, icons or
// tiles are not there.
void setAlpha(const rt::ObjectPtr& o, float a) {
  if (o) o->alpha = a;
}

// The buttons are gone once the scene has been left.
bool buttonsExist(GameModules& g) {
  // One missing or removed button is enough for false, because resumeTouchNow goes on to use each
  // button without testing it.
  for (GameButton* b : gameButtons(g))
    if (!b->button || b->button->removed()) return false;
  return true;
}

void play(App& app, const rt::SoundHandle& s) {
  if (s) app.rt.audio().play(s);
}

// One message text on, with its group.
void showLine(GameModules& g, const TextPtr& t, const std::string& s) {
  // The other two message texts keep their state here; only done clears all three.
  if (!t) return;
  t->setText(s);
  t->anchorX = 0.5f;
  t->x = g.screen.W / 2;
  t->alpha = 1;
  setAlpha(g.gfx.messageGroup, 1);
}

}  // namespace

// The steps find each other through the tables of g when they run, so the order in which they are
// filled here does not matter. They hold app and g by reference, so both must outlive them.
void initInputGate(App& app, GameModules& g) {
  TouchGroup& tg = g.touchGroup;
  ShowMessage& sm = g.showMessage;

  tg.endTouchNow = [&g] {
    // With either flag set the call changes nothing, neither the buttons nor the place of
    // blockTouch.
    if (g.txt.onBackCalled || g.txt.sceneChange) return;
    for (GameButton* b : gameButtons(g)) b->isActive = false;
    if (g.gfx.blockTouch) g.gfx.blockTouch->toFront();
  };

  tg.resumeTouchNow = [&g] {
    // Any one of these keeps input shut: a button gone, the timed block running, or extendOn. A
    // caller that wants input back has to clear its own reason first.
    if (!buttonsExist(g) || g.touchGroup.timerOn || g.soloGame.extendOn) return;
    // A match clock that was never set starts at 180 s; the solo clock always
    // holds a value (0 before the first board of a launch).
    if (g.matchGame.isOn && !g.matchGame.time) g.matchGame.time = 180;
    for (GameButton* b : gameButtons(g)) {
      b->isActive = true;
      b->button->alpha = 1;
    }
    if (g.gfx.blockTouch) g.gfx.blockTouch->toBack();
    for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 1);
  };

  tg.hideAll = [&g] {
    call(g.showMessage.done);
    setAlpha(g.gfx.coinsGroup, 0);
    setAlpha(g.gfx.payoutGroup, 0);
    setAlpha(g.gfx.dotGroup, 0);
    setAlpha(g.txt.timeLeft, 0);
    call(g.touchGroup.endTouchNow);
    for (GameButton* b : gameButtons(g)) setAlpha(b->button, 0);
    for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 0);
    for (int i = 1; i <= 20; ++i) {
      setAlpha(g.tiles[i].tile, 0);
      setAlpha(g.tiles[i].combo, 0);
      setAlpha(g.tiles[i].letter, 0);
    }
    setAlpha(g.tileGroup, 0);
  };

  tg.showAll = [&g] {
    setAlpha(g.gfx.coinsGroup, 1);
    setAlpha(g.gfx.payoutGroup, 1);
    setAlpha(g.gfx.dotGroup, 1);
    setAlpha(g.txt.timeLeft, 1);
    for (GameButton* b : gameButtons(g)) setAlpha(b->button, 1);
    for (SpritePtr* icon : buttonIcons(g)) setAlpha(*icon, 1);
    for (int i = 1; i <= 20; ++i) {
      setAlpha(g.tiles[i].tile, 1);
      // The combo picture rests at 0.85, not at 1 like the tile and the letter.
      setAlpha(g.tiles[i].combo, 0.85f);
      setAlpha(g.tiles[i].letter, 1);
    }
    setAlpha(g.tileGroup, 1);
    if (g.matchGame.isOn)
      call(g.matchGame.resumeTimer);
    else
      call(g.soloGame.resumeTimer);
    // This can still refuse, for instance while timerOn is set; the board is then visible but its
    // buttons stay as hideAll left them.
    call(g.touchGroup.resumeTouchNow);
  };

  // The timed block: input stays off until the count runs out.
  tg.startTimer = [&app, &g] {
    // Set before the first tick, so resumeTouchNow refuses from this moment. The length of the
    // block is whatever count already holds; it is not set here.
    g.touchGroup.timerOn = true;
    g.touchGroup.checkTime = app.rt.timers().start(
        100, [&g](const rt::TimerEvent&) { call(g.touchGroup.countUpdate); }, 0, g.owner);
  };

  tg.countUpdate = [&g] {
    TouchGroup& t = g.touchGroup;
    t.count -= 100;
    // Zero still blocks. A count of 300 goes 200, 100, 0 and then -100, so input opens on the
    // fourth tick, after about 400 ms.
    if (t.count < 0) {
      t.count = 0;
      // Must come before resumeTouchNow, which does nothing while timerOn is set.
      call(t.cancelTimer);
      call(t.resumeTouchNow);
    } else {
      t.timerOn = true;
      call(t.endTouchNow);
    }
  };

  tg.cancelTimer = [&app, &g] {
    TouchGroup& t = g.touchGroup;
    if (t.timerOn && t.checkTime) app.rt.timers().cancel(t.checkTime);
    t.checkTime = 0;
    t.timerOn = false;
    t.count = 0;
  };

  tg.hideTimer = [&g] { setAlpha(g.txt.timeLeft, 0); };
  tg.showTimer = [&g] { setAlpha(g.txt.timeLeft, 1); };
  tg.blockTouch = [](rt::TouchEvent&) { return true; };

  // ---- counters and dots

  sm.updateCoins = [&app, &g] {
    const int level = checkLevel::checkWealth(g.coins.total);
    // The stored level only rises: coins spent later do not take it down again.
    if (g.userStats.wealth < level) {
      g.userStats.wealth = level;
      app.data.set("WL", level);
    }
    const int64_t payout = g.coins.currentPayout;
    for (int r = 1; r <= 11; ++r) {
      // One row below the payout is enough. The whole table goes to checkPayout once, and the
      // break keeps further lower rows from repeating the update.
      if (g.coins.bestPayout[r].payout < payout) {
        const int64_t game = int64_t(app.data.real("SP"));
        checkPayout::checkPayout(payout, game, g.coins.bestPayout);
        app.data.set("BPT", payoutTableToJson(g.coins.bestPayout));
        break;
      }
    }
    const int64_t nts = app.data.num("NTS");
    auto raise = [&](const char* key) {
      if (app.data.num(key) < payout) app.data.set(key, payout);
    };
    // Below 3 the best goes to BP, in a match as well. From 3 on a match records nothing here, and
    // a solo game picks its key by nts: 3 gives BPD, 4 gives BPP, the rest BPW.
    if (nts < 3)
      raise("BP");
    else if (!g.matchGame.isOn)
      raise(nts == 3 ? "BPD" : nts == 4 ? "BPP" : "BPW");
    const float W = g.screen.W;
    if (g.txt.coins) {
      g.txt.coins->setText(formatCommas(g.coins.total));
      g.txt.coins->anchorX = 0;
      g.txt.coins->x = W / 2 - 155;
    }
    if (g.txt.payout) {
      g.txt.payout->setText(formatCommas(payout));
      g.txt.payout->anchorX = 0;
      g.txt.payout->x = W / 2 + 90;
    }
  };

  sm.coinsPostComboAward = [&g] {
    call(g.showMessage.updateCoins);
    // A lookup with find adds no entry to the map; a missing word is shown as empty text.
    auto it = g.word.word.find(g.word.count);
    call(g.showMessage.wordCreated, it == g.word.word.end() ? std::string() : it->second);
  };

  sm.updateDots = [&app, &g] {
    auto& dots = g.gfx.wordCount;
    const int64_t n = g.word.validCount;
    if (n <= 0) {
      for (int i = 1; i <= 5; ++i) setAlpha(dots[i], 0.25f);
      if (g.txt.wordCount) g.txt.wordCount->setText("+");
      return;
    }
    if (g.txt.wordCount) {
      const bool chest = checkPayout::xNext(n) == "T";
      g.txt.wordCount->setText(chest ? "T" : "+");
      g.txt.wordCount->setFont(g.txt.wordCount->font(),
                               float(app.myFont.size + (chest ? 2 : 10)));
      if (dots[5]) {
        g.txt.wordCount->x = dots[5]->x;
        g.txt.wordCount->y = dots[5]->y;
      }
    }
    // With n = 7 two dots are lit. With n = 10 the remainder is 0, which means a full row, so all
    // five are lit.
    const int64_t r = n % 5;
    for (int i = 1; i <= 5; ++i) setAlpha(dots[i], (r == 0 || i <= r) ? 1.f : 0.25f);
  };

  sm.dotsAfterTC = [&g] {
    // Dims the dots without touching validCount, so the next updateDots draws them from the count
    // again.
    for (int i = 1; i <= 5; ++i) setAlpha(g.gfx.wordCount[i], 0.25f);
  };

  // ---- message line

  sm.done = [&g] {
    setAlpha(g.txt.newWord, 0);
    setAlpha(g.txt.usedWord, 0);
    setAlpha(g.txt.noWord, 0);
    setAlpha(g.gfx.messageGroup, 0);
  };

  sm.hidePrevWord = [&g] {
    // Only the first call clears the old message; later ones do nothing until inProgress is reset.
    if (g.txt.inProgress) return;
    g.txt.inProgress = true;
    call(g.showMessage.done);
  };

  sm.wordInProgress = [&g](const std::string& w) { showLine(g, g.txt.newWord, w); };

  sm.wordCreated = [&app, &g](const std::string& w) {
    play(app, g.sounds.goodWordAudio);
    // pointsEarned is read at this moment, so it has to be set before the step is called.
    showLine(g, g.txt.newWord, w + " (" + std::to_string(g.word.pointsEarned) + " coins)");
  };

  sm.alreadyUsed = [&app, &g](const std::string& w) {
    play(app, g.sounds.usedWordAudio);
    // A refused word ends the combo; invalidWord and noJump do the same.
    call(g.combo.reset);
    showLine(g, g.txt.usedWord, w + " is already used.");
  };

  sm.invalidWord = [&app, &g](const std::string& w) {
    play(app, g.sounds.badWordAudio);
    call(g.combo.reset);
    showLine(g, g.txt.noWord, w + " is not a valid word.");
  };

  sm.noJump = [&app, &g] {
    play(app, g.sounds.badWordAudio);
    call(g.combo.reset);
    showLine(g, g.txt.noWord, "Jumping over tiles is not allowed.");
  };
}

}  // namespace tz
