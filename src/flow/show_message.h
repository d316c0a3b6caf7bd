// The HUD writers (counters, progress dots, the message line) and the
// in-game prompts the solo flow opens: the help pages, the boost notice and
// the rating request.
#pragma once

#include <string>

#include "board/game_part.h"
#include "platform/timers.h"

namespace tz {

using Step = std::function<void()>;

class ShowMessage : public GamePart {
 public:
  using GamePart::GamePart;
  void updateCoins();
  void coinsPostComboAward();
  void updateDots();
  void dotsAfterTC();
  void done();
  void hidePrevWord();
  void noJump();
  void wordCreated(const std::string& w);
  void wordInProgress(const std::string& w);
  void alreadyUsed(const std::string& w);
  void invalidWord(const std::string& w);

  // The help pages over the hidden scene; `next` runs when they close.
  void help(Step next);
  void closeTipsNow();
  // Until the boost notice and the rating request are built they close at
  // once and go on as their close would.
  void boost(Step next);
  void reviewRequest(Step next);
  // Take the boost notice and the rating request down without going on.
  void removeBoostNow() { boostShowing = false; }
  void removeReviewNow() { reviewOn = false; }
  // The gem gift and powerup prompts come with the powerup panel.
  void tryPowerup() {}
  void giftPowerup() {}

  bool boostShowing = false, reviewOn = false, giftOn = false;
  bool popup = false;  // a question or box of the scene is up; doNext closes it

 private:
  void showLine(const TextPtr& t, const std::string& s);
  void recordBests(int64_t payout);
  Step tipsNext_;
};

}  // namespace tz
