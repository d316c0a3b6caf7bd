// The game scene's module-wide tables.
//
// The game scene is one module: the board, the word input, the combos, the
// clock, the save and resume and the later screens all share the tables of
// GameModules. They are created once (App::game()) and live for the run; the
// scene's enter event puts their values back to the start of a game.
//
// Conventions:
// - Indexes that the game counts from 1 (tiles 1..20, letters 1..26, gem
//   kinds 1..6, ...) use arrays one larger than needed; slot 0 is unused.
// - Coins, payouts and seconds are int64_t.
// - Operations of a table are std::function members ("steps"), filled in by
//   the init function of the file that owns them; an empty step means that
//   part is not built yet, so callers use the call() helper below when a
//   missing step must be harmless.
// - Saved records (tileSet, matchSet) are structs with to/from JSON; their
//   board lists are plain 20-entry vectors (tile 1 at [0]) as in the file.
//
// Who fills what:
//   board/game_create.cpp  createGameBoard (scene create), helpBox, particleSpec
//   board/getTiles.*       setupTiles, dealing, matchSet deals
//   board/spin.*           spinGroup.spinAnim
//   words (word input, combos, milestones, score effects): word, combo,
//                          tileJumped, showAward, scoreFx; initWords() in
//                          board/word_input.h fills them all, and
//                          attachWordInput()/detachWordInput() put the board's
//                          touch listeners on and off
//   flow (input gate, message line, clock, save/resume, scene): touchGroup,
//                          showMessage, soloGame, saveTileSet, resumeTileSet,
//                          clockIntro, changeScene, the rt::Scene subclass
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "shell/app.h"

namespace tz {

using SpritePtr = std::shared_ptr<rt::Sprite>;
using TextPtr = std::shared_ptr<rt::Text>;
using RectPtr = std::shared_ptr<rt::Rect>;
using ImagePtr = std::shared_ptr<rt::ImageRect>;

// Runs a step when it is set; an unbuilt step does nothing.
template <typename F, typename... A>
inline void call(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

// ---------------------------------------------------------------- records

// The solo game record, "tileSet.json". Board lists hold 20 entries, tile 1
// first. Copies are values: CLTTN/CCBN keep the board as dealt because every
// save writes fresh CLTT/CCB lists.
struct TileSetRecord {
  int64_t MMT = 120;  // seconds granted in all
  int64_t MT = 0;     // seconds left
  int64_t CPO = 0;    // payout so far
  std::string CMSG = " ";
  int64_t CWC = 0;    // valid words made
  std::vector<int> CLTT = std::vector<int>(20, 1);
  std::vector<int> CCB = std::vector<int>(20, 2);
  std::vector<int> CLTTN = std::vector<int>(20, 1);
  std::vector<int> CCBN = std::vector<int>(20, 2);
  int64_t MPO = 0;    // payout of a downloaded top board
  std::vector<std::string> CWT;  // words used, in order made
  bool CGS = false;   // a dealt game is saved and can be resumed
};
void to_json(nlohmann::json& j, const TileSetRecord& r);
// Lenient: missing or mistyped fields keep their first-run values. Whether
// the boards are sound is checked separately with validBoard().
void from_json(const nlohmann::json& j, TileSetRecord& r);

// The match record, "matchSet.json" (turn-based) or memory only (real-time).
struct MatchSetRecord {
  std::string ID = "-";      // Game Center match id
  int64_t ME = 0, OP = 0;    // participant indexes
  std::string OPID = "TBD", OPA = "TBD";
  int64_t OPS = 0;           // opponent's score
  int64_t MMT = 180, MT = 180;
  int64_t CPO = 0;
  std::string CMSG = " ";
  int64_t CMX = 0, CMN = 1;
  int64_t CWC = 0;
  std::vector<std::string> CWT;
  std::vector<int> CLTT = std::vector<int>(20, 1);
  std::vector<int> CCB = std::vector<int>(20, 2);
  std::vector<int> CLTTN = std::vector<int>(20, 1);
  std::vector<int> CCBN = std::vector<int>(20, 2);
};
void to_json(nlohmann::json& j, const MatchSetRecord& r);
void from_json(const nlohmann::json& j, MatchSetRecord& r);

// A board from a file or a peer is used only when it passes this: 20 whole
// numbers each, letters 1..26, gems 1..6 with at most one wild (6).
bool validBoard(const nlohmann::json& letters, const nlohmann::json& gems);
bool validBoard(const std::vector<int>& letters, const std::vector<int>& gems);

// Best-payouts table (data.BPT): rows 1..11 of [payout, game number].
struct PayoutRow {
  int64_t payout = 0;
  int64_t game = 0;
  bool operator==(const PayoutRow&) const = default;
};
using PayoutTable = std::array<PayoutRow, 12>;  // [0] unused
// From data.BPT; rows that are missing or not number pairs read as [0, 0].
PayoutTable payoutTableFromJson(const nlohmann::json& j);
nlohmann::json payoutTableToJson(const PayoutTable& t);

// ---------------------------------------------------------------- tables

struct Screen {
  float W = 480, H = 320;
};

// Scratch layout values.
struct Pos {
  rt::ObjectPtr timeBack;   // backing box of the clock intro
  TextPtr timeLimit;        // big digits of the clock intro
};

// The scene's view group and its one flag.
struct LocalGroup {
  rt::GroupPtr group;    // the scene's view, taken by the create event
  bool special = false;  // one shop offer may follow the next board spin
  // Alpha of the view (0 when there is none yet).
  float alpha() const { return group ? group->alpha : 0.f; }
  void setAlpha(float a) {
    if (group) group->alpha = a;
  }
};

// Image sheets, sequences and shared display objects.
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
  std::array<SpritePtr, 21> numX;           // letter-bonus badges 1..20
  std::array<SpritePtr, 6> wordCount;       // progress dots 1..5
  SpritePtr spin, powerUp, showStats, menu; // button icons

  // Overlays keep their own sheets and elements here too.
  rt::SheetPtr chatSheet, pickSheet;
  std::vector<rt::Sequence> pickData;
  rt::GroupPtr chatGroup;
  rt::ObjectPtr chat, fairy, puBack, puTitle, closePU;
  std::array<rt::ObjectPtr, 6> power, power_q, cost;  // 1..5
  std::vector<rt::ObjectPtr> myStars, pickOption;
  std::map<std::string, rt::ObjectPtr> extra;  // other overlay pieces by name
};

// Texts and scene flags.
struct Txt {
  TextPtr newWord, usedWord, noWord;        // message line
  TextPtr coins, payout, coinsCoin, payoutPO;
  TextPtr wordCount;                        // mark after the dots
  std::array<TextPtr, 21> numX;             // badge texts 1..20
  TextPtr timeLeft;                         // clock, built by the clock intro
  TextPtr chat, inputMsg;
  std::array<TextPtr, 6> cost, power;       // powerup panel 1..5
  // Result of the combo rule: [1..5] kinds that paid, [6] their number.
  std::array<int, 7> comboData{};

  bool inProgress = false;
  bool onBackCalled = false, sceneChange = false;
  bool isApple = false, isGoogle = false;
  bool swapOpen = false, vowelOpen = false, symbolOpen = false;
  // Open flags read by the back-key chain.
  bool bonusGroup = false, chestEvent = false, starDone = false, helpAtStart = false,
       endNow = false, noBackKey = false, quitQ = false, backKeyTapped = false,
       playAnimStopped = false;
};

// A game button: the button, the text onGameButton dispatches on, and
// whether its action may run.
struct GameButton {
  rt::ButtonPtr button;
  std::string action;
  bool isActive = false;
};

struct Btn {
  GameButton spin, powerUp, showStats, menu;
  std::array<rt::ButtonPtr, 6> power, power_q;  // powerup panel 1..5
  rt::ButtonPtr closePU, showMsg;
};

struct Sounds {
  rt::SoundHandle goodWordAudio, usedWordAudio, badWordAudio, spinAudio, comboAudio,
      bonusAudio, multiAudio, treasureAudio, tadaAudio, bigAudio, boostAudio, poAudio,
      starAudio, tingAudio, fireworksAudio, buyAudio, lossAudio;
};

// Settings of the scene's particle types; scoreFx.pcCreate makes the types.
struct ParticleSpec {
  rt::ParticleProps scatter, spray, boost, twinkle;
  std::array<rt::ParticleProps, 5> explosion;  // 1..4, all equal
};

// The small help box (one at a time).
struct HelpBox {
  bool isShowing = false;
  rt::GroupPtr group;
  rt::ButtonPtr button;
  TextPtr text;
  ImagePtr image;
  // Builds the box and returns its group; a second show replaces the first.
  std::function<rt::GroupPtr(float width, float height, const std::string& text)> show;
  std::function<void()> close;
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
  std::array<CoreZone, 21> core;    // 1..20
  std::array<EdgeZone, 31> ignore;  // corner squares 1..30
};

struct TileJumped {
  std::function<bool(const std::array<int, 21>& path)> check;
  bool state = false;      // the trace is frozen
  bool highlight = true;   // tiles still light up
};

// The word state.
struct Word {
  std::function<std::string(const std::array<int, 21>& path)> create;
  int64_t validCount = 0;
  int64_t count = 0;
  std::map<int64_t, std::string> word;  // word[count]: text of the current trace
  std::vector<std::string> usedWords;
  int64_t pointsEarned = 0, comboPoints = 0;
  std::array<int, 7> combo{};                // gems of each kind on the trace, 1..6
  std::array<bool, 21> comboTiles{};         // 1..20
  std::array<int64_t, 6> comboAward{};       // 1..5
  bool startNew = true;
  int64_t points = 0;
  int64_t longNum = 0;  // tiles in the trace
  bool initTiles = false;  // a solo board that saveTileSet saves
  bool used = false;
  int64_t wordCount = 0, longWord = 0;
  int64_t letterBonus = 0;
  int64_t length = 0;
  int64_t multiplyNext = 0, multiplyNow = 1;
};

struct Combo {
  std::function<void()> check;
  std::function<void(int64_t bonus)> showNow;
  std::function<void()> rotateGems, addGems, reset;
  std::array<bool, 7> symbolMatched{};  // 1..6
  bool noMore = true;
  int awarded = 0;
  bool rotateOn = false;
};

struct VowelSet {
  int count = 8;
  std::array<int, 21> set{};  // 1..count: tiles that get vowels
};

struct SpinGroup {
  std::function<void()> spinAnim;
  bool spinOn = false;
  int spinCount = 0;
};

struct Coins {
  int64_t total = 0;
  int64_t currentPayout = 0;
  PayoutTable bestPayout{};  // the same table as data.BPT
};

struct ShowMessage {
  std::function<void()> updateCoins, coinsPostComboAward, updateDots, dotsAfterTC, done,
      hidePrevWord, noJump, tryPowerup, giftPowerup, closeTipsNow, removeBoost,
      removeBoostNow, removeReview, removeReviewNow;
  std::function<void(const std::string&)> wordCreated, wordInProgress, alreadyUsed,
      invalidWord;
  std::function<void(Step next)> boost, reviewRequest, help;
  bool boostShowing = false, reviewOn = false, giftOn = false;
  bool popup = false;  // a question or box of the scene is up; doNext closes it
};

struct TouchGroup {
  int awardCount = 0;   // award animations, overlays and powerups in progress
  int64_t count = 0;    // ms left of the timed input block
  bool timerOn = false;
  rt::TimerId checkTime = 0;
  std::function<void()> startTimer, countUpdate, cancelTimer, hideTimer, showTimer,
      endTouchNow, resumeTouchNow, hideAll, showAll;
  std::function<bool(rt::TouchEvent&)> blockTouch;
};

struct ShowAward {
  std::function<void(int)> one;
  std::function<void(int, int)> two;
  std::function<void(int, int, int)> three;
  std::function<void(int, int, int, int)> four;
  std::function<void()> five;
  bool comboShowing = false, bigWinPlayed = false;
  std::function<void()> letterbonus, specialOne, specialTwo, specialThree, specialFour;
  bool letterbonusShowing = false, showSpecialOne = false, showSpecialTwo = false,
       showSpecialThree = false, showSpecialFour = false;
  bool multiAudio = false;  // the letter-bonus trace sound is looping
  rt::GroupPtr bonusGroup, comboGroup;
};

struct ScoreFx {
  std::function<void()> pcCreate;
  std::function<void(const std::string& word, int64_t points, int64_t bonus)> showWord;
  std::function<void(int64_t)> showCoins, showBonus;
  int showWordCount = 0;  // word and bonus popups on screen
  rt::GroupPtr group;
};

struct UserStats {
  bool tileReady = false;
  int wealth = 0;
  bool isOn = false;
  std::function<void()> show, close, goNext, removeNow;
  std::function<void(bool)> endGame;
  std::function<void(int)> fairyText;
};

struct SoloGame {
  int64_t time = 0;  // seconds left
  bool extendOn = false;
  bool timerOn = false;
  // Steps parked while the extend screen is up; each runs once, in order.
  std::deque<Step> nextAction;
  rt::TimerId checkTime = 0;  // the 1000 ms tick, 0 when none runs
  bool showInvite = false;    // the extend screen carries the invite button
  rt::GroupPtr extendGroup;
  rt::ObjectPtr extendNow1, extendNow2, extendNow3;  // the invite cover
  // Runs a step now, or parks it behind the earlier ones while the extend
  // screen is up.
  void runOrPark(Step s) {
    if (!s) return;
    if (extendOn) nextAction.push_back(std::move(s));
    else s();
  }
  // Runs every parked step once, oldest first.
  void runParked() {
    std::deque<Step> q;
    q.swap(nextAction);
    for (auto& s : q)
      if (s) s();
  }
  std::function<void()> pauseTimer, resumeTimer, startTimer, cancelTimer, showTime,
      checkNow, createScreen, removeExtend, endNow, getNow, showOver;
};

struct PowerUp {
  std::function<void()> show, close, createNow, removeCreated, swap, symbol, vowel, tileS,
      flipH, flipV, donothing3;
  std::function<void(rt::TouchEvent&)> getNow, showHelp;
  bool ready = false;
};

struct ChangeScene {
  std::function<void()> menu, matchmenu, onBack, GCPost;
};

struct MatchGame {
  bool isOn = false;
  std::optional<int64_t> time;
  bool timerOn = false;
  std::function<void()> startTimer, cancelTimer, pauseTimer, resumeTimer, showTime,
      removePlayers, removeResultGroup, removeWaitGroup;
  bool newGame = false, indicatorOn = false, checkStatusOn = false;
  bool playersShowing = false, resultGroupShowing = false;
  std::optional<bool> waitGroupShowing;
  int gotMsg = 0;
  std::string matchID, roomID, status, meStatus, opStatus, opAlias, opID, userID;
  int64_t opIndex = 0, userIndex = 0, opScore = 0, userScore = 0;
  struct GC {
    std::function<void()> saveNow, loadNow, showOver, gameOver;
    std::function<void(const std::string&, const std::string&)> showPlayer;
    std::function<void(const std::string&)> statusUpdate;
  } gc;
  struct GPGS {
    std::function<void()> start, sendNames, sendScore, showOver, leaveRoom;
    bool gameOn = false;
  } gpgs;
};

// Everything of the game scene.
struct GameModules {
  GameModules();

  // Scene and screen
  rt::Scene* gameScene = nullptr;
  rt::OwnerId owner = 0;  // timers/transitions of this visit (the scene's owner)
  LocalGroup localGroup;
  Screen screen;
  Pos pos;

  // Display resources and texts
  Gfx gfx;
  Txt txt;
  Btn btn;
  std::vector<rt::ObjectPtr> overlayElement;
  Sounds sounds;
  ParticleSpec particleSpec;
  HelpBox helpBox;

  // Board and word
  std::array<Tile, 21> tiles;            // 1..20
  std::array<std::string, 27> letters;   // 1..26
  rt::GroupPtr tileGroup;
  TouchZone touchZone;
  std::array<EdgeZone, 5> outerZone;     // 1..4
  ImagePtr tileLiner;
  std::array<int, 21> tilePath{};        // tilePath[1..word.longNum]
  int currentTile = 0, previousTile = 0;
  TileJumped tileJumped;
  Word word;
  Combo combo;
  VowelSet vowelSet;
  SpinGroup spinGroup;

  // Score and overlays
  Coins coins;
  ShowMessage showMessage;
  TouchGroup touchGroup;
  ShowAward showAward;
  ScoreFx scoreFx;
  nlohmann::json achieveFlags = nlohmann::json::object();  // data.GCA
  UserStats userStats;

  // Game flow
  SoloGame soloGame;
  PowerUp powerUp;
  ChangeScene changeScene;
  Step chooseTiles, setupTiles, saveTileSet, resumeTileSet;
  // The clock intro; variant "solo", "realtime" or "turnbased".
  std::function<void(const std::string& variant)> clockIntro;
  // Game button releases land here, dispatched on the button's action.
  std::function<void(GameButton&)> onGameButton;
  TileSetRecord tileSet;
  MatchGame matchGame;
  MatchSetRecord matchSet;
};

// ---------------------------------------------------------------- helpers

// "1234567" -> "1,234,567"; a leading minus stays in front.
std::string formatCommas(int64_t n);
std::string formatCommas(const std::string& decimal);
// doNothing(): declared in shell/app.h, defined with these helpers; does
// nothing and returns true (the back key's idle step).

// The scene's create event: builds the board, touch geometry, counters,
// message line, dots, game buttons and particle settings into `view`, and
// loads "tileSet.json" (a missing, corrupt or unsound file leaves the
// first-run record, CGS false). It also fills helpBox, setupTiles and
// spinGroup.spinAnim. The scene class (flow) calls it from create() with
// its own owner so that leaving the scene cancels every timer it armed.
void createGameBoard(App& app, GameModules& g, rt::Group& view, rt::OwnerId owner);

// Fills helpBox.show/close (createGameBoard calls it too).
void initHelpBox(App& app, GameModules& g);

// Board geometry in tileGroup coordinates.
inline float tileCenterX(int i) { return 40.f + 82.f * float((i - 1) % 5); }
inline float tileCenterY(int i) { return 30.f + 62.f * float((i - 1) / 5); }

}  // namespace tz
