/*
 * Settles a turn-based match from this player's side. LocalEnd::end closes a local game, passing
 * the turn while the opponent is unknown and otherwise sending the result; readAndCount handles a
 * match that arrives finished. Both count wins through countWin, where the saved ids keep a match
 * from raising GCW twice.
 */
#include "match/turn_end.h"

#include "match/match_net.h"
#include "match/match_record.h"
#include "platform/standins/game_network.h"

namespace tz::turnbased {

namespace {

// The id is recorded before GCW goes up, and a refused id leaves both the count and the saved data
// alone.
void countWin(App& app, const std::string& matchID) {
  CountedWins counted(app);
  const rt::NetClient* net = app.rt.gameNetwork().client();
  if (!counted.add(CountedWins::key(net ? net->hubID() : std::string(), matchID))) return;  // counted before
  app.data.GCW = app.data.GCW + 1;
  app.saveData();
}

}  // namespace

std::optional<EndResult> LocalEnd::end(const MatchSetRecord& r, int64_t userScore, const std::string& myID,
                                       const std::string& myAlias) {
  // Later calls return nothing and send nothing.
  if (ended_) return std::nullopt;
  ended_ = true;
  EndResult res;
  // The higher of the two scores counts: 120 against a CPO of 150 sends 150.
  res.userScore = std::max(userScore, r.CPO);
  // The saved game goes first: a restart must not play or end it again.
  removeMatchSet(app_);
  const bool opponentUnknown = r.OPA == "TBD" || r.OPID.empty() || r.OPID == "TBD";
  if (opponentUnknown) {
    res.passedTurn = true;
    matchnet::endTurn(app_, r.ID, r.OP, firstTurnData(r, res.userScore, myID, myAlias));
    return res;
  }
  res.outcome = checkWinner(res.userScore, r.OPS, r.ME, r.OP);
  // The sender counts its own win before the request goes out.
  if (res.outcome.won) countWin(app_, r.ID);
  matchnet::endMatch(app_, r.ID,
                     finishedData(res.outcome, Side{myID, myAlias, res.userScore}, Side{r.OPID, r.OPA, r.OPS}),
                     res.outcome.byIndex);
  return res;
}

ResultView readAndCount(App& app, const std::string& matchID, const Finished& f, const std::string& myID,
                        const std::string& myAlias) {
  ResultView v = readFinished(f, myID, myAlias);
  // checkedByMe means this player sent the result and end() handled its win then.
  if (v.won && !v.checkedByMe) countWin(app, matchID);
  matchnet::removeMatch(app, matchID);
  return v;
}

}  // namespace tz::turnbased
