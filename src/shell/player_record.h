// The player record "data.json" as a typed struct. Its JSON mapping (key,
// field, default, allowed range) is one table in player_record.cpp, used to
// build the defaults, to load, to save and by the repair pass.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tz {

// data.GCA: one flag per achievement; 18 posted flags, then the 15 earned
// ones (posted key + "_GN").
struct Achievements {
  bool ST3 = false, ST4 = false, ST5 = false, L20 = false, L30 = false, L40 = false, L50 = false,
       SY3 = false, SY23 = false, SY4 = false, LW10 = false, LW12 = false, W25 = false,
       W50 = false, SK3 = false, SK4 = false, SK5 = false, SP1000 = false;
  bool ST3_GN = false, ST4_GN = false, ST5_GN = false, L20_GN = false, L30_GN = false,
       L40_GN = false, L50_GN = false, SY3_GN = false, SY23_GN = false, SY4_GN = false,
       LW10_GN = false, LW12_GN = false, SK3_GN = false, SK4_GN = false, SK5_GN = false;
  // Keys this version does not know, and flags the file held in a form the
  // record cannot read: saved back as they came.
  nlohmann::json extra = nlohmann::json::object();

  // A flag by its key; nullptr for a key that is not one of the 33.
  bool* flag(const std::string& key);
  const bool* flag(const std::string& key) const;
  bool operator==(const Achievements& o) const;
};

// One row of data.BPT: [payout, game number].
struct PayoutEntry {
  int64_t payout = 0, game = 0;
  bool operator==(const PayoutEntry&) const = default;
};
// data.BPT: 11 rows by default; a saved table of another length is kept as it is.
using BestPayouts = std::vector<PayoutEntry>;
// data.PO and data.POM: uses of Swap, Vowel and Gemstone.
using PowerupCounts = std::array<int64_t, 3>;

class PlayerRecord {
 public:
  PlayerRecord();  // every key at its default

  // The 45 keys. Their defaults are in the record's table, which the
  // constructor applies.
  bool SV{}, SFX{}, MFX{};
  std::string DT;
  int64_t CN{};
  double SP{};  // 0.5 while the sign-in panel was closed in this run
  int64_t T25{}, T100{};
  std::string last_name, first_name, email, FB, FB_id, FB_user;
  BestPayouts BPT;
  int64_t BP{}, BPGC{}, BPD{}, BPDGC{}, BPP{}, BPPGC{}, BPW{}, BPWGC{};
  bool GCON{};
  int64_t WC{}, WCGC{}, LW{}, LWGC{}, WL{}, GLD{};
  bool GF1{};
  int64_t GF2{};
  PowerupCounts PO{}, POM{};
  int64_t NTS{};  // 0 none, 1..5 the boost of the board in play or the next one
  bool SWP{}, SMP{}, VWP{};
  int64_t ADP{}, ADFT{}, ADH{}, ADHT{};
  Achievements GCA;
  int64_t GCW{}, GCWS{};

  // Keys of the file the record does not know, and the file's values of
  // known keys it could not read (those read as the key's default and are
  // saved back as they came while the field still holds that default).
  nlohmann::json extra = nlohmann::json::object();

  // Replaces the record by a loaded one: every known key that is missing or
  // unreadable reads as its default. A non-object gives the defaults.
  void fromJson(const nlohmann::json& j);
  // The whole record as saved. Never throws; text that is not UTF-8 is
  // replaced, so a save cannot fail on content.
  nlohmann::json toJson() const;
  // The repair pass: every key counts as present from now on (missing ones
  // hold their defaults), present and unknown keys are kept.
  void repair();
  // True when the loaded record held the key (known keys) or holds it now.
  bool present(const std::string& key) const;


  // The record as one JSON value: assigning loads it, reading gives a copy.
  class RawView {
   public:
    explicit RawView(PlayerRecord& r) : r_(r) {}
    RawView& operator=(const nlohmann::json& j) {
      r_.fromJson(j);
      return *this;
    }
    operator nlohmann::json() const { return r_.toJson(); }
    nlohmann::json operator[](const std::string& key) const;

   private:
    PlayerRecord& r_;
  };
  RawView raw() { return RawView(*this); }
  nlohmann::json raw() const { return toJson(); }

 private:
  std::set<std::string> missing_;  // known keys the loaded record lacked
};

// The largest magnitude a whole number of a saved file may hold (coins,
// counts, seconds); anything beyond reads as the default.
inline constexpr double kMaxSavedNumber = 1e15;
// Nesting deeper than this makes a saved file unreadable.
inline constexpr int kMaxJsonDepth = 64;

// The record's keys in their order, the achievement flags in theirs, and a
// key's default as saved (null for a key the record does not define).
const std::vector<std::string>& playerRecordKeyNames();
const std::vector<std::string>& achievementKeyNames();
nlohmann::json playerDefaultValue(const std::string& key);

// True when v nests no deeper than maxDepth (a scalar is depth 0). Stops
// descending past the limit, so a hostile value cannot exhaust the stack.
bool withinDepth(const nlohmann::json& v, int maxDepth = kMaxJsonDepth);
// A whole number within [lo, hi], checked before any cast; nullopt otherwise.
std::optional<int64_t> wholeNumber(const nlohmann::json& v, double lo = -kMaxSavedNumber,
                                   double hi = kMaxSavedNumber);
// A finite number within [lo, hi]; nullopt otherwise.
std::optional<double> finiteNumber(const nlohmann::json& v, double lo = -kMaxSavedNumber,
                                   double hi = kMaxSavedNumber);

}  // namespace tz
