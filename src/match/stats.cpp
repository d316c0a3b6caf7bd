#include "match/stats.h"

#include "shell/stub_scene.h"

namespace tz {

// Until the Google Play panel is built it closes as soon as it opened,
// through its own close button's path (onClose first, then the removal).
void Stats::choice(int64_t /*payout*/, Step onClose) {
  choiceOpen = true;
  choiceClose_ = std::move(onClose);
  app_.rt.post([this] { closeChoice(); });
}

void Stats::closeChoice() {
  if (!choiceOpen) return;
  Step s = std::move(choiceClose_);
  choiceClose_ = nullptr;
  if (s) s();
  removeChoice();
}

void Stats::removeChoice() {
  choiceOpen = false;
  choiceClose_ = nullptr;
}

void Stats::appleAchieveUpdate() {}
void Stats::gpgsAchieveUpdate() {}
void Stats::appleLeaderUpdate() {}
void Stats::gpgsLeaderUpdate() {}

void registerMatchScenes(App& app) {
  defineTitleScene(app, "matchGC", "MATCH GAMES");
  defineTitleScene(app, "matchGPGS", "MATCH GAMES");
  defineTitleScene(app, "menu_gc", "GAME CENTER");
}

}  // namespace tz
