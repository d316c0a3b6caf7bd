/*
 * Converts turn-based match data to and from JSON text, works out results and remembers which wins
 * were counted. firstTurnData and finishedData write the two forms that parseGameData reads back;
 * checkWinner's Outcome feeds finishedData, and readFinished turns the parsed form into the
 * reader's own view. applyParticipants fills the opponent's seat in the match record. Only
 * CountedWins keeps state: it loads its ids when built and saves them with each new one.
 */
#include "match/turn_based.h"

#include "match/match_record.h"

namespace tz::turnbased {

namespace {

constexpr int64_t kMaxScore = 9999999999;

// Takes a whole number in integer or float form. `out` may already be overwritten when this
// returns false, as with -5, so callers use it only on success.
bool score(const json& j, const char* k, int64_t& out) {
  if (!j.contains(k)) return false;
  const json& v = j[k];
  if (v.is_number_integer() || v.is_number_unsigned()) {
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(kMaxScore)) return false;
    out = v.get<int64_t>();
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    // The range test precedes the cast, since converting a double outside int64_t's range is
    // undefined. Written as a negation it rejects NaN too. 12.0 passes, 12.5 does not.
    if (!(d >= 0 && d <= double(kMaxScore)) || d != double(int64_t(d))) return false;
    out = int64_t(d);
  } else {
    return false;
  }
  return out >= 0 && out <= kMaxScore;
}

// The limit is in bytes, not characters. On failure `out` is left as it was, which parseGameData
// relies on for the optional ids.
bool textField(const json& j, const char* k, std::string& out, size_t maxLen = 256) {
  if (!j.contains(k) || !j[k].is_string() || j[k].get_ref<const std::string&>().size() > maxLen) return false;
  out = j[k].get<std::string>();
  return true;
}

// A bad entry stops the loop with `out` partly filled, so the caller must discard it on false. The
// range is checked before the value is narrowed to int.
bool boardList(const json& j, const char* k, int hi, std::vector<int>& out) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() != 20) return false;
  out.clear();
  for (const auto& v : j[k]) {
    if (!v.is_number_integer() && !v.is_number_unsigned()) return false;
    int64_t n = v.get<int64_t>();
    if (n < 1 || n > hi) return false;
    out.push_back(int(n));
  }
  return true;
}

}  // namespace

GameData parseGameData(const std::string& text) {
  GameData g;
  if (text.empty()) return g;
  // Set before parsing, so every early return below reports Bad; only empty text stays Empty.
  g.kind = GameData::Kind::Bad;
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return g;
  // Tested first, so data holding both forms is read as a first turn and never falls through to
  // the finished one.
  if (j.contains("tileData")) {
    const json& t = j["tileData"];
    // Filled as a local and moved in only once every field has passed, so a Bad result carries no
    // half-read turn.
    FirstTurn f;
    if (!t.is_object() || !boardList(t, "CLTTN", 26, f.CLTTN) || !boardList(t, "CCBN", 5, f.CCBN) ||
        !score(j, "opScore", f.opScore) || !textField(j, "opID", f.opID, 64) || !textField(j, "opAlias", f.opAlias))
      return g;
    f.opAlias = cleanName(f.opAlias);
    g.first = std::move(f);
    g.kind = GameData::Kind::FirstTurn;
    return g;
  }
  if (j.contains("winnerScore")) {
    Finished f;
    if (!score(j, "winnerScore", f.winnerScore) || !score(j, "loserScore", f.loserScore) ||
        !textField(j, "winner", f.winner) || !textField(j, "loser", f.loser) || !textField(j, "checked", f.checked, 64))
      return g;
    f.winner = cleanName(f.winner);
    f.loser = cleanName(f.loser);
    if (j.contains("tied") && j["tied"].is_boolean()) f.tied = j["tied"];
    // The results are ignored on purpose: a missing id stays empty, and readFinished then compares
    // aliases.
    textField(j, "winnerID", f.winnerID, 64);
    textField(j, "loserID", f.loserID, 64);
    g.finished = std::move(f);
    g.kind = GameData::Kind::Finished;
  }
  return g;
}

std::string firstTurnData(const MatchSetRecord& r, int64_t score, const std::string& myID,
                          const std::string& myAlias) {
  // The sender goes out as the "op" fields because the reader sees it as the opponent.
  // parseGameData does not read "hostID".
  json j = {{"tileData", {{"CLTTN", r.CLTTN}, {"CCBN", r.CCBN}}},
            {"opScore", score},
            {"opID", myID},
            {"opAlias", myAlias},
            {"hostID", myID}};
  return j.dump();
}

// The map's keys are the indexes as decimal text. Scores 300 and 250 with indexes 1 and 2 give
// "1": "won" and "2": "lost".
Outcome checkWinner(int64_t userScore, int64_t opScore, int64_t myIndex, int64_t opIndex) {
  Outcome o;
  const std::string me = std::to_string(myIndex), op = std::to_string(opIndex);
  if (userScore == opScore) {
    o.tied = true;
    o.byIndex = {{me, "tied"}, {op, "tied"}};
  } else if (userScore > opScore) {
    o.won = true;
    o.byIndex = {{me, "won"}, {op, "lost"}};
  } else {
    o.byIndex = {{me, "lost"}, {op, "won"}};
  }
  return o;
}

std::string finishedData(const Outcome& o, const Side& me, const Side& op) {
  // On a tie the sender takes the winner's slot. "checked" names the sender even when it lost, so
  // a winning opponent sees another id there and still has its win to count.
  const bool senderFirst = o.won || o.tied;
  const Side& w = senderFirst ? me : op;
  const Side& l = senderFirst ? op : me;
  json j = {{"tied", o.tied},           {"winner", w.alias}, {"winnerScore", w.score}, {"loser", l.alias},
            {"loserScore", l.score},    {"checked", me.id},  {"winnerID", w.id},       {"loserID", l.id}};
  return j.dump();
}

ResultView readFinished(const Finished& f, const std::string& myID, const std::string& myAlias) {
  ResultView v;
  v.checkedByMe = f.checked == myID;
  const bool haveIDs = !f.winnerID.empty() && !f.loserID.empty();
  // Both ids must be present before they are trusted over aliases, since two players may share an
  // alias. Even a tie needs this answer, to pick the opponent's name.
  const bool iAmWinner = haveIDs ? f.winnerID == myID : f.winner == myAlias;
  // The tie is decided from the scores; the parsed `tied` flag is not consulted.
  if (f.winnerScore == f.loserScore) {
    v.tied = true;
    v.userScore = v.opScore = f.winnerScore;
    v.opAlias = iAmWinner ? f.loser : f.winner;
  } else if (iAmWinner) {
    v.won = true;
    v.userScore = f.winnerScore;
    v.opScore = f.loserScore;
    v.opAlias = f.loser;
  } else {
    v.userScore = f.loserScore;
    v.opScore = f.winnerScore;
    v.opAlias = f.winner;
  }
  return v;
}

// An entry without a whole-number index is skipped, and an empty myID matches nobody. If several
// entries are not this player, the last one stays as the opponent.
Participants applyParticipants(MatchSetRecord& r, const json& parts, const std::string& myID) {
  Participants p;
  if (!parts.is_array()) return p;
  for (const auto& e : parts) {
    if (!e.is_object() || !e.contains("index") || !e["index"].is_number_integer()) continue;
    const int64_t index = e["index"].get<int64_t>();
    const std::string status = e.value("status", std::string());
    const bool hasID = e.contains("playerID") && e["playerID"].is_string();
    const std::string id = hasID ? e["playerID"].get<std::string>() : std::string();
    if (hasID && !myID.empty() && id == myID) {
      r.ME = index;
      p.meStatus = status;
      p.meFound = true;
      continue;
    }
    r.OP = index;
    p.opStatus = status;
    // "TBD" is the value LocalEnd::end tests to tell an open seat. For a known player only OPID is
    // set here; OPA and OPS keep what the record held.
    if (!hasID || id.empty()) {
      r.OPID = "TBD";
      r.OPA = "TBD";
      r.OPS = 0;
    } else {
      r.OPID = id;
    }
  }
  return p;
}

CountedWins::CountedWins(App& app) : app_(app) {
  auto res = app.rt.storage().load("matchWins.json");
  if (res.status == rt::LoadStatus::Missing) return;
  if (!res.ok() || !res.value.is_object() || !res.value.contains("ids") || !res.value["ids"].is_array()) {
    // Its ids cannot be read: kept aside, so the wins it holds are not lost
    // to the next save.
    const std::string aside = app.rt.storage().setAside("matchWins.json");
    app.log("matchWins.json: unreadable; kept aside" + (aside.empty() ? std::string() : " as " + aside));
    return;
  }
  // Entries that are not text are skipped, and so drop out of the file at the next save.
  for (const auto& v : res.value["ids"])
    if (v.is_string()) ids_.insert(v.get<std::string>());
}

std::string CountedWins::key(const std::string& hubID, const std::string& matchID) {
  return hubID.empty() ? matchID : hubID + "/" + matchID;
}

// Expects the text built by key(). A repeated id returns before any write; a new one rewrites the
// whole set.
bool CountedWins::add(const std::string& matchID) {
  if (!ids_.insert(matchID).second) return false;
  app_.rt.storage().save("matchWins.json", json{{"ids", std::vector<std::string>(ids_.begin(), ids_.end())}});
  return true;
}

}  // namespace tz::turnbased
