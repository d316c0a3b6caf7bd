/*
 * Answers the game buttons and carries out the ways out of the scene: the end question, the menu,
 * the match lobby and the back step. Leaving follows one pattern: stop the clock and save what
 * must survive, post scores, then take down adverts, shop and tutorial before changing scene. The
 * menu and lobby routes put that last part in a callback, because a full-screen advert may run
 * first. The flags in g.txt tell the rest of the scene that an exit is under way.
 */
#include "game/change_scene.h"

#include "game/game_visit.h"
#include "game/game_events.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "extras/tips.h"
#include "game/get_tiles.h"
#include "game/score_fx.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

ChangeScene::ChangeScene(GameVisit& visit) : GamePart(visit) {
  // Builds that do not post scores live send them when the stats are shown. The exits below call
  // GCPost whatever this setting says.
  g.events.statsShown.on(OnStatsShown::Post, [this](const StatsShown&) {
    if (!app.storeBuild.postsScoresLive()) GCPost();
  });
}

void ChangeScene::leave() {
  // onGameButton tests these flags, so a tap that arrives after the scene is left does nothing.
  for (GameButton* b : g.btn.all()) b->isActive = false;
}

// Clears the exit flags, then input off (the button rows of the game buttons).
void ChangeScene::clearExitFlags() {
  g.txt.onBackCalled = false;
  g.txt.sceneChange = false;
  g.touchGroup.endTouchNow();
}

void ChangeScene::GCPost() {
  // The build decides the service, and None sends nothing, so callers need no check of their own.
  switch (app.storeBuild.network()) {
    case StorePolicy::Network::GameCenter:
      app.module<Stats>().appleLeaderUpdate();
      app.module<Stats>().appleAchieveUpdate();
      app.module<Stats>().appleWinsUpdate();
      break;
    case StorePolicy::Network::GooglePlay:
      app.module<Stats>().gpgsAchieveUpdate();
      app.module<Stats>().gpgsLeaderUpdate();
      break;
    case StorePolicy::Network::None:
      break;
  }
}

// The match's end question; a solo board saves and asks its own.
void ChangeScene::endGameQuestion() {
  if (g.matchGame.isOn) {
    // The clock stands still while the question is up; only the "no" step starts it again, as
    // "yes" ends the match.
    g.matchGame.pauseTimer();
    app.popup().YesNo.show(
        260, 200, "Are you sure you want to end this game and submit your score now?", 1,
        g.hold([this] { g.matchGame.endLocal(); }),
        g.hold([this] {
          g.matchGame.resumeTimer();
          app.popup().closeYesNo();
        }));
    return;
  }
  // The remaining time goes into the record first, since the save writes the record as it stands.
  // A failed save is logged and the question still comes.
  g.tileSet.MT = g.soloGame.time();
  if (!g.run.saveTileSet(app)) app.log("tileSet.json: save failed before the end question");
  clearExitFlags();
  g.soloGame.showOver();
}

void ChangeScene::onGameButton(GameButton& b) {
  const bool match = g.matchGame.isOn;
  const int64_t clock = match ? g.matchGame.time().value_or(0) : g.soloGame.time();
  // With less than 3 on the clock, the powerup, stats and tip buttons are ignored; Spin and Menu
  // still work. A match without a time counts as 0 and so closes the gate.
  const bool gate = clock >= 3;
  switch (b.action) {
    case ButtonAction::Spin:
      if (g.btn.spin.isActive) endGameQuestion();
      return;
    case ButtonAction::PowerUp:
      if (!gate || !g.btn.powerUp.isActive) return;
      clearExitFlags();
      g.powerUp.show();
      return;
    case ButtonAction::ShowStats:
      if (!gate || !g.btn.showStats.isActive) return;
      clearExitFlags();
      g.userStats.show();
      return;
    case ButtonAction::ShowTip:
      // The tip button has no flag of its own here: it is live exactly when the stats button is.
      if (!gate || !g.btn.showStats.isActive) return;
      clearExitFlags();
      g.showMessage.help(nullptr);
      return;
    case ButtonAction::Menu:
      // In a match the Spin button's flag also opens the menu; when it is off, the Menu button's
      // own flag decides below.
      if (match && g.btn.spin.isActive) {
        g.matchGame.pauseTimer();
        // A room is left only through the end question; a turn-based
        // match is saved and goes on later.
        if (app.storeBuild.matches() == StorePolicy::Matches::Realtime) {
          endGameQuestion();
        } else {
          menu();
        }
        return;
      }
      if (!g.btn.menu.isActive) return;
      // Must come before menu(), which sets sceneChange; clearing afterwards would wipe the mark
      // that the scene is changing.
      clearExitFlags();
      menu();
      return;
  }
}

// The tutorial lives above every scene: it goes before the scene does.
void ChangeScene::dropTips() {
  if (app.module<Tips>().isOpen()) app.module<Tips>().removeTips();
}

void ChangeScene::leaveTo(const std::string& to) {
  ShowAds& ads = app.module<ShowAds>();
  ads.clearVornAds();
  ads.closeLoad();
  ads.resetVungleView();
  if (app.module<Shop>().shopOpen) app.module<Shop>().closeGems();
  dropTips();
  if (app.rt.scenes().current() != to)
    app.rt.scenes().gotoScene(to, rt::SceneEffect::CrossFade, 400);
}

void ChangeScene::saveBeforeLeaving() {
  // The clock stops even when no board is ready and the save is skipped.
  g.soloGame.cancelTimer();
  // The file keeps the last board that was really played.
  if (!g.userStats.tileReady()) return;
  g.tileSet.MT = g.soloGame.time();
  g.soloSave.saveTileSet();
}

void ChangeScene::menu() {
  app.rt.transitions().cancelAll();
  g.txt.sceneChange = true;
  // Set only for an unfinished turn-based match, and it keeps the advert below from showing on
  // that exit.
  bool matchSaved = false;
  if (app.flags.isIAP) app.module<Shop>().dropHour();
  if (!g.matchGame.isOn) {
    saveBeforeLeaving();
  } else if (app.storeBuild.matches() == StorePolicy::Matches::TurnBased && !g.matchGame.ended) {
    // An ended match is off the disk for good: nothing writes it back.
    matchSaved = true;
    g.matchGame.cancelTimer();
    g.matchSet.MT = g.matchGame.time().value_or(0);
    nlohmann::json j;
    to_json(j, g.matchSet);
    if (!app.rt.storage().save("matchSet.json", j)) app.log("matchSet.json: save failed on leaving");
  }
  // Comes after the save, which copies the used words into the board's record; forgetting them
  // earlier would store an empty list.
  g.word.forgetUsedWords();
  GCPost();
  // At once: a timer could fire after another scene changed the record.
  app.saveData();
  // Not held by the visit: it may run from the advert after the scene went.
  App* a = &app;
  // Repeats the work of leaveTo through the app pointer alone, because leaveTo belongs to a visit
  // that may be gone by then.
  auto continueNext = [a] {
    ShowAds& ads = a->module<ShowAds>();
    if (ads.vornOn) ads.clearVornAds();
    ads.closeLoad();
    ads.resetVungleView();
    if (a->module<Shop>().shopOpen) a->module<Shop>().closeGems();
    if (a->module<Tips>().isOpen()) a->module<Tips>().removeTips();
    if (a->rt.scenes().current() != "menu")
      a->rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
  };
  g.txt.backKeyTapped = false;
  // Every fourth value of SP brings an advert: 8 does, 9 does not. Zero passes this test too,
  // unlike the one in matchmenu.
  if (app.isAdsOn && !matchSaved && int64_t(app.data.SP) % 4 == 0) {
    g.localGroup.setAlpha(0);
    app.module<ShowAds>().nextActionNone();
    app.module<ShowAds>().show(continueNext, "full");
  } else {
    continueNext();
  }
}

void ChangeScene::matchmenu() {
  g.txt.sceneChange = true;
  app.popup().closeYesNo();
  const StorePolicy::Matches kind = app.storeBuild.matches();
  if (kind == StorePolicy::Matches::Realtime) g.matchGame.leaveRoom();
  if (app.flags.isIAP) app.module<Shop>().dropHour();
  app.myMatch.isMatch = true;
  GCPost();
  app.saveData();
  App* a = &app;
  const bool turnBased = kind == StorePolicy::Matches::TurnBased;
  // Holds only the app pointer and a copied flag, so it can outlive the visit while an advert
  // runs.
  auto continueNext = [a, turnBased] {
    ShowAds& ads = a->module<ShowAds>();
    if (!ads.element.empty()) ads.clearVornAds();
    ads.closeLoad();
    ads.resetVungleView();
    if (a->module<Shop>().shopOpen) a->module<Shop>().closeGems();
    if (a->module<Tips>().isOpen()) a->module<Tips>().removeTips();
    const std::string lobby = a->storeBuild.matchLobby();
    // A turn-based build asks for the lobby even if it is already current, and drops the ids of
    // the match just left; other builds skip the change when they are there already.
    if (turnBased) {
      a->rt.scenes().gotoScene(lobby, rt::SceneEffect::CrossFade, 400);
      a->myMatch.extra.erase("matchID");
      a->myMatch.extra.erase("status");
    } else if (a->rt.scenes().current() != lobby) {
      a->rt.scenes().gotoScene(lobby, rt::SceneEffect::CrossFade, 400);
    }
  };
  g.txt.backKeyTapped = false;
  const int64_t SP = int64_t(app.data.SP);
  // SP 4 in a realtime build is due and SP 0 is not. A turn-based match must also be a new game,
  // so returning to an old one brings no advert.
  const bool due = app.isAdsOn && app.data.SP > 0 && SP % 4 == 0 &&
                   ((turnBased && g.matchGame.newGame) || kind == StorePolicy::Matches::Realtime);
  if (due) {
    app.module<ShowAds>().nextActionNone();
    app.module<ShowAds>().show(continueNext, "full");
  } else {
    continueNext();
  }
}

void ChangeScene::onBack() {
  // Raised first because the back key tests it before calling here, which keeps a second press
  // from starting a second exit.
  g.txt.onBackCalled = true;
  if (g.txt.helpAtStart) {
    // The help pages of the first game go; the first board comes.
    g.txt.helpAtStart = false;
    g.scoreFx.pcCreate();
    app.rt.particles().startUpdate();
    g.txt.backKeyTapped = false;
    g.localGroup.setAlpha(1);
    // Nothing is being left on this path, so the flag goes down again; otherwise the next back
    // press would be taken for one already handled.
    g.txt.onBackCalled = false;
    if (app.data.SP < 1) app.data.SP = 0;
    g.getTiles.setupTiles();
    if (g.gfx.messageGroup) g.gfx.messageGroup->alpha = 1;
    for (GameButton* b : g.btn.all()) b->isActive = false;
    return;
  }
  // Hidden at once, since the scene stays in view until the cross-fade has run.
  setAlpha(g.txt.timeLeft, 0);
  setAlpha(g.soloGame.timeBack, 0);
  setAlpha(g.soloGame.timeLimit, 0);
  if (app.flags.isIAP) app.module<Shop>().dropHour();
  // A match returns before the solo save below, which would otherwise copy the tiles on show into
  // the solo record.
  if (g.matchGame.isOn) {
    g.matchGame.cancelTimer();
    g.matchGame.leaveRoom();
    app.myMatch.isMatch = true;
    GCPost();
    leaveTo("matchGPGS");
    return;
  }
  saveBeforeLeaving();
  g.word.forgetUsedWords();
  GCPost();
  app.saveData();
  g.soloGame.removeIntro();
  // Everything is saved by this point, so the 100 ms wait delays only the change of scene.
  if (g.txt.playAnimStopped)
    after(100, [this] { leaveTo("menu"); });
  else
    leaveTo("menu");
}

}  // namespace tz
