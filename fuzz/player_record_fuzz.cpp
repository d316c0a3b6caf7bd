// "data.json" as the start-up reads it: load, the first-run fallback and the
// repair pass with its save. Whatever the bytes, the file left behind must
// load again.
#include "platform/desktop.h"
#include "fuzz_support.h"
#include "shell/qex_init.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rt::Runtime rt(tzfuzz::quietConfig(), rt::desktopParts());
  static tz::App app(rt, tz::BuildFlags::defaults(), tz::Settings{});
  rt.log().clear();  // kept lines would grow with every input
  std::error_code ec;
  std::filesystem::remove(tzfuzz::scratchDir() + "/data.json.corrupt", ec);
  tzfuzz::writeFile(tzfuzz::scratchDir() + "/data.json", data, size);
  app.data = tz::PlayerRecord{};
  if (!tz::QEX_init::loadData(app)) app.data.raw() = tz::QEX_init::userData();
  tz::QEX_init::validate(app);
  const nlohmann::json saved = app.data.toJson();
  tzfuzz::require(saved.is_object());
  // What was saved reads back as the same record.
  tz::PlayerRecord again;
  again.fromJson(saved);
  tzfuzz::require(again.toJson() == saved);
  // The saves reach the disk now: the file left behind is what must load,
  // and nothing may wait for the writer past this input (nor past exit).
  tzfuzz::require(rt.storage().flush());
  tzfuzz::require(rt.storage().load("data.json").ok());
  return 0;
}
