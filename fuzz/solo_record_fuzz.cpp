// "tileSet.json", the saved solo game: read leniently, then its boards checked.
#include "shell/records.h"
#include "shell/app.h"
#include "fuzz_support.h"
#include "platform/core/storage.h"

// Checks the raw lists of a parsed object, then both board pairs of the record read from it, and
// writes that record back. The results are dropped: a crash or an escaping exception is the
// finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json v = rt::parseJson(std::string(reinterpret_cast<const char*>(data), size));
  if (v.is_discarded() || !v.is_object()) return 0;
  tz::validBoard(v.value("CLTT", nlohmann::json()), v.value("CCB", nlohmann::json()));
  tz::TileSetRecord r;
  tz::from_json(v, r);
  tz::validBoard(r.CLTT, r.CCB);
  tz::validBoard(r.CLTTN, r.CCBN);
  nlohmann::json back;
  tz::to_json(back, r);
  back.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
