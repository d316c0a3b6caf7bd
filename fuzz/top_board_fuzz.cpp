// "newSet.json", the downloaded top board: used only when it passes the check.
#include "shell/records.h"
#include "shell/app.h"
#include "rules/board_rules.h"
#include "fuzz_support.h"
#include "platform/core/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json v = rt::parseJson(std::string(reinterpret_cast<const char*>(data), size));
  if (v.is_discarded()) return 0;
  if (!tz::getTiles::usableTopBoard(v)) return 0;
  tz::TileSetRecord ts;
  tz::from_json(nlohmann::json{{"CLTT", v["CLTT"]}, {"CCB", v["CCB"]}}, ts);
  tzfuzz::require(tz::validBoard(ts.CLTT, ts.CCB));
  return 0;
}
