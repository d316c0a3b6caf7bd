#include "store/top_spin.h"

namespace tz {

// Until the web reports are built a finished board is not reported.
void TopSpin::checkTile(int64_t /*payout*/, const json& /*tileSet*/) {}

// Until the choice screen is built the player takes no boost.
void TopSpin::choiceScreen(Step onPlay, Step /*onCancel*/) {
  choiceOn = true;
  app_.rt.post([this, onPlay] {
    if (!choiceOn) return;
    closeChoice();
    if (onPlay) onPlay();
  });
}

void TopSpin::closeChoice() { choiceOn = false; }

void TopSpin::showGroup() {
  choiceOn = true;
  popupOn = false;
  getGemsOn = false;
  app_.doNext = doNothing;
}

std::string TopSpin::boostName(int n) {
  switch (n) {
    case 1: return "TOP 1%";
    case 2: return "TOP 2%";
    case 3: return "DOUBLE";
    case 4: return "PAIR";
    default: return "WILD";
  }
}

std::string TopSpin::boostTxt(int n) {
  switch (n) {
    case 1: return "Use the Top 1% standard tiles to\ncreate more words and win big!";
    case 2: return "Use the Top 2% standard tiles to\ncreate more words and win big!";
    case 3: return "Win double the coins for\nevery match you make!";
    case 4: return "You only need two of a kind\nto match gems!";
    default: return "Use this wild card symbol\nto create more combos!";
  }
}

}  // namespace tz
