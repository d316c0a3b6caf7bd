// The Google Play panel (stats.choice): the network's achievements and
// leaderboards views, the sign-in toggle, and a posting when it opens.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/overlay_stack.h"
#include "shell/app.h"

namespace tz {

class NetworkView;
class Posting;

class PlayPanel {
 public:
  PlayPanel(App& app, Posting& posting);
  ~PlayPanel();

  // Opens the panel; its close runs onClose first, then removes the panel.
  void choice(int64_t payout, Step onClose);
  // Removes the panel without running onClose.
  void removeChoice();
  // The close button (what a tap on it and the back key do).
  void closeChoice();
  // Open while its entry is on the overlay stack.
  bool choiceOpen() const;

  // The panel's own steps (its buttons).
  void choiceRefreshSignIn();
  void choiceToggleSignIn();
  void choiceAchievements();
  void choiceLeaderboards();

 private:
  void buildChoice();
  void choiceLoadPlayer();
  App& app_;
  Posting& posting_;
  Step choiceClose_;
  rt::GroupPtr choiceGroup_;
  rt::ButtonPtr choiceSignIn_;
  std::unique_ptr<NetworkView> choiceView_;
  rt::OverlayStack::Id choiceEntry_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tz
