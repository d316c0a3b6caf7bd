/*
 * Shows the message line, the coin and payout counters and the progress dots, and puts up the
 * prompts that cover the scene. The constructor ties the counters, dots and lines to the game's
 * events, so most updates arrive from there. Each bubble or notice keeps a list of its display
 * objects and the id of its entry on the overlay stack, and both must go together. The plain
 * removers only take a prompt down, while the closers also bring the scene or input back and run
 * the stored continuation. The help pages belong to the Tips module, and here only the pause
 * around them and their continuation are handled.
 */
#include "game/show_message.h"

#include <cmath>

#include <algorithm>

#include "rules/check_level.h"
#include "rules/check_payout.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "extras/moregames.h"
#include "extras/tips.h"
#include "store/top_spin.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/score_fx.h"
#include "game/word_input.h"
#include "game/change_scene.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

// One message text on, with its group.
ShowMessage::ShowMessage(GameVisit& visit) : GamePart(visit) {
  g.events.boardPutBack.on(OnBoardPutBack::Line, [this] {
    done();
    updateCoins();
    dotsOfResumedBoard();
  });
  g.events.boardDealing.on(OnBoardDealing::Line, [this] {
    done();
    dropTry();  // the hint goes with its board
  });
  g.events.wordAccepted.on(OnWordAccepted::Line,
                           [this](const WordAccepted& a) { wordCreated(a.word); });
  // The line is written a second time once the gems are paid, and the good-word sound plays again
  // with it, because coinsPostComboAward goes through wordCreated.
  g.events.gemsPaid.on(OnGemsPaid::Line, [this](const GemsPaid&) { coinsPostComboAward(); });
}

// The two other message texts are not hidden here. done() clears all three, and hidePrevWord calls
// it at the start of a new word.
void ShowMessage::showLine(const TextPtr& t, const std::string& s) {
  if (!t) return;
  // Only the word line is remembered for savedLine. A used-word or invalid-word message leaves the
  // remembered text and its shown flag as they were.
  if (t == g.txt.newWord) {
    wordLine_ = s;
    wordLineShown_ = true;
  }
  t->setText(s);
  t->anchorX = 0.5f;
  t->x = g.screen.W / 2;
  // Centred on the screen, the line keeps clear of the word-count dots and
  // their mark on its left, and so of as much on its right.
  float room = g.screen.W - 24;
  if (const auto& five = g.gfx.wordCount[5]) {
    // The absolute scale keeps the half width positive for a mirrored dot. With W = 480 and the
    // fifth dot ending at 100, the room is 2 * (240 - 100 - 6) = 268, which leaves 6 free beside
    // the dot and the same margin on the right.
    const float dotsRight = five->x + five->width() * std::fabs(five->xScale) / 2;
    room = 2 * (g.screen.W / 2 - dotsRight - 6);
  }
  // The full size is set again before each fit, so the fit starts from the same size whatever the
  // last line needed.
  t->setFont(t->font(), float(app.myFont.size + 10));
  rt::shrinkToWidth(*t, room, 0.6f);
  t->alpha = 1;
  setAlpha(g.gfx.messageGroup, 1);
}

// The wealth level, the best-payouts table and the best payout of the boost.
void ShowMessage::recordBests(int64_t payout) {
  const int level = checkLevel::checkWealth(g.coins.total());
  g.userStats.reachWealth(level);
  g.coins.recordBest(payout, int64_t(app.data.SP));
  // Plain and top boards raise BP even during a match. The other kinds raise their own best, and
  // only outside a match: a payout of 300 on a Double board lifts a BPD of 250 to 300, but in a
  // match BPD stays at 250. A lower payout changes nothing.
  const BoardKind kind = boardKind(app.data.NTS);
  auto raise = [&](int64_t& best) { best = std::max(best, payout); };
  if (kind == BoardKind::Plain || isTopBoard(kind))
    raise(app.data.BP);
  else if (!g.matchGame.isOn)
    raise(kind == BoardKind::Double ? app.data.BPD
          : kind == BoardKind::Pair ? app.data.BPP
                                    : app.data.BPW);
}

// Every refresh also records the bests, even when the counter texts do not exist. The null checks
// guard the drawing alone.
void ShowMessage::updateCoins() {
  const int64_t payout = g.coins.currentPayout();
  recordBests(payout);
  const float W = g.screen.W;
  if (g.txt.coins) {
    // With anchorX at 0 the left end stays put and a growing number extends to the right.
    g.txt.coins->setText(formatCommas(g.coins.total()));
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
  wordCreated(g.word.current());
}

// A count of zero or less dims all five dots and shows "+". Otherwise the mark from xNext sits on
// the fifth dot, and the dots show the progress within the current five.
void ShowMessage::updateDots() {
  auto& dots = g.gfx.wordCount;
  const int64_t n = g.word.validCount();
  if (n <= 0) {
    for (int i = 1; i <= 5; ++i) setAlpha(dots[i], 0.25f);
    if (g.txt.wordCount) g.txt.wordCount->setText("+");
    return;
  }
  if (g.txt.wordCount) {
    const checkPayout::Mark mark = checkPayout::xNext(n);
    const bool chest = mark == checkPayout::Mark::T;
    g.txt.wordCount->setText(checkPayout::markText(mark));
    g.txt.wordCount->setFont(g.txt.wordCount->font(), float(app.myFont.size + (chest ? 2 : 10)));
    if (dots[5]) {
      g.txt.wordCount->x = dots[5]->x;
      g.txt.wordCount->y = dots[5]->y;
    }
  }
  // A count of 7 gives r = 2, so dots 1 and 2 are bright and 3 to 5 are dim. A count of 10 gives r
  // = 0, which means a full row and not an empty one, so all five are bright.
  const int64_t r = n % 5;
  for (int i = 1; i <= 5; ++i) setAlpha(dots[i], (r == 0 || i <= r) ? 1.f : 0.25f);
}

// Dims the dots alone. The mark on the fifth dot keeps its text.
void ShowMessage::dotsAfterTC() {
  for (int i = 1; i <= 5; ++i) setAlpha(g.gfx.wordCount[i], 0.25f);
}

void ShowMessage::dotsOfResumedBoard() {
  // updateDots has to come first, since it sets every dot's alpha and would light the row again
  // after the dimming. At 25, for instance, the remainder is 0 and it lights all five.
  updateDots();
  if (checkPayout::checkWordBonus(g.word.validCount()) == checkPayout::Milestone::Special)
    dotsAfterTC();
}

// Clearing the flag makes savedLine return a blank, although wordLine_ itself keeps its text.
void ShowMessage::done() {
  wordLineShown_ = false;
  setAlpha(g.txt.newWord, 0);
  setAlpha(g.txt.usedWord, 0);
  setAlpha(g.txt.noWord, 0);
  setAlpha(g.gfx.messageGroup, 0);
}

void ShowMessage::putBackLine(const std::string& s) {
  // The blank that savedLine gives has one character and is refused. "cat (5 coins)" has 13 and is
  // put back, while a bare traced word of up to five letters is not.
  if (s.size() <= 5 || !g.txt.newWord) return;
  wordLine_ = s;
  wordLineShown_ = true;
  g.txt.newWord->setText(s);
  g.txt.newWord->anchorX = 0.5f;
  g.txt.newWord->x = g.screen.W / 2;
  // The text is made opaque at once because the fade runs on its group.
  g.txt.newWord->alpha = 1;
  fadeTo(g.gfx.messageGroup, 0, 1, 1500);
}

// inProgress works as a latch: the first call of a word clears the old messages, and further calls
// do nothing until the flag is reset elsewhere.
void ShowMessage::hidePrevWord() {
  if (g.txt.inProgress) return;
  g.txt.inProgress = true;
  done();
}

// The growing trace counts as the word line too, so a save made in the middle of a word keeps the
// letters traced so far.
void ShowMessage::wordInProgress(const std::string& w) { showLine(g.txt.newWord, w); }

// The points are read from the word input at the moment of the call, giving a line such as "cat
// (12 coins)".
void ShowMessage::wordCreated(const std::string& w) {
  play(g.sounds.goodWordAudio);
  showLine(g.txt.newWord, w + " (" + std::to_string(g.word.pointsEarned()) + " coins)");
}

// A refused word costs the player the running combo, here and in the two methods that follow.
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

// Shares its text object with invalidWord, so either message replaces the other.
void ShowMessage::noJump() {
  play(g.sounds.badWordAudio);
  g.combo.reset();
  showLine(g.txt.noWord, "Jumping over tiles is not allowed.");
}

// ---------------------------------------------------------------- prompts

void ShowMessage::help(Step next) {
  // The continuation is kept in a member because the pages can be closed from either of the two
  // callbacks handed to Tips.
  tipsNext_ = std::move(next);
  g.pauseClock();
  g.localGroup.setAlpha(0);
  g.touchGroup.endTouchNow();
  // The back key over the help of the first game deals the first board.
  app.module<Tips>().showNow(g.hold([this] { closeTipsNow(); }), g.hold([this] {
    if (g.txt.helpAtStart)
      g.changeScene.onBack();
    else
      closeTipsNow();
  }));
}

// The tutorial's close: its removal deleted the particle effects.
void ShowMessage::closeTipsNow() {
  g.txt.helpAtStart = false;
  g.scoreFx.pcCreate();
  app.rt.particles().startUpdate();
  g.txt.backKeyTapped = false;
  g.localGroup.setAlpha(1);
  // The member is emptied before the step runs. The step may open the help again and store a new
  // continuation, which clearing afterwards would wipe out.
  Step next = std::move(tipsNext_);
  tipsNext_ = nullptr;
  // Input is resumed here only when no step follows. With a step, giving input back is left to
  // that step.
  if (next)
    next();
  else
    g.touchGroup.resumeTouchNow();
  g.resumeClock();
}

// Prompts live outside localGroup, so the boost notice and the rating request stay visible while
// they set that group's alpha to 0.
rt::Group* ShowMessage::promptLayer() { return &app.rt.stage().overlays(); }

namespace {

// A prompt's entry: its objects take the taps, nothing below them does.
rt::OverlayEntry promptEntry(std::string name, Step back, const std::vector<rt::ObjectPtr>& objs,
                             rt::OwnerId owner) {
  // The objects are listed one by one at this moment. An object added to the prompt after its
  // entry is pushed would not be among those let through, so callers finish building first.
  rt::OverlayEntry e{.name = std::move(name), .back = std::move(back), .owner = owner};
  for (const auto& o : objs) e.letThrough.push_back(o);
  return e;
}

void dropAll(std::vector<rt::ObjectPtr>& objs) {
  // The last made goes first.
  for (auto it = objs.rbegin(); it != objs.rend(); ++it) dropObject(*it);
  // An empty list is how tryPowerup, closeTry and removeReviewNow tell that their prompt is not
  // up.
  objs.clear();
}

// Makes an invisible button whose image is the same pressed or not. An empty step is accepted, and
// the button then swallows the tap.
rt::ButtonPtr clearButton(rt::Group* parent, float w, float h, float x, float y, Step onRelease) {
  rt::ButtonLook look;
  look.upFile = look.overFile = "PNG/transparent.png";
  look.width = w;
  look.height = h;
  return rt::newButton(parent, look, x, y, [onRelease](rt::Button&) {
    if (onRelease) onRelease();
  });
}

}  // namespace

// The bubble beside the powerup button, a catcher over the play area and a
// small button over the powerup button.
void ShowMessage::bubbleOverButton(std::vector<rt::ObjectPtr>& objs, int frame, float yScale,
                                   Step onSmall, Step onLarge) {
  // The order of the pushes is fixed: catcher at 0, small button at 1, bubble at 2. Callers read
  // index 2 to place their texts. The small button is made after the catcher so that it lies above
  // it and gets the taps on its own area.
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* layer = promptLayer();
  const float bx = g.btn.powerUp.button ? float(g.btn.powerUp.button->x) : W / 2 + 208;
  const float by = g.btn.powerUp.button ? float(g.btn.powerUp.button->y) : 158;
  auto large = clearButton(layer, 480, 360, W / 2, H / 2, std::move(onLarge));
  large->name = "prompt catcher";
  objs.push_back(large);
  auto small = clearButton(layer, 60, 60, bx, by, std::move(onSmall));
  small->name = "prompt powerup";
  objs.push_back(small);
  auto sheet = rt::newImageSheet("PNG/tipChat.png", 270, 96, 2, 270, 192);
  auto bubble = rt::newSprite(layer, sheet);
  bubble->setFrame(frame);
  bubble->xScale = -1;
  bubble->yScale = yScale;
  // Half the bubble's width is 135, so its right edge ends 30 left of the button's centre. With
  // the button at 448 the bubble is centred on 283 and spans 148 to 418.
  bubble->x = bx - 30 - 135;
  bubble->y = by;
  objs.push_back(bubble);
  if (g.btn.powerUp.button) {
    g.btn.powerUp.isActive = true;
    g.btn.powerUp.button->toFront();
  }
  if (g.gfx.powerUp) g.gfx.powerUp->toFront();
}

void ShowMessage::tryPowerup() {
  // A hint that is already up stays. Building a second one would append to the same list and lose
  // the first entry's id.
  if (!tryObjects_.empty()) return;
  g.touchGroup.endTouchNow();
  bubbleOverButton(
      tryObjects_, 1, 0.5f,
      g.hold([this] {
        closeTry();
        g.powerUp.show();
      }),
      g.hold([this] { closeTry(); }));
  const float bx = float(tryObjects_[2]->x), by = float(tryObjects_[2]->y);
  // One line on the bubble's body, above its tail.
  auto t = rt::newText(promptLayer(), "Tap here to use Powerups!", bx, by - 6, app.myFont.name[3],
                       float(app.myFont.size + 8));
  t->color = rt::Color::rgb(0, 0, 0.49f);
  // Clear of the bubble's rounded ends.
  rt::shrinkToWidth(*t, 270 - 34);
  tryObjects_.push_back(t);
  tryEntry_ = app.rt.stage().overlayStack().push(
      promptEntry("hint", g.hold([this] { closeTry(); }), tryObjects_, g.owner));
}

void ShowMessage::closeTry() {
  // Without this test a late call would resume input that something else had ended.
  if (tryObjects_.empty()) return;
  dropTry();
  g.touchGroup.resumeTouchNow();
}

// Also runs at each new deal with no hint up. The id is then 0 and the list is empty.
void ShowMessage::dropTry() {
  app.rt.stage().overlayStack().pop(tryEntry_);
  tryEntry_ = 0;
  dropAll(tryObjects_);
}

// The stack is asked instead of a flag, so the answer stays right when the entry is taken off by
// other means.
bool ShowMessage::boostShowing() const {
  return app.rt.stage().overlayStack().contains(boostEntry_);
}

bool ShowMessage::giftOn() const { return app.rt.stage().overlayStack().contains(giftEntry_); }

void ShowMessage::giftPowerup() {
  // A second call while the bubble is up must not reach the payment at the end.
  if (giftOn()) return;
  g.touchGroup.endTouchNow();
  bubbleOverButton(
      giftObjects_, 2, 1.4f,
      g.hold([this] {
        closeGift();
        g.powerUp.show();
      }),
      g.hold([this] { closeGift(); }));
  const float bx = float(giftObjects_[2]->x), by = float(giftObjects_[2]->y);
  const std::string f3 = app.myFont.name[3];
  const float size = float(app.myFont.size + 8);
  auto t1 = rt::newText(promptLayer(), "We're giving\nyou 500 gems!", bx + 30, by - 38, f3, size);
  t1->color = rt::Color::rgb(0, 0, 0.49f);
  giftObjects_.push_back(t1);
  auto t2 = rt::newText(promptLayer(), "Try buying Powerups!", bx, by + 5, f3, size);
  t2->color = rt::Color::rgb(0, 0, 0.49f);
  giftObjects_.push_back(t2);
  auto gem = rt::newImageRect(promptLayer(), "PNG/gem.png", 55, 40);
  gem->x = bx - 85;
  gem->y = by - 38;
  giftObjects_.push_back(gem);
  // The back key closes the bubble and goes on to what lies below.
  rt::OverlayEntry gift = promptEntry("gift", g.hold([this] { closeGift(); }), giftObjects_, g.owner);
  gift.passesBack = true;
  giftEntry_ = app.rt.stage().overlayStack().push(std::move(gift));
  // Given now, whatever is tapped later; on disk at once.
  app.data.GF1 = true;
  // GF1, set just before, is what SoloGame::promptsAndOffers tests, so flag and gems go to disk in
  // the same save and the gift is not offered again. A balance of 400 becomes 900.
  app.data.GLD += 500;
  app.saveData();
}

// Leaves input to the word's own animation, which turns it back on.
void ShowMessage::closeGift() {
  app.rt.stage().overlayStack().pop(giftEntry_);
  giftEntry_ = 0;
  dropAll(giftObjects_);
}

// ---------------------------------------------------------------- boost

void ShowMessage::boost(Step next) {
  // A notice still up is taken down first. Its continuation is overwritten below without having
  // run.
  removeBoost();
  boostNext_ = std::move(next);
  const int64_t n = app.data.NTS;
  const std::string name = TopSpin::boostName(int(n));
  const std::string text = n == 1 || n == 2
                               ? "You're using " + name + " tiles.\nCreate more words and\nwin big!"
                               : TopSpin::boostTxt(int(n));
  const float W = g.screen.W, H = g.screen.H;
  const std::string f3 = app.myFont.name[3];
  const float base = float(app.myFont.size);
  rt::Group* layer = promptLayer();
  auto box = rt::newImageRect(layer, "PNG/darkblue400x290.png", 360, 240);
  box->x = W / 2;
  box->y = H / 2;
  box->alpha = 0.5f;
  boostObjects_.push_back(box);
  auto title = rt::newImageRect(layer, "PNG/boost_title.png", 180, 60);
  title->x = W / 2;
  title->y = H / 2 - 65;
  boostObjects_.push_back(title);
  auto nameT = rt::newText(layer, name, W / 2 - 110, H / 2 - 20, f3, base + 6);
  nameT->color = rt::Color::rgb(1, 1, 0);
  boostObjects_.push_back(nameT);
  // The number picks the picture: 4 loads PNG/boost4.png at 74 by 62, and the others are drawn at
  // 60 by 60.
  auto pic = rt::newImageRect(layer, "PNG/boost" + std::to_string(n) + ".png", n == 4 ? 74 : 60,
                              n == 4 ? 62 : 60);
  pic->x = W / 2 - 110;
  pic->y = H / 2 + 30;
  boostObjects_.push_back(pic);
  auto act = rt::newText(layer, "*** ACTIVATED ***", W / 2 + 45, H / 2 - 20, f3, base + 10);
  act->color = rt::Color::rgb(1, 1, 0);
  boostObjects_.push_back(act);
  // Hangs from its top, under the heading, whatever its number of lines.
  auto desc = rt::newText(layer, text, W / 2 + 45, H / 2 + 2, f3, base + 4);
  desc->anchorY = 0;
  desc->setWrapBox(220, 100);
  boostObjects_.push_back(desc);
  auto tap = clearButton(layer, 480, 360, W / 2, H / 2, g.hold([this] { removeBoostNow(); }));
  tap->name = "boost close";
  boostObjects_.push_back(tap);
  boostEntry_ = app.rt.stage().overlayStack().push(
      promptEntry("boost notice", g.hold([this] { removeBoostNow(); }), boostObjects_, g.owner));
  play(g.sounds.boostAudio);
  g.localGroup.setAlpha(0);
  g.touchGroup.endTouchNow();
}

// Leaves boostNext_ and the hidden scene alone, which is why boost itself can use it to clear the
// way.
void ShowMessage::removeBoost() {
  app.rt.stage().overlayStack().pop(boostEntry_);
  boostEntry_ = 0;
  dropAll(boostObjects_);
}

void ShowMessage::removeBoostNow() {
  // A tap and the back key both lead here, and only the first may run what follows.
  if (!boostShowing()) return;
  removeBoost();
  g.localGroup.setAlpha(1);
  Step next = std::move(boostNext_);
  boostNext_ = nullptr;
  // A stored step takes precedence. Without one, a board flagged by CGS is resumed through
  // SoloSave, and otherwise input simply comes back.
  if (next)
    next();
  else if (g.tileSet.CGS)
    g.soloSave.resumeTileSet();
  else
    g.touchGroup.resumeTouchNow();
}

// ---------------------------------------------------------------- review

void ShowMessage::reviewRequest(Step next) {
  removeReview();
  g.localGroup.setAlpha(0);
  // GF2 takes the value of SP when the request is shown, and becomes -1 once SURE is tapped.
  app.data.GF2 = int64_t(app.data.SP);
  g.touchGroup.endTouchNow();
  reviewOn = true;
  sureTapped_ = false;
  reviewNext_ = std::move(next);
  const float W = g.screen.W, H = g.screen.H;
  const std::string f3 = app.myFont.name[3];
  const float base = float(app.myFont.size);
  rt::Group* layer = promptLayer();
  auto box = rt::newImageRect(layer, "PNG/darkblue400x290.png", 360, 260);
  box->x = W / 2;
  box->y = H / 2;
  box->alpha = 0.5f;
  reviewObjects_.push_back(box);
  rt::ButtonLook look;
  look.sheet = g.gfx.btnSheet2;
  look.width = 100;
  look.height = 40;
  auto sure = rt::newButton(layer, look, W / 2 + 55, H / 2 + 72, [this](rt::Button&) {
    // One tap only: the close runs once.
    if (sureTapped_ || !reviewOn) return;
    sureTapped_ = true;
    reviewOn = false;
    for (auto& o : reviewObjects_)
      if (o && o->kind() == rt::ObjectKind::Button)
        static_cast<rt::Button&>(*o).onRelease = nullptr;
    // With no page address nothing opens, but the request still counts as answered and closes
    // after the same half second.
    const std::string url = ratePageUrl(app.storeBuild, app.settings);
    if (!url.empty()) app.rt.native().openURL(url);
    app.data.GF2 = -1;
    after(500, [this] { removeReviewNow(); });
  });
  // Scaled to 0.8, each 100 wide button covers 80. The centres are 110 apart, which leaves a gap
  // of 30 between the two.
  sure->xScale = 0.8f;
  sure->alpha = 0.6f;
  sure->name = "review sure";
  reviewObjects_.push_back(sure);
  // After SURE the request closes through its own timer, so NOPE has no effect during the wait.
  auto nope = rt::newButton(layer, look, W / 2 - 55, H / 2 + 72, [this](rt::Button&) {
    if (!sureTapped_) removeReviewNow();
  });
  nope->xScale = 0.8f;
  nope->alpha = 0.6f;
  nope->name = "review nope";
  reviewObjects_.push_back(nope);
  auto fairy = rt::newImageRect(layer, "PNG/fairy124x194.png", 124, 194);
  fairy->x = W / 2 + 180;
  fairy->y = H / 2 + 20;
  reviewObjects_.push_back(fairy);
  auto sheet = rt::newImageSheet("PNG/tipChat.png", 270, 96, 2, 270, 192);
  auto bubble = rt::newSprite(layer, sheet);
  bubble->setFrame(2);
  bubble->xScale = -1;
  bubble->yScale = 0.8f;
  bubble->x = W / 2 - 10;
  bubble->y = H / 2 - 5;
  reviewObjects_.push_back(bubble);
  auto title = rt::newText(layer, "RATE TAZZERIN", W / 2, H / 2 - 90, f3, base + 10);
  title->color = rt::Color::rgb(1, 1, 0);
  reviewObjects_.push_back(title);
  // On the bubble's body, above its tail.
  auto text = rt::newText(layer, "Please give us a good\nrating.  Thank you!", W / 2 - 10,
                          H / 2 - 12, f3, base + 8);
  text->color = rt::Color::rgb(0.45f, 0.1f, 0.6f);
  reviewObjects_.push_back(text);
  // The captions are separate texts on the centres of the buttons, made after them so that they
  // are drawn on top.
  reviewObjects_.push_back(rt::newText(layer, "SURE!", W / 2 + 55, H / 2 + 72, f3, base + 6));
  reviewObjects_.push_back(rt::newText(layer, "NOPE", W / 2 - 55, H / 2 + 72, f3, base + 6));
  // Up until the request is removed, also in the wait after SURE: the back
  // key then removes it at once, and what follows it runs.
  reviewEntry_ = app.rt.stage().overlayStack().push(
      promptEntry("rating request", g.hold([this] { removeReviewNow(); }), reviewObjects_,
                  g.owner));
}

void ShowMessage::removeReview() {
  app.rt.stage().overlayStack().pop(reviewEntry_);
  reviewEntry_ = 0;
  dropAll(reviewObjects_);
  reviewOn = false;
}

void ShowMessage::removeReviewNow() {
  // The list is tested and not reviewOn, which SURE has already cleared while the request is still
  // up. If the back key closes it during the wait, the timer's later call ends here.
  if (reviewObjects_.empty()) return;
  removeReview();
  g.localGroup.setAlpha(1);
  // Input returns before the next step runs, so a step that opens another prompt can end it again.
  // In the reverse order that prompt would lie over live input.
  g.touchGroup.resumeTouchNow();
  Step next = std::move(reviewNext_);
  reviewNext_ = nullptr;
  if (next) next();
}

// Taken when the scene is left, so neither the scene's alpha nor input is restored. The
// continuations are cleared as well, and a late close of the help finds nothing to run.
void ShowMessage::dropPrompts() {
  rt::OverlayStack& stack = app.rt.stage().overlayStack();
  stack.pop(tryEntry_);
  stack.pop(giftEntry_);
  tryEntry_ = giftEntry_ = 0;
  dropAll(tryObjects_);
  dropAll(giftObjects_);
  removeBoost();
  removeReview();
  boostNext_ = reviewNext_ = tipsNext_ = nullptr;
}

}  // namespace tz
