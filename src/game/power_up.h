// The powerup panel (five cards with their prices, the balances and "Add
// Gems") and the six operations that change the board: Swap, Vowels,
// Gemstone, Top Flip, Side Flip and the bought "S" tile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game_part.h"

namespace tz {

class App;
using Step = std::function<void()>;

// The five powerups of the panel, numbered as their images and the use
// counters of the player record number them.
enum class PowerId { Swap = 1, Vowels = 2, Gemstone = 3, TopFlip = 4, SideFlip = 5 };

// The prices and the help cards of the five powerups.
class Power : public GamePart {
 public:
  using GamePart::GamePart;
  // Swap 50 gems, Vowels and Gemstone 25 gems, the flips 100 coins.
  static int64_t cost(PowerId id);
  static bool paidInGems(PowerId id) { return int(id) <= 3; }
  static const char* label(PowerId id);
  static const char* helpText(PowerId id);
  // `onClose` runs once when the card closes.
  void help(PowerId id, Step onClose = nullptr);
  // The card's close: removed, then its `onClose` runs once.
  void closeNow();
  // Removed without running anything (the back key).
  void removeNow();

  // Open while its entry is on the overlay stack.
  bool helpOpen() const;

 private:
  rt::GroupPtr card_;
  uint64_t entry_ = 0;
  Step onClose_;
};

class PowerUp : public GamePart {
 public:
  explicit PowerUp(GameVisit& visit) : GamePart(visit), power(visit) {}

  // --- the panel
  void show();
  void createNow();
  void close();
  void removeCreated();
  void showHelp(PowerId id);
  bool getNow();
  void donothing3();

  // --- the powerups
  void swap();
  void vowel();
  void symbol();
  void flipV();
  void flipH();
  // The bought "S": the player picks the tile that becomes an S.
  void tileS();
  void flipTiles();

  // The S tile's step as the store keeps it: it finds the game scene on
  // screen when it runs, so a grant that arrives after this visit was left
  // reaches the next one (the store holds it until a board is ready).
  static Step tileSStep(App& app);
  // A help card still up goes without running its step; a pick's entry
  // goes with it.
  void leave() override;

  bool ready = false;  // the panel, or the gem store opened from it, is up
  // A flip runs: input stays off until it has finished, whoever resumes it.
  bool running() const { return flipping(); }
  Power power;

  // What a card does when tapped, fixed when the panel is built.
  enum class CardAction { Start, Limit, NoGems, NoCoins };
  CardAction cardAction(PowerId id) const { return action_[size_t(id)]; }

  // The panel's display groups: everything but the balances, the coin line,
  // the gem line with "Add Gems".
  rt::GroupPtr group, coins, gems;

 private:
  enum class Pick { None, Swap, Vowel, Symbol, S };
  // Takes the price and counts the use; false (nothing charged) when the
  // balance no longer covers it.
  bool charge(PowerId id);
  bool startPowerup(PowerId id);
  void tapCard(PowerId id);
  void notEnoughGems();
  void notEnoughCoins();
  int64_t& useCounter(PowerId id);
  void setPanelView();
  void createFrame();
  void createBalances();
  void createCard(int k);
  CardAction decideAction(PowerId id);
  uint64_t panelEntry_ = 0, flipEntry_ = 0;

  // The pick family.
  void armPick(Pick p);
  void placeStrip(const std::string& text, float w, float h);
  void showInstruction();
  bool pickTouch(int tile, rt::TouchEvent& e);
  void litTile(int tile, bool lit);
  void openChoice(int tile);
  void choose(int value);
  void finishPick();
  void endPick();
  // The gem-paid pick is made: the back key no longer takes it back.
  void commitPick();
  // The back key over a gem-paid pick (its instruction or choice box): the
  // pick closes, and the gems and the use it cost are given back.
  void cancelPick();
  void swapCross(int a, int b);
  void finishS(int tile);

  // The flip family.
  void startFlip(bool vertical);
  void finishFlip();

  std::array<CardAction, 6> action_{};
  Pick pick_ = Pick::None;
  int64_t gemsPaid_ = 0;       // what the gem-paid pick cost (0 when owned)
  uint64_t pickEntry_ = 0;     // its entry on the overlay stack until it is made
  int first_ = 0;       // the tile picked first
  bool sTaken_ = false; // the S tile's pick has been made
  // A flip runs while its entry is on the overlay stack.
  bool flipping() const;
  bool flipVertical_ = true;
  std::string instruction_;
  float instrW_ = 200, instrH_ = 170;
  rt::ButtonPtr strip_;
  rt::GroupPtr choice_;
  std::vector<rt::GroupPtr> copies_;
};

}  // namespace tz
