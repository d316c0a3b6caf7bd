// The stats panel, the Google Play panel and the posting of achievements and
// leaderboards.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <memory>
#include <set>
#include <string>

#include "shell/app.h"

namespace tz {

class NetworkView;

class Stats {
 public:
  explicit Stats(App& app);
  ~Stats();

  // Stats panel; its close runs onClose first, then removes the panel.
  void show(int64_t currentPayout, Step onClose);
  // Google Play panel; its close runs onClose first, then removes the panel.
  void choice(int64_t payout, Step onClose);
  // Remove the panels without running onClose.
  void removeStats();
  void removeChoice();
  bool statsOpen = false;
  bool choiceOpen = false;

  // Posting. Each does nothing unless the player is signed in, a connection
  // exists and the app runs on a device. An achievement counts as posted,
  // and a board value as last posted, only when the network confirms it; a
  // failed post goes out again at the next posting.
  void appleAchieveUpdate();
  void gpgsAchieveUpdate();
  void appleLeaderUpdate();
  void gpgsLeaderUpdate();
  // The Wins board of turn-based wins (Apple builds; the game scene's posting).
  void appleWinsUpdate();

  // The close button of each panel (what a tap on it does).
  void closeStats();
  void closeChoice();

  // Page turns of the stats panel (they act only while their arrow is active).
  void nextStats();
  void backStats();
  int page = 1;
  // The stats panel's parts, for tests.
  rt::GroupPtr statsBase;
  std::array<rt::GroupPtr, 4> statsPage;  // 1..3
  rt::ButtonPtr closeBtn, nextBtn, backBtn;
  std::array<std::shared_ptr<rt::Sprite>, 6> stars;  // 1..5
  std::shared_ptr<rt::ImageRect> medal;
  std::array<std::shared_ptr<rt::Text>, 11> topRows;  // 1..10
  // The Google Play panel's own steps (its buttons).
  void choiceRefreshSignIn();
  void choiceToggleSignIn();
  void choiceAchievements();
  void choiceLeaderboards();

 private:
  void fillStats(int64_t currentPayout);
  App& app_;
  Step statsClose_, choiceClose_;
  uint64_t statsEntry_ = 0, choiceEntry_ = 0;  // the panels' entries on the overlay stack
  rt::SoundHandle tapSound_;
  rt::SheetPtr circleSheet_, blueSheet_, starSheet_;

  // Posting: what is out and not yet confirmed.
  bool postingGate();
  void achieveUpdate(bool apple);
  void leaderUpdate(bool apple);
  std::set<std::string> postingNow_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The Google Play panel.
  void buildChoice();
  void choiceLoadPlayer();
  rt::GroupPtr choiceGroup_;
  rt::ButtonPtr choiceSignIn_;
  std::unique_ptr<NetworkView> choiceView_;
};

// The figures of the stats panel, from the record's values.
namespace statsRules {
// Average payout: from the filled rows, or from the coins once all 11 are
// filled; whole, halves rounded up.
int64_t averagePayout(const std::vector<int64_t>& payouts, int64_t coins, double gamesStarted);
// Frame of star place k (1..5) for skill level L: 1 full, 2 half, 0 hidden.
int starFrame(int level, int k);
// The medal image of a skill level (0: no rating).
std::string medalFor(int level);
}  // namespace statsRules

// Scenes "matchGC", "matchGPGS" and "menu_gc".
void registerMatchScenes(App& app);

}  // namespace tz
