/*
 * Converts saved boards, matches and payout tables between JSON and typed records, treating the
 * JSON as possibly damaged. The from_json functions go field by field through small readers that
 * write their target only when the value has the right type and range, so a bad field keeps what
 * the record already held. Numbers all pass through readWhole or readCoins, which check before
 * casting. validBoard is a separate test that callers apply themselves; loading a record does not
 * run it.
 */
#include "shell/records.h"

#include <cmath>
#include <limits>

namespace tz {

using nlohmann::json;

namespace {

constexpr int64_t kMaxSeconds = 100000000;  // about three years of clock
constexpr int64_t kMaxCount = 100000000;
constexpr int64_t kMaxIndex = 1000000;

// Leaves out unchanged when the key is missing or its value is refused, so the caller's default
// survives.
void readNum(const json& j, const char* key, int64_t lo, int64_t hi, int64_t& out) {
  auto it = j.find(key);
  if (it != j.end()) readWhole(*it, lo, hi, out);
}

void readCoinField(const json& j, const char* key, int64_t& out) {
  auto it = j.find(key);
  if (it != j.end()) readCoins(*it, out);
}

void readStr(const json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_string()) out = it->get<std::string>();
}

void readBool(const json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it != j.end() && it->is_boolean()) out = it->get<bool>();
}

// A list of whole numbers; anything else leaves `out` as it was.
void readInts(const json& j, const char* key, std::vector<int>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  // Filled aside and moved in at the end, so one bad element discards the whole list: [1, 2.5, 3]
  // changes nothing. Dropping only that element would shift the later ones to wrong positions.
  std::vector<int> v;
  for (auto& e : *it) {
    int64_t n = 0;
    // These limits fit a 32-bit int, which keeps the cast below lossless.
    if (!readWhole(e, -1000000000, 1000000000, n)) return;
    v.push_back(int(n));
  }
  out = std::move(v);
}

// Unlike readInts, this skips a bad element and keeps the rest: ["A", 7, "B"] reads as A and B. An
// empty array clears the list.
void readWords(const json& j, const char* key, std::vector<std::string>& out) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return;
  std::vector<std::string> v;
  for (auto& e : *it)
    if (e.is_string()) v.push_back(e.get<std::string>());
  out = std::move(v);
}

bool wholeInRange(const json& e, int lo, int hi) {
  int64_t n = 0;
  return readWhole(e, lo, hi, n);
}

}  // namespace

// Accepts integers and floats without a fraction, so 5 and 5.0 both give 5 while 5.5 is refused.
// On false, out is not written.
bool readWhole(const json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_number_integer()) {
    // Unsigned values past int64 are out of every range.
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
      return false;
    const int64_t n = v.get<int64_t>();
    if (n < lo || n > hi) return false;
    out = n;
    return true;
  }
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi)) return false;
  // double(hi) may round above hi; the cast must stay inside int64.
  if (d >= 9.2233720368547758e18) return false;
  out = int64_t(d);
  return true;
}

// Coins too large for int64 are capped at its maximum instead of refused: 1e19 reads as the
// maximum, while -1 and 2.5 return false and leave out alone.
bool readCoins(const json& v, int64_t& out) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(kMax)) {
    out = kMax;
    return true;
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0 || d != std::floor(d)) return false;
    // This is 2^63, the first double past int64. The cap has to come before readWhole, which would
    // refuse such a value.
    if (d >= 9.2233720368547758e18) {
      out = kMax;
      return true;
    }
  }
  return readWhole(v, 0, kMax, out);
}

void to_json(json& j, const TileSetRecord& r) {
  j = json{{"MMT", r.MMT},   {"MT", r.MT},     {"CPO", r.CPO},   {"CMSG", r.CMSG},
           {"CWC", r.CWC},   {"CLTT", r.CLTT}, {"CCB", r.CCB},   {"CLTTN", r.CLTTN},
           {"CCBN", r.CCBN}, {"MPO", r.MPO},   {"CWT", r.CWT},   {"CGS", r.CGS}};
}

// Fields missing from j keep their current value, so r should arrive holding its defaults. A
// non-object changes nothing.
void from_json(const json& j, TileSetRecord& r) {
  if (!j.is_object()) return;
  readNum(j, "MMT", 0, kMaxSeconds, r.MMT);
  readNum(j, "MT", 0, kMaxSeconds, r.MT);
  readCoinField(j, "CPO", r.CPO);
  readStr(j, "CMSG", r.CMSG);
  readNum(j, "CWC", 0, kMaxCount, r.CWC);
  readInts(j, "CLTT", r.CLTT);
  readInts(j, "CCB", r.CCB);
  readInts(j, "CLTTN", r.CLTTN);
  readInts(j, "CCBN", r.CCBN);
  readCoinField(j, "MPO", r.MPO);
  readWords(j, "CWT", r.CWT);
  readBool(j, "CGS", r.CGS);
}

void to_json(json& j, const MatchSetRecord& r) {
  j = json{{"ID", r.ID},     {"ME", r.ME},     {"OP", r.OP},       {"OPID", r.OPID},
           {"OPA", r.OPA},   {"OPS", r.OPS},   {"MMT", r.MMT},     {"MT", r.MT},
           {"CPO", r.CPO},   {"CMSG", r.CMSG}, {"CMX", r.CMX},     {"CMN", r.CMN},
           {"CWC", r.CWC},   {"CWT", r.CWT},   {"CLTT", r.CLTT},   {"CCB", r.CCB},
           {"CLTTN", r.CLTTN}, {"CCBN", r.CCBN}};
}

void from_json(const json& j, MatchSetRecord& r) {
  if (!j.is_object()) return;
  readStr(j, "ID", r.ID);
  readNum(j, "ME", 0, kMaxIndex, r.ME);
  readNum(j, "OP", 0, kMaxIndex, r.OP);
  readStr(j, "OPID", r.OPID);
  readStr(j, "OPA", r.OPA);
  readCoinField(j, "OPS", r.OPS);
  readNum(j, "MMT", 0, kMaxSeconds, r.MMT);
  readNum(j, "MT", 0, kMaxSeconds, r.MT);
  readCoinField(j, "CPO", r.CPO);
  readStr(j, "CMSG", r.CMSG);
  readNum(j, "CMX", 0, kMaxCount, r.CMX);
  readNum(j, "CMN", 0, kMaxCount, r.CMN);
  readNum(j, "CWC", 0, kMaxCount, r.CWC);
  readWords(j, "CWT", r.CWT);
  readInts(j, "CLTT", r.CLTT);
  readInts(j, "CCB", r.CCB);
  readInts(j, "CLTTN", r.CLTTN);
  readInts(j, "CCBN", r.CCBN);
}

bool validBoard(const json& letters, const json& gems) {
  if (!letters.is_array() || !gems.is_array()) return false;
  // Checked before the loop, since indexing a const JSON array past its end is undefined.
  if (letters.size() != 20 || gems.size() != 20) return false;
  int wild = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (!wholeInRange(letters[i], 1, 26)) return false;
    if (!wholeInRange(gems[i], 1, 6)) return false;
    // Read as a double so that 6 and 6.0 count alike. At most one gem of 6 is allowed on a board.
    if (gems[i].get<double>() == 6) ++wild;
  }
  return wild <= 1;
}

// The same rule for lists already read; a change to either overload belongs in both.
bool validBoard(const std::vector<int>& letters, const std::vector<int>& gems) {
  if (letters.size() != 20 || gems.size() != 20) return false;
  int wild = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (letters[i] < 1 || letters[i] > 26) return false;
    if (gems[i] < 1 || gems[i] > 6) return false;
    if (gems[i] == 6) ++wild;
  }
  return wild <= 1;
}

// Table rows count from 1 and JSON rows from 0, so j[0] lands in t[1]. Rows past the eleventh are
// ignored, and missing ones keep their initial value.
PayoutTable payoutTableFromJson(const json& j) {
  PayoutTable t{};
  if (!j.is_array()) return t;
  for (size_t r = 1; r <= 11 && r <= j.size(); ++r) {
    const json& row = j[r - 1];
    // Both numbers are read into locals first, so a row with a good payout but a bad game number
    // is skipped whole.
    int64_t payout = 0, game = 0;
    if (row.is_array() && row.size() >= 2 && readCoins(row[0], payout) &&
        readWhole(row[1], 0, kMaxCount, game))
      t[r] = {payout, game};
  }
  return t;
}

json payoutTableToJson(const PayoutTable& t) {
  json j = json::array();
  for (int r = 1; r <= 11; ++r) j.push_back(json::array({t[r].payout, t[r].game}));
  return j;
}

PayoutTable payoutTableFrom(const BestPayouts& rows) {
  PayoutTable t{};
  for (size_t r = 1; r <= 11 && r <= rows.size(); ++r) t[r] = {rows[r - 1].payout, rows[r - 1].game};
  return t;
}

// Gives 11 rows whatever length the table was built from: 3 rows passed through payoutTableFrom
// come back as 11.
BestPayouts bestPayoutsFrom(const PayoutTable& t) {
  BestPayouts rows;
  for (size_t r = 1; r <= 11; ++r) rows.push_back({t[r].payout, t[r].game});
  return rows;
}

}  // namespace tz
