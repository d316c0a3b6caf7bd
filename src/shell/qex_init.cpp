#include "shell/qex_init.h"

namespace tz {

namespace {

json bestPayoutRows() {
  json rows = json::array();
  for (int i = 0; i < 11; ++i) rows.push_back(json::array({0, 0}));
  return rows;
}

json emptyAchievements() {
  json gca = json::object();
  for (const auto& f : achievementFlags()) gca[f] = false;
  return gca;
}

}  // namespace

const std::vector<std::string>& achievementFlags() {
  static const std::vector<std::string> flags = {
      // posted
      "ST3", "ST4", "ST5", "L20", "L30", "L40", "L50", "SY3", "SY23", "SY4", "LW10", "LW12", "W25",
      "W50", "SK3", "SK4", "SK5", "SP1000",
      // earned
      "ST3_GN", "ST4_GN", "ST5_GN", "L20_GN", "L30_GN", "L40_GN", "L50_GN", "SY3_GN", "SY23_GN",
      "SY4_GN", "LW10_GN", "LW12_GN", "SK3_GN", "SK4_GN", "SK5_GN"};
  return flags;
}

const std::vector<RecordKey>& playerRecordKeys() {
  static const std::vector<RecordKey> keys = {
      {"SV", false},        {"SFX", true},       {"MFX", true},        {"DT", "-"},
      {"CN", 0},            {"SP", 0},           {"T25", 53000},       {"T100", 10000},
      {"last_name", "-"},   {"first_name", "-"}, {"email", "-"},       {"FB", "-"},
      {"FB_id", "-"},       {"FB_user", "-"},    {"BPT", bestPayoutRows()},
      {"BP", 0},            {"BPGC", 0},         {"BPD", 0},           {"BPDGC", 0},
      {"BPP", 0},           {"BPPGC", 0},        {"BPW", 0},           {"BPWGC", 0},
      {"GCON", false},      {"WC", 0},           {"WCGC", 0},          {"LW", 0},
      {"LWGC", 0},          {"WL", 0},           {"GLD", 0},           {"GF1", false},
      {"GF2", 0},           {"PO", json::array({0, 0, 0})},
      {"POM", json::array({0, 0, 0})},           {"NTS", 0},           {"SWP", false},
      {"SMP", false},       {"VWP", false},      {"ADP", 0},           {"ADFT", 0},
      {"ADH", 0},           {"ADHT", 0},         {"GCA", emptyAchievements()},
      {"GCW", 0},           {"GCWS", 0}};
  return keys;
}

const json& playerDefault(const std::string& key) {
  static const std::map<std::string, const json*> index = [] {
    std::map<std::string, const json*> m;
    for (const auto& k : playerRecordKeys()) m[k.key] = &k.value;
    return m;
  }();
  static const json none;
  auto it = index.find(key);
  return it == index.end() ? none : *it->second;
}

bool hasDefaultType(const std::string& key, const json& v) {
  const json& d = playerDefault(key);
  if (d.is_null()) return true;
  if (d.is_number()) return v.is_number();
  if (d.is_boolean()) return v.is_boolean();
  if (d.is_string()) return v.is_string();
  if (d.is_array()) return v.is_array();
  if (d.is_object()) return v.is_object();
  return true;
}

// --- PlayerRecord typed reads (declared in app.h)

int64_t PlayerRecord::num(const std::string& key) const {
  if (j_.is_object()) {
    auto it = j_.find(key);
    if (it != j_.end() && it->is_number()) {
      if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
      return it->get<int64_t>();
    }
  }
  const json& d = playerDefault(key);
  return d.is_number() ? d.get<int64_t>() : 0;
}

double PlayerRecord::real(const std::string& key) const {
  if (j_.is_object()) {
    auto it = j_.find(key);
    if (it != j_.end() && it->is_number()) return it->get<double>();
  }
  const json& d = playerDefault(key);
  return d.is_number() ? d.get<double>() : 0.0;
}

bool PlayerRecord::flag(const std::string& key) const {
  if (j_.is_object()) {
    auto it = j_.find(key);
    if (it != j_.end() && it->is_boolean()) return it->get<bool>();
  }
  const json& d = playerDefault(key);
  return d.is_boolean() ? d.get<bool>() : false;
}

std::string PlayerRecord::str(const std::string& key) const {
  if (j_.is_object()) {
    auto it = j_.find(key);
    if (it != j_.end() && it->is_string()) return it->get<std::string>();
  }
  const json& d = playerDefault(key);
  return d.is_string() ? d.get<std::string>() : std::string();
}

json& PlayerRecord::ref(const std::string& key) {
  if (!j_.is_object()) j_ = json::object();
  json& v = j_[key];
  if (v.is_null() || !hasDefaultType(key, v)) v = playerDefault(key);
  return v;
}

bool PlayerRecord::achievement(const std::string& flag) const {
  if (!j_.is_object()) return false;
  auto it = j_.find("GCA");
  if (it == j_.end() || !it->is_object()) return false;
  auto f = it->find(flag);
  return f != it->end() && f->is_boolean() && f->get<bool>();
}

void PlayerRecord::setAchievement(const std::string& flag, bool on) {
  ref("GCA")[flag] = on;
}

namespace QEX_init {

json userData() {
  json d = json::object();
  for (const auto& k : playerRecordKeys()) d[k.key] = k.value;
  return d;
}

json soloTilesRecord() {
  json ones = json::array(), twos = json::array();
  for (int i = 0; i < 20; ++i) {
    ones.push_back(1);
    twos.push_back(2);
  }
  return json{{"MMT", 120}, {"MT", 0},      {"CPO", 0},       {"CMSG", " "},
              {"CWC", 0},   {"CLTT", ones}, {"CCB", twos},    {"CLTTN", ones},
              {"CCBN", twos}, {"MPO", 0},   {"CWT", json::array()}, {"CGS", false}};
}

void soloTiles(App& app) {
  if (!app.rt.storage().save("tileSet.json", soloTilesRecord()))
    app.log("tileSet.json: the first-run board could not be saved");
}

void validate(App& app) {
  json& d = app.data.raw();
  if (!d.is_object()) d = json::object();
  for (const auto& k : playerRecordKeys()) {
    const std::string key = k.key;
    if (!d.contains(key)) d[key] = k.value;
    if (key == "PO" || key == "POM") {
      json& list = d[key];
      if (list.is_array()) {
        // entries 1 to 3, each when missing
        for (size_t i = 0; i < 3; ++i) {
          if (i >= list.size()) list.push_back(0);
          else if (list[i].is_null()) list[i] = 0;
        }
      }
    } else if (key == "GCA") {
      json& gca = d[key];
      if (gca.is_object()) {
        for (const auto& f : achievementFlags())
          if (!gca.contains(f)) gca[f] = false;
      }
    }
    if (!hasDefaultType(key, d[key]))
      app.log("data.json: " + key + " holds a value of the wrong type; its default is used");
  }
  app.saveData();
}

bool loadData(App& app) {
  rt::Storage& st = app.rt.storage();
  rt::LoadResult r = st.load("data.json");
  if (r.ok() && r.value.is_object()) {
    app.data.raw() = std::move(r.value);
    return true;
  }
  if (r.status == rt::LoadStatus::Missing) {
    app.log("data.json: none found, first run");
    return false;
  }
  // Unreadable (or not a record): keep it aside rather than lose progress.
  std::string why = r.ok() ? "not a JSON object" : r.error;
  if (st.exists("data.json.corrupt")) {
    int n = 1;
    while (st.exists("data.json.corrupt." + std::to_string(n))) ++n;
    st.rename("data.json.corrupt", "data.json.corrupt." + std::to_string(n));
  }
  bool moved = st.rename("data.json", "data.json.corrupt");
  app.rt.log().line("data.json is unreadable (" + why + ")" +
                    (moved ? "; kept as data.json.corrupt" : "; could not move it aside") +
                    "; starting a new record");
  return false;
}

}  // namespace QEX_init
}  // namespace tz
