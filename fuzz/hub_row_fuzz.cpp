// One row of the hub's database as the hub reads it at start, as a match
// and as a player: a row it keeps reads back the same, a player row never
// holds a secret in clear, and a row splits into the members it parses to.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/standins/game_network.h"
#include "platform/standins/hub_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string why;
  const nlohmann::json match = rt::HubCore::readMatchRow(text, &why);
  if (!match.is_discarded()) {
    tzfuzz::require(rt::HubCore::readMatchRow(match.dump()) == match);
  } else {
    tzfuzz::require(!why.empty());
  }
  const nlohmann::json player = rt::HubCore::readPlayerRow(text);
  if (!player.is_discarded()) {
    tzfuzz::require(!player.contains("secret"));
    tzfuzz::require(rt::HubCore::readPlayerRow(player.dump()) == player);
  }
  // The import's splitter agrees with the strict reader on every object it takes.
  std::vector<std::pair<std::string, std::string_view>> members;
  const bool split = rt::splitJsonObject(text, members);
  const nlohmann::json parsed = rt::parseHubRow(text);
  if (!parsed.is_discarded()) {
    tzfuzz::require(split && members.size() == parsed.size());
    for (const auto& [k, v] : members) tzfuzz::require(parsed.contains(k));
  }
  return 0;
}
