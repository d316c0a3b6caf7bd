// The award overlays: the gem award animations of a cascade, the letter
// bonus after every 5th valid word (25ths excepted) and the four
// treasure-chest overlays after every 25th.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/game_part.h"

namespace tz {

struct ChestOverlay;

// The overlay a word's milestone leaves pending until its awards have run:
// the letter bonus, or the chest of the 25th, 50th, 75th or a later 25th word.
enum class PendingAward { None, LetterBonus, ChestOne, ChestTwo, ChestThree, ChestFour };
// The one a count of valid words brings.
PendingAward pendingFor(int64_t validCount);

class ShowAward : public GamePart {
 public:
  explicit ShowAward(GameVisit& visit);
  ~ShowAward();
  // The award animations of one, two, ... kinds; five animates every tile.
  void one(int a);
  void two(int a, int b);
  void three(int a, int b, int c);
  void four(int a, int b, int c, int d);
  void five();
  // The milestone overlays.
  void letterbonus();
  void specialOne() { openChest(1); }
  void specialTwo() { openChest(2); }
  void specialThree() { openChest(3); }
  void specialFour() { openChest(4); }
  // Removes an overlay that is up, without its close steps (leaving the scene).
  void removeOverlay();
  void leave() override { removeOverlay(); }

  // An award cascade of the word is under way.
  bool comboShowing() const { return comboShowing_; }
  void setComboShowing(bool on) { comboShowing_ = on; }
  // A new trace: no cascade and no milestone pending.
  void newTrace() {
    comboShowing_ = false;
    pending_ = PendingAward::None;
  }
  // The big-win sound, once a touch; a touch makes it due again.
  void playBigWin();
  void rearmBigWin() { bigWinPlayed_ = false; }
  bool bigWinPlayed() const { return bigWinPlayed_; }
  // The overlay the word's milestone leaves until its awards have run.
  PendingAward pending() const { return pending_; }
  void setPending(PendingAward p) { pending_ = p; }
  bool chestPending() const {
    return pending_ != PendingAward::None && pending_ != PendingAward::LetterBonus;
  }
  // A new board: nothing pending, and no trace sound to stop.
  void dropPending() {
    pending_ = PendingAward::None;
    multiAudio_ = false;
  }
  // The looping trace sound of a letter-bonus count: started once a trace,
  // stopped (channel 0, or all sound) when the trace or the board ends.
  void startTraceSound();
  void stopTraceSound(bool allSound = false);
  bool multiAudio() const { return multiAudio_; }
  rt::GroupPtr bonusGroup, comboGroup;
  // The overlay's entry on the stack is the letter bonus's.
  bool letterBonusOpen() const;
  bool chestOpen() const { return chest_ != nullptr; }

 private:
  bool comboShowing_ = false, bigWinPlayed_ = false;
  PendingAward pending_ = PendingAward::None;
  bool multiAudio_ = false;  // the letter-bonus trace sound is looping
  friend struct ChestOverlay;
  rt::Group* openOverlay(const char* name);
  void overlayToFront();
  void showBoardOnly();
  void showBoardAfterOverlay(int remaining);
  void closeLetterBonus();
  void openChest(int member);
  void pickChest(size_t i);
  void showPrize(int64_t prize, int size, const std::string& smallText);
  void nextPick();
  void closeChest();
  void payPrize(int64_t prize);
  void stopChestEmitters();
  bool matchRunningOut();
  void endMatchGame();
  std::shared_ptr<ChestOverlay> chest_;  // the chest overlay that is up
  uint64_t entry_ = 0;                    // the overlay's entry on the stack
};

}  // namespace tz
