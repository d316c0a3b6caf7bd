// The HUD writers (counters, progress dots, the message line) and the
// in-game prompts the solo flow opens: the help pages, the boost notice and
// the rating request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_part.h"
#include "platform/core/timers.h"

namespace tz {

using Step = std::function<void()>;

class ShowMessage : public GamePart {
 public:
  explicit ShowMessage(GameVisit& visit);
  void updateCoins();
  void coinsPostComboAward();
  void updateDots();
  void dotsAfterTC();
  // The dots of a board put back: those of its count, dimmed at a chest's
  // count (its chest was taken, or went with the visit that was left).
  void dotsOfResumedBoard();
  void done();
  void hidePrevWord();
  void noJump();
  void wordCreated(const std::string& w);
  void wordInProgress(const std::string& w);
  void alreadyUsed(const std::string& w);
  void invalidWord(const std::string& w);
  // The word line (the traced or last word): its text while it shows, else
  // a blank, as a board's save keeps it.
  std::string savedLine() const { return wordLineShown_ ? wordLine_ : std::string(" "); }
  // A saved line put back with its board; a blank (or a stub of one) is not.
  void putBackLine(const std::string& s);

  // The help pages over the hidden scene; `next` runs when they close.
  void help(Step next);
  void closeTipsNow();
  // The boost notice of data.NTS; `next` runs when it closes.
  void boost(Step next);
  void removeBoostNow();
  void removeBoost();
  // The rating request; `next` runs when it closes.
  void reviewRequest(Step next);
  void removeReviewNow();
  void removeReview();
  // The bubble over the powerup button.
  void tryPowerup();
  void closeTry();
  // The bubble goes with its board (the clock ran out, a new deal), input
  // left as it is.
  void dropTry();
  // 500 gems, once, with a bubble that leads to the powerups.
  void giftPowerup();
  void closeGift();
  // The scene's exit: every prompt still up goes, without its continuation.
  void dropPrompts();
  void leave() override { dropPrompts(); }

  // The boost notice and the gift's bubble are open while their entries are
  // on the overlay stack.
  bool boostShowing() const;
  bool giftOn() const;
  bool reviewOn = false;

 private:
  void showLine(const TextPtr& t, const std::string& s);
  void recordBests(int64_t payout);
  std::string wordLine_;
  bool wordLineShown_ = false;
  Step tipsNext_, boostNext_, reviewNext_;
  std::vector<rt::ObjectPtr> boostObjects_, reviewObjects_, tryObjects_, giftObjects_;
  bool sureTapped_ = false;
  uint64_t tryEntry_ = 0, giftEntry_ = 0, boostEntry_ = 0, reviewEntry_ = 0;
  // Objects over the scene's view: on the stage's overlays, gone at exit.
  rt::Group* promptLayer();
  void bubbleOverButton(std::vector<rt::ObjectPtr>& objs, int frame, float yScale,
                        Step onSmall, Step onLarge);
};

}  // namespace tz
