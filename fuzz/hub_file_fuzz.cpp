// The hub's match file as it starts: every field read type-safely, a bad
// entry dropped and the rest kept, the next match id above every id kept,
// and no player's secret kept in clear.
#include <charconv>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/standins/game_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = tzfuzz::scratchDir() + "/hub";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/matches.json";
  tzfuzz::writeFile(path, data, size);
  rt::HubCore core(path);
  const nlohmann::json kept = core.matchesJson();
  for (const auto& [id, m] : kept["matches"].items()) {
    int64_t n = 0;
    std::from_chars(id.data() + 1, id.data() + id.size(), n);
    // Above every kept id; at the very top no id is left, and none is made.
    tzfuzz::require(n >= 1 && (n < core.nextMatchNumber() || core.nextMatchNumber() == INT64_MAX));
  }
  // No secret is kept in clear: each player holds a salted hash or nothing.
  for (const auto& [id, pj] : kept["players"].items()) {
    tzfuzz::require(!pj.contains("secret"));
    tzfuzz::require(!pj.contains("hash") || (pj["hash"].get<std::string>().size() == 64 && pj.contains("salt")));
  }
  // A hub that read the file can write it and read it back the same.
  rt::HubCore again(path);
  tzfuzz::require(again.matchCount() == core.matchCount());
  return 0;
}
