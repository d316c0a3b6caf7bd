// A real-time match's link to its room: the protocol model driven by the
// app's timers and the game network. The game scene creates one per match
// from what the lobby left in myMatch, reacts to its hooks with its screens
// and calls its steps; leaving the room stops every timer and resend.
#pragma once

#include <optional>

#include "match/realtime_protocol.h"
#include "shell/app.h"

namespace tz {

class RealtimeSession {
 public:
  struct Hooks {
    std::function<void(bool isHost)> decided;  // show the vs screen; the host then deals (hostDeal)
    std::function<void()> boardArrived;        // non-host: protocol().board() is the match record
    std::function<void()> opBegan;             // host: the opponent has the board
    std::function<void()> scoreChanged;        // protocol().opScore() changed
    std::function<void()> opDone;              // the opponent ended or left (once)
    std::function<void()> timedOut;            // the start gave up (the room is left): tell the player
  };
  // Reads myMatch.extra "roomID", "opID", "isHost" and "firstName"; a creator
  // draws its number 1..100 unless `myNum` is given.
  RealtimeSession(App& app, Hooks hooks, RealtimeTiming timing = {}, std::optional<int> myNum = std::nullopt);
  ~RealtimeSession();
  RealtimeSession(const RealtimeSession&) = delete;
  RealtimeSession& operator=(const RealtimeSession&) = delete;

  // The name handshake (first "alias" one period from now), then the election.
  void start();
  // Host: sends the dealt board now and again every period until "opbegan".
  void hostDeal(const MatchSetRecord& dealt);
  // Non-host: the board was taken; "opbegan" goes out five times, then once
  // more from playStarted().
  void playStarted();
  void sendScore(int64_t score);
  // The local end: true the first time only; "gameover <score>" then goes out
  // five times a period apart, the first one period later.
  bool endLocal(int64_t finalScore);
  // Leaves the room: nothing more is sent, every timer stops.
  void leave();

  const RealtimeProtocol& protocol() const { return proto_; }
  const std::string& roomID() const { return roomID_; }
  const std::string& opID() const { return opID_; }

 private:
  void send(const std::string& text);
  void apply(const RealtimeEffects& fx);
  void resendBoard();
  void repeat(const std::string& text, int times, int periodMs, int64_t firstDelay);
  App& app_;
  Hooks hooks_;
  std::string roomID_, opID_;
  RealtimeProtocol proto_;
  rt::OwnerId owner_;
  rt::TimerId handshake_ = 0, election_ = 0;
  bool left_ = false;
  std::string finalText_;
  int finalSent_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tz
