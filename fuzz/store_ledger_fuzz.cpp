// The desktop store's "desktop-store.json" as its start reads it: checked,
// set aside when bad, the open purchases delivered again. Whatever the
// bytes, nothing throws, and what was read writes back to the same ledger.
#include "platform/desktop.h"
#include "fuzz_support.h"
#include "platform/standins/store_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto l = rt::readStoreLedger(text)) {
    tzfuzz::require(l->unfinished.size() <= rt::StoreLedger::kMaxEntries);
    auto again = rt::readStoreLedger(rt::storeLedgerJson(*l).dump());
    tzfuzz::require(again && *again == *l);
  }
  // The store's own start on the file, with its set-aside.
  static rt::Runtime rt(tzfuzz::quietConfig(), rt::desktopParts());
  rt.log().clear();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(tzfuzz::scratchDir(), ec))
    std::filesystem::remove(e.path(), ec);
  tzfuzz::writeFile(tzfuzz::scratchDir() + "/" + rt::StoreLedger::kFile, data, size);
  rt::Store store(rt);
  store.init("google", [](const rt::ServiceEvent&) {});
  rt.advance(1);
  return 0;
}
