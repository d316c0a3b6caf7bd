/*
 * Ties the parts of one visit together. Each part holds a reference to the visit and reaches the
 * others through it, and timers and tweens started through the helpers here carry the visit's
 * owner id. Clock and save calls go to the match game or the solo game by matchGame.isOn, read
 * anew at each call.
 */
#include "scene/game_visit.h"

namespace tz {

bool doNothing() { return true; }

std::string clockText(int64_t t, bool withHours) {
  if (t < 0) t = 0;
  auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  // Exactly 3,600 seconds still reads "60:00"; 3,661 reads "1:01:01".
  if (withHours && t > 3600) {
    const int64_t h = t / 3600, rest = t % 3600;
    return std::to_string(h) + ":" + two(rest / 60) + ":" + two(rest % 60);
  }
  return two(t / 60) + ":" + two(t % 60);
}

// ---------------------------------------------------------------- parts

GamePart::GamePart(GameVisit& visit) : g(visit), app(visit.app) {}

void GamePart::after(int64_t ms, std::function<void()> fn) {
  // Once the visit has been left no new timer starts, so fn is dropped without being run.
  if (g.hasLeft()) return;
  app.rt.timers().after(ms, std::move(fn), g.owner);
}

void GamePart::tween(const rt::ObjectPtr& o, rt::Tween t) {
  if (!o || g.hasLeft()) return;
  t.owner = g.owner;
  app.rt.to(o, std::move(t));
}

void GamePart::fadeTo(const rt::ObjectPtr& o, float from, float to, int64_t ms) {
  if (!o) return;
  // The start value is set even when the visit has been left and tween() then starts nothing.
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

GameVisit::GameVisit(App& a, GameRunState& r, rt::OwnerId o)
    : app(a),
      run(r),
      tileSet(r.tileSet),
      matchSet(r.matchSet),
      owner(o),
      board(*this),
      helpBox(*this),
      touchGroup(*this),
      showMessage(*this),
      word(*this),
      wordInput(*this),
      combo(*this),
      showAward(*this),
      scoreFx(*this),
      spinGroup(*this),
      coins(*this),
      getTiles(*this),
      soloSave(*this),
      soloGame(*this),
      changeScene(*this),
      userStats(*this),
      nextBoard(*this),
      powerUp(*this),
      matchGame(*this),
      keyHandler(*this) {
  // Both enterParts and leaveParts walk this order; a part missing here gets neither call.
  parts_ = {&touchGroup, &soloGame,   &matchGame, &keyHandler, &wordInput, &showAward,
            &helpBox,    &userStats,  &showMessage, &powerUp, &changeScene, &board,
            &word,       &combo,      &scoreFx,   &spinGroup,  &getTiles,  &soloSave,
            &nextBoard,  &coins};
}

void GameVisit::enterParts() {
  for (GamePart* p : parts_) p->enter();
}

void GameVisit::leaveParts() {
  for (GamePart* p : parts_) p->leave();
}

Achievements& GameVisit::achieveFlags() { return app.data.GCA; }

// The returned step watches alive_ without owning it: once that object is gone the step does
// nothing, so a late callback does not run s.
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

}  // namespace tz
