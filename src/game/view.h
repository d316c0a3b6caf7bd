// What one visit of the game scene draws and its handles: the board's
// tiles and touch zones, the HUD, the game buttons, sheets and sounds. The
// visit (GameVisit) owns one of each, so they all go with its view.
//
// Tiles are kept by tile number (ByTile). Other indexes that the game counts
// from 1 (letters 1..26, gem kinds 1..6, ...) use arrays one larger than
// needed; slot 0 is unused.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/format_commas.h"
#include "rules/tile_board.h"
#include "platform/core/runtime.h"

namespace tz {

using SpritePtr = std::shared_ptr<rt::Sprite>;
using TextPtr = std::shared_ptr<rt::Text>;
using RectPtr = std::shared_ptr<rt::Rect>;
using ImagePtr = std::shared_ptr<rt::ImageRect>;

struct Screen {
  float W = 480, H = 320;
};

// The scene's view group.
struct LocalGroup {
  rt::GroupPtr group;
  float alpha() const { return group ? group->alpha : 0.f; }
  void setAlpha(float a) {
    if (group) group->alpha = a;
  }
};

// Image sheets, sequences and shared display objects of the board and HUD.
struct Gfx {
  rt::SheetPtr btnSheet2, btnSheet3, btnSheet4, btnGameSheet, starSheet, circleSheet,
      powerSheet, coinGemSheet, tileSheet, letterSheet;
  std::array<rt::SheetPtr, 7> comboSheet;  // 1..5 reel sheets, 6 gem kinds
  std::vector<rt::Sequence> tileData, comboData, letterData, btnGameData, circleData,
      starData, coinGemData, powerData;
  std::vector<rt::Sequence> comboData2;  // "anim1".."anim5", the reels

  rt::GroupPtr coinsGroup, payoutGroup, messageGroup, dotGroup;
  RectPtr blockTouch;  // input blocker, first object of the view
  std::array<ImagePtr, 3> blackStrip;       // 1..2
  ByTile<SpritePtr> numX;           // letter-bonus badges 1..20
  std::array<SpritePtr, 6> wordCount;       // progress dots 1..5
  SpritePtr spin, powerUp, showStats, menu; // button icons
  rt::SheetPtr pickSheet;                   // the chest captions
  std::vector<rt::Sequence> pickData;
};

// Texts and the scene's flags.
struct Txt {
  TextPtr newWord, usedWord, noWord;        // message line
  TextPtr coins, payout, coinsCoin, payoutPO;
  TextPtr wordCount;                        // mark after the dots
  ByTile<TextPtr> numX;             // badge texts 1..20
  TextPtr timeLeft;                         // clock, built by the clock intro
  // Result of the combo rule: [1..5] kinds that paid, [6] their number.
  std::array<int, 7> comboData{};

  bool inProgress = false;
  bool onBackCalled = false, sceneChange = false;
  bool swapOpen = false, vowelOpen = false, symbolOpen = false;
  // The back key's guards: the first game's help, a match's quit question,
  // a board spin cut short.
  bool helpAtStart = false, quitQ = false, backKeyTapped = false,
       playAnimStopped = false;
  // The back key is ignored until the way into play is chosen.
  bool noBackKey = true;
};

// What a game button does when released.
enum class ButtonAction { Spin, PowerUp, ShowStats, ShowTip, Menu };

// A game button: the button, its action, and whether the action may run.
struct GameButton {
  rt::ButtonPtr button;
  ButtonAction action = ButtonAction::Menu;
  bool isActive = false;
};

struct Btn {
  GameButton spin, powerUp, showStats, menu;
  std::array<GameButton*, 4> all() { return {&spin, &powerUp, &showStats, &menu}; }
};

struct Sounds {
  rt::SoundHandle goodWordAudio, usedWordAudio, badWordAudio, spinAudio, comboAudio,
      bonusAudio, multiAudio, treasureAudio, tadaAudio, bigAudio, boostAudio, poAudio,
      starAudio, tingAudio, fireworksAudio, buyAudio, lossAudio;
};

// How the scene's particle types look; scoreFx.pcCreate makes the types.
struct ParticleLooks {
  rt::ParticleProps scatter, spray, boost, twinkle;
  std::array<rt::ParticleProps, 5> explosion;  // 1..4, all equal
};

// One tile of the board.
struct Tile {
  SpritePtr tile;     // background: frame 1 plain, 2 lit
  SpritePtr combo;    // gem: frame = gem kind
  SpritePtr letter;   // letter: frame = letter index
  int letterFrame = 1;  // 1..26
  int comboFrame = 1;   // 1..6
  // Sets a letter or gem and its sprite's frame together.
  void setLetter(int n) {
    letterFrame = n;
    if (letter) letter->setFrame(n);
  }
  void setCombo(int k) {
    comboFrame = k;
    if (combo) combo->setFrame(k);
  }
};

struct CoreZone {
  RectPtr rect;     // 50x50 diamond over the tile
  int num = 0;      // the tile's number
  bool isSelected = false;
};

struct EdgeZone {
  RectPtr rect;
  bool isOuter = false;
};

struct TouchZone {
  ByTile<CoreZone> core;    // 1..20
  std::array<EdgeZone, 31> ignore;  // corner squares 1..30
};

// Board geometry in tileGroup coordinates.
inline float tileCenterX(int i) { return 40.f + 82.f * float((i - 1) % 5); }
inline float tileCenterY(int i) { return 30.f + 62.f * float((i - 1) / 5); }

// Clock digits: "mm:ss" (minutes unbounded, so 61 minutes read 61:00), or
// "h:mm:ss" when withHours is set and more than an hour is left.
std::string clockText(int64_t seconds, bool withHours = false);

inline void setAlpha(const rt::ObjectPtr& o, float a) {
  if (o) o->alpha = a;
}

// Removes an object once: one that went with an earlier view is only let go.
template <typename P>
inline void dropObject(P& o) {
  if (o && !o->removed()) o->removeSelf();
  o = nullptr;
}

}  // namespace tz
