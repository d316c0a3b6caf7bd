#include "match/stats.h"

#include "shell/stub_scene.h"

namespace tz {

// Until the panels are built each one closes as soon as it opened, through
// its own close button's path (onClose first, then the removal).
void Stats::show(int64_t /*currentPayout*/, Step onClose) {
  statsOpen = true;
  statsClose_ = std::move(onClose);
  app_.rt.post([this] { closeStats(); });
}

void Stats::choice(int64_t /*payout*/, Step onClose) {
  choiceOpen = true;
  choiceClose_ = std::move(onClose);
  app_.rt.post([this] { closeChoice(); });
}

void Stats::closeStats() {
  if (!statsOpen) return;
  Step s = std::move(statsClose_);
  statsClose_ = nullptr;
  if (s) s();
  removeStats();
}

void Stats::closeChoice() {
  if (!choiceOpen) return;
  Step s = std::move(choiceClose_);
  choiceClose_ = nullptr;
  if (s) s();
  removeChoice();
}

void Stats::removeStats() {
  statsOpen = false;
  statsClose_ = nullptr;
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
