/*
 * Reads, checks and writes match records. Small readers each test one JSON field, and the parser
 * chains them so that the first bad field refuses the whole record. Loading from the file runs
 * that full check and sets a refused file aside, while a peer's board message passes only the
 * board checks and leaves the other fields at their start values. The text helpers at the end
 * clean names and read plain numbers without relying on exceptions.
 */
#include "match/match_record.h"

#include <cmath>

#include "shell/qex_init.h"

namespace tz {

namespace {

// Accepts a number written as an integer or as a float without a fraction: 3.0 gives 3, 3.5 is
// refused. out may already be written when the range test fails, so it counts only after a true
// result.
bool whole(const json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_number_integer() || v.is_number_unsigned()) {
    // A larger unsigned value would turn negative when read as int64_t.
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    out = v.get<int64_t>();
  } else if (v.is_number_float()) {
    double d = v.get<double>();
    // The bound lies just under 2^53, up to which a double holds whole numbers exactly. Testing
    // before the cast matters, since casting a NaN or a value out of range is undefined.
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9e15) return false;
    out = static_cast<int64_t>(d);
  } else {
    return false;
  }
  return out >= lo && out <= hi;
}

bool board(const json& j, const char* k, int hi, std::vector<int>& out) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() != 20) return false;
  out.clear();
  for (const auto& v : j[k]) {
    int64_t n = 0;
    if (!whole(v, 1, hi, n)) return false;
    out.push_back(int(n));
  }
  return true;
}

bool num(const json& j, const char* k, int64_t lo, int64_t hi, int64_t& out, bool required = true) {
  // A missing optional field leaves out untouched, so the start value stands. A key that is
  // present but null is not missing and is refused.
  if (!j.contains(k)) return !required;
  return whole(j[k], lo, hi, out);
}

bool str(const json& j, const char* k, size_t maxLen, std::string& out, bool required = true) {
  if (!j.contains(k)) return !required;
  // The limit counts bytes, not characters.
  if (!j[k].is_string() || j[k].get_ref<const std::string&>().size() > maxLen) return false;
  out = j[k].get<std::string>();
  return true;
}

constexpr int64_t kMaxScore = 9999999999;  // ten digits

}  // namespace

std::optional<MatchSetRecord> parseMatchSet(const json& j) {
  if (!j.is_object()) return std::nullopt;
  MatchSetRecord r;
  bool ok = board(j, "CLTT", 26, r.CLTT) && board(j, "CCB", 5, r.CCB) && board(j, "CLTTN", 26, r.CLTTN) &&
            board(j, "CCBN", 5, r.CCBN);
  ok = ok && num(j, "MT", 0, kMatchSeconds, r.MT) && num(j, "MMT", 0, 3600, r.MMT) &&
       num(j, "CPO", 0, kMaxScore, r.CPO) && num(j, "CMX", 0, 1000, r.CMX) && num(j, "CMN", 0, 1000, r.CMN) &&
       num(j, "CWC", 0, 100000, r.CWC) && str(j, "CMSG", 512, r.CMSG);
  // The turn-based fields: a Google record has none.
  ok = ok && str(j, "ID", 64, r.ID, false) && num(j, "ME", 0, 16, r.ME, false) && num(j, "OP", 0, 16, r.OP, false) &&
       str(j, "OPID", 64, r.OPID, false) && str(j, "OPA", 256, r.OPA, false) &&
       num(j, "OPS", 0, kMaxScore, r.OPS, false);
  if (!ok || !j.contains("CWT") || !j["CWT"].is_array() || j["CWT"].size() > 100000) return std::nullopt;
  r.CWT.clear();
  for (const auto& w : j["CWT"]) {
    if (!w.is_string() || w.get_ref<const std::string&>().size() > 64) return std::nullopt;
    r.CWT.push_back(w.get<std::string>());
  }
  // CWC may not promise more words than the list holds: CWC 3 with two words is refused, CWC 2
  // with three words passes.
  if (int64_t(r.CWT.size()) < r.CWC) return std::nullopt;
  r.OPA = cleanName(r.OPA);
  return r;
}

std::optional<MatchSetRecord> loadMatchSet(App& app) {
  auto res = app.rt.storage().load(kMatchSetFile);
  // A missing file is the ordinary case and leaves no log line; only a file that exists but can't
  // be used goes on to be set aside.
  if (res.status == rt::LoadStatus::Missing) return std::nullopt;
  auto r = res.ok() ? parseMatchSet(res.value) : std::nullopt;
  if (!r) {
    // Kept for a look, never over an earlier one; the game goes on without it.
    const bool moved = QEX_init::keepAside(app, kMatchSetFile);
    app.log(std::string("matchSet.json is unreadable or unsound (") + (res.ok() ? "refused" : res.error) + ")" +
            (moved ? "; kept as matchSet.json.corrupt" : "; could not move it aside"));
  }
  return r;
}

bool saveMatchSet(App& app, const MatchSetRecord& r) {
  json j = r;
  if (!app.rt.storage().save(kMatchSetFile, j)) {
    app.log("matchSet.json could not be written");
    return false;
  }
  return true;
}

void removeMatchSet(App& app) { app.rt.storage().remove(kMatchSetFile); }

std::string boardMessage(const MatchSetRecord& r) {
  json j = {{"MMT", r.MMT}, {"MT", r.MT},   {"CPO", r.CPO},     {"CMSG", r.CMSG}, {"CMX", r.CMX},
            {"CMN", r.CMN}, {"CWC", r.CWC}, {"CWT", r.CWT},     {"CLTT", r.CLTT}, {"CLTTN", r.CLTTN},
            {"CCB", r.CCB}, {"CCBN", r.CCBN}};
  return j.dump();
}

std::optional<MatchSetRecord> parseBoardMessage(const std::string& text) {
  // These cheap tests come before the parser, so an oversized text or one that doesn't open an
  // object is never parsed.
  if (text.empty() || text.front() != '{' || text.size() > 8192) return std::nullopt;
  // The last argument turns exceptions off; bad JSON comes back as a discarded value, tested next.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  MatchSetRecord r;  // every other field at its start value
  if (!board(j, "CLTT", 26, r.CLTT) || !board(j, "CLTTN", 26, r.CLTTN) || !board(j, "CCB", 5, r.CCB) ||
      !board(j, "CCBN", 5, r.CCBN))
    return std::nullopt;
  if (r.CLTT != r.CLTTN || r.CCB != r.CCBN) return std::nullopt;
  return r;
}

std::string cleanName(const std::string& s) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < s.size() && chars < kMaxNameChars;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the character: 0xC3 >> 5 is 6, so two bytes. A
    // continuation byte or another invalid lead gives 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      ++i;  // a stray byte
      continue;
    }
    bool cont = true;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) cont = false;
    if (!cont) {
      // Only the lead byte is skipped, so a good character right behind it survives: the bytes C3
      // 41 lose C3 and keep "A".
      ++i;
      continue;
    }
    // Besides the ASCII controls this catches U+0080 to U+009F, which UTF-8 writes as C2 80 to C2
    // 9F.
    const bool control = len == 1 ? (c < 0x20 || c == 0x7F)
                                  : (len == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0);
    // A dropped control character doesn't count toward the limit of 24.
    if (!control) {
      out.append(s, i, len);
      ++chars;
    }
    i += len;
  }
  return out;
}

std::optional<int64_t> plainNumber(const std::string& s) {
  // With at most ten digits the sum can't overflow int64_t, so the loop needs no check. Leading
  // zeros pass ("007" gives 7), signs and blanks don't.
  if (s.empty() || s.size() > 10) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace tz
