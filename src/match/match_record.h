// The match record as a model: its file "matchSet.json" (turn-based games in
// progress), the board message of a real-time match, and the strict checks
// that every record from a file or a peer passes before the game uses it.
#pragma once

#include <optional>
#include <string>

#include "shell/records.h"
#include "shell/app.h"

namespace tz {

inline constexpr const char* kMatchSetFile = "matchSet.json";
// Seconds of a match game.
inline constexpr int64_t kMatchSeconds = 180;
// Longest opponent name shown or kept.
inline constexpr size_t kMaxNameChars = 24;

// A record read back from the file: every field must have its type and a
// sound value (boards of 20 letters 1..26 and gems 1..5, clock 0..180,
// counts not negative, at least CWC words); anything else is refused.
std::optional<MatchSetRecord> parseMatchSet(const nlohmann::json& j);
// Loads "matchSet.json"; nullopt when it is missing or refused (a refused
// file counts as missing and is kept aside as "matchSet.json.corrupt", an
// earlier one moving on to ".corrupt.1", ...).
std::optional<MatchSetRecord> loadMatchSet(App& app);
bool saveMatchSet(App& app, const MatchSetRecord& r);
void removeMatchSet(App& app);

// The board message of a real-time match: the JSON text of the record right
// after the deal (no turn-based fields).
std::string boardMessage(const MatchSetRecord& r);
// The board message from a peer. Taken only as a JSON object whose CLTT and
// CLTTN are the same 20 letters 1..26 and whose CCB and CCBN are the same 20
// gems 1..5; every other field starts from its start value, so a peer can
// neither shorten this player's clock nor give it words or coins.
std::optional<MatchSetRecord> parseBoardMessage(const std::string& text);

// A name from outside: control characters taken out, cut to 24 characters
// (whole UTF-8 characters; a broken sequence is dropped).
std::string cleanName(const std::string& s);
// A plain decimal of 1..10 digits; nullopt for anything else.
std::optional<int64_t> plainNumber(const std::string& s);

}  // namespace tz
