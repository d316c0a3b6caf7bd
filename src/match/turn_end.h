// The network side of a turn-based game's ends, each done once whatever path
// reaches it: the local end (clock, overlay close, YES) passes the turn or
// ends the match, and the first player's reading of a finished match counts
// its win. "matchSet.json" goes before the end request, so a restart cannot
// end the match again; counted match ids are kept, so a failed removal never
// counts a win twice.
#pragma once

#include <optional>
#include <string>

#include "match/turn_based.h"

namespace tz::turnbased {

struct EndResult {
  bool passedTurn = false;  // the first player's turn went to the opponent
  Outcome outcome;          // the second player's result (when !passedTurn)
  int64_t userScore = 0;
};

class LocalEnd {
 public:
  explicit LocalEnd(App& app) : app_(app) {}
  // The first call ends the game: nullopt on every later call. The record's
  // ID, ME, OP, OPID and OPA say which end it is (an unknown opponent: the
  // first player's turn). A win of the second player is counted here.
  std::optional<EndResult> end(const MatchSetRecord& r, int64_t userScore, const std::string& myID,
                               const std::string& myAlias);
  bool ended() const { return ended_; }

 private:
  App& app_;
  bool ended_ = false;
};

// A finished match read by a player: counts its win once (data.GCW + 1 and
// "data.json" saved) when it won and did not send the result itself, then
// asks the network to remove the match from its list.
ResultView readAndCount(App& app, const std::string& matchID, const Finished& f, const std::string& myID,
                        const std::string& myAlias);

}  // namespace tz::turnbased
