// Posting of achievements and leaderboards to the game network.
#include "match/match_net.h"
#include "match/stats.h"

namespace tz {

namespace {

struct AchievementRow {
  const char* flag;    // posted flag in data.GCA
  const char* earned;  // earned flag, or null when judged from a value
  const char* suffix;  // Game Center id after "grp.com.tazzerin."
};

const AchievementRow kAchievements[18] = {
    {"W25", nullptr, "Wealth25"},   {"W50", nullptr, "Wealth50"},  {"SY3", "SY3_GN", "3Gem"},
    {"SY4", "SY4_GN", "4Gem"},      {"SY23", "SY23_GN", "2x3Gem"}, {"SP1000", nullptr, "1000"},
    {"LW10", nullptr, "10Letter"},  {"LW12", nullptr, "12Letter"}, {"L20", "L20_GN", "Level20"},
    {"L30", "L30_GN", "Level30"},   {"L40", "L40_GN", "Level40"},  {"L50", "L50_GN", "Level50"},
    {"ST3", "ST3_GN", "3Stars"},    {"ST4", "ST4_GN", "4Stars"},   {"ST5", "ST5_GN", "5Stars"},
    {"SK3", "SK3_GN", "Skill3"},    {"SK4", "SK4_GN", "Skill4"},   {"SK5", "SK5_GN", "Skill5"}};

struct BoardRow {
  const char* value;
  const char* posted;
  const char* name;
};

const BoardRow kBoards[6] = {{"WC", "WCGC", "MostWords"},    {"LW", "LWGC", "Longest"},
                             {"BP", "BPGC", "BestPayout"},   {"BPD", "BPDGC", "BestPayoutD"},
                             {"BPP", "BPPGC", "BestPayoutP"}, {"BPW", "BPWGC", "BestPayoutW"}};

const char* kPrefix = "grp.com.tazzerin.";

// A flag that is exactly true or false; anything else never posts.
std::optional<bool> exactFlag(const json& gca, const char* key) {
  if (!gca.is_object() || !gca.contains(key) || !gca[key].is_boolean()) return std::nullopt;
  return gca[key].get<bool>();
}

bool earned(App& app, const AchievementRow& row, const json& gca) {
  const std::string f = row.flag;
  if (f == "W25") return app.data.real("WL") > 24;
  if (f == "W50") return app.data.real("WL") > 49;
  if (f == "SP1000") return app.data.real("SP") > 999;
  if (f == "LW10") return app.data.real("LW") > 9;
  if (f == "LW12") return app.data.real("LW") > 11;
  return exactFlag(gca, row.earned).value_or(false);
}

}  // namespace

bool Stats::postingGate() {
  if (!app_.GNInit) return false;
  if (!app_.myDevice.networkConnection || !app_.myDevice.networkConnection()) return false;
  return !app_.myDevice.isSimulator;
}

void Stats::achieveUpdate(bool apple) {
  if (!postingGate()) return;
  const json& gca = app_.data.ref("GCA");
  const auto& googleIds = app_.settings.googlePlayAchievementIds;
  for (size_t k = 0; k < 18; ++k) {
    const AchievementRow& row = kAchievements[k];
    auto posted = exactFlag(gca, row.flag);
    if (!posted || *posted || !earned(app_, row, gca)) continue;
    std::string id = apple ? std::string(kPrefix) + row.suffix : k < googleIds.size() ? googleIds[k] : "";
    if (id.empty()) continue;
    const std::string key = std::string("ach:") + row.flag;
    if (!postingNow_.insert(key).second) continue;  // still waiting for its answer
    std::weak_ptr<bool> alive = alive_;
    const std::string flag = row.flag;
    matchnet::unlockAchievement(app_, id, [this, alive, key, flag](bool ok) {
      if (alive.expired()) return;
      postingNow_.erase(key);
      if (ok) app_.data.setAchievement(flag, true);
    });
  }
}

void Stats::leaderUpdate(bool apple) {
  if (!postingGate()) return;
  const auto& googleIds = app_.settings.googlePlayLeaderboardIds;
  for (size_t k = 0; k < 6; ++k) {
    const BoardRow& row = kBoards[k];
    const int64_t value = app_.data.num(row.value);
    if (!(app_.data.num(row.posted) < value)) continue;
    std::string id = apple ? std::string(kPrefix) + row.name : k < googleIds.size() ? googleIds[k] : "";
    if (id.empty()) continue;
    const std::string key = std::string("board:") + row.name;
    if (!postingNow_.insert(key).second) continue;
    std::weak_ptr<bool> alive = alive_;
    const std::string posted = row.posted;
    matchnet::submitScore(app_, id, value, [this, alive, key, posted, value](bool ok) {
      if (alive.expired()) return;
      postingNow_.erase(key);
      if (ok && app_.data.num(posted) < value) app_.data.set(posted, value);
    });
  }
}

void Stats::appleAchieveUpdate() { achieveUpdate(true); }
void Stats::gpgsAchieveUpdate() { achieveUpdate(false); }
void Stats::appleLeaderUpdate() { leaderUpdate(true); }
void Stats::gpgsLeaderUpdate() { leaderUpdate(false); }

void Stats::appleWinsUpdate() {
  const int64_t wins = app_.data.num("GCW");
  // The wins are tested first, so the probe runs only when they grew.
  if (!(app_.data.num("GCWS") < wins) || !postingGate()) return;
  if (!postingNow_.insert("board:Wins").second) return;
  std::weak_ptr<bool> alive = alive_;
  matchnet::submitScore(app_, std::string(kPrefix) + "Wins", wins, [this, alive, wins](bool ok) {
    if (alive.expired()) return;
    postingNow_.erase("board:Wins");
    if (ok && app_.data.num("GCWS") < wins) app_.data.set("GCWS", wins);
  });
}

}  // namespace tz
