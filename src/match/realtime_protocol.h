// The plain-text protocol of a real-time match as a model without display
// or timers: the name handshake, the election of the one device that deals,
// the board transfer, "opbegan", "opscore" and "gameover". The game scene
// owns the timers (periods and repeat counts are in RealtimeTiming), feeds
// every tick and message in, and acts on the effects that come back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/records.h"
#include "shell/app.h"

namespace tz {

struct RealtimeTiming {
  int handshakePeriodMs = 1000;  // "alias" while the handshake runs
  int electionPeriodMs = 1000;   // "opnum" while the election runs
  int boardResendMs = 1000;      // the host's board until "opbegan"
  int opbeganSends = 5;          // after the board arrived (plus one at the start of play)
  int opbeganPeriodMs = 1000;
  int gameoverSends = 5;
  int gameoverPeriodMs = 1000;
  // Handshake and election ticks without a decision before giving up.
  int giveUpTicks = 30;
  // Election ticks after the decision in which "opnum" is still answered,
  // so a peer that is behind can finish its own count.
  int lingerTicks = 10;
};

// What one tick or message asks of the scene.
struct RealtimeEffects {
  std::vector<std::string> send;  // texts for the opponent, in order
  bool electionStarts = false;    // the handshake is over: start the election timer
  bool decided = false;           // the election is over: show the vs screen (host: deal)
  // The start gave up (no decision in time, or the opponent left before
  // both had the board): tell the player, back to the lobby. Nothing more
  // is taken after it.
  bool timedOut = false;
  bool boardArrived = false;      // non-host: board() holds the match record now
  bool opBegan = false;           // host: the opponent has the board; stop resending
  bool scoreChanged = false;      // opScore() changed
  bool opDone = false;            // the opponent ended or left (reported once)
};

class RealtimeProtocol {
 public:
  enum class Phase { Handshake, Election, Decided, Left };
  enum class Result { Won, Tied, Lost };

  // creator: this device created its room (it draws myNum 1..100; a device
  // that joined by invitation has 0). firstName goes out in "alias".
  RealtimeProtocol(RealtimeTiming timing, bool creator, std::string firstName, std::string myID,
                   std::string opID, int myNum);

  // Timers.
  RealtimeEffects handshakeTick();
  RealtimeEffects electionTick();
  // Peer input. Texts match by exact prefix; anything malformed is dropped.
  RealtimeEffects onMessage(const std::string& text);
  // The opponent left the room or was disconnected: done with its last
  // score once play began, else the start gives up at once.
  RealtimeEffects onPeerLeft();

  // Host: the dealt record's board message, to send now and on every resend
  // tick while resendDue().
  std::string hostDeal(const MatchSetRecord& dealt);
  bool resendDue() const { return phase_ != Phase::Left && isHost_ && tileReady_ && !opCanStart_; }
  const std::string& boardText() const { return boardText_; }

  // The room is left: nothing more is sent or taken.
  void leave() { phase_ = Phase::Left; }
  // The local end: true the first time only, whatever path reaches it.
  bool endLocal();

  static std::string scoreText(int64_t score) { return "opscore " + std::to_string(score); }
  static std::string gameOverText(int64_t score) { return "gameover " + std::to_string(score); }
  static const char* opbeganText() { return "opbegan"; }
  std::string aliasText() const { return "alias " + firstName_; }

  // The tie test comes first.
  static Result result(int64_t mine, int64_t theirs);
  Result result(int64_t mine) const { return result(mine, opScore_); }

  Phase phase() const { return phase_; }
  bool isHost() const { return isHost_; }
  bool decided() const { return phase_ == Phase::Decided; }
  const std::string& opName() const { return opName_; }
  int64_t opScore() const { return opScore_; }
  bool opFinished() const { return opFinished_; }
  bool tileReady() const { return tileReady_; }
  bool opCanStart() const { return opCanStart_; }
  bool endedLocally() const { return endedLocally_; }
  int gotMsg() const { return gotMsg_; }
  std::optional<int> myNum() const { return myNum_; }
  std::optional<int> opNum() const { return opNum_; }
  const MatchSetRecord& board() const { return board_; }
  const RealtimeTiming& timing() const { return timing_; }

 private:
  void decide(RealtimeEffects& fx);
  void tickGiveUp(RealtimeEffects& fx);
  void giveUp(RealtimeEffects& fx);
  void markDone(RealtimeEffects& fx);

  RealtimeTiming timing_;
  std::string firstName_, myID_, opID_;
  Phase phase_ = Phase::Handshake;
  bool isHost_ = false;
  std::string opName_ = "-";
  int64_t opScore_ = 0;
  bool opFinished_ = false;
  int gotMsg_ = 0;
  std::optional<int> myNum_, opNum_;
  int finalNum_ = 0;
  int ticks_ = 0, lingerLeft_ = 0;
  bool peerAsked_ = false, gaveUp_ = false;
  bool tileReady_ = false, opCanStart_ = false, endedLocally_ = false;
  MatchSetRecord board_;
  std::string boardText_;
};

}  // namespace tz
