// Milestone overlays: the letter bonus after every 5th valid word (25ths
// excepted) and the four treasure-chest overlays after every 25th. They
// live at the front of the scene's view, above the blocker, so they keep
// their taps while board input is off and go with the scene when it is left.
#include <algorithm>
#include <string>
#include <vector>

#include "rules/check_payout.h"
#include "game/show_award.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/word_input.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

// Centred text in the font at index `font` of app.myFont.name; `offset` is added to the app's base
// size, so callers give a difference and not a size.
TextPtr text(App& app, rt::Group* parent, const std::string& s, float x, float y, int font,
             int offset) {
  auto t = rt::newText(parent, s, x, y, app.myFont.name[font], float(app.myFont.size + offset));
  t->align = rt::TextAlign::Center;
  return t;
}

// A tap area without a look of its own: both button states use the same transparent picture, so
// pressing it changes nothing on screen.
rt::ButtonPtr transparentButton(rt::Group* parent, float x, float y, float w, float h,
                                std::function<void(rt::Button&)> release) {
  rt::ButtonLook look;
  look.upFile = "PNG/transparent.png";
  look.overFile = "PNG/transparent.png";
  look.width = w;
  look.height = h;
  return rt::newButton(parent, look, x, y, std::move(release));
}

// One level per five valid words, by whole division: 25 words give "Level 5", and 27 would still
// give it.
std::string levelText(GameVisit& g) { return "Level " + std::to_string(g.word.validCount() / 5); }

// The layout and prizes of one chest overlay. xs and ys need an entry for each of the `chests`,
// and so does prizes where it is filled, because the same index runs through them.
struct ChestMember {
  int chests;
  std::vector<float> xs, ys;  // from the screen centre
  float size;                 // closed chest, square
  std::vector<int> prizes;    // times validCount (multi-pick members)
  int picks;
  float levelY;   // from the top of the screen
  float caption2; // caption below the Level text on later picks
};

// m runs from 1 to 4 and is not checked here; slot 0 is an empty filler that keeps the numbering.
// The single-pick member has no prizes, because pickChest draws its prize at the tap.
const ChestMember& member(int m) {
  static const ChestMember members[5] = {
      {},
      {3, {-110, 0, 110}, {60, 60, 60}, 100, {}, 1, 65, 55},
      {4, {-130, -45, 45, 130}, {60, 60, 60, 60}, 80, {5, 50, 50, 100}, 2, 65, 65},
      {5, {-120, 0, 130, -60, 60}, {20, 20, 20, 90, 90}, 80, {5, 50, 50, 50, 100}, 3, 50, 55},
      {6, {-120, -20, 80, -80, 20, 120}, {20, 20, 20, 100, 100, 100}, 80, {5, 50, 50, 50, 50, 100},
       4, 50, 55},
  };
  return members[m];
}

// What a tap anywhere does while a prize shows.
enum class FullTap { Nothing, NextPick, Close };

}  // namespace

// The state of one chest overlay, from openChest until closeChest or removeOverlay drops it.
// isPicked runs parallel to chests, and so does awardAmount for the multi-pick members; for member
// 1 awardAmount stays empty.
struct ChestOverlay {
  int m = 1;
  FullTap fullAction = FullTap::Nothing;
  int k = 1;  // chest picture
  int picksDone = 0;
  std::vector<rt::ButtonPtr> chests;
  std::vector<int64_t> awardAmount;
  std::vector<bool> isPicked;
  TextPtr level, prizeText;
  SpritePtr caption;
  rt::ButtonPtr full, panelButton;
  rt::ObjectPtr openChest, pile;
  bool closed = false;
};

// A word whose gems pay on a DOUBLE board sparkles at once.
ShowAward::ShowAward(GameVisit& visit) : GamePart(visit) {
  // A new board starts without an award owed from the one before it.
  g.events.boardDealing.on(OnBoardDealing::Awards, [this] { dropPending(); });
  g.events.gemAwardStarted.on(OnGemAwardStarted::Award, [this] { setComboShowing(true); });
  g.events.gemsPaid.on(OnGemsPaid::Award, [this](const GemsPaid&) { setComboShowing(false); });
  g.events.gemAwardsEnded.on(OnGemAwardsEnded::Award, [this] { setComboShowing(false); });
  g.events.wordAccepted.on(OnWordAccepted::Sparkle, [this](const WordAccepted& a) {
    if (comboShowing() && boardKind(app.data.NTS) == BoardKind::Double && !a.inMatch)
      app.rt.particles().start("BOOST");
  });
}

ShowAward::~ShowAward() = default;

// Plays at most once while bigWinPlayed_ stays set, however many callers ask for it.
void ShowAward::playBigWin() {
  if (bigWinPlayed_) return;
  bigWinPlayed_ = true;
  play(g.sounds.bigAudio);
}

// multiAudio_ pairs this with stopTraceSound: a second start while the sound is on is ignored, and
// a stop without a start leaves the audio alone.
void ShowAward::startTraceSound() {
  if (multiAudio_) return;
  multiAudio_ = true;
  play(g.sounds.multiAudio, 30, -1);
}

void ShowAward::stopTraceSound(bool allSound) {
  if (!multiAudio_) return;
  if (allSound)
    app.rt.audio().stop();
  else
    app.rt.audio().stop(0);
  multiAudio_ = false;
}

// True in a match whose remaining time is known and at most 2. In solo play, or while time() is
// empty, it is false. The closing steps ask it whether to give the board back or to end the match.
bool ShowAward::matchRunningOut() {
  return g.matchGame.isOn && g.matchGame.time() && *g.matchGame.time() <= 2;
}

void ShowAward::endMatchGame() { g.matchGame.endLocal(); }

// The board and HUD shown again without resuming the clock or input, for a
// close while another award or overlay is still counted.
void ShowAward::showBoardOnly() {
  setAlpha(g.gfx.coinsGroup, 1);
  setAlpha(g.gfx.payoutGroup, 1);
  setAlpha(g.gfx.dotGroup, 1);
  setAlpha(g.txt.timeLeft, 1);
  for (GameButton* b : g.btn.all()) setAlpha(b->button, 1);
  for (SpritePtr* s : {&g.gfx.spin, &g.gfx.powerUp, &g.gfx.showStats, &g.gfx.menu}) setAlpha(*s, 1);
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.board.tile(i).tile, 1);
    setAlpha(g.board.tile(i).combo, 0.85f);
    setAlpha(g.board.tile(i).letter, 1);
  }
  setAlpha(g.board.tileGroup(), 1);
}

// showAll resumes the clock and input: only when nothing else is counted.
void ShowAward::showBoardAfterOverlay(int remaining) {
  if (remaining == 0)
    g.touchGroup.showAll();
  else
    showBoardOnly();
}

// Replaces the milestone overlay by a new one on its half-dark panel.
rt::Group* ShowAward::openOverlay(const char* name) {
  // Both kinds of milestone overlay share entry_ and bonusGroup, so at most one is up at a time.
  // The old stack entry goes before its view is removed; the caller fills the new group and then
  // pushes its own entry.
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  if (bonusGroup) bonusGroup->removeSelf();
  rt::Group* parent = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  bonusGroup = rt::newGroup(parent);
  bonusGroup->name = name;
  auto panel = rt::newImageRect(bonusGroup.get(), "PNG/darkblue400x290.png", 400, 290);
  panel->x = g.screen.W / 2;
  panel->y = g.screen.H / 2;
  panel->alpha = 0.5f;
  return bonusGroup.get();
}

// Input off raises the blocker: the overlay goes back above it.
void ShowAward::overlayToFront() {
  if (bonusGroup) bonusGroup->toFront();
}

// Coins won in a chest are kept at once: player record and board record.
void ShowAward::payPrize(int64_t prize) {
  // The win is booked before the total is read: app.data.CN takes its value from g.coins, so
  // copying it earlier would save the player record without this prize.
  g.coins.win(prize);
  g.word.addWin(prize);
  g.showMessage.updateCoins();
  setAlpha(g.gfx.messageGroup, 0);
  setAlpha(g.gfx.payoutGroup, 0);
  setAlpha(g.txt.noWord, 0);
  app.data.CN = g.coins.total();
  app.saveData();
  g.saveBoard();
}

// Stops all three, so the callers need not know which size of prize was shown last.
void ShowAward::stopChestEmitters() {
  for (const char* e : {"CHEST_1", "CHEST_2", "CHEST_3"}) app.rt.particles().stop(e);
}

// Reached from the back key, the tap-anywhere button and member 1's panel button. It takes the
// overlay down, gives the board back and ends the award count; the clock and input follow a moment
// later. A second call finds no chest, or one marked closed, and returns.
void ShowAward::closeChest() {
  // Its own reference: the step that calls this may be the one it drops.
  std::shared_ptr<ChestOverlay> c = chest_;
  if (!c || c->closed) return;
  c->closed = true;
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  stopChestEmitters();
  if (bonusGroup) bonusGroup->removeSelf();
  bonusGroup = nullptr;
  g.gfx.pickSheet = nullptr;
  g.gfx.pickData.clear();
  chest_.reset();

  // The awards left once this one ends, worked out ahead of awardEnded below. With a count of 2 it
  // is 1 and the board is merely shown; with a count of 1 it is 0 and showAll resumes play.
  const int remaining = std::max(0, g.touchGroup.awardCount() - 1);
  if (!matchRunningOut()) {
    showBoardAfterOverlay(remaining);
    g.showMessage.wordCreated(g.word.current());
    // The saved message line now holds the coins with the prizes.
    if (!g.matchGame.isOn) g.soloSave.saveTileSet();
  }
  g.touchGroup.endTouchNow();
  g.showMessage.dotsAfterTC();
  g.touchGroup.awardEnded();
  // Both steps are wrapped here and not inside the delayed step, so that a cover or a lock
  // arriving during the wait can still hold them back.
  const std::function<void()> clock = g.touchGroup.unlessCoveredSince([this] { g.resumeClock(); });
  const std::function<void()> input = g.touchGroup.unlessLockedSince([this] {
    g.touchGroup.resumeTouchNow();
    g.touchGroup.showTimer();
  });
  // Everything is asked again after the wait: another award may have opened, which then keeps the
  // clock and input stopped, and a match may have run down to its last moments, in which case it
  // is ended instead of resumed.
  after(10, [this, clock, input] {
    if (g.touchGroup.awardCount() != 0) return;
    if (g.matchGame.isOn) {
      if (!matchRunningOut()) {
        clock();
        input();
        if (app.storeBuild.postsScoresLive()) g.matchGame.sendScore();
      } else {
        endMatchGame();
      }
    } else {
      clock();
      input();
    }
  });
}

// Shows a prize that the player just opened; `size` 1 small, 2 average, 3 largest.
void ShowAward::showPrize(int64_t prize, int size, const std::string& smallText) {
  // Needs an open chest_ and its bonusGroup. It hides the closed chests, draws the open one with
  // its pile of coins, and pays the prize before returning, so closing the overlay right
  // afterwards loses nothing.
  ChestOverlay& c = *chest_;
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* grp = bonusGroup.get();
  setAlpha(c.level, 0);
  if (c.caption) c.caption->alpha = 0;
  for (auto& ch : c.chests) ch->isVisible = false;
  // The same picture number that openChest chose for the closed chests, so the opened chest
  // matches them; member 4 keeps its random one in k.
  const int pic = c.m == 1 ? 1 : c.m == 2 ? 3 : c.m == 3 ? 2 : c.k;
  c.openChest = rt::newImageRect(grp, "PNG/chestOpen" + std::to_string(pic) + ".png", 180, 160);
  c.openChest->x = W / 2 + 80;
  c.openChest->y = H / 2;
  // Indexed by size 1 to 3; slot 0 is unused.
  const float pileH[4] = {0, 50, 100, 150};
  c.pile = rt::newImageRect(grp, "PNG/coins" + std::to_string(size) + ".png", 140, pileH[size]);
  c.pile->x = W / 2 - 90;
  c.pile->y = H / 2;
  const float levelY = member(c.m).levelY;
  std::string s = formatCommas(prize);
  float y = levelY;
  if (size == 1) {
    s += smallText;
    app.rt.particles().start("CHEST_1");
  } else if (size == 2) {
    s += " Coins! (average)";
    app.rt.particles().start("CHEST_2");
  } else {
    s += " Coins! (largest)";
    play(g.sounds.tadaAudio);
    app.rt.particles().start("CHEST_3");
    // Frame 3 of the caption takes the Level text's place at the top for the largest prize.
    // nextPick sets frame 2 and moves the caption back below the Level text.
    if (c.caption) {
      c.caption->setFrame(3);
      c.caption->y = levelY;
      c.caption->alpha = 1;
      c.caption->toFront();
    }
    // Under the open chest and the pile: the caption takes the top, and
    // the line would lie over the open lid.
    y = H / 2 + 100;
  }
  // While prizeText is set, pickChest refuses further taps; nextPick clears it.
  c.prizeText = text(app, grp, s, W / 2, y, 3, 14);
  payPrize(prize);
}

// Turns the overlay from a shown prize back to the closed chests, for the members with several
// picks.
void ShowAward::nextPick() {
  ChestOverlay& c = *chest_;
  stopChestEmitters();
  const float W = g.screen.W;
  if (c.level) {
    c.level->toFront();
    c.level->alpha = 1;
  }
  if (c.caption) {
    c.caption->setFrame(2);
    c.caption->x = W / 2;
    c.caption->y = member(c.m).levelY + member(c.m).caption2;
    c.caption->alpha = 1;
  }
  // The tap-anywhere button goes idle while the player chooses, so a tap beside the chests does
  // nothing.
  c.fullAction = FullTap::Nothing;
  // pickChest raised the full-size button over everything. Bringing each chest to the front puts
  // that button below them again, so that taps reach the chests.
  for (size_t i = 0; i < c.chests.size(); ++i) {
    c.chests[i]->isVisible = true;
    c.chests[i]->alpha = c.isPicked[i] ? 0.5f : 1.f;
    c.chests[i]->toFront();
  }
  for (rt::ObjectPtr* o : {&c.openChest, &c.pile}) {
    if (*o) (*o)->removeSelf();
    *o = nullptr;
  }
  if (c.prizeText) c.prizeText->removeSelf();
  c.prizeText = nullptr;
}

// The tap on chest i. It is ignored when the overlay is gone or closed, and while a prize is still
// showing, so two quick taps cannot open two chests.
void ShowAward::pickChest(size_t i) {
  if (!chest_) return;
  ChestOverlay& c = *chest_;
  if (c.closed || c.prizeText) return;
  // Member 1 ends after one pick. With 25 valid words, draws 1, 2 and 3 pay 125, 1,250 and 2,500
  // coins, and the draw doubles as the size of the pile.
  if (c.m == 1) {
    play(g.sounds.treasureAudio);
    // The prize is drawn after the tap: which chest was tapped does not matter.
    const int r = int(app.rt.random().range(1, 3));
    const int64_t times[4] = {0, 5, 50, 100};
    showPrize(coinProduct(times[r], g.word.validCount()), r, " Coins! (small)");
    // Made after the prize, because member 1 has no full-size button: until a chest is picked,
    // tapping the panel does not close the overlay.
    c.panelButton = transparentButton(bonusGroup.get(), g.screen.W / 2, g.screen.H / 2, 400, 290,
                                      [this](rt::Button&) { closeChest(); });
    c.panelButton->name = "chestPanel";
    return;
  }
  if (c.isPicked[i]) return;
  c.isPicked[i] = true;
  ++c.picksDone;
  play(g.sounds.treasureAudio);
  const int64_t prize = c.awardAmount[i];
  // The size is read back from the amount. With 50 words, 250 is small, 5,000 is largest and 2,500
  // is average. This relies on validCount being the same as when openChest worked out the amounts.
  const int64_t n = g.word.validCount();
  const int size = prize == 5 * n ? 1 : prize == 100 * n ? 3 : 2;
  showPrize(prize, size, " coins! (small)");
  if (c.full) c.full->toFront();
  // With two picks allowed, the first prize leads to nextPick on the following tap and the second
  // one closes the overlay.
  c.fullAction = c.picksDone >= member(c.m).picks ? FullTap::Close : FullTap::NextPick;
}

// Maps a count of valid words to the award it earns. checkWordBonus settles whether there is one;
// among the special counts 25, 50 and 75 have their own chest overlay, and any other, such as 100,
// gets the fourth.
PendingAward pendingFor(int64_t n) {
  switch (checkPayout::checkWordBonus(n)) {
    case checkPayout::Milestone::LetterBonus:
      return PendingAward::LetterBonus;
    case checkPayout::Milestone::Special:
      return n == 25   ? PendingAward::ChestOne
             : n == 50 ? PendingAward::ChestTwo
             : n == 75 ? PendingAward::ChestThree
                       : PendingAward::ChestFour;
    case checkPayout::Milestone::No:
      break;
  }
  return PendingAward::None;
}

// Opens chest overlay m, 1 to 4. The pending award is cleared first, since it is now being served.
// awardStarted raises the count that closeChest lowers again.
void ShowAward::openChest(int m) {
  pending_ = PendingAward::None;
  chest_ = std::make_shared<ChestOverlay>();
  ChestOverlay& c = *chest_;
  c.m = m;
  // One draw for the whole overlay: all six chests share the picture, and showPrize uses k again
  // for the open one.
  if (m == 4) c.k = int(app.rt.random().range(1, 3));
  play(g.sounds.bonusAudio);
  g.pauseClock();
  g.touchGroup.hideTimer();
  g.touchGroup.awardStarted();
  g.touchGroup.endTouchNow();
  g.gfx.pickSheet = rt::newImageSheet("PNG/pick_chest.png", 350, 50, 3, 350, 150);
  rt::Sequence seq;
  seq.name = "pickData";
  seq.frames = {1, 2, 3};
  g.gfx.pickData = {seq};

  const float W = g.screen.W, H = g.screen.H;
  const ChestMember& mem = member(m);
  rt::Group* grp = openOverlay("chestOverlay");
  if (m > 1) {
    // Created before the chests, so it lies beneath them, and it does nothing until pickChest sets
    // fullAction.
    c.full = transparentButton(grp, W / 2, H / 2, 480, 360, [this](rt::Button&) {
      if (!chest_) return;
      if (chest_->fullAction == FullTap::NextPick)
        nextPick();
      else if (chest_->fullAction == FullTap::Close)
        closeChest();
    });
    c.full->name = "chestTapAnywhere";
  }
  c.level = text(app, grp, levelText(g), W / 2, mem.levelY, 3, 30);
  c.caption = rt::newSprite(grp, g.gfx.pickSheet, g.gfx.pickData);
  c.caption->setFrame(1);
  c.caption->x = W / 2;
  c.caption->y = mem.levelY + 55;
  const std::string closed = m == 1   ? "PNG/chest1.png"
                             : m == 2 ? "PNG/chest3.png"
                             : m == 3 ? "PNG/chest2.png"
                                      : "PNG/chest" + std::to_string(c.k) + ".png";
  for (int i = 0; i < mem.chests; ++i) {
    rt::ButtonLook look;
    look.upFile = closed;
    look.overFile = closed;
    look.width = mem.size;
    look.height = mem.size;
    const size_t idx = size_t(i);
    auto b = rt::newButton(grp, look, W / 2 + mem.xs[idx], H / 2 + mem.ys[idx],
                           [this, idx](rt::Button&) { pickChest(idx); });
    b->name = "chest" + std::to_string(i + 1);
    c.chests.push_back(b);
  }
  c.isPicked.assign(size_t(mem.chests), false);
  // The back key closes the chest at any moment, even before a pick. Prizes already shown stay
  // paid; picks not yet made are given up.
  entry_ = app.rt.stage().overlayStack().push({.name = "chestOverlay",
                                                .back = g.hold([this] { closeChest(); }),
                                                .view = bonusGroup,
                                                .owner = g.owner});
  if (m > 1) {
    // Fisher-Yates over the prize positions.
    std::vector<int> order(size_t(mem.chests) + 1);
    // Counts from 1, with slot 0 unused, to suit the random range below.
    for (int i = 1; i <= mem.chests; ++i) order[size_t(i)] = i;
    for (int i = mem.chests; i >= 2; --i)
      std::swap(order[size_t(i)], order[size_t(app.rt.random().range(1, i))]);
    // Prizes are fixed here, before any tap. For member 2 with 50 words, an order of 3, 1, 4, 2
    // gives the chests 2,500, 250, 5,000 and 2,500 coins.
    for (int i = 1; i <= mem.chests; ++i)
      c.awardAmount.push_back(
          coinProduct(int64_t(mem.prizes[size_t(order[size_t(i)] - 1)]), g.word.validCount()));
  }
  g.touchGroup.hideAll();
  overlayToFront();
}

// The name is checked as well as the entry, because entry_ may belong to a chest overlay instead.
bool ShowAward::letterBonusOpen() const {
  const rt::OverlayEntry* e = app.rt.stage().overlayStack().find(entry_);
  return e && e->name == "letterBonusOverlay";
}

// Called by the tap button and the back key; once the entry is popped, a repeated call returns at
// the first check.
void ShowAward::closeLetterBonus() {
  if (!letterBonusOpen()) return;
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  if (bonusGroup) bonusGroup->removeSelf();
  bonusGroup = nullptr;
  const int remaining = std::max(0, g.touchGroup.awardCount() - 1);
  if (!matchRunningOut()) showBoardAfterOverlay(remaining);
  g.touchGroup.awardEnded();
  // Another award is still counted, so the clock and input stay stopped here and are left to
  // whatever ends that one.
  if (remaining != 0) return;
  g.touchGroup.showTimer();
  // A word judged at once may have started a cascade, which holds the clock.
  if (!g.matchGame.isOn) {
    // The count is read again when the step runs, since an award may have started during the wait.
    after(10, g.touchGroup.unlessCoveredSince([this] {
      if (g.touchGroup.awardCount() == 0) g.soloGame.resumeTimer();
    }));
  } else if (!matchRunningOut()) {
    after(10, g.touchGroup.unlessCoveredSince([this] {
      if (g.touchGroup.awardCount() == 0) g.matchGame.resumeTimer();
    }));
  } else {
    after(15, [this] { endMatchGame(); });
  }
  // One tick after the clock's step, so that the clock is dealt with before input returns.
  after(11, g.touchGroup.unlessLockedSince([this] { g.touchGroup.resumeTouchNow(); }));
}

// Opens the letter bonus overlay. Clearing pending_ first matters because the popups' follow-on
// step opens the bonus for as long as it is pending.
void ShowAward::letterbonus() {
  pending_ = PendingAward::None;
  g.touchGroup.hideTimer();
  play(g.sounds.bonusAudio);
  g.pauseClock();
  g.touchGroup.awardStarted();
  g.touchGroup.endTouchNow();

  // The word's coin burst would fly on over the title (particles draw
  // above the scene): it has done its part once the overlay opens.
  for (const char* e : {"COIN_1", "COIN_2", "COIN_3"}) app.rt.particles().clear(e);
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* grp = openOverlay("letterBonusOverlay");
  text(app, grp, levelText(g), W / 2, H / 2 - 85, 3, 38);
  const int64_t amount = checkPayout::letterBonus(g.word.validCount());
  // The four-digit amount gets a smaller offset than the others, as it is wider.
  auto fig = text(app, grp, std::to_string(amount), W / 2, H / 2 + 20, 2, amount == 1000 ? 80 : 100);
  fig->color = rt::Color::rgb(1, 1, 0);
  fig->gradientBottom = rt::Color::rgb(1, 0.5f, 0);
  auto plus = text(app, grp, "+", 0, H / 2 + 20, 3, 40);
  plus->color = rt::Color::rgb(1, 0.78f, 0);
  // Placed after both texts exist, because it needs their widths: the right edge of the plus meets
  // the left edge of the figure. With the figure centred at 240 and 120 wide, and a plus 30 wide,
  // x is 165.
  plus->x = fig->x - fig->width() / 2 - plus->width() / 2;
  text(app, grp, "for each letter in your next word!", W / 2, H / 2 + 90, 3, 10);
  auto b = transparentButton(grp, W / 2, H / 2, 480, 360, [this](rt::Button&) { closeLetterBonus(); });
  b->name = "letterBonusClose";

  entry_ = app.rt.stage().overlayStack().push({.name = "letterBonusOverlay",
                                                .back = g.hold([this] { closeLetterBonus(); }),
                                                .view = bonusGroup,
                                                .owner = g.owner});
  g.touchGroup.hideAll();
  overlayToFront();
  if (g.matchGame.isOn && app.storeBuild.postsScoresLive()) g.matchGame.sendScore();
}

// Takes down whichever milestone overlay is up without giving anything back: the award count,
// clock, input and board are untouched, unlike in the two close methods. Marking the chest closed
// also tells anyone still holding a reference to it.
void ShowAward::removeOverlay() {
  stopChestEmitters();
  if (chest_) chest_->closed = true;
  chest_.reset();
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  if (bonusGroup) bonusGroup->removeSelf();
  bonusGroup = nullptr;
  g.gfx.pickSheet = nullptr;
}

}  // namespace tz
