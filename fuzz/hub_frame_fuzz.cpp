// One line a client sends the hub, after a sign-in: the hub's frame reader
// and its rules must refuse anything bad with an error frame, never throw,
// and never answer beyond a frame's limit.
#include "fuzz_support.h"
#include "platform/standins/game_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rt::HubCore core;  // memory only; state carries across inputs like a long-lived hub
  static std::string ann, bob;
  rt::HubCore::Out out;
  if (ann.empty()) {
    core.handle(ann, {{"op", "hello"}, {"id", "A-1"}, {"alias", "Ann"}, {"secret", "0123456789abcdef"}, {"rid", 1}}, out);
    core.handle(bob, {{"op", "hello"}, {"id", "B-2"}, {"alias", "Bob"}, {"secret", "fedcba9876543210"}, {"rid", 1}}, out);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Each line of the input is one frame, alternately from either player.
  size_t start = 0;
  bool fromAnn = true;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    nlohmann::json f = rt::parseFrame(text.substr(start, nl - start));
    if (!f.is_null()) {
      std::string who = fromAnn ? ann : bob;
      core.handle(who, f, out);
    }
    for (const auto& [to, frame] : out) {
      tzfuzz::require(frame.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size() <= rt::kMaxFrameBytes);
      if (frame.contains("re")) tzfuzz::require(frame.contains("ok") && frame["ok"].is_boolean());
    }
    out.clear();
    fromAnn = !fromAnn;
    start = nl + 1;
  }
  tzfuzz::require(core.roomCount() <= rt::kMaxRooms && core.matchCount() <= rt::kMaxMatches &&
                  core.playerCount() <= rt::kMaxHubPlayers);
  return 0;
}
