// The stats panel, the Google Play panel and the posting of achievements and
// leaderboards.
// For now only the entry points exist: the panels keep their open flags and
// the posting sends nothing.
#pragma once

#include <cstdint>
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

  // The Google Play panel's own steps (its buttons).
  void choiceRefreshSignIn();
  void choiceToggleSignIn();
  void choiceAchievements();
  void choiceLeaderboards();

 private:
  App& app_;
  Step statsClose_, choiceClose_;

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

// Scenes "matchGC", "matchGPGS" and "menu_gc".
void registerMatchScenes(App& app);

}  // namespace tz
