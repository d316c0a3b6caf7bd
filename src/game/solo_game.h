// The solo clock and what happens when it runs out: the end question, the
// extend screen with its coin, gem, purchase and invitation offers, the
// hand-over to the end of the game; and the big-clock intro every board,
// solo or match, shows before its clock starts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/game_part.h"
#include "game/show_message.h"

namespace tz {

// The clock an intro hands over to: the solo clock, or the match clock of
// a real-time or a turn-based match (hours shown above an hour).
enum class IntroClock { Solo, Realtime, TurnBased };

class SoloGame : public GamePart {
 public:
  explicit SoloGame(GameVisit& visit);
  void pauseTimer();
  void resumeTimer();
  void startTimer();
  void cancelTimer();
  void showTime();
  void checkNow();
  void showOver();
  void createScreen();
  void removeExtend();
  // Takes the extend screen and the invite cover off, nothing more (the
  // scene's exit).
  void dropScreen();
  // The clock stops and the extend screen goes.
  void leave() override;
  void endNow();
  void getNow();
  // Runs a step now, or parks it behind the earlier ones while the extend
  // screen is up.
  void runOrPark(Step s);
  // Runs every parked step once, oldest first.
  void runParked();
  // The prompts and the S-tile offer after a solo game's valid word.
  void promptsAndOffers(int64_t n);

  // The clock intro, then the given clock starts (its time already set).
  void clockIntro(IntroClock clock);
  void removeIntro();
  rt::ObjectPtr timeBack;  // backing box of the clock intro
  TextPtr timeLimit;       // big digits of the clock intro

  int64_t time() const { return time_; }  // seconds left
  void setTime(int64_t seconds) { time_ = seconds; }
  bool extendOn = false;
  bool timerOn() const { return timerOn_; }
  // Steps parked behind the extend screen, and dropping them (a new board).
  size_t parkedCount() const { return nextAction_.size(); }
  void dropParked() { nextAction_.clear(); }
  rt::TimerId checkTime = 0;  // the 1000 ms tick, 0 when none runs
  bool showInvite = false;    // the extend screen carries the invite button
  rt::GroupPtr extendGroup;
  rt::ObjectPtr extendNow1, extendNow2, extendNow3;  // the invite cover

 private:
  enum class Price { Coins, Gems, Hour };
  struct Offer {
    std::string label;
    Price price;
    int64_t amount;   // coins or gems
    int64_t seconds;  // 0 for the store's hour
  };
  void introDone(bool match, bool turnBased);
  void reloadRecord();
  void clearTraceEffects();
  void resumeAfterQuestion();
  void extend(int64_t seconds, bool saveData);
  void closeQuestion();
  void notEnoughGems();
  void buyHour();
  void inviteReward();
  void invite(bool sms);
  void takeOffer(const Offer& o);
  std::vector<Offer> offersFor(int64_t granted) const;
  void addOfferButton(rt::Group* grp, const Offer& o, float x, float y);
  void addInviteButton(rt::Group* grp, float x, float y);
  void addNoThanks(rt::Group* grp, float x, float y);
  rt::ButtonPtr sheetButton(rt::Group* parent, const rt::SheetPtr& sheet, float w, float h,
                            float x, float y, std::function<void()> onRelease);
  int64_t time_ = 0;
  bool timerOn_ = false;
  std::deque<Step> nextAction_;
  std::vector<rt::ObjectPtr> elements_;  // what the extend screen shows
  uint64_t entry_ = 0;                   // the extend screen's entry on the stack
};

}  // namespace tz
