/*
 * Turns the match code's typed calls into named requests on the runtime's hub client, and the
 * hub's events back into plain callbacks. Each call looks the client up anew and keeps no state
 * here. Requests that need just a yes or no go through one shared helper, while loading a match
 * unpacks its own answer. Room events take another path: listeners stay set on the client until
 * they are replaced or cleared.
 */
#include "match/match_net.h"

namespace tz::matchnet {

rt::NetClient* client(App& app) { return app.rt.gameNetwork().client(); }

namespace {

// A call without a client fails on the next step, like a refused request.
void failLater(App& app, Done done) {
  // The zero delay keeps the callback out of the caller's own stack, so callers can finish their
  // setup before the answer comes. An empty done schedules nothing.
  if (done) app.rt.after(0, [done] { done(false); });
}

// Success means only that the event is not an error; its data is dropped. The move of done happens
// only on the path that returns, so the lambda below still copies a full callback.
void simple(App& app, const std::string& op, json params, Done done) {
  rt::NetClient* c = client(app);
  if (!c) return failLater(app, std::move(done));
  c->request(op, std::move(params), [done](const rt::ServiceEvent& e) {
    if (done) done(!e.isError);
  });
}

}  // namespace

// The comparison is exact, so "Open" or an empty word gives Unknown rather than a failure.
MatchStatus matchStatusOf(const std::string& w) {
  return w == "open" ? MatchStatus::Open : w == "matching" ? MatchStatus::Matching
                                         : w == "ended"    ? MatchStatus::Ended
                                                           : MatchStatus::Unknown;
}

SeatStatus seatStatusOf(const std::string& w) {
  return w == "active"     ? SeatStatus::Active
         : w == "invited"  ? SeatStatus::Invited
         : w == "declined" ? SeatStatus::Declined
         : w == "matching" ? SeatStatus::Matching
         : w == "done"     ? SeatStatus::Done
                           : SeatStatus::Unknown;
}

void loadMatch(App& app, const std::string& matchID, std::function<void(const LoadAnswer&)> done) {
  rt::NetClient* c = client(app);
  if (!c) {
    // A default LoadAnswer has ok false, so the caller sees the same shape as after a refused
    // request.
    app.rt.after(0, [done] { done(LoadAnswer{}); });
    return;
  }
  c->request("tb.load", {{"matchID", matchID}}, [done](const rt::ServiceEvent& e) {
    LoadAnswer a;
    a.ok = !e.isError;
    // Fields are read only on success. A missing one takes its default, so ok can be true while
    // status or data is empty.
    if (a.ok) {
      a.matchID = e.data.value("matchID", std::string());
      a.status = e.data.value("status", std::string());
      a.data = e.data.value("data", std::string());
      a.participants = e.data.value("participants", json::array());
    }
    done(a);
  });
}

void endTurn(App& app, const std::string& matchID, int64_t nextIndex, const std::string& data, Done done) {
  // The next player goes out as a list with one index: nextIndex 1 is sent as [1].
  simple(app, "tb.endTurn", {{"matchID", matchID}, {"next", json::array({nextIndex})}, {"data", data}},
         std::move(done));
}

void endMatch(App& app, const std::string& matchID, const std::string& data,
              const std::map<std::string, std::string>& outcome, Done done) {
  simple(app, "tb.endMatch", {{"matchID", matchID}, {"data", data}, {"outcome", outcome}}, std::move(done));
}

void removeMatch(App& app, const std::string& matchID, Done done) {
  simple(app, "tb.remove", {{"matchID", matchID}}, std::move(done));
}

void setRoomListeners(App& app, RoomListeners l) {
  rt::NetClient* c = client(app);
  if (!c) return;
  // Each callback is copied out of l because the listeners outlive this call. They are set even
  // when the callback is empty, which replaces an earlier listener with one that does nothing.
  auto msg = l.message;
  c->setMessageListener([msg](const rt::ServiceEvent& e) {
    if (msg)
      msg(e.data.value("text", std::string()), e.data.value("from", std::string()),
          e.data.value("roomID", std::string()));
  });
  auto room = l.room;
  c->setRoomListener([room](const rt::ServiceEvent& e) {
    if (room) room(e.type, e.data.value("playerID", std::string()), e.data.value("roomID", std::string()));
  });
  auto inv = l.invitation;
  c->setInvitationListener([inv](const rt::ServiceEvent&) {
    if (inv) inv();
  });
}

// Drops the callbacks held by the client; call it before anything they captured goes away.
void clearRoomListeners(App& app) {
  rt::NetClient* c = client(app);
  if (!c) return;
  c->setMessageListener(nullptr);
  c->setRoomListener(nullptr);
  c->setInvitationListener(nullptr);
}

void sendTo(App& app, const std::string& roomID, const std::string& playerID, const std::string& text) {
  // Nothing is reported back: without a client the text is simply not sent.
  if (rt::NetClient* c = client(app)) c->sendMessage(roomID, {playerID}, text);
}

void leaveRoom(App& app, const std::string& roomID) {
  if (rt::NetClient* c = client(app)) c->leaveRoom(roomID);
}

void unlockAchievement(App& app, const std::string& id, Done done) {
  simple(app, "achieve", {{"id", id}}, std::move(done));
}

void submitScore(App& app, const std::string& board, int64_t value, Done done) {
  simple(app, "score", {{"board", board}, {"value", value}}, std::move(done));
}

}  // namespace tz::matchnet
