/*
 * Drives the protocol model of a real-time match from the app's timers and the room's messages,
 * and carries out what each step asks for. Ticks and incoming texts go into proto_, and the
 * effects that come back pass through apply(), which sends texts, swaps timers and calls the
 * scene's hooks. Handshake, election, board resends and the repeated "opbegan" and "gameover"
 * texts are timers of one owner, so leave() stops them together. Once left_ is set, send() and
 * both peer listeners do nothing.
 */
#include "match/realtime_session.h"

#include "match/match_net.h"

namespace tz {

namespace {

std::string extraText(const App& app, const char* k) {
  const json& e = app.myMatch.extra;
  return e.is_object() && e.contains(k) && e[k].is_string() ? e[k].get<std::string>() : std::string();
}

}  // namespace

RealtimeSession::RealtimeSession(App& app, Hooks hooks, RealtimeTiming timing, std::optional<int> myNum)
    : app_(app),
      hooks_(std::move(hooks)),
      roomID_(extraText(app, "roomID")),
      opID_(extraText(app, "opID")),
      proto_(timing, app.myMatch.extra.value("isHost", false), extraText(app, "firstName"), app.myMatch.userID,
             opID_, myNum.value_or(int(app.rt.random().range(1, 100)))),
      owner_(app.rt.newOwner()) {
  // The listeners can be called after this object is gone. They test the weak pointer before they
  // touch a member.
  std::weak_ptr<bool> alive = alive_;
  matchnet::RoomListeners l;
  // Only this room counts: a word or a leave from an older room (the same
  // opponent, a match ago) is not this match's.
  l.message = [this, alive](const std::string& text, const std::string& from, const std::string& room) {
    if (alive.expired() || left_ || from != opID_ || room != roomID_) return;
    apply(proto_.onMessage(text));
  };
  l.room = [this, alive](const std::string& type, const std::string& who, const std::string& room) {
    if (alive.expired() || left_) return;
    // "disconnected" is this device's own link, for every room.
    if ((type == "peerLeft" && who == opID_ && room == roomID_) || type == "disconnected")
      apply(proto_.onPeerLeft());
  };
  l.invitation = [] {};  // invitations during a game are ignored
  matchnet::setRoomListeners(app_, std::move(l));
}

RealtimeSession::~RealtimeSession() {
  // The timers capture this, so they go first. After leave() the listeners are not cleared a
  // second time, as that could drop those a newer session has set.
  app_.rt.cancelOwner(owner_);
  if (!left_) matchnet::clearRoomListeners(app_);
}

void RealtimeSession::send(const std::string& text) {
  if (!left_) matchnet::sendTo(app_, roomID_, opID_, text);
}

void RealtimeSession::apply(const RealtimeEffects& fx) {
  // Texts go out before the time-out is handled: the tick that gives up still carries its "alias"
  // or "opnum", and leave() would make send() drop it.
  for (const auto& t : fx.send) send(t);
  if (fx.timedOut) {
    // The room goes with the start, so the opponent hears it at once.
    leave();
    if (hooks_.timedOut) hooks_.timedOut();
    return;
  }
  if (fx.electionStarts) {
    app_.rt.timers().cancel(handshake_);
    handshake_ = 0;
    // This timer is not cancelled at the decision, because electionTick() still needs ticks to
    // answer a peer that is counting.
    election_ = app_.rt.timers().start(
        proto_.timing().electionPeriodMs, [this](const rt::TimerEvent&) { apply(proto_.electionTick()); }, 0, owner_);
  }
  if (fx.decided && hooks_.decided) hooks_.decided(proto_.isHost());
  if (fx.boardArrived) {
    // Queued before the hook runs, so a hook that leaves the room cancels these sends too.
    repeat(RealtimeProtocol::opbeganText(), proto_.timing().opbeganSends, proto_.timing().opbeganPeriodMs,
           proto_.timing().opbeganPeriodMs);
    if (hooks_.boardArrived) hooks_.boardArrived();
  }
  if (fx.opBegan && hooks_.opBegan) hooks_.opBegan();
  if (fx.scoreChanged && hooks_.scoreChanged) hooks_.scoreChanged();
  if (fx.opDone && hooks_.opDone) hooks_.opDone();
}

void RealtimeSession::start() {
  if (handshake_ || left_) return;
  handshake_ = app_.rt.timers().start(
      proto_.timing().handshakePeriodMs, [this](const rt::TimerEvent&) { apply(proto_.handshakeTick()); }, 0, owner_);
}

void RealtimeSession::hostDeal(const MatchSetRecord& dealt) {
  // Before the decision isHost() only says who created the room, and decide() would reset
  // tileReady_ after an early deal.
  if (!proto_.isHost() || !proto_.decided()) return;
  send(proto_.hostDeal(dealt));
  resendBoard();
}

void RealtimeSession::resendBoard() {
  app_.rt.after(
      proto_.timing().boardResendMs,
      [this] {
        // Each shot arms the next one. The chain ends by itself once the opponent's first message
        // after the deal sets opCanStart_.
        if (!proto_.resendDue()) return;
        send(proto_.boardText());
        resendBoard();
      },
      owner_);
}

void RealtimeSession::repeat(const std::string& text, int times, int periodMs, int64_t firstDelay) {
  // Five times at 1000 ms with a first delay of 1000 send at 1, 2, 3, 4 and 5 s; the call with 0
  // left ends the chain.
  if (times <= 0) return;
  app_.rt.timers().start(
      firstDelay,
      [this, text, times, periodMs](const rt::TimerEvent&) {
        send(text);
        if (text == finalText_) ++finalSent_;
        repeat(text, times - 1, periodMs, periodMs);
      },
      1, owner_);
}

void RealtimeSession::playStarted() {
  if (!proto_.isHost()) send(RealtimeProtocol::opbeganText());
}

void RealtimeSession::sendScore(int64_t score) { send(RealtimeProtocol::scoreText(score)); }

bool RealtimeSession::endLocal(int64_t finalScore) {
  // The first call fixes the final score; a later one returns before finalText_ could change.
  if (!proto_.endLocal()) return false;
  const auto& t = proto_.timing();
  finalText_ = RealtimeProtocol::gameOverText(finalScore);
  repeat(finalText_, t.gameoverSends, t.gameoverPeriodMs, t.gameoverPeriodMs);
  return true;
}

void RealtimeSession::leave() {
  if (left_) return;
  // Leaving before the first "gameover" went out would leave the opponent
  // with an old score: one copy goes now.
  if (!finalText_.empty() && finalSent_ == 0) send(finalText_);
  // Set only after the last "gameover", since send() drops every text from here on.
  left_ = true;
  proto_.leave();
  app_.rt.cancelOwner(owner_);
  matchnet::clearRoomListeners(app_);
  matchnet::leaveRoom(app_, roomID_);
}

}  // namespace tz
