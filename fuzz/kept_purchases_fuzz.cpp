// The game's "purchases.json" (kept transaction ids and owed S tiles) as the
// first load reads it, with an older "data.json" "TXID" moved across. Whatever
// the bytes, the file left behind loads again as a record of kept purchases.
#include "platform/desktop.h"
#include "fuzz_support.h"
#include "store/purchase_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rt::Runtime rt(tzfuzz::quietConfig(), rt::desktopParts());
  rt.log().clear();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(tzfuzz::scratchDir(), ec))
    std::filesystem::remove(e.path(), ec);
  tzfuzz::writeFile(tzfuzz::scratchDir() + "/purchases.json", data, size);
  tz::App app(rt, tz::BuildFlags::defaults(), tz::Settings{});
  app.data.extra["TXID"] = nlohmann::json::array({"OLD-1", "OLD-2"});
  tz::KeptTransactions kept(app);
  tzfuzz::require(kept.has("OLD-1") && kept.owedS() >= 0 && kept.owedS() <= 1000);
  kept.keep("NEW-1");
  kept.addOwedS(1);
  kept.save();
  tzfuzz::require(rt.storage().flush());
  rt::LoadResult r = rt.storage().load("purchases.json");
  tzfuzz::require(r.ok() && tz::readKeptFile(r.value, tz::KeptTransactions::kMaxKept).has_value());
  return 0;
}
