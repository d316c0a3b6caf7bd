/*
 * Runs the end of a solo board and the way to the next. endGame builds the end screen, rates the
 * payout and lights the stars one after another through tween callbacks; btnActive holds back NEW
 * GAME and the back key until they are done. goNext then posts, takes the screen down and calls
 * chooseTiles, which picks a notice, an advert, the boost choice or the deal by the player
 * record's SP and payout. Whichever steps come between, the next board is asked for through the
 * boardWanted event. The overlay stack entry tells late callbacks whether the screen is still up.
 */
#include "game/end_game.h"

#include <algorithm>

#include "rules/check_level.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "match/stats.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/word_input.h"
#include "game/change_scene.h"
#include "game/key_handler.h"
#include "game/power_up.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

// Star i stands over the four explosions of column i.
std::string explosion(int star, int j) {
  return "EXPLODE_" + std::to_string(star) + "_" + std::to_string(j);
}

}  // namespace

const float UserStats::kBubbleRoom = 106;
const float UserStats::kTwoLineSize = 13;

const std::array<std::vector<std::string>, 6>& UserStats::phrases() {
  static const std::array<std::vector<std::string>, 6> lists = {{
      {"Ouch!", "Pitiful.", "Bad tiles?", "Try harder.", "Poor showing.", "That hurts.",
       "Need help?", "Below par.", "Dreadful.", "A bit shoddy."},
      {"That's okay.", "Adequate.", "Not too bad.", "Alright now.", "Okie dokie.",
       "Hang in there.", "Bad tiles?", "Tough one.", "Typical.", "Work at it.",
       "That's passable.", "About average.", "Try again.", "You'll get it.", "Nice try."},
      {"Pretty Good.", "Nice one!", "Just dandy.", "Alright now.", "That's the way.",
       "Better each time.", "You're getting it.", "Keep it up.", "Fine job.", "Nice!", "Neat.",
       "Swell.", "That's it!", "Way to go!", "You're doing it!"},
      {"Kicking it!", "Good!", "Well done!", "Gnarly!", "Ace!", "Terrific!", "Wonderful!",
       "Awesome!", "Cool.", "Wicked!", "Super!", "Yay!", "Whoopeee!", "Killer!", "Sweet!"},
      {"Brilliant!", "Fabulous!", "Exceptional!", "Excellent!", "Superb!", "Outstanding!",
       "Fantastic!", "Splendid!", "Divine!", "Impressive!", "Stunning!", "Amazing!",
       "Inspiring!", "Formidable!", "Remarkable!"},
      {"Mind-blowing!", "You Brainiac!", "You Genius!", "Phenomenal!", "Extraordinary!",
       "Spectacular!", "Utterly Glorious!", "You're Supreme!", "Unbelievable!", "Sensational!",
       "Incredible!", "Astounding!", "Marvelous!", "Tremendous!", "Magnificent!"},
  }};
  return lists;
}

std::string UserStats::fairyText(int level) {
  // Out-of-range ratings are clamped, so 7 draws from the list for 5.
  const auto& list = phrases()[size_t(std::clamp(level, 0, 5))];
  // The draw is 1-based: with ten phrases, a 10 becomes index 9.
  return list[size_t(app.rt.random().range(1, int64_t(list.size())) - 1)];
}

// ---------------------------------------------------------------- stats panel

UserStats::UserStats(GameVisit& visit) : GamePart(visit) {
  g.events.boardPutBack.on(OnBoardPutBack::Stats, [this] { setTileReady(true); });
  g.events.statsShown.on(OnStatsShown::Panel, [this](const StatsShown& s) {
    app.module<Stats>().show(s.payout, g.hold([this] { close(); }));
  });
}

// Only announces the panel; the handler registered in the constructor opens it and hands it close
// as the step to run afterwards.
void UserStats::show() {
  g.btn.showStats.isActive = false;
  g.events.statsShown.emit(
      StatsShown{.payout = g.coins.currentPayout(), .inMatch = g.matchGame.isOn});
}

void UserStats::close() {
  if (!tileReady_) {
    // No board yet: the buttons must stay above the blocker to be pressed.
    g.raiseButtons();
    if (g.board.outerZone(2).rect) g.board.outerZone(2).rect->toFront();
  }
  g.events.statsClosed.emit(StatsClosed{.inMatch = g.matchGame.isOn});
}

// ---------------------------------------------------------------- end screen

// A long phrase takes two lines in the bubble rather than a tiny font.
void UserStats::fitPhrase(const TextPtr& t) {
  // Text that already fits keeps its single line and its font size.
  if (!t || t->width() <= kBubbleRoom) return;
  std::string s = t->text();
  // Breaks at the space nearest the middle. "You're getting it." has 18 characters, so mid is 9;
  // the spaces at 6 and 14 lie 3 and 5 away, and the line breaks after "You're". On a tie the
  // earlier space stays.
  const size_t mid = s.size() / 2;
  size_t best = std::string::npos;
  for (size_t k = 0; k < s.size(); ++k)
    if (s[k] == ' ' && (best == std::string::npos ||
                        (k > mid ? k - mid : mid - k) < (best > mid ? best - mid : mid - best)))
      best = k;
  if (best != std::string::npos) {
    s[best] = '\n';
    t->setText(s);
    t->align = rt::TextAlign::Center;
    t->setFont(t->font(), std::min(t->fontSize(), kTwoLineSize));
  }
  // Still needed after the break: a phrase without a space was not split, and one half may be too
  // wide.
  fitLine(t, kBubbleRoom);
}

// A line that would run past its room is drawn smaller.
void UserStats::fitLine(const TextPtr& t, float maxWidth) {
  if (t) rt::shrinkToSize(*t, maxWidth, 8);
}

// Objects are added from back to front, so the blocker comes first and the stars last. Everything
// is stored in members because dropScreen takes the screen apart piece by piece.
void UserStats::buildScreen() {
  const float W = g.screen.W, H = g.screen.H;
  const float cx = W / 2, cy = H / 2;
  const std::string font = app.myFont.name[3];
  const float base = float(app.myFont.size);
  // Above the scene's view (which stays hidden) and beneath the particle
  // layer, so the explosions show over the stars.
  rt::Group* parent = g.localGroup.group && g.localGroup.group->parent()
                          ? g.localGroup.group->parent()
                          : &app.rt.stage().overlays();
  screen = rt::newGroup(parent);
  screen->name = "endScreen";
  rt::Group* grp = screen.get();

  rt::ButtonLook clear;
  clear.upFile = clear.overFile = "PNG/transparent.png";
  clear.width = 480;
  clear.height = 360;
  // Takes the taps that miss NEW GAME, so they do not reach what lies beneath.
  auto blocker = rt::newButton(grp, clear, cx, cy, [](rt::Button&) { doNothing(); });
  blocker->name = "endBlocker";
  overlayElement[1] = blocker;
  auto box = rt::newImageRect(grp, "PNG/darkblue400x290.png", 380, 270);
  box->x = cx;
  box->y = cy;
  box->alpha = 0.5f;
  overlayElement[2] = box;

  const std::string lines[3] = {"Words:   " + formatCommas(g.word.validCount()),
                                "Payout:   " + formatCommas(g.coins.currentPayout()),
                                "Coins:   " + formatCommas(g.coins.total())};
  const float left = cx - 175;
  for (int k = 0; k < 3; ++k) {
    auto t = rt::newText(grp, lines[k], left, cy - 35 + 30.f * float(k), font, base + 12);
    t->anchorX = 0;
    // Room up to the fairy.
    fitLine(t, 230);
    overlayElement[size_t(3 + k)] = t;
  }

  fairy = rt::newImageRect(grp, "PNG/fairy124x194.png", 124, 194);
  fairy->x = cx + 118;  // inside the panel's right edge
  fairy->y = cy + 38;

  chatGroup = rt::newGroup(grp);
  // The bubble stays invisible until the last star has landed, or is shown at once when there are
  // no stars.
  chatGroup->alpha = 0;
  chat = rt::newImageRect(chatGroup.get(), "PNG/chat.png", 132, 39);
  chat->x = cx + 6;
  chat->y = cy + 100;

  rt::ButtonLook look;
  look.sheet = g.gfx.btnSheet2;
  look.upFrame = 1;
  look.overFrame = 2;
  look.width = 120;
  look.height = 40;
  auto again = rt::newButton(grp, look, cx - 115, cy + 70, [this](rt::Button&) { goNext(); });
  again->name = "NEW GAME";
  // Half transparent while goNext still refuses the tap; starsDone or the no-star case makes it
  // opaque.
  again->alpha = 0.5f;
  overlayElement[6] = again;
  auto label = rt::newText(grp, "NEW GAME", again->x, again->y, font, base + 6);
  overlayElement[7] = label;

  // Five unlit stars, 55 apart and centred: x runs from cx - 110 to cx + 110. shrinkStar and
  // starsDone switch the earned ones to frame 1.
  for (int i = 1; i <= 5; ++i) {
    auto s = rt::newSprite(grp, g.gfx.starSheet, g.gfx.starData);
    s->setFrame(2);
    s->x = cx - 110 + 55.f * float(i - 1);
    s->y = cy - 80;
    s->name = "star" + std::to_string(i);
    myStars[size_t(i)] = s;
  }
}

// Marks newly earned achievements for a rating of n stars. A higher rating brings the lower ones
// along, so five stars also set ST3_GN and ST4_GN.
void UserStats::rateAchievements(int n) {
  Achievements& a = g.achieveFlags();
  if (n == 3 && !a.ST3) a.ST3_GN = true;
  if (n == 4 && !a.ST4) a.ST3_GN = a.ST4_GN = true;
  if (n == 5 && !a.ST5) a.ST3_GN = a.ST4_GN = a.ST5_GN = true;
  const int64_t best = g.coins.bestPayout()[1].payout;
  // Skill is worked out only from an SP of 10 and a best payout of 100, and only while one of the
  // three is still open.
  if (app.data.SP >= 10 && best >= 100 && !(a.SK3 && a.SK4 && a.SK5)) {
    // The limits are exclusive: a skill of 8 earns SK3 and SK4 but not SK5.
    const int skill = checkLevel::checkSkill(g.coins.currentPayout(), app.data.SP);
    if (!a.SK3 && skill > 5) a.SK3_GN = true;
    if (!a.SK4 && skill > 7) a.SK4_GN = true;
    if (!a.SK5 && skill > 9) a.SK5_GN = true;
  }
  // achieveFlags is data.GCA itself: nothing to copy back.
}

// Clears any earlier end screen first, since buildScreen and the push below overwrite the members
// that hold its objects and its entry.
void UserStats::endGame(bool) {
  g.localGroup.setAlpha(0);
  g.showAward.stopTraceSound(true);
  btnActive = false;
  dropScreen();
  buildScreen();
  // The back key waits for the stars; then it takes the screen down and leaves.
  entry_ = app.rt.stage().overlayStack().push({.name = "end screen",
                                                .back = g.hold([this] {
                                                  if (!btnActive) return;
                                                  removeNow();
                                                  if (!g.txt.onBackCalled) g.changeScene.onBack();
                                                }),
                                                .view = screen,
                                                .letThrough = {chatGroup},
                                                .owner = g.owner});
  // The rating must precede the save and the posting, so that the new achievement flags are part
  // of both.
  stars = checkLevel::checkStar(g.coins.currentPayout(), g.tileSet.MMT);
  rateAchievements(stars);

  // Centred on the bubble's body, which ends where its tail begins.
  chatText = rt::newText(chatGroup.get(), fairyText(stars), chat->x - 6, chat->y,
                         app.myFont.name[3], float(app.myFont.size + 6));
  chatText->color = rt::Color::rgb(0.05f, 0.1f, 0.45f);
  fitPhrase(chatText);

  // With no star to animate, no callback would ever enable the button, so it is done here.
  if (stars == 0) {
    btnActive = true;
    chatGroup->alpha = 1;
    setAlpha(overlayElement[6], 1);
    app.saveData();  // the posting waits for NEW GAME
    return;
  }
  // A single bright sprite does all the animation, moving from star to star, and starts almost at
  // size zero.
  litStar = rt::newSprite(screen.get(), g.gfx.starSheet, g.gfx.starData);
  litStar->setFrame(1);
  litStar->x = myStars[1]->x;
  litStar->y = myStars[1]->y;
  litStar->xScale = litStar->yScale = 0.01f;
  growStar(1, stars);
}

// First half of a star's turn: jump to star i, burst and grow; shrinkStar follows when the tween
// completes. A star takes 300 + 150 ms, so with three stars the last one starts shrinking at 1200
// and the bubble is in full view at 1500.
void UserStats::growStar(int i, int n) {
  // A tween may complete after the screen was taken down; the chain then stops here.
  if (!isOn() || !litStar) return;
  auto& parts = app.rt.particles();
  // An explosion without a registered emitter is skipped.
  for (int j = 1; j <= 4; ++j)
    if (parts.hasEmitter(explosion(i, j))) parts.start(explosion(i, j));
  play(g.sounds.starAudio);
  play(g.sounds.tingAudio);
  litStar->x = myStars[size_t(i)]->x;
  litStar->y = myStars[size_t(i)]->y;
  litStar->xScale = litStar->yScale = 0.01f;
  litStar->toFront();
  rt::Tween grow;
  grow.time = 300;
  grow.xScale = grow.yScale = n == 1 ? 1.25f : 1.5f;
  grow.onComplete = [this, i, n](rt::DisplayObject&) { shrinkStar(i, n); };
  tween(litStar, grow);
}

void UserStats::shrinkStar(int i, int n) {
  if (!isOn() || !litStar) return;
  // Lights the star below before the moving sprite leaves it. A lone star is lit in starsDone
  // instead, when that sprite goes.
  if (n > 1) myStars[size_t(i)]->setFrame(1);
  rt::Tween shrink;
  shrink.time = 150;
  shrink.xScale = shrink.yScale = 1.f;
  if (i < n) shrink.onComplete = [this, i, n](rt::DisplayObject&) { growStar(i + 1, n); };
  tween(litStar, shrink);
  // The last star starts the bubble's fade rather than another turn, and the end of the fade
  // releases the screen.
  if (i == n) {
    rt::Tween fade;
    fade.time = 300;
    fade.alpha = 1.f;
    fade.onComplete = [this, n](rt::DisplayObject&) { starsDone(n); };
    tween(chatGroup, fade);
  }
}

// The point at which the player may act: from here both NEW GAME and the back key respond.
void UserStats::starsDone(int n) {
  if (!isOn()) return;
  btnActive = true;
  setAlpha(overlayElement[6], 1);
  dropObject(litStar);
  if (n == 1) myStars[1]->setFrame(1);
  // Saving first puts the achievement flags set by the rating into the record before they are
  // posted.
  after(500, [this] {
    app.saveData();
    g.changeScene.GCPost();
  });
}

// Returns true even when it does nothing, so an early tap is still consumed. removeNow clears
// btnActive, and a second tap therefore cannot start another board.
bool UserStats::goNext() {
  if (!btnActive || !isOn()) return true;
  g.changeScene.GCPost();
  removeNow();
  g.nextBoard.chooseTiles();
  return true;
}

void UserStats::enter() { wealth_ = int(app.data.WL); }

// The level only rises: an equal or lower one changes nothing. The record is updated in memory and
// not saved here.
void UserStats::reachWealth(int level) {
  if (wealth_ >= level) return;
  wealth_ = level;
  app.data.WL = level;
}

bool UserStats::isOn() const { return app.rt.stage().overlayStack().contains(entry_); }

// The stack entry goes first, so isOn is already false while the objects are dropped. Contents go
// before their groups, and screen, the parent of all, goes last. Slot 0 of overlayElement is
// unused, hence the stop at 1.
void UserStats::dropScreen() {
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  for (size_t k = overlayElement.size(); k-- > 1;) dropObject(overlayElement[k]);
  for (int i = 1; i <= 5; ++i) dropObject(myStars[size_t(i)]);
  dropObject(litStar);
  dropObject(fairy);
  dropObject(chat);
  dropObject(chatText);
  dropObject(chatGroup);
  dropObject(screen);
}

void UserStats::removeNow() {
  dropScreen();
  btnActive = false;
}

// ---------------------------------------------------------------- next board

void NextBoard::statsButtonRole() {
  // Below an SP of 10 the stats button offers a tip instead of the statistics, and its picture
  // changes with its action.
  const bool tip = app.data.SP < 10;
  g.btn.showStats.action = tip ? ButtonAction::ShowTip : ButtonAction::ShowStats;
  if (g.gfx.showStats) g.gfx.showStats->setFrame(tip ? 9 : 6);
}

void NextBoard::boostChoice() {
  // The choice screen leaves the view hidden; the deal shows it again.
  app.module<TopSpin>().choiceScreen(g.hold([this] { g.events.boardWanted.emit(); }), [] {},
                             g.hold([this] {
                               if (!g.txt.onBackCalled) g.changeScene.onBack();
                             }));
}

// Chooses what stands between the finished board and the next. The steps are handed on as
// callbacks, so this method returns while a notice or an advert is still open.
void NextBoard::chooseTiles() {
  PlayerRecord& data = app.data;
  const int64_t payout = g.coins.currentPayout();
  // The mark to beat depends on the board: T100 for a plain one, the board's own MPO for the other
  // kinds.
  if (data.SV && (boardKind(data.NTS) == BoardKind::Plain ? payout > data.T100
                                                       : payout > g.tileSet.MPO)) {
    // The report reads the saved board: a save that failed is tried again.
    if (g.run.tileSetUnsaved) g.run.saveTileSet(app);
    json ts;
    to_json(ts, g.tileSet);
    app.module<TopSpin>().checkTile(payout, ts);
  }
  g.touchGroup.endTouchNow();
  g.localGroup.setAlpha(0);
  // Awards leave gems and letters at other alphas, so every tile is put back to its normal look.
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.board.tile(i).tile, 0.85f);
    setAlpha(g.board.tile(i).combo, 0.85f);
    setAlpha(g.board.tile(i).letter, 1);
  }
  const int64_t SP = int64_t(data.SP);
  // Compares with the first entry of the record's table, so the payout must already have been
  // entered through recordBest. Equalling an old best counts too.
  const bool newBest =
      data.SP > 2 && payout > 100 && !data.BPT.empty() && payout == data.BPT[0].payout;
  // adsDue matters only in the branches below an SP of 6. At 4 the advert is due, after the notice
  // if there is a new best; at 8 it is ignored.
  const bool adsDue = app.isAdsOn && SP % 4 == 0;
  ShowAds& ads = app.module<ShowAds>();
  TopSpin& top = app.module<TopSpin>();
  // The back key over the notice leaves the game, as with nothing open.
  Step leave = g.hold([this] { g.keyHandler.leaveGame(); });
  if (data.SP < 6 && newBest && adsDue) {
    g.localGroup.setAlpha(0);
    app.rt.audio().stop();
    top.showHighScore(payout, g.hold([this] { continueAfterAds(); }), leave);
  } else if (data.SP < 6 && newBest) {
    top.showHighScore(payout, g.hold([this] { continueNext(); }), leave);
  } else if (data.SP < 6 && adsDue) {
    g.localGroup.setAlpha(0);
    app.rt.audio().stop();
    ads.nextActionNone();
    ads.show(g.hold([this] { continueNext(); }), "full");
  } else if (data.SP < 6) {
    // Nothing to show in between, so the deal is asked for directly.
    g.events.boardWanted.emit();
  } else if (newBest) {
    // From an SP of 6 on, the boost choice comes next, after the notice if there is one.
    top.showHighScore(payout, g.hold([this] {
      app.module<ShowAds>().closeLoad();
      app.module<ShowAds>().resetVungleView();
      boostChoice();
    }), leave);
  } else {
    ads.closeLoad();
    ads.resetVungleView();
    boostChoice();
  }
  statsButtonRole();
}

// Follows the new-best notice when an advert is due as well, and passes on to continueNext.
void NextBoard::continueAfterAds() {
  app.module<ShowAds>().nextActionNone();
  app.module<ShowAds>().show(g.hold([this] { continueNext(); }), "full");
}

// Last step after a notice or an advert: the advert state is cleared and the view, hidden in
// chooseTiles, is shown again before the board is asked for.
void NextBoard::continueNext() {
  ShowAds& ads = app.module<ShowAds>();
  ads.closeLoad();
  ads.resetVungleView();
  if (ads.vornOn) ads.clearVornAds();
  g.localGroup.setAlpha(1);
  g.events.boardWanted.emit();
}

}  // namespace tz
