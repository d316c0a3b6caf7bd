/*
 * Converts the player record to and from JSON through one table that ties each key to its field,
 * default and range. fromJson resets the record and sends each table key through load and decode;
 * values that cannot be read go to extra, beside the unknown keys, and toJson merges them back so
 * they survive a load and save. Achievements repeat this scheme with a flag table and a side map
 * of their own. Table keys the input lacked are noted in missing_, which present consults and
 * repair clears.
 */
#include "shell/player_record.h"

#include <cmath>
#include <map>
#include <type_traits>
#include <variant>

namespace tz {

using json = nlohmann::json;

// ---------------------------------------------------------------- numbers

std::optional<double> finiteNumber(const json& v, double lo, double hi) {
  if (!v.is_number()) return std::nullopt;
  double d;
  // Each stored kind is fetched as itself before widening, because an unsigned value above the
  // int64_t range would come out wrong through int64_t.
  if (v.is_number_unsigned()) d = static_cast<double>(v.get<uint64_t>());
  else if (v.is_number_integer()) d = static_cast<double>(v.get<int64_t>());
  else d = v.get<double>();
  // NaN compares false with both bounds and would slip past them, so it needs the isfinite test.
  // The bounds themselves are allowed.
  if (!std::isfinite(d) || d < lo || d > hi) return std::nullopt;
  return d;
}

std::optional<int64_t> wholeNumber(const json& v, double lo, double hi) {
  std::optional<double> d = finiteNumber(v, lo, hi);
  // The value decides, not the notation: 2.0 passes as 2, while 2.5 is refused.
  if (!d || std::floor(*d) != *d) return std::nullopt;
  // Within the range the cast is exact: the bounds are far below 2^53.
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_integer()) return v.get<int64_t>();
  return static_cast<int64_t>(*d);
}

// Counts nested arrays and objects, not plain values: with maxDepth 1, [1] passes and [[1]] fails.
// The recursion stops at the limit, so deep input cannot run it further.
bool withinDepth(const json& v, int maxDepth) {
  if (!v.is_structured()) return true;
  if (maxDepth <= 0) return false;
  for (const auto& child : v)
    if (!withinDepth(child, maxDepth - 1)) return false;
  return true;
}

// ---------------------------------------------------------------- achievements

namespace {

// A pointer to member names a field without an object, so one static table serves every
// Achievements instance.
struct FlagKey {
  const char* name;
  bool Achievements::*field;
};

// Posted flags, then earned flags, in the record's order.
const std::vector<FlagKey>& flagTable() {
  using A = Achievements;
  // Built once and not changed afterwards: findFlag's index keeps pointers to these entries, and
  // achievementKeyNames returns the names in this order.
  static const std::vector<FlagKey> t = {
      {"ST3", &A::ST3},       {"ST4", &A::ST4},       {"ST5", &A::ST5},
      {"L20", &A::L20},       {"L30", &A::L30},       {"L40", &A::L40},
      {"L50", &A::L50},       {"SY3", &A::SY3},       {"SY23", &A::SY23},
      {"SY4", &A::SY4},       {"LW10", &A::LW10},     {"LW12", &A::LW12},
      {"W25", &A::W25},       {"W50", &A::W50},       {"SK3", &A::SK3},
      {"SK4", &A::SK4},       {"SK5", &A::SK5},       {"SP1000", &A::SP1000},
      {"ST3_GN", &A::ST3_GN}, {"ST4_GN", &A::ST4_GN}, {"ST5_GN", &A::ST5_GN},
      {"L20_GN", &A::L20_GN}, {"L30_GN", &A::L30_GN}, {"L40_GN", &A::L40_GN},
      {"L50_GN", &A::L50_GN}, {"SY3_GN", &A::SY3_GN}, {"SY23_GN", &A::SY23_GN},
      {"SY4_GN", &A::SY4_GN}, {"LW10_GN", &A::LW10_GN}, {"LW12_GN", &A::LW12_GN},
      {"SK3_GN", &A::SK3_GN}, {"SK4_GN", &A::SK4_GN}, {"SK5_GN", &A::SK5_GN}};
  return t;
}

const FlagKey* findFlag(const std::string& key) {
  static const std::map<std::string, const FlagKey*> index = [] {
    std::map<std::string, const FlagKey*> m;
    for (const auto& f : flagTable()) m[f.name] = &f;
    return m;
  }();
  auto it = index.find(key);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

// The pointer leads into this object, so it must not be used after the object is gone. An unknown
// key gives null, which callers have to check.
bool* Achievements::flag(const std::string& key) {
  const FlagKey* f = findFlag(key);
  return f ? &(this->*(f->field)) : nullptr;
}

const bool* Achievements::flag(const std::string& key) const {
  const FlagKey* f = findFlag(key);
  return f ? &(this->*(f->field)) : nullptr;
}

// extra is not compared, so two sets with equal flags but different unknown keys are equal. toJson
// uses this operator when it asks whether a field still holds its default.
bool Achievements::operator==(const Achievements& o) const {
  for (const auto& f : flagTable())
    if (this->*(f.field) != o.*(f.field)) return false;
  return true;
}

// ---------------------------------------------------------------- the table

namespace {

// Both ends are allowed. Only the decoders that read numbers use it; those for booleans, text and
// achievements take it just to share one signature.
struct Range {
  double lo = -kMaxSavedNumber, hi = kMaxSavedNumber;
};

template <class T>
struct Key {
  const char* name;
  T PlayerRecord::*field;
  T def;
  Range range;
};

using AnyKey = std::variant<Key<bool>, Key<int64_t>, Key<double>, Key<std::string>,
                            Key<BestPayouts>, Key<PowerupCounts>, Key<Achievements>>;

// T is deduced from the field alone and the default is then converted to it, so the table can
// write 0 for an int64_t and "-" for a string.
template <class T, class D>
AnyKey key(const char* name, T PlayerRecord::*field, D def, Range range = {}) {
  return Key<T>{name, field, T(def), range};
}

// Reading a value of the file into a field's type; false when it cannot be
// read (wrong type, out of range, not whole).
bool decode(const json& v, bool& out, Range) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}
bool decode(const json& v, int64_t& out, Range r) {
  auto n = wholeNumber(v, r.lo, r.hi);
  if (!n) return false;
  out = *n;
  return true;
}
bool decode(const json& v, double& out, Range r) {
  auto n = finiteNumber(v, r.lo, r.hi);
  if (!n) return false;
  out = *n;
  return true;
}
bool decode(const json& v, std::string& out, Range) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}
bool decode(const json& v, BestPayouts& out, Range r) {
  if (!v.is_array()) return false;
  BestPayouts rows;
  for (const auto& row : v) {
    // Each row must be a [payout, game] pair. One bad row refuses the whole list, and load then
    // keeps the original list in extra.
    if (!row.is_array() || row.size() != 2) return false;
    auto payout = wholeNumber(row[0], r.lo, r.hi), game = wholeNumber(row[1], r.lo, r.hi);
    if (!payout || !game) return false;
    rows.push_back({*payout, *game});
  }
  out = std::move(rows);
  return true;
}
// Entries 1 to 3; a missing (or null) entry is 0.
bool decode(const json& v, PowerupCounts& out, Range r) {
  // [2, null] reads as 2, 0, 0, and a list of four is refused whole. Counts are gathered in c, so
  // a bad third entry leaves out untouched.
  if (!v.is_array() || v.size() > 3) return false;
  PowerupCounts c{};
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i].is_null()) continue;
    auto n = wholeNumber(v[i], r.lo, r.hi);
    if (!n) return false;
    c[i] = *n;
  }
  out = c;
  return true;
}
// Flags it cannot read, and keys it does not know, go to the record's own
// side map so they are saved back as they came.
bool decode(const json& v, Achievements& out, Range) {
  if (!v.is_object()) return false;
  Achievements a;
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool* f = a.flag(it.key());
    // With "SK3": "yes" the flag stays false and "yes" goes to a.extra. One odd flag therefore
    // does not cost the others.
    if (f && it->is_boolean()) *f = it->get<bool>();
    else a.extra[it.key()] = *it;
  }
  out = std::move(a);
  return true;
}

json encode(bool v) { return v; }
json encode(int64_t v) { return v; }
json encode(double v) {
  // Whole values are written as whole numbers, as every other count is.
  if (std::floor(v) == v && std::fabs(v) <= kMaxSavedNumber) return static_cast<int64_t>(v);
  return v;
}
json encode(const std::string& v) { return v; }
json encode(const BestPayouts& rows) {
  json j = json::array();
  for (const auto& r : rows) j.push_back(json::array({r.payout, r.game}));
  return j;
}
json encode(const PowerupCounts& c) { return json::array({c[0], c[1], c[2]}); }
json encode(const Achievements& a) {
  json j = json::object();
  // The side map is copied first so that the flags can overwrite it: once SK3 is set, true
  // replaces the "yes" that was kept for it.
  for (auto it = a.extra.begin(); it != a.extra.end(); ++it) j[it.key()] = *it;
  for (const auto& f : flagTable()) {
    const bool on = a.*(f.field);
    // An unreadable flag reads as false and stays as it came until it is set.
    if (!on && a.extra.contains(f.name)) continue;
    j[f.name] = on;
  }
  return j;
}

// The 45 keys of "data.json" in their order, with field, default and range.
const std::vector<AnyKey>& table() {
  using R = PlayerRecord;
  // The constructor, fromJson and toJson all walk this list, so a field without an entry here is
  // neither given its default nor loaded or saved. The entries must stay put, because findKey's
  // index points at them.
  static const std::vector<AnyKey> t = {
      key("SV", &R::SV, false),
      key("SFX", &R::SFX, true),
      key("MFX", &R::MFX, true),
      key("DT", &R::DT, "-"),
      key("CN", &R::CN, 0),
      key("SP", &R::SP, 0.0),
      key("T25", &R::T25, 53000),
      key("T100", &R::T100, 10000),
      key("last_name", &R::last_name, "-"),
      key("first_name", &R::first_name, "-"),
      key("email", &R::email, "-"),
      key("FB", &R::FB, "-"),
      key("FB_id", &R::FB_id, "-"),
      key("FB_user", &R::FB_user, "-"),
      key("BPT", &R::BPT, BestPayouts(11)),
      key("BP", &R::BP, 0),
      key("BPGC", &R::BPGC, 0),
      key("BPD", &R::BPD, 0),
      key("BPDGC", &R::BPDGC, 0),
      key("BPP", &R::BPP, 0),
      key("BPPGC", &R::BPPGC, 0),
      key("BPW", &R::BPW, 0),
      key("BPWGC", &R::BPWGC, 0),
      key("GCON", &R::GCON, false),
      key("WC", &R::WC, 0),
      key("WCGC", &R::WCGC, 0),
      key("LW", &R::LW, 0),
      key("LWGC", &R::LWGC, 0),
      key("WL", &R::WL, 0),
      key("GLD", &R::GLD, 0),
      key("GF1", &R::GF1, false),
      key("GF2", &R::GF2, 0),
      key("PO", &R::PO, PowerupCounts{}),
      key("POM", &R::POM, PowerupCounts{}),
      key("NTS", &R::NTS, 0, Range{0, 5}),
      key("SWP", &R::SWP, false),
      key("SMP", &R::SMP, false),
      key("VWP", &R::VWP, false),
      key("ADP", &R::ADP, 0),
      key("ADFT", &R::ADFT, 0),
      key("ADH", &R::ADH, 0),
      key("ADHT", &R::ADHT, 0),
      key("GCA", &R::GCA, Achievements{}),
      key("GCW", &R::GCW, 0),
      key("GCWS", &R::GCWS, 0)};
  return t;
}

const AnyKey* findKey(const std::string& name) {
  static const std::map<std::string, const AnyKey*> index = [] {
    std::map<std::string, const AnyKey*> m;
    // Each variant alternative is a different Key type, so visit is needed even to read the name;
    // the pointer stored is to the variant itself.
    for (const auto& k : table()) std::visit([&](const auto& e) { m[e.name] = &k; }, k);
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

const char* nameOf(const AnyKey& k) {
  return std::visit([](const auto& e) { return e.name; }, k);
}

// Reads v into the key's field; an unreadable value leaves the default and
// is kept in the side map.
template <class T>
void load(PlayerRecord& r, const Key<T>& k, const json& v) {
  // With NTS limited to 0 to 5, a 7 in the file sets the field to its default 0 and puts 7 in
  // extra; a 4 goes into the field and clears any kept value.
  T value{};
  if (decode(v, value, k.range)) {
    r.*(k.field) = std::move(value);
    r.extra.erase(k.name);
  } else {
    r.*(k.field) = k.def;
    r.extra[k.name] = v;
  }
}

// Text that is not UTF-8 is replaced, so nothing later can fail to write it.
json plainText(const json& j) {
  // By default dump throws on invalid UTF-8; the replace handler substitutes the bad bytes
  // instead. The text is then parsed again with exceptions off, so the caller gets a value that
  // can be dumped normally.
  json clean = json::parse(j.dump(-1, ' ', false, json::error_handler_t::replace), nullptr, false);
  return clean.is_discarded() ? json::object() : clean;
}

}  // namespace

const std::vector<std::string>& playerRecordKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& k : table()) n.push_back(nameOf(k));
    return n;
  }();
  return names;
}

const std::vector<std::string>& achievementKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& f : flagTable()) n.push_back(f.name);
    return n;
  }();
  return names;
}

// Returns the default in its saved form. An unknown name gives null, which no table default
// encodes to.
json playerDefaultValue(const std::string& name) {
  const AnyKey* k = findKey(name);
  if (!k) return json();
  return std::visit([](const auto& e) { return encode(e.def); }, *k);
}

// ---------------------------------------------------------------- the record

PlayerRecord::PlayerRecord() {
  // Overwrites whatever the fields were initialised with, which makes the table the one source of
  // defaults. Building the table must not create a PlayerRecord, or its static initialisation
  // would re-enter itself.
  for (const auto& k : table()) std::visit([this](const auto& e) { this->*(e.field) = e.def; }, k);
}

void PlayerRecord::fromJson(const json& j) {
  *this = PlayerRecord();
  for (const auto& k : table()) {
    const char* name = nameOf(k);
    // If j is not an object, every table key counts as missing and the record keeps its defaults.
    // A key that is there but unreadable is not missing: it goes to load.
    if (!j.is_object() || !j.contains(name)) {
      missing_.insert(name);
      continue;
    }
    std::visit([&](const auto& e) { load(*this, e, j.at(name)); }, k);
  }
  if (!j.is_object()) return;
  // Only keys outside the table are copied here; load has already dealt with the others, and
  // copying them would make readable values look unreadable.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (!findKey(it.key())) extra[it.key()] = *it;
}

json PlayerRecord::toJson() const {
  json out = json::object();
  // Table keys found in extra are skipped because the loop below decides whether the kept value or
  // the field is written.
  for (auto it = extra.begin(); it != extra.end(); ++it)
    if (!findKey(it.key())) out[it.key()] = *it;
  for (const auto& k : table()) {
    std::visit(
        [&](const auto& e) {
          // Following the NTS example, the field is 0 and extra holds 7, so 7 is written back.
          // Once play sets the field to 3 it differs from the default, and 3 is written.
          const auto& value = this->*(e.field);
          // An unreadable value stays as it came while the field holds the
          // default it was read as.
          if (value == e.def && extra.contains(e.name)) out[e.name] = extra.at(e.name);
          else out[e.name] = encode(value);
        },
        k);
  }
  return plainText(out);
}

// Changes no values, since fromJson has already filled the gaps with defaults; afterwards present
// returns true for every table key.
void PlayerRecord::repair() { missing_.clear(); }

// For a table key this tells whether the last fromJson found it, even with an unreadable value.
// Other keys are looked up in extra.
bool PlayerRecord::present(const std::string& key) const {
  if (findKey(key)) return missing_.count(key) == 0;
  return extra.contains(key);
}

// Each lookup builds the JSON of the whole record, so code that needs several keys does better to
// call toJson once. It shows the form that would be saved, and an absent key gives null.
json PlayerRecord::RawView::operator[](const std::string& key) const {
  json j = r_.toJson();
  auto it = j.find(key);
  return it == j.end() ? json() : *it;
}

}  // namespace tz
