#include "match/realtime_protocol.h"

#include <algorithm>

#include "match/match_record.h"

namespace tz {

namespace {

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

RealtimeProtocol::RealtimeProtocol(RealtimeTiming timing, bool creator, std::string firstName,
                                   std::string myID, std::string opID, int myNum)
    : timing_(timing), firstName_(std::move(firstName)), myID_(std::move(myID)), opID_(std::move(opID)) {
  // The creator of a room hosts until the election says otherwise.
  isHost_ = creator;
  myNum_ = creator ? std::clamp(myNum, 1, 100) : 0;
}

void RealtimeProtocol::tickGiveUp(RealtimeEffects& fx) {
  if (++ticks_ > timing_.giveUpTicks) giveUp(fx);
}

// The start is over for good: a late message decides nothing, deals nothing.
void RealtimeProtocol::giveUp(RealtimeEffects& fx) {
  if (gaveUp_) return;
  gaveUp_ = true;
  phase_ = Phase::Left;
  fx.timedOut = true;
}

RealtimeEffects RealtimeProtocol::handshakeTick() {
  RealtimeEffects fx;
  if (phase_ != Phase::Handshake) return fx;
  fx.send.push_back(aliasText());
  if (gotMsg_ > 1) {
    gotMsg_ = 0;
    phase_ = Phase::Election;
    fx.electionStarts = true;
    return fx;
  }
  tickGiveUp(fx);
  return fx;
}

RealtimeEffects RealtimeProtocol::electionTick() {
  RealtimeEffects fx;
  if (phase_ == Phase::Decided) {
    // A peer still counting gets our number while it asks.
    if (lingerLeft_ > 0 && peerAsked_) fx.send.push_back("opnum " + std::to_string(finalNum_));
    if (lingerLeft_ > 0) --lingerLeft_;
    peerAsked_ = false;
    return fx;
  }
  if (phase_ != Phase::Election) return fx;
  fx.send.push_back("opnum " + std::to_string(*myNum_));
  if (gotMsg_ > 2) {
    decide(fx);
    return fx;
  }
  tickGiveUp(fx);
  return fx;
}

void RealtimeProtocol::decide(RealtimeEffects& fx) {
  const int mine = *myNum_;
  if (mine == 0) {
    isHost_ = false;  // a joiner never hosts
  } else if (!opNum_) {
    isHost_ = true;  // the count came from the opponent leaving: nobody to compare with
  } else if (*opNum_ == mine) {
    // Both drew the same number: the lower player id hosts, on both devices alike.
    isHost_ = myID_ < opID_;
  } else {
    isHost_ = *opNum_ < mine;
  }
  finalNum_ = mine;
  myNum_.reset();
  opNum_.reset();
  gotMsg_ = 0;
  phase_ = Phase::Decided;
  lingerLeft_ = timing_.lingerTicks;
  tileReady_ = false;
  fx.decided = true;
}

void RealtimeProtocol::markDone(RealtimeEffects& fx) {
  ++gotMsg_;
  if (!opFinished_) {
    opFinished_ = true;
    fx.opDone = true;
  }
}

RealtimeEffects RealtimeProtocol::onMessage(const std::string& text) {
  RealtimeEffects fx;
  if (phase_ == Phase::Left || text.empty() || text.size() > 8192) return fx;
  if (startsWith(text, "alias ")) {
    if (phase_ == Phase::Handshake) {
      std::string name = cleanName(text.substr(6));
      if (!name.empty()) opName_ = name;
      ++gotMsg_;
    }
    return fx;
  }
  if (startsWith(text, "opnum ")) {
    auto n = plainNumber(text.substr(6));
    if (!n || *n > 100) return fx;
    if (phase_ == Phase::Decided) {
      peerAsked_ = true;
    } else if (myNum_) {
      opNum_ = int(*n);
      ++gotMsg_;
    }
    return fx;
  }
  if (!isHost_) {
    // The non-host takes nothing before its board, and the board only once
    // the election is over.
    if (!tileReady_) {
      if (phase_ != Phase::Decided) return fx;
      auto rec = parseBoardMessage(text);
      if (!rec) return fx;
      board_ = *rec;
      tileReady_ = true;
      fx.boardArrived = true;
      return fx;
    }
  } else if (!opCanStart_) {
    if (phase_ != Phase::Decided || !tileReady_) return fx;
    // Any message from a peer that has the board means it began.
    opCanStart_ = true;
    fx.opBegan = true;
  }
  if (text == opbeganText()) return fx;
  if (startsWith(text, "opscore ")) {
    auto n = plainNumber(text.substr(8));
    // A final score is never lowered by a late "opscore".
    if (n && !opFinished_ && *n != opScore_) {
      opScore_ = *n;
      fx.scoreChanged = true;
    }
    return fx;
  }
  if (startsWith(text, "gameover ")) {
    auto n = plainNumber(text.substr(9));
    if (!n) return fx;
    if (!opFinished_ && *n != opScore_) fx.scoreChanged = true;
    if (!opFinished_) opScore_ = *n;
    markDone(fx);
  }
  return fx;
}

RealtimeEffects RealtimeProtocol::onPeerLeft() {
  RealtimeEffects fx;
  if (phase_ == Phase::Left) return fx;
  // Before both hold the board there is no game to finish alone: the
  // start fails here as it would at its time-out, only now.
  const bool began = phase_ == Phase::Decided && (isHost_ ? opCanStart_ : tileReady_);
  if (!began) {
    giveUp(fx);
    return fx;
  }
  markDone(fx);
  return fx;
}

std::string RealtimeProtocol::hostDeal(const MatchSetRecord& dealt) {
  board_ = dealt;
  boardText_ = boardMessage(dealt);
  tileReady_ = true;
  opCanStart_ = false;
  return boardText_;
}

bool RealtimeProtocol::endLocal() {
  if (endedLocally_) return false;
  endedLocally_ = true;
  return true;
}

RealtimeProtocol::Result RealtimeProtocol::result(int64_t mine, int64_t theirs) {
  if (mine == theirs) return Result::Tied;
  return mine > theirs ? Result::Won : Result::Lost;
}

}  // namespace tz
