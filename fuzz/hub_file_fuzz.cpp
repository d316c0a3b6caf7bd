// An old hub's JSON file as a hub imports it: every row read type-safely, a
// bad one dropped and kept aside alone, the next match id above every id
// kept and within its bound, no player's secret kept in clear, and the file
// imported once.
#include <charconv>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/standins/game_network.h"
#include "platform/standins/hub_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = tzfuzz::scratchDir() + "/hub";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/matches.json";
  tzfuzz::writeFile(path, data, size);
  size_t kept = 0;
  {
    rt::HubCore core(path);
    tzfuzz::require(!core.served());
    const nlohmann::json all = core.matchesJson();
    for (const auto& [id, m] : all["matches"].items()) {
      int64_t n = 0;
      std::from_chars(id.data() + 1, id.data() + id.size(), n);
      tzfuzz::require(n >= 1 && n <= rt::kMaxMatchNumber && n < core.nextMatchNumber());
    }
    tzfuzz::require(core.nextMatchNumber() <= rt::kMaxMatchNumber + 1);
    // No secret is kept in clear: each player holds a salted hash or nothing.
    for (const auto& [id, pj] : all["players"].items()) {
      tzfuzz::require(!pj.contains("secret"));
      tzfuzz::require(!pj.contains("hash") || (pj["hash"].get<std::string>().size() == 64 && pj.contains("salt")));
    }
    kept = core.matchCount();
    // Imported (or, unreadable, kept aside): never read a second time.
    tzfuzz::require(!std::filesystem::exists(path));
  }
  // A hub that imported the file reads the same rows back from its database.
  rt::HubCore again(path);
  tzfuzz::require(again.matchCount() == kept);
  return 0;
}
