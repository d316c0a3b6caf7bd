// The end of a solo game: the stats panel around play (userStats.show and
// close), the end screen with its stars, fairy and NEW GAME, and the way
// from a finished board to the next one (NextBoard::chooseTiles).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/game_part.h"

namespace tz {

class UserStats : public GamePart {
 public:
  explicit UserStats(GameVisit& visit);
  // The stats button: the game pauses behind the stats panel.
  void show();
  // The stats panel's close step.
  void close();
  // The end screen of a finished solo board.
  void endGame(bool solo);
  // A rating phrase for 0 to 5 stars, drawn anew at every call.
  std::string fairyText(int level);
  // Takes the end screen down without going on.
  void removeNow();
  // NEW GAME: acts only once the stars are done; always takes the tap.
  bool goNext();
  // Drops whatever the end screen still shows (the scene's exit).
  void dropScreen();
  // The wealth level reached so far, from the player record.
  void enter() override;
  void leave() override { dropScreen(); }

  // A board was dealt or resumed and shown (and is not being built).
  bool tileReady() const { return tileReady_; }
  void setTileReady(bool ready) { tileReady_ = ready; }
  // The wealth level reached so far; a higher level is recorded.
  int wealth() const { return wealth_; }
  void reachWealth(int level);
  // The end screen is up: its entry is on the overlay stack.
  bool isOn() const;
  bool btnActive = false;  // NEW GAME may be pressed
  int stars = 0;           // the rating of the board on the end screen

  // The end screen's objects. Slots 1..7: tap blocker, dark box, the three
  // lines, NEW GAME and its text.
  rt::GroupPtr screen;
  std::array<rt::ObjectPtr, 8> overlayElement;
  std::array<SpritePtr, 6> myStars;  // 1..5
  SpritePtr litStar;
  ImagePtr fairy, chat;
  TextPtr chatText;
  rt::GroupPtr chatGroup;

  // The phrase lists: ten for 0 stars, fifteen for each of 1 to 5.
  static const std::array<std::vector<std::string>, 6>& phrases();
  // A line that would run past its room is drawn smaller.
  static void fitLine(const TextPtr& t, float maxWidth);
  // A phrase into the bubble: one line, or two when one would be too small.
  static void fitPhrase(const TextPtr& t);
  // Width a phrase may take inside the speech bubble.
  static const float kBubbleRoom;
  static const float kTwoLineSize;

 private:
  void buildScreen();
  void rateAchievements(int stars);
  void growStar(int i, int n);
  void shrinkStar(int i, int n);
  void starsDone(int n);
  uint64_t entry_ = 0;  // the end screen's entry on the overlay stack
  bool tileReady_ = false;
  int wealth_ = 0;
};

// From NEW GAME to the next board: the board report, the new-best notice,
// the advert every fourth game of the first five, the boost choice from the
// sixth game on, and the deal.
class NextBoard : public GamePart {
 public:
  using GamePart::GamePart;
  void chooseTiles();
  // The steps handed to the notice, the advert and the back key.
  void continueNext();
  void continueAfterAds();

 private:
  void boostChoice();
  void statsButtonRole();
};

}  // namespace tz
