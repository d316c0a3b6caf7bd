// Entry into and exit from the game scene, and the small scene-side steps
// (help pages, boost notice, rating request, game buttons, exits) that the
// solo flow needs until their full screens are built.
#include "flow/game_scene.h"

#include "board/getTiles.h"
#include "board/milestones.h"
#include "board/word_input.h"
#include "board/spin.h"
#include "extras/tips.h"
#include "flow/flow.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"

namespace tz {

void initFlow(App& app, GameModules& g) {
  initInputGate(app, g);
  initSoloSave(app, g);
  initSoloClock(app, g);
  initSceneSteps(app, g);
}

// The flow comes last because initSceneSteps installs its own endGame only if an earlier step has
// not set one.
void initGameModules(App& app, GameModules& g) {
  getTiles::initGetTiles(app, g);
  initSpin(app, g);
  initWords(app, g);
  initFlow(app, g);
}

namespace {

// Clears the exit flags, then input off (the button rows of the game buttons).
void clearExitFlags(GameModules& g) {
  g.txt.onBackCalled = false;
  g.txt.sceneChange = false;
  call(g.touchGroup.endTouchNow);
}

void postToNetwork(App& app, GameModules& g) {
  // Apple is tested first; a build with neither flag posts nothing.
  if (g.txt.isApple) {
    app.stats().appleLeaderUpdate();
    app.stats().appleAchieveUpdate();
    // The Wins board: the probe runs only when there is a new value.
    if (app.data.num("GCWS") < app.data.num("GCW") && app.GNInit &&
        app.myDevice.networkConnection && app.myDevice.networkConnection() &&
        !app.myDevice.isSimulator) {
      app.data.set("GCWS", app.data.num("GCW"));
      app.rt.gameNetwork().request("setHighScore",
                                   {{"leaderboard", "grp.com.tazzerin.Wins"},
                                    {"value", app.data.num("GCW")}},
                                   nullptr);
    }
  } else if (g.txt.isGoogle) {
    app.stats().gpgsAchieveUpdate();
    app.stats().gpgsLeaderUpdate();
  }
}

}  // namespace

void initSceneSteps(App& app, GameModules& g) {
  ShowMessage& sm = g.showMessage;

  // The help pages: the tutorial over the hidden scene; its close rebuilds
  // the particle effects the tutorial's removal deleted.
  sm.help = [&app, &g](Step next) {
    // The close step is stored before the tutorial opens and keeps next for later. The tutorial
    // gets a small function that looks it up in g when it closes, so the one set last is what
    // runs.
    g.showMessage.closeTipsNow = [&app, &g, next] {
      g.txt.helpAtStart = false;
      call(g.scoreFx.pcCreate);
      app.rt.particles().startUpdate();
      g.txt.backKeyTapped = false;
      g.localGroup.setAlpha(1);
      // A given next step takes over the input as well; without one, input is switched on here.
      // The clock resumes in both cases.
      if (next)
        next();
      else
        call(g.touchGroup.resumeTouchNow);
      if (g.matchGame.isOn)
        call(g.matchGame.resumeTimer);
      else
        call(g.soloGame.resumeTimer);
    };
    // Pairs with the resume in the close step, which asks for isOn again when it runs.
    if (g.matchGame.isOn)
      call(g.matchGame.pauseTimer);
    else
      call(g.soloGame.pauseTimer);
    g.localGroup.setAlpha(0);
    call(g.touchGroup.endTouchNow);
    app.tips().showNow([&g] { call(g.showMessage.closeTipsNow); });
  };

  // Until the boost notice and the rating request are built they close at
  // once and go on as their close would.
  sm.boost = [&g](Step next) {
    g.showMessage.boostShowing = false;
    // GameScene::enter passes an empty step for the boost notice, so a saved board is resumed from
    // here. With no saved board only the input comes back.
    if (next)
      next();
    else if (g.tileSet.CGS)
      call(g.resumeTileSet);
    else
      call(g.touchGroup.resumeTouchNow);
  };
  sm.reviewRequest = [&g](Step next) {
    g.showMessage.reviewOn = false;
    if (next)
      next();
    else
      call(g.touchGroup.resumeTouchNow);
  };

  // Until the end screen is built a finished game leads to the next board.
  if (!g.userStats.endGame)
    g.userStats.endGame = [&g](bool) {
      // Looked up when the game ends, not when this is installed, so a chooseTiles set later is
      // still used. Without one, a new board is dealt directly.
      if (g.chooseTiles)
        g.chooseTiles();
      else
        call(g.setupTiles);
    };

  g.onGameButton = [&app, &g](GameButton& b) {
    const bool match = g.matchGame.isOn;
    const int64_t clock = match ? g.matchGame.time.value_or(0) : g.soloGame.time;
    // Only powerup, showStats and showTip wait for this. With a clock of 2 they ignore the tap,
    // with 3 they act; a match whose time is not set counts as 0.
    const bool gate = clock >= 3;
    if (b.action == "spin") {
      if (!g.btn.spin.isActive) return;
      if (match) {
        // The match clock stands still while the question is up. On Google endNow is raised with
        // it, and only the No answer takes it down and restarts the clock. Yes goes to showOver on
        // Google and to gameOver otherwise.
        call(g.matchGame.pauseTimer);
        if (g.txt.isGoogle) g.txt.endNow = true;
        app.popup().YesNo.show(
            260, 200, "Are you sure you want to end this game and submit your score now?", 1,
            [&g] {
              if (g.txt.isGoogle)
                call(g.matchGame.gpgs.showOver);
              else
                call(g.matchGame.gc.gameOver);
            },
            [&app, &g] {
              g.txt.endNow = false;
              call(g.matchGame.resumeTimer);
              app.popup().closeYesNo();
            });
        return;
      }
      // MT must be set before the tile set is turned into JSON, or the file would hold an older
      // time. A failed write is logged and the end question still comes.
      g.tileSet.MT = g.soloGame.time;
      nlohmann::json j;
      to_json(j, g.tileSet);
      if (!app.rt.storage().save("tileSet.json", j))
        app.log("tileSet.json: save failed before the end question");
      clearExitFlags(g);
      call(g.soloGame.showOver);
    } else if (b.action == "powerup") {
      // The slot is tested before the exit flags are cleared, so a tap with no power-up screen
      // installed changes nothing.
      if (!gate || !g.btn.powerUp.isActive || !g.powerUp.show) return;
      clearExitFlags(g);
      g.powerUp.show();
    } else if (b.action == "showStats") {
      if (!gate || !g.btn.showStats.isActive || !g.userStats.show) return;
      clearExitFlags(g);
      g.userStats.show();
    } else if (b.action == "showTip") {
      // The tip and the stats share one button, so the same isActive guards both.
      if (!gate || !g.btn.showStats.isActive) return;
      clearExitFlags(g);
      call(g.showMessage.help, Step());
    } else if (b.action == "menu") {
      if (match && g.btn.spin.isActive) {
        call(g.matchGame.pauseTimer);
        if (g.txt.isGoogle) {
          g.txt.endNow = true;
          // The end question is reached by sending a spin button through this same handler. A copy
          // is used so that the real button keeps its own action; the copy is active, since that
          // was tested above, and so passes the check in the spin branch.
          GameButton spin = g.btn.spin;
          spin.action = "spin";
          call(g.onGameButton, spin);
        } else {
          call(g.changeScene.menu);
        }
        return;
      }
      // Reached by a solo game, and by a match whose spin button is off.
      if (!g.btn.menu.isActive) return;
      clearExitFlags(g);
      call(g.changeScene.menu);
    }
  };

  g.changeScene.GCPost = [&app, &g] { postToNetwork(app, g); };

  g.changeScene.menu = [&app, &g] {
    app.rt.transitions().cancelAll();
    g.txt.sceneChange = true;
    bool matchSaved = false;
    if (app.flags.isIAP) app.myIAP.buy60Min = nullptr;
    if (!g.matchGame.isOn) {
      // The clock is stopped before it is read, so the saved time cannot fall behind a late tick.
      call(g.soloGame.cancelTimer);
      g.tileSet.MT = g.soloGame.time;
      call(g.saveTileSet);
    } else if (g.txt.isApple) {
      // Only an Apple match is written here, with 0 for a time not yet set. The mark also keeps
      // the advert below from showing after it.
      matchSaved = true;
      call(g.matchGame.cancelTimer);
      g.matchSet.MT = g.matchGame.time.value_or(0);
      nlohmann::json j;
      to_json(j, g.matchSet);
      app.rt.storage().save("matchSet.json", j);
    }
    g.word.usedWords.clear();
    // Posting comes before the delayed save, because it may raise GCWS and the raised value has to
    // reach the record on disk.
    call(g.changeScene.GCPost);
    app.saveDataLater(1000);
    auto continueNext = [&app, &g] {
      g.txt.backKeyTapped = false;
      ShowAds& ads = app.showAds();
      if (ads.vornOn) ads.clearVornAds();
      ads.closeLoad();
      ads.resetVungleView();
      if (app.shop().shopOpen) app.shop().closeGems();
      // Emptied because the advert branch below stores this same step in doNext; left there, it
      // could be run again from the next scene.
      app.doNext = doNothing;
      if (app.rt.scenes().current() != "menu")
        app.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
    };
    // SP 12 brings the advert, 13 does not, and 0 counts as a fourth game too. SP is read as a
    // real number and its fraction is cut off before the division.
    if (app.isAdsOn && !matchSaved && int64_t(app.data.real("SP")) % 4 == 0) {
      g.localGroup.setAlpha(0);
      // The step is handed over twice, through doNext and to the advert itself. doNext wants a
      // result, hence the wrapper that returns true.
      app.doNext = [continueNext] {
        continueNext();
        return true;
      };
      app.showAds().nextActionNone();
      app.showAds().show(continueNext, "full");
    } else {
      continueNext();
    }
  };

  g.changeScene.onBack = [&app, &g] {
    g.txt.onBackCalled = true;
    app.doNext = doNothing;
    // In the first game's help the back key means going on, not leaving: the effects are rebuilt,
    // the view is shown and the first board is dealt. onBackCalled goes down again so that the
    // next press counts as a real exit.
    if (g.txt.helpAtStart) {
      g.txt.helpAtStart = false;
      call(g.scoreFx.pcCreate);
      app.rt.particles().startUpdate();
      g.txt.backKeyTapped = false;
      g.localGroup.setAlpha(1);
      g.txt.onBackCalled = false;
      // A count below 1 is written as 0, so the record holds a plain zero from the first board on.
      if (app.data.real("SP") < 1) app.data.set("SP", 0);
      call(g.setupTiles);
      if (g.gfx.messageGroup) g.gfx.messageGroup->alpha = 1;
      for (GameButton* b : {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu})
        b->isActive = false;
      return;
    }
    // The clock texts are made during play and may not exist yet, so each is tested before it is
    // hidden.
    if (g.txt.timeLeft) g.txt.timeLeft->alpha = 0;
    if (g.pos.timeBack) g.pos.timeBack->alpha = 0;
    if (g.pos.timeLimit) g.pos.timeLimit->alpha = 0;
    if (app.flags.isIAP) app.myIAP.buy60Min = nullptr;
    // Shared by the match and the solo exit: adverts and shop are taken down first, and a scene
    // that is already current is not entered again.
    auto leave = [&app, &g](const std::string& to) {
      app.showAds().clearVornAds();
      app.showAds().closeLoad();
      app.showAds().resetVungleView();
      if (app.shop().shopOpen) app.shop().closeGems();
      if (app.rt.scenes().current() != to)
        app.rt.scenes().gotoScene(to, rt::SceneEffect::CrossFade, 400);
    };
    if (g.matchGame.isOn) {
      call(g.matchGame.cancelTimer);
      call(g.matchGame.gpgs.leaveRoom);
      // Keeps the match mark up for the lobby; GameScene::enter reads it at the next entry.
      app.myMatch.isMatch = true;
      call(g.changeScene.GCPost);
      leave("matchGPGS");
      return;
    }
    call(g.soloGame.cancelTimer);
    g.tileSet.MT = g.soloGame.time;
    call(g.saveTileSet);
    g.word.usedWords.clear();
    call(g.changeScene.GCPost);
    // Armed without an owner on purpose of timing: exit cancels what belongs to the scene's owner,
    // and a save tied to it would be lost when the scene changes within the delay of 1000.
    app.rt.after(1000, [&app] { app.saveData(); });
    // This delay does carry the owner, so it is dropped if the scene has been left in some other
    // way by then.
    if (g.txt.playAnimStopped)
      app.rt.after(100, [leave] { leave("menu"); }, g.owner);
    else
      leave("menu");
  };
}

// ------------------------------------------------------------------ scene

void GameScene::create(rt::Group& view) {
  GameModules& g = app_.game();
  g.gameScene = this;
  // The owner is set before the modules and the board are made, so that timers armed from then on
  // can be tied to this scene and cancelled in exit.
  g.owner = owner();
  initGameModules(app_, g);
  createGameBoard(app_, g, view, owner());
}

void GameScene::enter() {
  // The module table belongs to the app and outlives a visit, so what the last visit left in it is
  // reset step by step before one of the ways into play is taken. Those ways start callbacks that
  // read this state, which is why they come at the end.
  App& app = app_;
  GameModules& g = app.game();
  g.gameScene = this;
  g.owner = owner();
  PlayerRecord& data = app.data;

  // 1. Overlay and screen flags.
  app.myIAP.restoreAction = nullptr;
  g.soloGame.extendOn = false;
  g.powerUp.ready = false;
  g.userStats.isOn = false;
  app.stats().statsOpen = false;
  // The back key stays blocked through the set-up. The solo ways open it again; the match way
  // leaves it blocked, since it goes straight back to the menu.
  g.txt.noBackKey = true;
  g.txt.backKeyTapped = g.txt.bonusGroup = g.txt.playAnimStopped = false;
  g.txt.onBackCalled = g.txt.sceneChange = g.txt.chestEvent = false;
  g.txt.swapOpen = g.txt.vowelOpen = g.txt.symbolOpen = false;
  g.txt.helpAtStart = g.txt.endNow = false;
  g.showMessage.popup = false;

  // 2.
  g.txt.isApple = app.flags.isApple;
  g.txt.isGoogle = app.flags.isGoogle;

  // 3. Sound handles, all empty while sound effects are off.
  const bool sfx = data.flag("SFX");
  // Gives an empty handle when SFX is off and also when no sound was loaded under the name. The
  // flag is read once for all the handles.
  auto take = [&](const char* name) -> rt::SoundHandle {
    if (!sfx) return nullptr;
    auto it = app.sceneState.sounds.find(name);
    return it == app.sceneState.sounds.end() ? nullptr : it->second;
  };
  Sounds& s = g.sounds;
  s.goodWordAudio = take("goodWordAudio");
  s.usedWordAudio = take("usedWordAudio");
  s.badWordAudio = take("badWordAudio");
  s.spinAudio = take("spinAudio");
  s.comboAudio = take("comboAudio");
  s.bonusAudio = take("bonusAudio");
  s.multiAudio = take("multiAudio");
  s.treasureAudio = take("treasureAudio");
  s.poAudio = take("poAudio");
  s.buyAudio = take("buyAudio");
  s.starAudio = take("starAudio");
  s.tingAudio = take("tingAudio");
  s.boostAudio = take("boostAudio");
  s.fireworksAudio = take("fireworksAudio");
  s.lossAudio = take("lossAudio");
  s.tadaAudio = take("tadaAudio");
  s.bigAudio = take("bigAudio");

  // 4.
  g.showAward.bigWinPlayed = false;
  app.rt.particles().startUpdate();
  g.showMessage.reviewOn = g.showMessage.boostShowing = false;
  g.spinGroup.spinOn = false;
  g.spinGroup.spinCount = 0;
  g.touchGroup.awardCount = 0;
  g.userStats.tileReady = false;
  g.userStats.wealth = int(data.num("WL"));
  // A record without GCA starts from an empty object, and one without BPT hands a null value to
  // the table reader.
  g.achieveFlags = data.has("GCA") ? data.raw()["GCA"] : nlohmann::json::object();
  g.coins.currentPayout = 0;
  g.coins.total = data.num("CN");
  g.coins.bestPayout = payoutTableFromJson(data.has("BPT") ? data.raw()["BPT"] : nlohmann::json());
  g.vowelSet.count = 8;

  // 5. Word state.
  g.currentTile = 0;
  g.word.initTiles = false;
  g.tileJumped.state = false;
  g.tileJumped.highlight = true;
  g.word.startNew = true;
  g.word.comboTiles.fill(false);
  g.tilePath.fill(0);
  g.word.used = false;
  g.word.count = g.word.validCount = 0;
  // The word count and, below, the longest word come from the player record and run on over games;
  // the counters around them belong to this game and start at 0.
  g.word.wordCount = data.num("WC");
  g.word.longNum = 0;
  g.word.longWord = data.num("LW");
  g.word.letterBonus = g.word.pointsEarned = g.word.points = g.word.comboPoints = 0;
  g.word.combo.fill(0);
  g.combo.awarded = 0;
  g.txt.inProgress = false;

  // 6. Award overlays.
  ShowAward& aw = g.showAward;
  aw.comboShowing = aw.letterbonusShowing = false;
  aw.showSpecialOne = aw.showSpecialTwo = aw.showSpecialThree = aw.showSpecialFour = false;
  aw.multiAudio = false;
  g.soloGame.nextAction.clear();

  // 7. Front order: blocker, buttons, icons.
  if (g.gfx.blockTouch) g.gfx.blockTouch->toFront();
  // Moved after the blocker and so lying over it: the blocker catches taps on the board while the
  // buttons can still be pressed. The icons follow so that their buttons do not hide them.
  for (GameButton* b : {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu})
    if (b->button) b->button->toFront();
  for (SpritePtr* icon : {&g.gfx.spin, &g.gfx.powerUp, &g.gfx.showStats, &g.gfx.menu})
    if (*icon) (*icon)->toFront();

  // 8. Touch listeners: the blocker swallows, the board traces.
  if (g.gfx.blockTouch)
    g.gfx.blockTouch->setTouchListener([&g](rt::TouchEvent& e) {
      // blockTouch is looked up at each touch. Without one the listener returns true, which marks
      // the touch as handled, so it does not reach the board.
      return g.touchGroup.blockTouch ? g.touchGroup.blockTouch(e) : true;
    });
  attachWordInput(app, g);
  // Last of the front moves, so the zones lie above the blocker, the buttons and the icons.
  for (int k = 1; k <= 4; ++k)
    if (g.outerZone[k].rect) g.outerZone[k].rect->toFront();

  // 9. No block, no clock.
  g.touchGroup.count = 0;
  g.touchGroup.timerOn = false;
  g.touchGroup.checkTime = 0;
  call(g.soloGame.cancelTimer);
  call(g.matchGame.cancelTimer);

  // 10, 11.
  g.matchGame.isOn = false;
  g.matchGame.waitGroupShowing = false;
  g.matchGame.resultGroupShowing = false;
  g.matchGame.playersShowing = false;
  g.word.usedWords.clear();
  g.word.word.clear();

  // 12. The way into play.
  const bool isMatch = app.myMatch.isMatch;
  // With neither platform flag set, the match mark is ignored and one of the solo ways is taken.
  if ((g.txt.isApple || g.txt.isGoogle) && isMatch) {
    // Match play is not built yet: back to the menu with a note in the log.
    app.log("game: match entry is not available yet; back to the menu");
    g.localGroup.setAlpha(1);
    // Taken down so that the next entry goes to a solo board instead of coming back here.
    app.myMatch.isMatch = false;
    app.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
  } else if (g.tileSet.CGS && validBoard(g.tileSet.CLTT, g.tileSet.CCB)) {
    // The solo resume.
    g.txt.noBackKey = false;
    // A saved board with no finished game shows the help first and resumes when it closes. The
    // close step of the help builds the particle effects, so only the other branch has to create
    // them itself.
    if (data.real("SP") < 1) {
      data.set("SP", 0);
      call(g.showMessage.help, Step([&g] { call(g.resumeTileSet); }));
    } else {
      call(g.scoreFx.pcCreate);
      const double sp = data.real("SP");
      const int64_t nts = data.num("NTS"), gf2 = data.num("GF2");
      Step resume = [&g] { call(g.resumeTileSet); };
      // At most one screen comes before the resume, and the boost notice wins. The rating request
      // comes at exactly 15 games, or past GF2 + 20: with GF2 at 10 that means 31 but not 30, and
      // a negative GF2 switches that rule off. The boost gets an empty step because it resumes the
      // saved board by itself.
      if (nts > 0 && sp > 6)
        call(g.showMessage.boost, Step());
      else if (sp == 15 || (gf2 >= 0 && sp > double(gf2 + 20)))
        call(g.showMessage.reviewRequest, resume);
      else
        resume();
    }
    g.word.initTiles = true;
  } else if (!g.tileSet.CGS && data.real("SP") >= 1) {
    // A player with games behind them whose record is missing or unsound
    // (the create event fell back to the first-run record): a new board.
    app.log("game: no saved board to resume; dealing a new one");
    // No help pages here, as SP shows that games have been played. The effects are created first,
    // since nothing else on this way would do it.
    g.txt.noBackKey = false;
    call(g.scoreFx.pcCreate);
    call(g.setupTiles);
  } else {
    // The first solo game: the help pages, then the first board.
    g.txt.noBackKey = false;
    // While this is up, onBack treats the back key as the end of the help and deals the board. The
    // help's own close step clears it before it runs the step below, so only one of the two deals.
    g.txt.helpAtStart = true;
    call(g.showMessage.help, Step([&app, &g] {
           g.txt.backKeyTapped = false;
           if (app.data.real("SP") < 1) app.data.set("SP", 0);
           call(g.setupTiles);
           if (g.gfx.messageGroup) g.gfx.messageGroup->alpha = 1;
           for (GameButton* b : {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu})
             b->isActive = false;
         }));
  }

  // 13.
  if (app.flags.isAndroid && app.rt.gameNetwork().isConnected()) app.GNInit = true;
}

void GameScene::exit() {
  App& app = app_;
  GameModules& g = app.game();

  // Nothing of this visit may tick on after it: clocks, the block, every
  // timer and transition the scene armed.
  call(g.soloGame.cancelTimer);
  // The timed block is stopped like the two clocks around it, before the objects that their ticks
  // may draw on are dropped.
  call(g.touchGroup.cancelTimer);
  call(g.matchGame.cancelTimer);
  // Cancels what was armed under this owner. The record save that onBack arms without one still
  // runs after the scene has gone.
  app.rt.cancelOwner(owner());

  // 2.
  app.rt.particles().cleanUp();

  // 3. Touch listeners; an overlay still up goes without its close steps.
  if (g.gfx.blockTouch) g.gfx.blockTouch->clearTouchListener();
  // Input goes before the tiles' images, so no touch can be traced over a tile that has already
  // lost them.
  detachWordInput(g);
  removeMilestoneOverlay(app, g);

  // 4. The tiles' images, tile 20 first.
  for (int i = 20; i >= 1; --i) {
    Tile& t = g.tiles[i];
    for (SpritePtr* sp : {&t.tile, &t.combo, &t.letter}) dropObject(*sp);
  }

  // 5. The marks and the sheets.
  for (int k = 1; k <= 5; ++k) {
    dropObject(g.gfx.wordCount[k]);
  }
  Gfx& gfx = g.gfx;
  for (rt::SheetPtr* sh : {&gfx.tileSheet, &gfx.letterSheet, &gfx.btnGameSheet, &gfx.btnSheet2,
                           &gfx.btnSheet3, &gfx.btnSheet4, &gfx.starSheet, &gfx.circleSheet,
                           &gfx.powerSheet, &gfx.coinGemSheet})
    *sh = nullptr;
  for (auto& sh : gfx.comboSheet) sh = nullptr;

  // 6. Buttons and icons.
  for (GameButton* b : {&g.btn.spin, &g.btn.powerUp, &g.btn.showStats, &g.btn.menu}) {
    // The pointer is null afterwards, which is why enter tests each button before it moves it to
    // the front.
    dropObject(b->button);
    b->isActive = false;
  }
  for (SpritePtr* icon : {&gfx.spin, &gfx.powerUp, &gfx.showStats, &gfx.menu}) dropObject(*icon);
  dropObject(g.btn.closePU);
  dropObject(g.txt.inputMsg);
  // What this visit's clock, intro and extend screen made goes with the view.
  dropObject(g.txt.timeLeft);
  dropObject(g.pos.timeBack);
  dropObject(g.pos.timeLimit);
  for (rt::ObjectPtr* o : {&g.soloGame.extendNow1, &g.soloGame.extendNow2,
                           &g.soloGame.extendNow3})
    dropObject(*o);
  // The group goes after the three objects dropped above; dropObject passes over anything that has
  // already been removed.
  dropObject(g.soloGame.extendGroup);
  for (auto& o : g.overlayElement) dropObject(o);
  g.overlayElement.clear();
  // For these two only the pointers are let go, with no removal here.
  g.showAward.comboGroup = nullptr;
  g.tileGroup = nullptr;

  // 7.
  if (app.topSpin().choiceOn) app.topSpin().closeChoice();
  // Only this scene's own entry is cleared. If another GameScene has already put itself there, its
  // pointer must stay.
  if (g.gameScene == this) g.gameScene = nullptr;
}

void registerGameScene(App& app) {
  // The factory makes a new GameScene at each call and holds app by reference, so app has to live
  // as long as the scene list.
  app.rt.scenes().define("game", [&app] { return std::make_unique<GameScene>(app); });
}

}  // namespace tz
