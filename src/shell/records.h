// The saved records of the game scene: the solo board "tileSet.json", the
// match board "matchSet.json" and the best-payouts table. Pure data with
// their JSON mapping; no display or runtime.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/player_record.h"

namespace tz {

// The solo game record, "tileSet.json". Board lists hold 20 entries, tile 1
// first. CLTTN/CCBN keep the board as dealt because every save writes fresh
// CLTT/CCB lists.
struct TileSetRecord {
  int64_t MMT = 120;  // seconds granted in all
  int64_t MT = 0;     // seconds left
  int64_t CPO = 0;    // payout so far
  std::string CMSG = " ";
  int64_t CWC = 0;    // valid words made
  std::vector<int> CLTT = std::vector<int>(20, 1);
  std::vector<int> CCB = std::vector<int>(20, 2);
  std::vector<int> CLTTN = std::vector<int>(20, 1);
  std::vector<int> CCBN = std::vector<int>(20, 2);
  int64_t MPO = 0;    // payout of a downloaded top board
  std::vector<std::string> CWT;  // words used, in order made
  bool CGS = false;   // a dealt game is saved and can be resumed
};
void to_json(nlohmann::json& j, const TileSetRecord& r);
// Lenient: missing, mistyped or out-of-range fields keep their first-run
// values. Whether the boards are sound is checked with validBoard().
void from_json(const nlohmann::json& j, TileSetRecord& r);

// The match record, "matchSet.json" (turn-based) or memory only (real-time).
struct MatchSetRecord {
  std::string ID = "-";      // Game Center match id
  int64_t ME = 0, OP = 0;    // participant indexes
  std::string OPID = "TBD", OPA = "TBD";
  int64_t OPS = 0;           // opponent's score
  int64_t MMT = 180, MT = 180;
  int64_t CPO = 0;
  std::string CMSG = " ";
  int64_t CMX = 0, CMN = 1;
  int64_t CWC = 0;
  std::vector<std::string> CWT;
  std::vector<int> CLTT = std::vector<int>(20, 1);
  std::vector<int> CCB = std::vector<int>(20, 2);
  std::vector<int> CLTTN = std::vector<int>(20, 1);
  std::vector<int> CCBN = std::vector<int>(20, 2);
};
void to_json(nlohmann::json& j, const MatchSetRecord& r);
void from_json(const nlohmann::json& j, MatchSetRecord& r);

// A board from a file or a peer is used only when it passes this: 20 whole
// numbers each, letters 1..26, gems 1..6 with at most one wild (6).
bool validBoard(const nlohmann::json& letters, const nlohmann::json& gems);
bool validBoard(const std::vector<int>& letters, const std::vector<int>& gems);

// A number from a file, read only when it is finite, whole and in lo..hi.
bool readWhole(const nlohmann::json& v, int64_t lo, int64_t hi, int64_t& out);
// A coin figure from a file: finite, whole and not negative; figures past
// the largest coin sum read as that sum.
bool readCoins(const nlohmann::json& v, int64_t& out);

// Best-payouts table (data.BPT): rows 1..11 of [payout, game number].
struct PayoutRow {
  int64_t payout = 0;
  int64_t game = 0;
  bool operator==(const PayoutRow&) const = default;
};
using PayoutTable = std::array<PayoutRow, 12>;  // [0] unused
// From data.BPT; rows that are missing or not sound number pairs read as [0, 0].
PayoutTable payoutTableFromJson(const nlohmann::json& j);
nlohmann::json payoutTableToJson(const PayoutTable& t);
// The same table as the player record keeps it (data.BPT, row 1 first);
// missing rows read as [0, 0].
PayoutTable payoutTableFrom(const BestPayouts& rows);
BestPayouts bestPayoutsFrom(const PayoutTable& t);

}  // namespace tz
