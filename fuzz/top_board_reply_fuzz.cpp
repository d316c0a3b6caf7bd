// The web service's answer to a top-board download: a set comes out only when
// it is one the next deal takes as it is.
#include "fuzz_support.h"
#include "rules/board_rules.h"
#include "shell/records.h"
#include "store/top_spin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tz::TopBoardReply r =
      tz::readTopBoardReply(std::string(reinterpret_cast<const char*>(data), size));
  if (!r.set) return 0;
  const nlohmann::json& set = *r.set;
  tzfuzz::require(tz::getTiles::usableTopBoard(set));
  int64_t payout = -1;
  tzfuzz::require(set.contains("MPO") && set["MPO"].is_number_integer() &&
                  tz::readCoins(set["MPO"], payout) && payout >= 0);
  tzfuzz::require(tz::validBoard(set["CLTT"], set["CCB"]));
  return 0;
}
