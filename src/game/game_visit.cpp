/*
 * Builds the parts of one visit to the game scene, binds them to the visit's references and passes
 * the scene's enter and exit on to them. Parts reach each other and the shared handles through the
 * visit, and arm timers and tweens through GamePart under the visit's owner id. leave() drops the
 * token alive_, and from then on held steps, after() and tween() do nothing. The clock and save
 * calls go to the match or to the solo game, as matchGame.isOn decides.
 */
#include "game/game_visit.h"

#include "game/game_events.h"

#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/get_tiles.h"
#include "game/help_box.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/change_scene.h"
#include "game/end_game.h"
#include "game/key_handler.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

bool doNothing() { return true; }

// Negative times show as 00:00. With hours, 3725 gives 1:02:05; without them the minutes run on,
// giving 62:05. Exactly 3600 is not above the limit, so it reads 60:00 in both forms.
std::string clockText(int64_t t, bool withHours) {
  if (t < 0) t = 0;
  auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (withHours && t > 3600) {
    const int64_t h = t / 3600, rest = t % 3600;
    return std::to_string(h) + ":" + two(rest / 60) + ":" + two(rest % 60);
  }
  return two(t / 60) + ":" + two(t % 60);
}

// ---------------------------------------------------------------- parts

GamePart::GamePart(GameVisit& visit) : g(visit), app(visit.app) {}

void GamePart::after(int64_t ms, std::function<void()> fn) {
  if (g.hasLeft()) return;
  app.rt.timers().after(ms, std::move(fn), g.owner);
}

void GamePart::tween(const rt::ObjectPtr& o, rt::Tween t) {
  if (!o || g.hasLeft()) return;
  t.owner = g.owner;
  app.rt.to(o, std::move(t));
}

// The start alpha is set at once, even when tween() then declines because the visit has been left.
// A null object is turned away before it is touched.
void GamePart::fadeTo(const rt::ObjectPtr& o, float from, float to, int64_t ms) {
  if (!o) return;
  o->alpha = from;
  rt::Tween tw;
  tw.time = ms;
  tw.alpha = to;
  tween(o, tw);
}

void GamePart::play(const rt::SoundHandle& s, int channel, int loops) {
  if (s) app.rt.audio().play(s, channel, loops);
}

// ---------------------------------------------------------------- visit

// Every part of one visit, in one block so the visit's header names them
// only by declaration. Built in this order, gone in the reverse one.
struct GameVisit::Parts {
  // The parts are built while the visit itself is half made: its events are ready, but alive_ and
  // the references to the parts are set later. A part's constructor may keep g and register on
  // g.events, but must not call another part, hold() or hasLeft().
  explicit Parts(GameVisit& g)
      : board(g),
        helpBox(g),
        touchGroup(g),
        showMessage(g),
        word(g),
        wordInput(g),
        combo(g),
        showAward(g),
        scoreFx(g),
        spinGroup(g),
        coins(g),
        getTiles(g),
        soloSave(g),
        soloGame(g),
        changeScene(g),
        userStats(g),
        nextBoard(g),
        powerUp(g),
        matchGame(g),
        keyHandler(g) {}
  GameBoard board;
  HelpBox helpBox;
  TouchGroup touchGroup;
  ShowMessage showMessage;
  Word word;
  WordInput wordInput;
  Combo combo;
  ShowAward showAward;
  ScoreFx scoreFx;
  SpinGroup spinGroup;
  Coins coins;
  GetTiles getTiles;
  SoloSave soloSave;
  SoloGame soloGame;
  ChangeScene changeScene;
  UserStats userStats;
  NextBoard nextBoard;
  PowerUp powerUp;
  MatchGame matchGame;
  KeyHandler keyHandler;
};

GameVisit::GameVisit(App& a, GameRunState& r, rt::OwnerId o)
    : app(a),
      run(r),
      tileSet(r.tileSet),
      matchSet(r.matchSet),
      owner(o),
      events_(std::make_unique<GameEvents>()),
      events(*events_),
      parts_(std::make_unique<Parts>(*this)),
      board(parts_->board),
      helpBox(parts_->helpBox),
      touchGroup(parts_->touchGroup),
      showMessage(parts_->showMessage),
      word(parts_->word),
      wordInput(parts_->wordInput),
      combo(parts_->combo),
      showAward(parts_->showAward),
      scoreFx(parts_->scoreFx),
      spinGroup(parts_->spinGroup),
      coins(parts_->coins),
      getTiles(parts_->getTiles),
      soloSave(parts_->soloSave),
      soloGame(parts_->soloGame),
      changeScene(parts_->changeScene),
      userStats(parts_->userStats),
      nextBoard(parts_->nextBoard),
      powerUp(parts_->powerUp),
      matchGame(parts_->matchGame),
      keyHandler(parts_->keyHandler) {
  // A new part has to be added here as well as to Parts, or it is built but gets no enter() or
  // leave().
  order_ = {&touchGroup, &soloGame,   &matchGame, &keyHandler, &wordInput, &showAward,
            &helpBox,    &userStats,  &showMessage, &powerUp, &changeScene, &board,
            &word,       &combo,      &scoreFx,   &spinGroup,  &getTiles,  &soloSave,
            &nextBoard,  &coins};
}

// Defined here because the header only declares Parts and GameEvents, and unique_ptr needs the
// full types to delete them.
GameVisit::~GameVisit() = default;

void GameVisit::enterParts() {
  for (GamePart* p : order_) p->enter();
}

void GameVisit::leaveParts() {
  for (GamePart* p : order_) p->leave();
}

Achievements& GameVisit::achieveFlags() { return app.data.GCA; }

// The returned step holds a weak reference to alive_ and tests it before running s, so it may
// outlive the visit. An empty step is accepted and does nothing.
Step GameVisit::hold(Step s) const {
  return [alive = std::weak_ptr<int>(alive_), s = std::move(s)] {
    if (!alive.expired() && s) s();
  };
}

void GameVisit::pauseClock() {
  if (matchGame.isOn)
    matchGame.pauseTimer();
  else
    soloGame.pauseTimer();
}

void GameVisit::resumeClock() {
  if (matchGame.isOn)
    matchGame.resumeTimer();
  else
    soloGame.resumeTimer();
}

void GameVisit::saveBoard() {
  if (matchGame.isOn)
    matchGame.saveNow();
  else
    soloSave.saveTileSet();
}

void GameVisit::raiseButtons() {
  if (gfx.blockTouch) gfx.blockTouch->toFront();
  for (GameButton* b : btn.all())
    if (b->button) b->button->toFront();
  for (SpritePtr* icon : {&gfx.spin, &gfx.powerUp, &gfx.showStats, &gfx.menu})
    if (*icon) (*icon)->toFront();
}

}  // namespace tz
