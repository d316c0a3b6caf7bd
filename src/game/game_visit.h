// One visit of the game scene: its view's handles and every part of the
// scene, each a class whose methods are its operations. The scene
// (GameScene) makes a visit in its create event and drops it in its destroy
// event, so whatever a visit made goes with it.
//
// A new part: a class deriving from GamePart in its own header and source
// file, declared and referenced below, built in game_visit.cpp, and calls on
// `g.<part>` from the parts that include its header.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "game/run_state.h"
#include "game/view.h"

namespace tz {

class App;
struct Achievements;
class GamePart;
class GameBoard;
class HelpBox;
class TouchGroup;
class ShowMessage;
class Word;
class WordInput;
class Combo;
class ShowAward;
class ScoreFx;
class SpinGroup;
class Coins;
class GetTiles;
class SoloSave;
class SoloGame;
class ChangeScene;
class UserStats;
class NextBoard;
class PowerUp;
class MatchGame;
class KeyHandler;
struct GameEvents;
using Step = std::function<void()>;

class GameVisit {
 public:
  GameVisit(App& app, GameRunState& run, rt::OwnerId owner);
  ~GameVisit();
  GameVisit(const GameVisit&) = delete;
  GameVisit& operator=(const GameVisit&) = delete;

  App& app;
  GameRunState& run;
  TileSetRecord& tileSet;    // the run's solo record
  MatchSetRecord& matchSet;  // the run's match record
  const rt::OwnerId owner;   // timers and tweens of this visit

  // The player record's achievement flags (data.GCA) themselves.
  Achievements& achieveFlags();

  // A step handed to something outside the visit (a box, the store, the
  // back key): it does nothing once the scene has been left.
  Step hold(Step s) const;

  // The view and its handles.
  LocalGroup localGroup;
  Screen screen;
  Gfx gfx;
  Txt txt;
  Btn btn;
  Sounds sounds;
  ParticleLooks particleLooks;

  // The facts the parts tell each other (game_events.h). Built before the
  // parts, which add their reactions as they are made, and gone after them.
 private:
  std::unique_ptr<GameEvents> events_;

 public:
  GameEvents& events;

  // The parts, built with the visit and gone with it. They are named here
  // only by declaration: a part's source includes the headers of the parts
  // it calls, so a change to one part's header rebuilds only its users.
 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;

 public:
  GameBoard& board;
  HelpBox& helpBox;
  TouchGroup& touchGroup;
  ShowMessage& showMessage;
  Word& word;
  WordInput& wordInput;
  Combo& combo;
  ShowAward& showAward;
  ScoreFx& scoreFx;
  SpinGroup& spinGroup;
  Coins& coins;
  GetTiles& getTiles;
  SoloSave& soloSave;
  SoloGame& soloGame;
  ChangeScene& changeScene;
  UserStats& userStats;
  NextBoard& nextBoard;
  PowerUp& powerUp;
  MatchGame& matchGame;
  KeyHandler& keyHandler;

  // The clock of the game in play: the match's or the solo one.
  void pauseClock();
  void resumeClock();
  // The board record of the game in play is saved.
  void saveBoard();

  // The scene's enter and exit events on every part, in the order below.
  void enterParts();
  void leaveParts();

  // The scene's exit: from here on held steps do nothing and no part arms a
  // timer or tween, so nothing can fire into the visit after it is dropped.
  void leave() { alive_.reset(); }
  bool hasLeft() const { return !alive_; }
  // The blocker, then the game buttons and their icons over it, so the
  // buttons take taps while the board takes none.
  void raiseButtons();

 private:
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  // Every part; the clocks, the match room and the listeners come first, so
  // nothing ticks or takes a touch while the screens go.
  std::vector<GamePart*> order_;
};

// Does nothing and returns true: a tap catcher's action.
bool doNothing();

}  // namespace tz
