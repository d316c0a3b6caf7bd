// The match files the game reads: "matchSet.json" (a turn-based game in
// progress) and "matchWins.json" (the matches whose win was counted). The
// same bytes go into each. A refused match file must end up kept aside, never
// left in place nor lost; an accepted one must save and read back the same.
#include "platform/desktop.h"
#include "fuzz_support.h"
#include "match/match_record.h"
#include "match/turn_based.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rt::Runtime rt(tzfuzz::quietConfig(), rt::desktopParts());
  static tz::App app(rt, tz::BuildFlags::defaults(), tz::Settings{});
  rt.log().clear();  // kept lines would grow with every input
  const std::string dir = tzfuzz::scratchDir();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);

  tzfuzz::writeFile(dir + "/matchSet.json", data, size);
  if (auto r = tz::loadMatchSet(app)) {
    tzfuzz::require(tz::saveMatchSet(app, *r));
    auto again = tz::loadMatchSet(app);
    tzfuzz::require(again.has_value());
    tzfuzz::require(nlohmann::json(*again) == nlohmann::json(*r));
  } else {
    tzfuzz::require(!std::filesystem::exists(dir + "/matchSet.json"));
    tzfuzz::require(std::filesystem::exists(dir + "/matchSet.json.corrupt"));
  }

  tzfuzz::writeFile(dir + "/matchWins.json", data, size);
  tz::turnbased::CountedWins wins(app);
  (void)wins.has("M1");
  return 0;
}
