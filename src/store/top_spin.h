// The boost choice before a solo game, the board reports to the web service
// and the new-high-score notice.
// For now only the entry points exist: choiceScreen runs onPlay, the notice
// runs onOK, checkTile sends nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "shell/app.h"

namespace tz {

struct HighScoreNotice;

class TopSpin {
 public:
  explicit TopSpin(App& app) : app_(app) {}

  // Reports a finished solo board; returns at once.
  void checkTile(int64_t payout, const json& tileSet = json());
  // The new-high-score notice: "Congratulations!", the payout and five
  // firework bursts; OK, armed with the last burst, removes it and runs onOK.
  void showHighScore(int64_t score, Step onOK);
  // Removes the notice without running onOK.
  void closeCongrats();
  bool highScoreOn = false;

  // The boost choice screen; every pick closes it and runs onPlay.
  void choiceScreen(Step onPlay, Step onCancel);
  void closeChoice();
  void showGroup();
  bool choiceOn = false;
  bool popupOn = false;
  bool getGemsOn = false;

  // The idle step for doNext.
  static bool doNothing() { return true; }

  static std::string boostName(int n);
  static std::string boostTxt(int n);

 private:
  App& app_;
  std::shared_ptr<HighScoreNotice> notice_;  // high_score_notice.cpp
};

}  // namespace tz
