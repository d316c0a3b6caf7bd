/*
 * Plays a two-player match inside a game visit, either live through a session or turn by turn
 * through a saved record and the network's match data. enterMatch() clears the last match and
 * hands over to gpgs or gc, which show the players and then call putBoard() to lay g.matchSet on
 * the tiles. A one-second timer counts time_ down and ends the match through endLocal(), after
 * which a result screen leads back to the lobby. isOn says a match is in play and ended that it is
 * over here; saving, ending and the clock test these flags, so they must be set before the screens
 * and events that follow.
 */
#include "game/match_game.h"

#include <algorithm>

#include "shell/format_commas.h"
#include "game/game_visit.h"
#include "game/game_events.h"
#include "match/match_net.h"
#include "match/match_record.h"
#include "match/turn_end.h"
#include "platform/core/button.h"
#include "shell/popup.h"
#include "store/high_score_notice.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/get_tiles.h"
#include "game/score_fx.h"
#include "game/show_award.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/change_scene.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz {

namespace {

// The small blue button of the match screens (Next, Quit, Done).
rt::ButtonLook smallButtonLook(const App& app, const std::string& label) {
  // The sheet holds two 56 by 34 frames one above the other, hence its size of 56 by 68.
  rt::ButtonLook look = rt::sheetLook(rt::newImageSheet("PNG/btnBlue56x34.png", 56, 34, 2, 56, 68), 56, 34);
  look.label = label;
  look.font = app.myFont.name[3];
  look.fontSize = float(app.myFont.size + 6);
  return look;
}

constexpr const char* kWentWrong = "Something went wrong.  Please try again.";

// A missing key, a value that is not a string and an extra that is not an object all give an empty
// string, so callers need to test for empty only. The checks come before e[k] because indexing a
// const json with an absent key is undefined.
std::string extraText(const App& app, const char* k) {
  const json& e = app.myMatch.extra;
  return e.is_object() && e.contains(k) && e[k].is_string() ? e[k].get<std::string>() : std::string();
}

}  // namespace

// The match reacts to three events, and each handler ignores those raised outside a match. Closing
// the statistics repaints the clock but does not set it counting again. An accepted word saves the
// board unless its gems are still turning, when the tiles are not yet in their final state.
MatchGame::MatchGame(GameVisit& visit) : GamePart(visit), gpgs(*this), gc(*this) {
  g.events.statsShown.on(OnStatsShown::Clock, [this](const StatsShown& s) {
    if (s.inMatch) pauseTimer();
  });
  g.events.statsClosed.on(OnStatsClosed::Clock, [this](const StatsClosed& s) {
    if (s.inMatch) showTime();
  });
  g.events.wordAccepted.on(OnWordAccepted::Save, [this](const WordAccepted& a) {
    if (a.inMatch && !a.gemsTurning) saveNow();
  });
}
MatchGame::~MatchGame() = default;

// ---------------------------------------------------------------- entry

void MatchGame::enterMatch() {
  // Every per-match field starts again: a new entry is a new match.
  entry_ = std::make_shared<int>(0);
  // The session goes before the flags are cleared, so no hook of the last match is left to set
  // them again.
  gpgs.dropSession();
  gpgs.gameOn = gpgs.stillwaiting = false;
  gc.end_.reset();
  gc.userWon = gc.tied = false;
  gc.passedTurn_ = false;
  gc.endPending_ = false;
  time_.reset();
  newGame = false;
  matchID = opID = roomID = "";
  status = matchnet::MatchStatus::Unknown;
  meStatus = opStatus = matchnet::SeatStatus::Unknown;
  opAlias = "TBD";
  opName = "-";
  userScore = opScore = userIndex = opIndex = 0;
  isHost = indicatorOn_ = checkStatusOn = false;
  // The two flags behind the checking entry were cleared directly above, not through their
  // setters, so the overlay stack is brought into line here.
  syncCheckingEntry();
  ended = false;
  userID = app.myMatch.userID;
  userAlias = app.myMatch.userAlias;
  if (realtime())
    gpgs.enter();
  else
    gc.enter();
}

// The session leaves its room before dropSession() lets go of it, since dropSession() itself only
// forgets the pointer and releases the link.
void MatchGame::leaveScene() {
  if (gpgs.session_) gpgs.session_->leave();
  gpgs.dropSession();
  // A fresh token expires the ones that pending network answers hold, so a late answer returns at
  // its own check instead of opening a screen.
  entry_ = std::make_shared<int>(0);
  cancelTimer();
  dropScreen(screen);
  dropScreen(waiting);
  dropScreen(waitGroup);
  // The native indicator is switched off only when this match switched it on, so one that belongs
  // to something else is left alone.
  if (indicatorOn_) setIndicator(false);
  setCheckStatus(false);
}

// A new match board, or a finished match: its powerup uses start again. A
// resumed game keeps them.
void MatchGame::resetPowerupCounts() {
  for (int k = 0; k < 3; ++k) app.data.POM[size_t(k)] = 0;
}

// The match cannot start here: a box, then back to the lobby.
void MatchGame::refuse(const std::string& why) {
  // The reason goes to the log; the player sees the same general text whatever it was.
  app.log("match: cannot start: " + why);
  Step close = g.hold([this] {
    app.popup().closeOK();
    toLobby();
  });
  app.popup().OK.show(240, 160, kWentWrong, close);
}

// ---------------------------------------------------------------- clock

void MatchGame::startTimer() {
  // Does nothing once the scene has been left or the match has ended, so a late caller cannot set
  // a finished match ticking. A timer that is already armed is cancelled first, or two would run
  // and take two seconds off for each one that passes.
  if (g.hasLeft() || ended) return;
  timerOn_ = true;
  if (checkTime) app.rt.timers().cancel(checkTime);
  checkTime = app.rt.timers().start(1000, [this](const rt::TimerEvent&) { checkNow(); }, 0, g.owner);
}

void MatchGame::cancelTimer() {
  timerOn_ = false;
  if (checkTime) app.rt.timers().cancel(checkTime);
  checkTime = 0;
}

// Only the flag is cleared: the timer itself keeps ticking and checkNow() keeps repainting, but no
// time is taken off. resumeTimer() therefore has just the flag to set and arms no timer of its
// own.
void MatchGame::pauseTimer() { timerOn_ = false; }

void MatchGame::checkNow() {
  // The end comes on the tick after 0 has been shown. With 2 seconds left, the ticks leave 1, then
  // 0, and the third one ends the match. A running clock with no time_ at all also ends on its
  // first tick.
  if (timerOn_ && time_ && *time_ > 0) {
    *time_ -= 1;
  } else if (timerOn_) {
    // The timer is stopped and the record set to no time left before the end runs, so the end
    // cannot be reached again from the next tick and any save it makes carries 0.
    cancelTimer();
    time_ = 0;
    g.matchSet.MT = 0;
    endLocal();
  }
  showTime();
}

void MatchGame::resumeTimer() {
  if (ended || timerOn_) return;  // counting, or the game is over here
  // A game with 2 seconds or less is ended rather than resumed: 3 goes on counting, 2 is over at
  // once. Without a time_ no board has been put up yet and nothing happens.
  if (time_ && *time_ > 2) {
    timerOn_ = true;
    // showTime() does not paint a clock that is not fully opaque, so the text has to be opaque
    // again for the count to be seen.
    setAlpha(g.txt.timeLeft, 1);
  } else if (time_) {
    endLocal();
  }
}

void MatchGame::showTime() {
  const TextPtr& t = g.txt.timeLeft;
  // A clock that is hidden or still fading keeps its old text, and so does one whose game is
  // already being left.
  if (!t || t->alpha < 0.999f || g.txt.onBackCalled) return;
  t->setText(clockText(time_.value_or(0)));
  t->anchorX = 1;  // right end inside the payout strip
  t->x = g.screen.W / 2 + 229;
}

bool MatchGame::realtime() const { return app.storeBuild.matches() == StorePolicy::Matches::Realtime; }

bool MatchGame::turnBased() const { return app.storeBuild.matches() == StorePolicy::Matches::TurnBased; }

void MatchGame::endLocal() {
  if (realtime())
    gpgs.showOver();
  else
    gc.gameOver();
}

// ---------------------------------------------------------------- screens

void MatchGame::setIndicator(bool on) {
  indicatorOn_ = on;
  app.rt.native().setActivityIndicator(on);
  syncCheckingEntry();
}

void MatchGame::setCheckStatus(bool on) {
  checkStatusOn = on;
  syncCheckingEntry();
}

// One overlay entry stands for both the indicator and the status check, and is there while either
// is on. When the stack already agrees, the call returns, so repeated switching neither stacks a
// second entry nor removes one that the other flag still needs.
void MatchGame::syncCheckingEntry() {
  rt::OverlayStack& stack = app.rt.stage().overlayStack();
  const bool due = indicatorOn_ || checkStatusOn;
  if (due == stack.contains(checkingEntry_)) return;
  stack.pop(checkingEntry_);
  checkingEntry_ = 0;
  if (!due) return;
  rt::OverlayEntry e;
  e.name = "match:checking";
  e.back = g.hold([this] { checkingBack(); });
  e.blocksInput = false;  // the indicator's own cover keeps taps off
  e.owner = g.owner;
  checkingEntry_ = stack.pushBelow(std::move(e));
}

// A spin that runs stops first and leaves; before play starts the key does
// nothing; then the wait ends in the lobby.
void MatchGame::checkingBack() {
  if (g.spinGroup.spinOn()) {
    g.txt.backKeyTapped = true;
    return;
  }
  // Before play the key does nothing, but a real-time start still looking
  // for its opponent is left, room and all, so the opponent hears it.
  if (g.txt.noBackKey && !gpgs.starting()) return;
  // Taken before toLobby(), so that the test rests on the state the key press found. It is true
  // when the status check alone, without the indicator, kept the entry open.
  const bool handshake = !indicatorOn_;
  toLobby();
  if (handshake) app.rt.native().setActivityIndicator(false);
}

// The handle screen serves the players, result and status screens in turn. The group's name tells
// which one it holds, and the stack entry tells whether it is still open.
bool MatchGame::playersShowing() const {
  return screen && screen->name == "match:vs" && app.rt.stage().overlayStack().contains(screenEntry_);
}

bool MatchGame::resultGroupShowing() const {
  return screen && (screen->name == "match:result" || screen->name == "match:status") &&
         app.rt.stage().overlayStack().contains(screenEntry_);
}

bool MatchGame::waitGroupShowing() const { return app.rt.stage().overlayStack().contains(waitGroupEntry_); }

// Picks the entry by the address of the handle, not by the group it points to, so it also works
// while the handle is empty. Callers must pass the member itself: a copy of waiting or waitGroup
// would fall through to screenEntry_.
rt::OverlayStack::Id& MatchGame::entryOf(rt::GroupPtr& grp) {
  return &grp == &waiting ? waitingEntry_ : &grp == &waitGroup ? waitGroupEntry_ : screenEntry_;
}

// May be called with nothing open: an empty handle is skipped and the id is cleared either way.
// The entry leaves the stack first, so the stack does not keep a view that has been removed.
void MatchGame::dropScreen(rt::GroupPtr& grp) {
  rt::OverlayStack::Id& id = entryOf(grp);
  app.rt.stage().overlayStack().pop(id);
  id = 0;
  if (grp) grp->removeSelf();
  grp.reset();
}

// The handle must already hold its group, whose name and view go into the entry. An entry still
// registered for the same handle is popped first, so each handle has at most one.
void MatchGame::cover(rt::GroupPtr& grp, std::function<void()> back) {
  rt::OverlayStack& stack = app.rt.stage().overlayStack();
  rt::OverlayStack::Id& id = entryOf(grp);
  stack.pop(id);
  rt::OverlayEntry e;
  e.name = grp->name;
  e.back = g.hold(std::move(back));
  e.view = grp;
  // The boxes a screen opens (the quit question) are drawn over it.
  e.letThrough = {app.rt.stage().overlaysPtr()};
  e.owner = g.owner;
  id = stack.push(std::move(e));
}

// Replaces whatever screen was open and makes the back key run remove, then go to the lobby. The
// returned pointer is owned by screen and is good until the next dropScreen(screen).
rt::Group* MatchGame::openScreen(const std::string& name, void (MatchGame::*remove)()) {
  dropScreen(screen);
  screen = newScreen(name);
  cover(screen, [this, remove] {
    (this->*remove)();
    toLobby();
  });
  return screen.get();
}

// The group hangs on the stage's scenes and not on the local group, so it stays visible when the
// local group's alpha is set to 0. It is drawn but not yet known to the overlay stack; the caller
// does that with cover().
rt::GroupPtr MatchGame::newScreen(const std::string& name, bool dim) {
  auto grp = rt::newGroup(&app.rt.stage().scenes());
  grp->name = name;
  const float cx = g.screen.W / 2, cy = g.screen.H / 2;
  if (dim) {
    auto back = rt::newImageRect(grp.get(), "PNG/darkblue400x290.png", 400, 290);
    back->x = cx;
    back->y = cy;
    back->alpha = 0.45f;
    auto title = rt::newImageRect(grp.get(), "PNG/match_game.png", 300, 72);
    title->x = cx;
    title->y = cy - 110;
  }
  return grp;
}

TextPtr MatchGame::line(rt::Group* grp, const std::string& s, float y, int plus) {
  return rt::newText(grp, s, g.screen.W / 2, y, app.myFont.name[3], float(app.myFont.size + plus));
}

// Each phase of the touch is taken, so none of it reaches what lies below, but fn runs on the
// release alone and so once a tap. fn is held here, so callers can pass a bare step.
void MatchGame::tapAnywhere(rt::Group* grp, std::function<void()> fn, float x, float y) {
  auto hit = rt::newHitRect(grp, x, y, 480, 360);
  hit->name = "match:tap";
  hit->setTouchListener([fn = g.hold(std::move(fn))](rt::TouchEvent& e) {
    if (e.phase == rt::TouchPhase::Ended) fn();
    return true;
  });
}

void MatchGame::removePlayers() {
  dropScreen(screen);
}

void MatchGame::removeResultGroup() {
  dropScreen(screen);
}

void MatchGame::removeWaitGroup() {
  dropScreen(waitGroup);
}

void MatchGame::fireworks() {
  namespace fw = fireworks;
  rt::Particles& parts = app.rt.particles();
  // The particle types may exist from an earlier win, so they are created once and then used
  // again.
  if (!parts.hasType("StarsAndSmoke")) parts.createType("StarsAndSmoke", fw::starsAndSmoke());
  if (!parts.hasType("Explosion")) parts.createType("Explosion", fw::explosion());
  const float cx = g.screen.W / 2, cy = g.screen.H / 2;
  for (int k = 1; k <= 5; ++k) {
    const std::string name = fw::emitterName(k);
    parts.createEmitter(name, cx + fw::kBursts[k].dx, cy + fw::kBursts[k].dy, 0, false);
    parts.attach(name, "StarsAndSmoke", 3, 0);
    parts.attach(name, "Explosion", 25, 0);
  }
  // Each burst sets new colours just before it starts, because the colours belong to the two types
  // that all five emitters share. The emitter is looked up again by name, since the later bursts
  // run from timers and it may have gone by then.
  auto burst = [this](int k) {
    play(g.sounds.fireworksAudio);
    // One engine serves all bursts and is seeded on the first one; seeding from it anew each time
    // is not needed.
    static std::minstd_rand eng{std::random_device{}()};
    rt::Particles& p = app.rt.particles();
    p.setTypeStartColor("StarsAndSmoke", fw::brightColor(eng));
    p.setTypeStartColor("Explosion", fw::brightColor(eng));
    const std::string name = fw::emitterName(k);
    if (p.hasEmitter(name)) p.startOnce(name);
  };
  burst(1);
  for (int k = 2; k <= 5; ++k) after(kBurstAt[k], [burst, k] { burst(k); });
}

// A later match may have written its own file by then: only this match's
// file goes.
void MatchGame::removeJson() {
  // The timer is set on the runtime directly, without the visit's owner, so that it still fires
  // after the scene has been left. For that reason it captures the App and a copy of the id, and
  // nothing of this object. A file that does not load is removed too.
  App* a = &app;
  const std::string id = matchID;
  app.rt.after(1000, [a, id] {
    auto r = loadMatchSet(*a);
    if (!r || r->ID == id) removeMatchSet(*a);
  });
}

void MatchGame::stopTwinkles() {
  g.showAward.stopTraceSound();
  rt::Particles& p = app.rt.particles();
  for (int i = 1; i <= kTileCount; ++i) {
    setAlpha(g.gfx.numX[size_t(i)], 0);
    setAlpha(g.txt.numX[size_t(i)], 0);
    const std::string name = "STAR_" + std::to_string(i);
    if (p.hasEmitter(name)) {
      p.stop(name);
      p.setRate(name, "Twinkle", 38);
    }
  }
}

// The match record on the tiles and the counters, then the clock intro.
void MatchGame::putBoard(bool special) {
  // Serves new and resumed boards alike: what the record holds of time, payout, multipliers and
  // used words is put back before the tiles are shown. special reaches the run only when the board
  // spins.
  MatchSetRecord& r = g.matchSet;
  g.soloGame.removeIntro();
  dropScreen(screen);  // nothing of a match screen stays over the board
  setIndicator(false);
  g.localGroup.setAlpha(1);
  g.touchGroup.endTouchNow();
  time_ = r.MT;
  g.coins.setPayout(r.CPO);
  g.word.setMultipliers(r.CMX, r.CMN);
  // The count is limited to the words really there, so the copy below stays inside the list: a CWC
  // of 5 with 3 words in CWT copies 3, and a negative one copies none.
  const size_t n = size_t(std::clamp<int64_t>(r.CWC, 0, int64_t(r.CWT.size())));
  g.word.resume(r.CWC, {r.CWT.begin(), r.CWT.begin() + ptrdiff_t(n)});
  // A record whose letter and gem lists do not pass this check leaves the tiles with what they
  // had. The indexing below relies on it, as it reads one value of each list for every tile.
  const bool sound = validBoard(r.CLTT, r.CCB);
  for (int i = 1; i <= kTileCount; ++i) {
    const Tile& t = g.board.tile(i);
    if (t.tile) t.tile->setFrame(1);
    g.board.select(i, false);
    if (sound) {
      g.board.setLetter(i, r.CLTT[size_t(i - 1)]);
      g.board.setCombo(i, r.CCB[size_t(i - 1)]);
    }
  }
  g.btn.powerUp.isActive = true;
  g.events.boardPutBack.emit();
  fadeTo(g.gfx.coinsGroup, 0, 1, 1500);
  fadeTo(g.gfx.payoutGroup, 0, 1, 1500);
  fadeTo(g.gfx.dotGroup, 0, 1, 1500);
  g.showMessage.putBackLine(r.CMSG);
  g.wordInput.forgetTrace();
  // A payout above 0 means that the board has been played on, so its tiles fade in where they
  // were. At 0 it is treated as a new board and gets its opening spin.
  if (r.CPO > 0) {
    for (int i = 1; i <= kTileCount; ++i) {
      fadeTo(g.board.tile(i).combo, 0, 0.5f, 1500);
      fadeTo(g.board.tile(i).letter, 0, 1, 1500);
    }
  } else {
    g.run.special = special;
    g.spinGroup.spinBoard();
  }
  g.soloGame.clockIntro(realtime() ? IntroClock::Realtime : IntroClock::TurnBased);
}

// ---------------------------------------------------------------- real-time

void MatchGpgs::enter() {
  // The game stays hidden until putBoard() brings its alpha back. A start needs a new match from
  // the lobby, a room, an opponent and a signed-in player; the first of these that is lacking is
  // the one logged.
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  g.localGroup.setAlpha(0);
  gameOn = false;
  g.scoreFx.pcCreate();
  m.isOn = true;
  m.roomID = extraText(app, "roomID");
  m.opID = extraText(app, "opID");
  m.isHost = app.myMatch.extra.value("isHost", false);
  m.resetPowerupCounts();
  if (!app.myMatch.newGame || m.roomID.empty() || m.opID.empty() || m.userID.empty()) {
    m.refuse(!app.myMatch.newGame ? "no new match from the lobby"
             : m.roomID.empty()   ? "no room"
             : m.opID.empty()     ? "no opponent"
                                  : "not signed in");
    return;
  }
  m.setIndicator(true);
  m.newGame = true;
  m.opName = "-";
  m.opScore = 0;
  sendNames();
}

// The session reports back through these hooks. Its owner is the run, through realtimeLink, while
// session_ is a plain pointer beside it; the two are set here and cleared together in
// dropSession(), or session_ would dangle.
void MatchGpgs::sendNames() {
  MatchGame& m = m_;
  RealtimeSession::Hooks h;
  h.decided = [this](bool host) { showplayers(host); };
  h.boardArrived = [this] { boardArrived(); };
  h.opBegan = nullptr;
  h.scoreChanged = [this] { m_.opScore = session_->protocol().opScore(); };
  h.opDone = [this] { opDone(); };
  h.timedOut = [this] { timedOut(); };
  dropSession();
  auto s = std::make_shared<RealtimeSession>(m.app, std::move(h), timing, myNumForTests);
  session_ = s.get();
  m.g.run.realtimeLink = std::move(s);
  // Switched on before start(), so that a hook which runs from inside it finds the status check on
  // and can switch it off.
  m.setCheckStatus(true);
  session_->start();
}

void MatchGpgs::dropSession() {
  session_ = nullptr;
  m_.g.run.realtimeLink.reset();
}

// The session has left its room already; what the start put up goes, and
// the box leads back to the lobby.
void MatchGpgs::timedOut() {
  MatchGame& m = m_;
  m.cancelTimer();
  m.setCheckStatus(false);
  m.setIndicator(false);
  m.removePlayers();
  removeWaiting();
  stillwaiting = false;
  m.refuse("no start with the opponent (no answer in time, or it left before play)");
}

bool MatchGpgs::starting() const { return session_ && !session_->protocol().decided(); }

// Runs when the session has settled who hosts, and that answer replaces the one from the lobby.
// The host deals before the players screen opens, so its board is ready by the tap; the other side
// may still be waiting for the board to arrive.
void MatchGpgs::showplayers(bool host) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  m.setCheckStatus(false);
  m.isHost = host;
  app.myMatch.extra["isHost"] = false;
  m.opName = session_->protocol().opName();
  if (m.newGame && host) {
    prepare();
    m.newGame = false;
    app.myMatch.newGame = false;
  }
  m.openScreen("match:vs", &MatchGame::removePlayers);
  const float cy = g.screen.H / 2;
  rt::Group* grp = m.screen.get();
  m.line(grp, extraText(app, "firstName"), cy - 40, 16);
  m.line(grp, "vs", cy, 16);
  m.line(grp, m.opName, cy + 40, 16);
  auto next = [this] {
    m_.removePlayers();
    // The two sides of this test meet in boardArrived(). With the tiles here, play starts now;
    // without them stillwaiting is set, which tells boardArrived() to start the game itself.
    if (session_ && session_->protocol().tileReady()) {
      stillwaiting = false;
      start();
    } else {
      stillwaiting = true;
      showWaiting();
    }
  };
  m.tapAnywhere(grp, next, g.screen.W / 2, cy);
  const rt::ButtonLook look = smallButtonLook(app, "Next");
  auto b = rt::newButton(grp, look, g.screen.W / 2 + 150, cy + 110,
                         [fn = g.hold(next)](rt::Button&) { fn(); });
  b->alpha = 0.85f;
  b->name = "match:next";
  m.setIndicator(false);
  g.txt.noBackKey = false;
}

void MatchGpgs::showWaiting() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  m.dropScreen(m.waiting);
  m.waiting = m.newScreen("match:waiting", false);
  m.cover(m.waiting, [this] { m_.toLobby(); });
  auto back = rt::newImageRect(m.waiting.get(), "PNG/darkblue320x140.png", 320, 140);
  back->x = g.screen.W / 2;
  back->y = g.screen.H / 2;
  back->alpha = 0.5f;
  m.line(m.waiting.get(), "Waiting for the tiles...", g.screen.H / 2, 16);
  m.setIndicator(true);
}

void MatchGpgs::removeWaiting() { m_.dropScreen(m_.waiting); }

// Counts the game, deals into the run's match record and hands that record to the session. A count
// below 1 is taken as 0, so 0.5 becomes 1 while 4 becomes 5. The buttons are off until the board
// is up, when putBoard() turns the power-up button on again.
void MatchGpgs::prepare() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  g.touchGroup.endTouchNow();
  if (app.data.SP < 1) app.data.SP = 0;
  app.data.SP = app.data.SP + 1;
  MatchSetRecord& r = g.getTiles.newGoogleMatch();
  setAlpha(g.gfx.messageGroup, 1);
  for (GameButton* b : g.btn.all()) b->isActive = false;
  session_->hostDeal(r);
}

void MatchGpgs::boardArrived() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  g.matchSet = session_->protocol().board();
  if (app.data.SP < 1) app.data.SP = 0;
  app.data.SP = app.data.SP + 1;
  // While the player is still on the players screen nothing more happens here: the board is
  // stored, and the tap on that screen starts it.
  if (stillwaiting) {
    stillwaiting = false;
    removeWaiting();
    m.setIndicator(false);
    m.newGame = false;
    app.myMatch.newGame = false;
    start();
  }
}

void MatchGpgs::start() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  // Both the tap on the players screen and boardArrived() can lead here. gameOn lets the first one
  // through, so the board is put up once.
  if (gameOn || !session_) return;
  session_->playStarted();
  gameOn = true;
  m.putBoard(false);
  g.txt.noBackKey = false;
}

// Sends the running score during play only; after the end the final score has gone out through
// endLocal() and must not be followed by another.
void MatchGpgs::sendScore() {
  if (session_ && m_.isOn && !m_.ended) session_->sendScore(m_.g.coins.currentPayout());
}

void MatchGpgs::showOver() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  if (m.ended || !m.isOn) return;
  // Set before anything else, so a second call returns at the test above and neither resumeTimer()
  // nor startTimer() can set the clock going during the steps below.
  m.ended = true;
  m.cancelTimer();
  app.popup().closeYesNo();
  g.events.matchEnded.emit();
  // The payout is read after the matchEnded event, so a change that a listener makes to it is part
  // of the score the session gets.
  if (session_) session_->endLocal(g.coins.currentPayout());
  m.stopTwinkles();
  // If the opponent has finished already, no further report is to come and the result is shown
  // directly. Otherwise the wait screen stays up until opDone() replaces it.
  if (session_ && session_->protocol().opFinished())
    m.showResult();
  else
    showWait();
}

void MatchGpgs::showWait() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  const int64_t mine = g.coins.currentPayout();
  m.dropScreen(m.waitGroup);
  m.waitGroup = m.newScreen("match:wait");
  m.cover(m.waitGroup, [this] {
    if (m_.g.txt.quitQ) {
      // The quit question goes first; the next press reaches the screen.
      m_.app.popup().closeYesNo();
      m_.g.txt.quitQ = false;
      return;
    }
    m_.removeWaitGroup();
    m_.toLobby();
  });
  rt::Group* grp = m.waitGroup.get();
  const float cy = g.screen.H / 2;
  // A player already behind is told so at once: 400 against 650 reads YOU LOST. A tie or a lead
  // reads WAITING..., since the opponent is still playing and can pass it.
  m.line(grp, mine < m.opScore ? "YOU LOST" : "WAITING...", cy - 45, 14);
  m.line(grp, "You: " + formatCommas(mine), cy - 10, 14);
  m.line(grp, m.opName + ": " + formatCommas(m.opScore) + "*", cy + 25, 14);
  m.line(grp, "* Still waiting for the final score.", cy + 60, 5);
  const rt::ButtonLook look = smallButtonLook(app, "Quit");
  auto quit = g.hold([this] {
    MatchGame& mm = m_;
    // quitQ records that the question is open. The back action above and opDone() read it to know
    // whether there is a box to close first, so each way of closing the question has to clear it.
    mm.g.txt.quitQ = true;
    mm.app.popup().YesNo.show(
        320, 200, "Do you want to quit without waiting for the final score from " + mm.opName + "?", 1,
        mm.g.hold([this] {
          m_.app.popup().closeYesNo();
          m_.g.txt.quitQ = false;
          m_.removeWaitGroup();
          m_.toLobby();
        }),
        mm.g.hold([this] {
          m_.app.popup().closeYesNo();
          m_.g.txt.quitQ = false;
        }));
  });
  auto b = rt::newButton(grp, look, g.screen.W / 2 + 150, cy + 110, [quit](rt::Button&) { quit(); });
  b->alpha = 0.85f;
  b->xScale = b->yScale = 0.85f;
  b->name = "match:quit";
}

// When the wait screen is not up, the player is still in play and only the score is kept;
// showOver() later finds the opponent finished and goes straight to the result.
void MatchGpgs::opDone() {
  MatchGame& m = m_;
  m.opScore = session_->protocol().opScore();
  if (m.waitGroupShowing()) {
    if (m.g.txt.quitQ) m.app.popup().closeYesNo();
    m.g.txt.quitQ = false;
    m.removeWaitGroup();
    m.showResult();
  }
}

void MatchGpgs::leaveRoom() {
  if (session_) session_->leave();
}

void MatchGame::showResult() {
  const int64_t mine = g.coins.currentPayout();
  // The session's latest score replaces the stored one, so the result is judged on the final
  // figure and not on the last one reported during play.
  if (gpgs.session_) opScore = gpgs.session_->protocol().opScore();
  openScreen("match:result", &MatchGame::removeResultGroup);
  rt::Group* grp = screen.get();
  const float cy = g.screen.H / 2;
  const auto res = RealtimeProtocol::result(mine, opScore);
  line(grp, res == RealtimeProtocol::Result::Won ? "YOU WON!!" : res == RealtimeProtocol::Result::Tied ? "YOU TIED!" : "YOU LOST",
       cy - 40, 16);
  line(grp, "You: " + formatCommas(mine), cy, 16);
  line(grp, opName + ": " + formatCommas(opScore), cy + 40, 16);
  const rt::ButtonLook look = smallButtonLook(app, "Done");
  auto done = g.hold([this] {
    removeResultGroup();
    toLobby();
  });
  auto b = rt::newButton(grp, look, g.screen.W / 2 + 150, cy + 110, [done](rt::Button&) { done(); });
  b->alpha = 0.85f;
  b->name = "match:done";
  if (res == RealtimeProtocol::Result::Won) fireworks();
}

void MatchGame::toLobby() { g.changeScene.matchmenu(); }

// ---------------------------------------------------------------- turn-based

void MatchGc::enter() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  // A saved game is this device's own: it goes on without the network and
  // without a signed-in player.
  const bool hadFile = app.rt.storage().exists(kMatchSetFile);
  // hadFile was read before this load, because the load moves a damaged file aside and the test
  // would then find none. A file that was there but gave no record takes the branch below.
  if (auto saved = loadMatchSet(app)) {
    resume(*saved);
    return;
  }
  g.localGroup.setAlpha(0);
  if (hadFile) {
    // A damaged file (kept aside by the load) brought the menu here: the
    // lobby is where the player goes on from.
    m.after(0, [this] { m_.toLobby(); });
    return;
  }
  if (m.userID.empty()) {
    // Nobody to play as: the lobby signs in first.
    m.refuse("not signed in");
    return;
  }
  // Each way on from here ends the indicator: statusUpdate(), showOver(), showPlayer() and
  // putBoard() all switch it off. A new outcome has to do the same.
  m.setIndicator(true);
  m.matchID = extraText(app, "matchID");
  const std::string status = extraText(app, "status");
  m.status = matchnet::matchStatusOf(status);
  m.userScore = 0;
  userWon = tied = false;
  if (m.matchID.empty()) {
    statusUpdate(StatusScreen::Unknown, false);
    return;
  }
  std::weak_ptr<int> token = m.entryToken();
  matchnet::loadMatch(app, m.matchID, [this, token, status](const matchnet::LoadAnswer& a) {
    if (token.expired()) return;
    // An answer that brings no status falls back on the one the lobby passed in.
    matchDataListener(LoadAnswerView{a.ok, a.status.empty() ? status : a.status, a.data, a.participants});
  });
}

// Rebuilds the match from the file alone, so that it can go on offline. The record is copied into
// the run first and the fields are filled from it; checkSaved() comes last, because a network
// answer may correct or replace what is shown here.
void MatchGc::resume(const MatchSetRecord& saved) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  g.localGroup.setAlpha(0);
  g.matchSet = saved;
  g.scoreFx.pcCreate();
  m.isOn = true;
  const MatchSetRecord& r = g.matchSet;
  m.matchID = r.ID;
  m.userScore = r.CPO;
  m.opID = r.OPID;
  m.opAlias = r.OPA;
  m.opScore = r.OPS;
  m.userIndex = r.ME;
  m.opIndex = r.OP;
  m.newGame = true;
  g.coins.setPayout(m.userScore);
  // TBD stands for an opponent not known yet. There is then no name for the players screen, and
  // the board is put up directly.
  if (r.OPA == "TBD" || m.opAlias == "TBD")
    loadNow();
  else
    showPlayer(m.userAlias, m.opAlias);
  checkSaved();
}

// The file alone does not say which end of the match this player is at: when
// the network can be asked, its match corrects the record before the end.
void MatchGc::checkSaved() {
  // Without a connected client or a match id the question is dropped and the file stands. Two
  // requests follow one another, the local player and then the match, and each answer tests the
  // token first because the scene may have been left in between.
  MatchGame& m = m_;
  App& app = m.app;
  rt::NetClient* c = matchnet::client(app);
  if (!c || !c->connected() || m.matchID.empty()) return;
  std::weak_ptr<int> token = m.entryToken();
  App* a = &app;
  app.rt.gameNetwork().request("loadLocalPlayer", json::object(), [this, token, a](const rt::ServiceEvent& p) {
    if (token.expired()) return;
    if (m_.userID.empty() && p.data.is_object() && p.data.contains("playerID") && p.data["playerID"].is_string()) {
      // The player was not loaded yet: the network's own player it is.
      a->myMatch.userID = m_.userID = p.data["playerID"].get<std::string>();
      a->myMatch.userAlias = m_.userAlias = cleanName(p.data.value("alias", std::string()));
    }
    if (m_.userID.empty()) return;
    matchnet::loadMatch(*a, m_.matchID, [this, token](const matchnet::LoadAnswer& l) {
      if (token.expired()) return;
      onSavedChecked(LoadAnswerView{l.ok, l.status, l.data, l.participants});
    });
  });
}

void MatchGc::onSavedChecked(const LoadAnswerView& a) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  if (!a.ok || m.ended || !m.isOn) return;  // not known there: the file stands
  const turnbased::GameData d = turnbased::parseGameData(a.data);
  if (d.kind == turnbased::GameData::Kind::Bad) return;
  // The participants are applied to a copy, so the record in play stays untouched until it is
  // certain that the turn is still this player's.
  MatchSetRecord check = g.matchSet;
  const turnbased::Participants p = turnbased::applyParticipants(check, a.participants, m.userID);
  // The turn is this player's when they are among the participants, the match has not ended, and
  // either nobody has played or the first turn carries another player's id. A first turn with the
  // player's own id means that it has been sent already.
  const bool mineToPlay = p.meFound && matchnet::matchStatusOf(a.status) != matchnet::MatchStatus::Ended &&
                          (d.kind == turnbased::GameData::Kind::Empty ||
                           (d.kind == turnbased::GameData::Kind::FirstTurn && d.first.opID != m.userID));
  if (!mineToPlay) {
    // This board is no longer this player's to play (its turn was sent, or
    // the match is over): the match as the network holds it is shown.
    m.cancelTimer();
    m.ended = true;  // nothing may start its clock or end it again
    g.events.matchEnded.emit();
    m.isOn = false;
    // The file has to go, or the next entry would resume this board before asking the network.
    removeMatchSet(m.app);
    matchDataListener(a);
    return;
  }
  MatchSetRecord& r = g.matchSet;
  // Only the seats and the opponent are corrected. The letters, words, payout and time of the
  // saved board remain, so the player goes on from where the file left off.
  r.ME = check.ME;
  r.OP = check.OP;
  if (d.kind == turnbased::GameData::Kind::Empty) {
    // Nobody has played yet: this is the first turn, whatever the file said.
    r.OPID = check.OPID == "TBD" ? std::string("TBD") : check.OPID;
    // The alias stays TBD even when an id is known, because the alias is what the later steps test
    // to tell whether there is an opponent to show.
    r.OPA = "TBD";
    r.OPS = 0;
  } else {
    r.OPID = d.first.opID;
    r.OPA = d.first.opAlias;
    r.OPS = d.first.opScore;
  }
  m.opID = r.OPID;
  m.opAlias = r.OPA;
  m.opScore = r.OPS;
  m.userIndex = r.ME;
  m.opIndex = r.OP;
  if (!saveMatchSet(m.app, r)) m.app.log("matchSet.json: save failed");
  // The players screen was for an opponent the first turn does not have.
  if (m.playersShowing() && r.OPA == "TBD") {
    m.removePlayers();
    loadNow();
  }
}

void MatchGc::matchDataListener(const LoadAnswerView& a) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  if (!a.ok) {
    // Not read, so not removed: the match may be fine on the network.
    statusUpdate(StatusScreen::Unknown, false);
    return;
  }
  m.status = matchnet::matchStatusOf(a.status);
  const turnbased::GameData d = turnbased::parseGameData(a.data);
  MatchSetRecord& r = g.matchSet;
  // Bad and finished data end here with their own screens. A first turn and an empty match leave a
  // prepared record behind and go on to the seats and the choice of turn below.
  switch (d.kind) {
    case turnbased::GameData::Kind::Bad:
      statusUpdate(StatusScreen::Unknown);
      return;
    case turnbased::GameData::Kind::FirstTurn:
      readFirstTurn(d.first);
      break;
    case turnbased::GameData::Kind::Finished:
      readFinished(d.finished);
      return;
    case turnbased::GameData::Kind::Empty:
      r = g.getTiles.newAppleMatch();
      r.ID = m.matchID;
      m.newGame = true;
      break;
  }
  // This must come after the switch: both cases that reach it build a new record, which would wipe
  // out seats filled in earlier.
  const turnbased::Participants p = turnbased::applyParticipants(r, a.participants, m.userID);
  m.meStatus = matchnet::seatStatusOf(p.meStatus);
  m.opStatus = matchnet::seatStatusOf(p.opStatus);
  m.userIndex = r.ME;
  m.opIndex = r.OP;
  // A match nobody has played belongs to its creator's first turn; anyone
  // else waits for it.
  if (d.kind == turnbased::GameData::Kind::Empty && (r.ME != 0 || !p.meFound)) m.newGame = false;
  if (m.newGame)
    startTurn(d.kind == turnbased::GameData::Kind::Empty);
  else
    showMatchStatus();
}

// The first turn's board, and the opponent it names (none yet when the first
// turn is the player's own: the match waits for one).
void MatchGc::readFirstTurn(const turnbased::FirstTurn& first) {
  // A new record is made to clear the old match, and its own deal is then overwritten with the
  // board of the first turn, so that both players get the same letters and gems.
  MatchGame& m = m_;
  GameVisit& g = m.g;
  MatchSetRecord& r = g.matchSet;
  r = g.getTiles.newAppleMatch();
  // The data names whoever played the first turn as the opponent. When that is this player, the
  // score in it is their own and the real opponent is still unknown; otherwise it is the score to
  // beat and the turn is theirs.
  if (first.opID == m.userID) {
    r.OPID = r.OPA = "TBD";
    r.OPS = 0;
    m.userScore = first.opScore;
    m.newGame = false;
  } else {
    r.OPID = first.opID;
    r.OPA = first.opAlias;
    r.OPS = first.opScore;
    m.newGame = true;
  }
  r.ID = m.matchID;
  r.CLTT = r.CLTTN = first.CLTTN;
  r.CCB = r.CCBN = first.CCBN;
  g.scoreFx.pcCreate();
  m.isOn = m.newGame;
  m.opID = r.OPID;
  m.opAlias = r.OPA;
  m.opScore = r.OPS;
}

// A match that is over: its result counted once, and the end screen.
void MatchGc::readFinished(const turnbased::Finished& finished) {
  MatchGame& m = m_;
  m.newGame = false;
  const auto v = turnbased::readAndCount(m.app, m.matchID, finished, m.userID, m.userAlias);
  userWon = v.won;
  tied = v.tied;
  m.userScore = v.userScore;
  m.opAlias = v.opAlias;
  m.opScore = v.opScore;
  // showOver() takes its wording from the status, so this is set before the call: the result is
  // shown even for an opponent without a name.
  m.status = matchnet::MatchStatus::Ended;
  showOver();
  m.resetPowerupCounts();
}

// The player's turn: the match saved, a spin counted, and the players
// screen (or the load again while the opponent is still to come).
void MatchGc::startTurn(bool emptyMatch) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  MatchSetRecord& r = g.matchSet;
  // For a first turn by the opponent, readFirstTurn() has done both of these already.
  if (emptyMatch) {
    g.scoreFx.pcCreate();
    m.isOn = true;
  }
  // Saved before the player sees anything, so that a game left from here on is resumed from the
  // file at the next entry.
  saveMatchSet(app, r);
  m.resetPowerupCounts();
  m.userScore = r.CPO;
  m.opID = r.OPID;
  m.opAlias = r.OPA;
  m.opScore = r.OPS;
  app.data.SP = app.data.SP + 1;
  if (r.OPA == "TBD" || m.opAlias == "TBD")
    loadNow();
  else
    showPlayer(m.userAlias, m.opAlias);
}

// Not the player's turn: the screen that says why.
void MatchGc::showMatchStatus() {
  using matchnet::MatchStatus;
  using matchnet::SeatStatus;
  MatchGame& m = m_;
  // With isOn cleared, saveNow() and gameOver() both return at once, so a board that is not this
  // player's to play is neither written nor ended.
  m.isOn = false;
  switch (m.status) {
    case MatchStatus::Ended:
      if (m.opStatus == SeatStatus::Declined)
        statusUpdate(StatusScreen::Declined);
      else
        showOver();
      m.resetPowerupCounts();
      break;
    case MatchStatus::Open:
      // A seat that is not marked as invited counts as a friend who is playing, whatever else its
      // status says.
      statusUpdate(m.opStatus == SeatStatus::Invited ? StatusScreen::Invited : StatusScreen::OpPlaying);
      break;
    case MatchStatus::Matching:
      statusUpdate(StatusScreen::Matching);
      break;
    case MatchStatus::Unknown:
      statusUpdate(StatusScreen::Unknown);
      break;
  }
}

void MatchGc::showPlayer(const std::string& name1, const std::string& name2) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  g.localGroup.setAlpha(0);
  m.openScreen("match:vs", &MatchGame::removePlayers);
  const float cy = g.screen.H / 2;
  rt::Group* grp = m.screen.get();
  m.line(grp, name1, cy - 40, 16);
  m.line(grp, "vs", cy, 16);
  m.line(grp, name2, cy + 40, 16);
  m.tapAnywhere(grp, [this] {
    m_.removePlayers();
    loadNow();
  }, g.screen.W / 2, cy);
  m.setIndicator(false);
}

void MatchGc::loadNow() { m_.putBoard(true); }

// Gathers the live state of the other parts into the record and writes it to the file. The test
// for time left also protects a record that gameOver() has stored with 0 seconds from being
// overwritten.
void MatchGc::saveNow() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  // Once the game has ended here nothing may write the file back.
  if (!m.isOn || m.ended || !m.turnBased() || !m.time_ || *m.time_ <= 0) return;
  MatchSetRecord& r = g.matchSet;
  r.CPO = g.coins.currentPayout();
  r.CMSG = g.showMessage.savedLine();
  r.CMX = g.word.multiplyNext();
  r.CMN = g.word.multiplyNow();
  r.CWC = g.word.validCount();
  r.CWT = g.word.usedWords();
  r.CLTT = g.board.letterList();
  r.CCB = g.board.gemList();
  r.MT = *m.time_;
  if (!saveMatchSet(m.app, r)) m.app.log("matchSet.json: save failed");
}

void MatchGc::gameOver() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  App& app = m.app;
  if (m.ended || !m.isOn) return;
  m.ended = true;
  MatchSetRecord& r = g.matchSet;
  // The recorded score does not go down: with 900 in the record and a payout of 850 the result is
  // 900.
  r.CPO = std::max(r.CPO, g.coins.currentPayout());
  m.userScore = r.CPO;
  m.stopTwinkles();
  app.popup().closeYesNo();
  g.events.matchEnded.emit();
  rt::NetClient* c = matchnet::client(app);
  if (!c || !c->connected() || m.userID.empty()) {
    // Nobody to send the end as (a game resumed signed out): the finished
    // board stays saved with no time left, and its end goes out when the
    // game is next opened signed in.
    r.MT = 0;
    // endPending_ keeps showOver() from removing the file. If the save failed there is nothing
    // worth keeping, and the flag stays false.
    endPending_ = saveMatchSet(app, r);
    showOver();
    return;
  }
  // Kept as a member so that it lives on after this call returns; enterMatch() drops it when the
  // next match begins.
  end_ = std::make_unique<turnbased::LocalEnd>(app);
  if (auto res = end_->end(r, m.userScore, m.userID, m.userAlias)) {
    passedTurn_ = res->passedTurn;
    userWon = res->outcome.won;
    tied = res->outcome.tied;
  }
  // When the turn has gone on to the opponent the match is still open and its status is left
  // alone. With the opponent still TBD, showOver() then shows the score without a verdict.
  if (!passedTurn_) m.status = matchnet::MatchStatus::Ended;
  showOver();
}

void MatchGc::showOver() {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  g.localGroup.setAlpha(0);
  m.openScreen("match:result", &MatchGame::removeResultGroup);
  rt::Group* grp = m.screen.get();
  const float cy = g.screen.H / 2;
  if (m.status == matchnet::MatchStatus::Ended || m.opAlias != "TBD") {
    const std::string me = m.userAlias + ":  " + formatCommas(m.userScore);
    const std::string op = m.opAlias + ":  " + formatCommas(m.opScore);
    // The winner's line goes on top: on a loss the opponent comes first, and on a win or a tie the
    // player does.
    const bool lost = !userWon && !tied;
    m.line(grp, userWon ? "YOU WON!" : tied ? "YOU TIED!" : "YOU LOST", cy - 50, 16);
    m.line(grp, lost ? op : me, cy - 10, 12);
    m.line(grp, "vs", cy + 20, 12);
    m.line(grp, lost ? me : op, cy + 50, 12);
    if (userWon) m.fireworks();
  } else {
    // The payout is raised to the stored score where it is lower, for instance when the player's
    // own earlier turn is being shown and no board was played on this visit.
    g.coins.setPayout(std::max(g.coins.currentPayout(), m.userScore));
    m.line(grp, "You Scored:  " + formatCommas(g.coins.currentPayout()), cy - 20, 16);
    auto t = m.line(grp, "Check Match to find out the\noutcome of the game.", cy + 30, 12);
    t->name = "match:note";
  }
  m.tapAnywhere(grp, [this] {
    m_.removeResultGroup();
    m_.toLobby();
  }, g.screen.W / 2, cy);
  m.setIndicator(false);
  if (!endPending_) m.removeJson();
}

void MatchGc::statusUpdate(StatusScreen status, bool removable) {
  MatchGame& m = m_;
  GameVisit& g = m.g;
  g.localGroup.setAlpha(0);
  const std::string n = formatCommas(m.userScore);
  // These texts are the ones for an unknown status; the other cases below replace both.
  std::string title = "Status Unknown",
              text = "Something went wrong with\nthis match.  It will be removed\nfrom the system.";
  switch (status) {
    case StatusScreen::Declined:
      title = "Invitation Declined";
      text = "Your friend declined to play\nthis match game.";
      break;
    case StatusScreen::Invited:
      title = "Waiting for Friend";
      text = "You Scored:  " + n + "\nWe're still waiting for your\nfriend to join this match.";
      break;
    case StatusScreen::OpPlaying:
      title = "Friend Taking Turn";
      text = "You Scored:  " + n + "\nWe're waiting for your friend\nto finish the game.";
      break;
    case StatusScreen::Matching:
      title = "Waiting For Player";
      text = "You Scored:  " + n + "\nAuto-match is waiting for a\nplayer to join the match.";
      break;
    case StatusScreen::Unknown:
      break;
  }
  // The back key closes it as a result screen, without the removal.
  m.openScreen("match:status", &MatchGame::removeResultGroup);
  rt::Group* grp = m.screen.get();
  const float cy = g.screen.H / 2;
  m.line(grp, title, cy - 40, 16);
  m.line(grp, text, cy + 20, 12);
  // The match is taken off the network only for a declined or unknown one, only if the caller
  // allows it, and only when there is an id to name it by.
  const bool remove = removable && (status == StatusScreen::Declined || status == StatusScreen::Unknown) &&
                      !m.matchID.empty();
  m.tapAnywhere(grp, [this, remove] {
    MatchGame& mm = m_;
    // The id and the App are taken before toLobby(), so that the removal after it reads nothing
    // from the match, whose scene may be on its way out.
    const std::string id = mm.matchID;
    App& app = mm.app;
    mm.removeResultGroup();
    mm.toLobby();
    if (remove) matchnet::removeMatch(app, id);
  }, g.screen.W / 2, cy);
  m.setIndicator(false);
  m.removeJson();
}

}  // namespace tz
