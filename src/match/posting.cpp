// Posting of achievements and leaderboards to the game network.
#include "match/match_net.h"
#include "match/posting.h"

namespace tz {

namespace {

using Flag = bool Achievements::*;

// One achievement, with pointers to members so that a single loop can read and set any flag of
// data.GCA.
struct AchievementRow {
  const char* name;  // for the posting in flight
  Flag posted;       // posted flag in data.GCA
  Flag earned;       // earned flag, or null when judged from a value
  const char* suffix;  // Game Center id after "grp.com.tazzerin."
};

// The order matters: row k takes its Google Play id from entry k of
// settings.googlePlayAchievementIds, so a row moved or inserted here shifts the ids. The loop in
// achieveUpdate repeats the count of 18.
const AchievementRow kAchievements[18] = {
    {"W25", &Achievements::W25, nullptr, "Wealth25"},
    {"W50", &Achievements::W50, nullptr, "Wealth50"},
    {"SY3", &Achievements::SY3, &Achievements::SY3_GN, "3Gem"},
    {"SY4", &Achievements::SY4, &Achievements::SY4_GN, "4Gem"},
    {"SY23", &Achievements::SY23, &Achievements::SY23_GN, "2x3Gem"},
    {"SP1000", &Achievements::SP1000, nullptr, "1000"},
    {"LW10", &Achievements::LW10, nullptr, "10Letter"},
    {"LW12", &Achievements::LW12, nullptr, "12Letter"},
    {"L20", &Achievements::L20, &Achievements::L20_GN, "Level20"},
    {"L30", &Achievements::L30, &Achievements::L30_GN, "Level30"},
    {"L40", &Achievements::L40, &Achievements::L40_GN, "Level40"},
    {"L50", &Achievements::L50, &Achievements::L50_GN, "Level50"},
    {"ST3", &Achievements::ST3, &Achievements::ST3_GN, "3Stars"},
    {"ST4", &Achievements::ST4, &Achievements::ST4_GN, "4Stars"},
    {"ST5", &Achievements::ST5, &Achievements::ST5_GN, "5Stars"},
    {"SK3", &Achievements::SK3, &Achievements::SK3_GN, "Skill3"},
    {"SK4", &Achievements::SK4, &Achievements::SK4_GN, "Skill4"},
    {"SK5", &Achievements::SK5, &Achievements::SK5_GN, "Skill5"}};

using Value = int64_t PlayerRecord::*;

// One leaderboard: the player's current value, the value last confirmed by the network, and the
// name used for the Apple id and the in-flight key.
struct BoardRow {
  Value value;
  Value posted;
  const char* name;
};

// Paired by position with settings.googlePlayLeaderboardIds, and the 6 is repeated in
// leaderUpdate.
const BoardRow kBoards[6] = {{&PlayerRecord::WC, &PlayerRecord::WCGC, "MostWords"},
                             {&PlayerRecord::LW, &PlayerRecord::LWGC, "Longest"},
                             {&PlayerRecord::BP, &PlayerRecord::BPGC, "BestPayout"},
                             {&PlayerRecord::BPD, &PlayerRecord::BPDGC, "BestPayoutD"},
                             {&PlayerRecord::BPP, &PlayerRecord::BPPGC, "BestPayoutP"},
                             {&PlayerRecord::BPW, &PlayerRecord::BPWGC, "BestPayoutW"}};

const char* kPrefix = "grp.com.tazzerin.";

// A build that gives no Google ids of its own posts under example ones, as
// the cross-promotion panels fall back on example sites: the desktop's
// views then show what was earned. An id the build gives as "" is skipped.
std::string googleId(const std::vector<std::string>& ids, size_t k, const char* name) {
  return k < ids.size() ? ids[k] : std::string(kExampleGooglePrefix) + name;
}

// Rows without an earned flag are judged from the record: 24 in WL does not earn W25, 25 does. The
// last return takes whatever is left, so a new row with a null flag needs its own test above it.
bool earned(const App& app, const AchievementRow& row) {
  if (row.earned) return app.data.GCA.*row.earned;
  if (row.posted == &Achievements::W25) return app.data.WL > 24;
  if (row.posted == &Achievements::W50) return app.data.WL > 49;
  if (row.posted == &Achievements::SP1000) return app.data.SP > 999;
  if (row.posted == &Achievements::LW10) return app.data.LW > 9;
  return app.data.LW > 11;  // LW12
}

}  // namespace

// A post still out after this long counts as lost: the next posting sends it again.
constexpr int64_t kPostingTimeoutMs = 30000;

// Claims an item before it is sent and hands out the serial that its answer must bring back. A
// post sent at 1000 blocks the item up to 30999; at 31000 it is claimed again under a new serial.
bool Posting::startPosting(const std::string& key, uint64_t& serial) {
  const int64_t now = app_.rt.now();
  auto it = postingNow_.find(key);
  if (it != postingNow_.end() && now - it->second.sentAt < kPostingTimeoutMs) return false;  // still waiting
  serial = ++postingSerial_;
  postingNow_[key] = {serial, now};
  return true;
}

// Frees the item only for the post that holds it now. If serial 7 timed out and 8 went out, the
// answer to 7 finds 8 and removes nothing.
void Posting::donePosting(const std::string& key, uint64_t serial) {
  // A late answer of a post sent again leaves the newer one waiting.
  auto it = postingNow_.find(key);
  if (it != postingNow_.end() && it->second.serial == serial) postingNow_.erase(it);
}

// An unset networkConnection probe counts as no connection.
bool Posting::postingGate() {
  if (!app_.GNInit) return false;
  if (!app_.myDevice.networkConnection || !app_.myDevice.networkConnection()) return false;
  return !app_.myDevice.isSimulator;
}

void Posting::achieveUpdate(bool apple) {
  if (!postingGate()) return;
  const auto& googleIds = app_.settings.googlePlayAchievementIds;
  for (size_t k = 0; k < 18; ++k) {
    const AchievementRow& row = kAchievements[k];
    if (app_.data.GCA.*row.posted || !earned(app_, row)) continue;
    std::string id = apple ? std::string(kPrefix) + row.suffix : googleId(googleIds, k, row.suffix);
    if (id.empty()) continue;
    const std::string key = std::string("ach:") + row.name;
    uint64_t serial = 0;
    if (!startPosting(key, serial)) continue;  // still waiting for its answer
    std::weak_ptr<bool> alive = alive_;
    const Flag flag = row.posted;
    matchnet::unlockAchievement(app_, id, [this, alive, key, serial, flag](bool ok) {
      if (alive.expired()) return;
      donePosting(key, serial);
      if (ok) app_.data.GCA.*flag = true;
    });
  }
}

void Posting::leaderUpdate(bool apple) {
  if (!postingGate()) return;
  const auto& googleIds = app_.settings.googlePlayLeaderboardIds;
  for (size_t k = 0; k < 6; ++k) {
    const BoardRow& row = kBoards[k];
    const int64_t value = app_.data.*row.value;
    if (!(app_.data.*row.posted < value)) continue;
    std::string id = apple ? std::string(kPrefix) + row.name : googleId(googleIds, k, row.name);
    if (id.empty()) continue;
    const std::string key = std::string("board:") + row.name;
    uint64_t serial = 0;
    if (!startPosting(key, serial)) continue;
    std::weak_ptr<bool> alive = alive_;
    const Value posted = row.posted;
    matchnet::submitScore(app_, id, value, [this, alive, key, serial, posted, value](bool ok) {
      if (alive.expired()) return;
      donePosting(key, serial);
      if (ok && app_.data.*posted < value) app_.data.*posted = value;
    });
  }
}

void Posting::appleAchieveUpdate() { achieveUpdate(true); }
void Posting::gpgsAchieveUpdate() { achieveUpdate(false); }
void Posting::appleLeaderUpdate() { leaderUpdate(true); }
void Posting::gpgsLeaderUpdate() { leaderUpdate(false); }

// Same cycle as leaderUpdate for a single board: Wins is not in kBoards, so that loop does not
// send it. GCWS holds the wins last confirmed.
void Posting::appleWinsUpdate() {
  const int64_t wins = app_.data.GCW;
  // The wins are tested first, so the probe runs only when they grew.
  if (!(app_.data.GCWS < wins) || !postingGate()) return;
  uint64_t serial = 0;
  if (!startPosting("board:Wins", serial)) return;
  std::weak_ptr<bool> alive = alive_;
  matchnet::submitScore(app_, std::string(kPrefix) + "Wins", wins, [this, alive, serial, wins](bool ok) {
    if (alive.expired()) return;
    donePosting("board:Wins", serial);
    if (ok && app_.data.GCWS < wins) app_.data.GCWS = wins;
  });
}

}  // namespace tz
