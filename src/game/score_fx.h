// Score effects: the word and bonus popups, coin bursts and the scene's
// named particle types and emitters.
#pragma once

#include <cstdint>
#include <string>

#include "game/game_part.h"

namespace tz {

class ScoreFx : public GamePart {
 public:
  explicit ScoreFx(GameVisit& visit);
  void pcCreate();
  void showWord(const std::string& word, int64_t points, int64_t bonus);
  void showCoins(int64_t n);
  // A screen covers the board: the word's coins still in the air go, and
  // its popup runs on unseen.
  void hideUnderScreen();
  void showBonus(int64_t n);
  // The popups' follow-on step: opens a pending letter bonus once no cascade
  // award is due, otherwise gives the menu button back.
  void popupFollowOn();

  int showWordCount = 0;  // word and bonus popups on screen
  rt::GroupPtr group;

 private:
  float fullScale_ = 1;  // the last big figure's largest scale
  rt::Group* popupParent();
  TextPtr bigFigure(rt::Group* parent, const std::string& s);
  void popupGone(bool restoreMessage);
};

}  // namespace tz
