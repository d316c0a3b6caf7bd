// The posting of achievements and leaderboards to the game network, and the
// Wins board of turn-based wins.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/app.h"

namespace tz {

// Google ids a build without its own gets: this prefix and the row's name.
inline constexpr const char* kExampleGooglePrefix = "example.tazzerin.";

class Posting {
 public:
  explicit Posting(App& app) : app_(app) {}

  // Each does nothing unless the player is signed in, a connection exists
  // and the app runs on a device. An achievement counts as posted, and a
  // board value as last posted, only when the network confirms it; a failed
  // post, or one without an answer for 30 s, goes out again at the next
  // posting.
  void appleAchieveUpdate();
  void gpgsAchieveUpdate();
  void appleLeaderUpdate();
  void gpgsLeaderUpdate();
  // The Wins board of turn-based wins (Apple builds; the game scene's posting).
  void appleWinsUpdate();

 private:
  bool postingGate();
  void achieveUpdate(bool apple);
  void leaderUpdate(bool apple);
  // What is out and not yet confirmed, by item.
  struct Out {
    uint64_t serial = 0;
    int64_t sentAt = 0;
  };
  bool startPosting(const std::string& key, uint64_t& serial);
  void donePosting(const std::string& key, uint64_t serial);
  App& app_;
  std::map<std::string, Out> postingNow_;
  uint64_t postingSerial_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tz
