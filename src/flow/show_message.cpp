/*
 * Turns the visit's coin, word and combo state into what the player reads: the counters, five
 * progress dots and a message line, raising the stored records on the way. The message line is
 * three separate texts in one group, and a writer raises only its own, so done() has to clear the
 * others. The prompts take an optional next step that runs on close; without one, play itself
 * resumes.
 */
#include "flow/show_message.h"

#include <algorithm>

#include "board/check_level.h"
#include "board/check_payout.h"
#include "board/game_visit.h"
#include "extras/tips.h"

namespace tz {

// One message text on, with its group.
void ShowMessage::showLine(const TextPtr& t, const std::string& s) {
  if (!t) return;
  t->setText(s);
  t->anchorX = 0.5f;
  t->x = g.screen.W / 2;
  t->alpha = 1;
  setAlpha(g.gfx.messageGroup, 1);
}

// The wealth level, the best-payouts table and the best payout of the boost.
void ShowMessage::recordBests(int64_t payout) {
  const int level = checkLevel::checkWealth(g.coins.total);
  // The stored level only rises: when coins fall back to a lower level, WL stays as it was.
  if (g.userStats.wealth < level) {
    g.userStats.wealth = level;
    app.data.WL = level;
  }
  // The first row below the payout hands it to checkPayout, and the break keeps lower rows from
  // entering it again. With rows 80, 50, 30 and a payout of 50, row 2 is equal and is passed over,
  // and row 3 triggers the entry.
  for (int r = 1; r <= 11; ++r) {
    if (g.coins.bestPayout[r].payout < payout) {
      const int64_t game = int64_t(app.data.SP);
      checkPayout::checkPayout(payout, game, g.coins.bestPayout);
      app.data.BPT = bestPayoutsFrom(g.coins.bestPayout);
      break;
    }
  }
  const int64_t nts = app.data.NTS;
  auto raise = [&](int64_t& best) { best = std::max(best, payout); };
  // Below 3 the payout counts for BP, in a match too. From 3 up it counts only outside a match: 3
  // goes to BPD, 4 to BPP and anything higher to BPW.
  if (nts < 3)
    raise(app.data.BP);
  else if (!g.matchGame.isOn)
    raise(nts == 3 ? app.data.BPD : nts == 4 ? app.data.BPP : app.data.BPW);
}

void ShowMessage::updateCoins() {
  const int64_t payout = g.coins.currentPayout;
  // Runs ahead of the null checks, so records are kept even when the counter texts do not exist.
  recordBests(payout);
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
}

void ShowMessage::coinsPostComboAward() {
  updateCoins();
  // A count with no entry gives an empty word, and the line then shows just the coins earned.
  auto it = g.word.word.find(g.word.count);
  wordCreated(it == g.word.word.end() ? std::string() : it->second);
}

void ShowMessage::updateDots() {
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
    g.txt.wordCount->setFont(g.txt.wordCount->font(), float(app.myFont.size + (chest ? 2 : 10)));
    if (dots[5]) {
      g.txt.wordCount->x = dots[5]->x;
      g.txt.wordCount->y = dots[5]->y;
    }
  }
  // With 7 words r is 2 and dots 1 and 2 light up; with 10 r is 0 and all five do. A count of zero
  // would also give r 0, so it has to return earlier.
  const int64_t r = n % 5;
  for (int i = 1; i <= 5; ++i) setAlpha(dots[i], (r == 0 || i <= r) ? 1.f : 0.25f);
}

void ShowMessage::dotsAfterTC() {
  for (int i = 1; i <= 5; ++i) setAlpha(g.gfx.wordCount[i], 0.25f);
}

void ShowMessage::done() {
  setAlpha(g.txt.newWord, 0);
  setAlpha(g.txt.usedWord, 0);
  setAlpha(g.txt.noWord, 0);
  setAlpha(g.gfx.messageGroup, 0);
}

void ShowMessage::hidePrevWord() {
  // While the flag is on, further calls leave the current line standing.
  if (g.txt.inProgress) return;
  g.txt.inProgress = true;
  done();
}

void ShowMessage::wordInProgress(const std::string& w) { showLine(g.txt.newWord, w); }

void ShowMessage::wordCreated(const std::string& w) {
  play(g.sounds.goodWordAudio);
  showLine(g.txt.newWord, w + " (" + std::to_string(g.word.pointsEarned) + " coins)");
}

void ShowMessage::alreadyUsed(const std::string& w) {
  play(g.sounds.usedWordAudio);
  g.combo.reset();
  showLine(g.txt.usedWord, w + " is already used.");
}

void ShowMessage::invalidWord(const std::string& w) {
  play(g.sounds.badWordAudio);
  g.combo.reset();
  showLine(g.txt.noWord, w + " is not a valid word.");
}

void ShowMessage::noJump() {
  play(g.sounds.badWordAudio);
  g.combo.reset();
  showLine(g.txt.noWord, "Jumping over tiles is not allowed.");
}

// ---------------------------------------------------------------- prompts

void ShowMessage::help(Step next) {
  // Stored before the pages open, because closeTipsNow, handed to them below, collects it from
  // here.
  tipsNext_ = std::move(next);
  g.pauseClock();
  g.localGroup.setAlpha(0);
  g.touchGroup.endTouchNow();
  app.tips().showNow(g.hold([this] { closeTipsNow(); }));
}

// The tutorial's close: its removal deleted the particle effects.
void ShowMessage::closeTipsNow() {
  g.txt.helpAtStart = false;
  g.scoreFx.pcCreate();
  app.rt.particles().startUpdate();
  g.txt.backKeyTapped = false;
  g.localGroup.setAlpha(1);
  Step next = std::move(tipsNext_);
  // Emptied before the step runs, so a step that calls help() again can store a follow-up of its
  // own without losing it here.
  tipsNext_ = nullptr;
  if (next)
    next();
  else
    g.touchGroup.resumeTouchNow();
  g.resumeClock();
}

void ShowMessage::boost(Step next) {
  boostShowing = false;
  if (next)
    next();
  else if (g.tileSet.CGS)
    g.soloSave.resumeTileSet();
  else
    g.touchGroup.resumeTouchNow();
}

void ShowMessage::reviewRequest(Step next) {
  reviewOn = false;
  if (next)
    next();
  else
    g.touchGroup.resumeTouchNow();
}

}  // namespace tz
