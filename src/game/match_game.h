// The match inside the game scene: the 180-second match clock, the
// real-time room game (gpgs) and the turn-based game (gc), their screens
// (vs, waiting, wait, result, status) and the one local end of a game.
// The network side is the match models' (RealtimeSession, turn_based,
// turn_end, matchnet); this part puts their answers on the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/game_part.h"
#include "match/match_net.h"
#include "match/realtime_session.h"
#include "platform/core/overlay_stack.h"
#include "match/turn_based.h"
#include "match/turn_end.h"

namespace tz {

class MatchGame;

// The real-time steps (Google builds).
class MatchGpgs {
 public:
  explicit MatchGpgs(MatchGame& m) : m_(m) {}
  void enter();  // the enter event's real-time branch
  void sendNames();
  void showplayers(bool isHost);
  void prepare();
  void start();
  void sendScore();
  void showOver();  // the local end
  void opDone();
  void leaveRoom();
  RealtimeSession* session() { return session_; }
  // A real-time start before its election has decided.
  bool starting() const;

  bool gameOn = false;
  bool stillwaiting = false;
  // Periods of the protocol; tests may shorten the give-up.
  RealtimeTiming timing;
  std::optional<int> myNumForTests;

 private:
  friend class MatchGame;
  void boardArrived();
  void timedOut();
  void showWaiting();
  void removeWaiting();
  void showWait();
  MatchGame& m_;
  void dropSession();
  RealtimeSession* session_ = nullptr;  // owned by the run state's realtimeLink
};

// The status screens of a turn-based match, by what keeps it from play.
enum class StatusScreen { Declined, Invited, OpPlaying, Matching, Unknown };

// The turn-based steps (Apple builds).
class MatchGc {
 public:
  explicit MatchGc(MatchGame& m) : m_(m), end_(nullptr) {}
  void enter();  // the enter event's turn-based branches
  void matchDataListener(const struct LoadAnswerView& a);
  void showPlayer(const std::string& name1, const std::string& name2);
  void loadNow();
  void saveNow();
  void gameOver();  // the local end
  void showOver();
  void statusUpdate(StatusScreen status, bool removable = true);

  bool userWon = false, tied = false;

 private:
  friend class MatchGame;
  void resume(const MatchSetRecord& saved);
  void checkSaved();
  void onSavedChecked(const struct LoadAnswerView& a);
  void readFirstTurn(const turnbased::FirstTurn& first);
  void readFinished(const turnbased::Finished& finished);
  void startTurn(bool emptyMatch);
  void showMatchStatus();
  MatchGame& m_;
  std::unique_ptr<turnbased::LocalEnd> end_;
  bool passedTurn_ = false;
  bool endPending_ = false;  // the finished board waits in the file for its end
};

struct LoadAnswerView {
  bool ok = false;
  std::string status, data;
  nlohmann::json participants;
};

class MatchGame : public GamePart {
 public:
  explicit MatchGame(GameVisit& g);
  ~MatchGame();

  // The enter event's match branch, by build.
  void enterMatch();
  // The scene's exit: the room is left, screens and timers go.
  void leaveScene();

  // The clock.
  void startTimer();
  void cancelTimer();
  void pauseTimer();
  void resumeTimer();
  void showTime();
  void checkNow();

  // Screens.
  void removePlayers();
  void removeResultGroup();
  void removeWaitGroup();
  void showResult();
  void fireworks();
  void removeJson();
  // Back to the lobby of the build.
  void toLobby();

  // The names the rest of the game scene calls.
  void saveNow() { gc.saveNow(); }
  void gameOver() { gc.gameOver(); }
  void showOver() { gpgs.showOver(); }
  void sendScore() { gpgs.sendScore(); }
  void leaveRoom() { gpgs.leaveRoom(); }
  // The local end of the game of this build.
  void endLocal();
  // The indicator goes (a bought S was placed).
  void dropIndicator() { setIndicator(false); }
  // The build's kind of match: a room (real time) or turns saved between runs.
  bool realtime() const;
  bool turnBased() const;

  MatchGpgs gpgs;
  MatchGc gc;

  void leave() override { leaveScene(); }

  bool isOn = false;
  // Seconds left of the match clock; none before it was first set.
  const std::optional<int64_t>& time() const { return time_; }
  void setTime(int64_t seconds) { time_ = seconds; }
  // A clock that was never set starts at 180 s.
  void ensureTime() {
    if (!time_) time_ = 180;
  }
  bool timerOn() const { return timerOn_; }
  rt::TimerId checkTime = 0;
  bool newGame = false;
  std::string matchID, userID, userAlias, opID, opAlias = "TBD", opName = "-";
  matchnet::MatchStatus status = matchnet::MatchStatus::Unknown;
  matchnet::SeatStatus meStatus = matchnet::SeatStatus::Unknown, opStatus = matchnet::SeatStatus::Unknown;
  std::string roomID;
  int64_t userScore = 0, opScore = 0, userIndex = 0, opIndex = 0;
  bool isHost = false;
  bool indicatorOn() const { return indicatorOn_; }
  // The real-time handshake runs. It or the indicator puts the
  // "match:checking" entry under the stack (setIndicator, setCheckStatus).
  bool checkStatusOn = false;
  // Which screen is up, asked of its entry on the overlay stack: the
  // players ("match:vs"), a result or status screen, the real-time wait.
  bool playersShowing() const;
  bool resultGroupShowing() const;
  bool waitGroupShowing() const;
  // The game has ended on this device (the local-end marker): set once by
  // the first end, whatever path reaches it.
  bool ended = false;

  // The screens on show (above the scene's view), by name for tests.
  rt::GroupPtr screen;   // vs, result, status or turn-passed screen
  rt::GroupPtr waiting;  // "Waiting for the tiles..."
  rt::GroupPtr waitGroup;

 private:
  friend class MatchGpgs;
  friend class MatchGc;
  std::optional<int64_t> time_;
  bool timerOn_ = false;
  bool indicatorOn_ = false;
  void setIndicator(bool on);
  void setCheckStatus(bool on);
  // The back key while the match checks or waits with no screen over it.
  void syncCheckingEntry();
  void checkingBack();
  rt::OverlayStack::Id checkingEntry_ = 0;
  void dropScreen(rt::GroupPtr& grp);
  rt::GroupPtr newScreen(const std::string& name, bool dim = true);
  // The match's one screen (players, result, status) in place of the one
  // before; the back key over it runs `remove` and goes to the lobby.
  rt::Group* openScreen(const std::string& name, void (MatchGame::*remove)());
  // Puts a screen on the overlay stack; `back` is the back key over it.
  void cover(rt::GroupPtr& grp, std::function<void()> back);
  rt::OverlayStack::Id& entryOf(rt::GroupPtr& grp);
  rt::OverlayStack::Id screenEntry_ = 0, waitingEntry_ = 0, waitGroupEntry_ = 0;
  TextPtr line(rt::Group* grp, const std::string& s, float y, int plus);
  void tapAnywhere(rt::Group* grp, std::function<void()> fn, float x, float y);
  void putBoard(bool special);
  void stopTwinkles();
  // `why` goes to the log: the player's box is the same for every cause.
  void refuse(const std::string& why);
  void resetPowerupCounts();
  // A step for a network answer: nothing once this entry is over.
  std::weak_ptr<int> entryToken() const { return entry_; }
  std::shared_ptr<int> entry_ = std::make_shared<int>(0);
};

}  // namespace tz
