// The turn-based match as a model: the match data kept by the network (the
// first-turn and the finished form), reading a load answer, the result rules
// and the record of matches whose win was already counted.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/records.h"
#include "shell/app.h"

namespace tz::turnbased {

struct FirstTurn {
  std::vector<int> CLTTN, CCBN;  // the board as dealt
  int64_t opScore = 0;           // the sender's score
  std::string opID, opAlias;     // the sender
};

struct Finished {
  bool tied = false;
  std::string winner, loser;  // aliases
  int64_t winnerScore = 0, loserScore = 0;
  std::string checked;            // id of the player whose own win is counted
  std::string winnerID, loserID;  // ids (absent from older data)
};

struct GameData {
  enum class Kind { Empty, FirstTurn, Finished, Bad };
  Kind kind = Kind::Empty;
  FirstTurn first;
  Finished finished;
};

// Strict: a first turn needs a sound board (20 letters 1..26, 20 gems 1..5),
// a score of 0..9,999,999,999 and text ids; names are cleaned. Anything else
// with text in it is Bad.
GameData parseGameData(const std::string& text);

std::string firstTurnData(const MatchSetRecord& r, int64_t score, const std::string& myID,
                          const std::string& myAlias);

struct Outcome {
  bool won = false, tied = false;
  std::map<std::string, std::string> byIndex;  // participant index -> "won", "tied", "lost"
};
// The tie test comes before the win test.
Outcome checkWinner(int64_t userScore, int64_t opScore, int64_t myIndex, int64_t opIndex);

struct Side {
  std::string id, alias;
  int64_t score = 0;
};
// The finished form, from the sender's point of view.
std::string finishedData(const Outcome& o, const Side& me, const Side& op);

// A finished match read from this player's side. Players are told apart by
// id where the data has ids, by alias only in older data.
struct ResultView {
  bool won = false, tied = false;
  int64_t userScore = 0, opScore = 0;
  std::string opAlias;
  bool checkedByMe = false;  // this player sent the result (its win is counted)
};
ResultView readFinished(const Finished& f, const std::string& myID, const std::string& myAlias);

// A load answer's participants, into the record: ME, OP, OPID (and OPA and
// OPS back to "TBD" and 0 for an empty seat). Returns the opponent's status.
struct Participants {
  bool meFound = false;
  std::string meStatus, opStatus;
};
Participants applyParticipants(MatchSetRecord& r, const nlohmann::json& participants, const std::string& myID);

// Match ids whose win this device has counted, kept in "matchWins.json", so
// a finished match still listed after a failed removal is not counted twice.
// An unreadable file is kept aside, never replaced.
class CountedWins {
 public:
  explicit CountedWins(App& app);
  // The key of a match: the hub's identity and the match id, so a new hub
  // whose ids restart at "M1" never matches a win counted on another.
  static std::string key(const std::string& hubID, const std::string& matchID);
  bool has(const std::string& matchID) const { return ids_.count(matchID) > 0; }
  // Adds the id and saves the file; false when it was there already.
  bool add(const std::string& matchID);

 private:
  App& app_;
  std::set<std::string> ids_;
};

}  // namespace tz::turnbased
