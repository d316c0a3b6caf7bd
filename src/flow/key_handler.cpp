#include "flow/key_handler.h"

#include <algorithm>
#include <cmath>

#include "scene/game_visit.h"
#include "extras/tips.h"
#include "match/stats.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"

namespace tz {

float volumeStep(float v, int dir) {
  const float n = std::round((v + 0.1f * float(dir)) * 10.f) / 10.f;
  return std::clamp(n, 0.f, 1.f);
}

// Builds with a back key only.
void KeyHandler::enter() {
  if (app.flags.isAndroid) attach();
}

void KeyHandler::attach() {
  if (listener_) return;
  listener_ = app.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
}

void KeyHandler::detach() {
  if (listener_) app.rt.removeKeyListener(listener_);
  listener_ = 0;
}

bool KeyHandler::onKeyEvent(const rt::KeyEvent& e) {
  if (e.phase != rt::KeyPhase::Down) return true;
  rt::Audio& audio = app.rt.audio();
  if (e.keyName == rt::KeyName::VolumeUp) {
    if (audio.volume() < 1) audio.setVolume(volumeStep(audio.volume(), 1));
    return false;  // the device shows its own volume too
  }
  if (e.keyName == rt::KeyName::VolumeDown) {
    if (audio.volume() > 0) audio.setVolume(volumeStep(audio.volume(), -1));
    return false;
  }
  if (e.keyName == rt::KeyName::Back && !g.hasLeft()) backKey();
  return true;
}

void KeyHandler::backKey() {
  app.rt.native().setActivityIndicator(false);
  // The gem gift's bubble goes first; the press goes on down the chain.
  if (g.showMessage.giftOn) {
    if (app.doNext) app.doNext();
    app.doNext = doNothing;
  }
  if (!closeTopmost()) leaveGame();
}

// Runs the back key's step for `doNext` and puts the idle step back.
static void runDoNext(App& app) {
  auto step = app.doNext;
  if (step) step();
  app.doNext = doNothing;
}

// Closes the first open thing, in order from the top; false when nothing was open.
bool KeyHandler::closeTopmost() {
  TopSpin& top = app.topSpin();
  Shop& shop = app.shop();
  Stats& stats = app.stats();
  Tips& tips = app.tips();
  Txt& txt = g.txt;
  ShowMessage& msg = g.showMessage;
  MatchGame& match = g.matchGame;

  if (top.choiceOn) {
    top.closeChoice();
    if (!txt.onBackCalled) g.changeScene.onBack();
  } else if (msg.boostShowing) {
    msg.removeBoostNow();
    msg.boostShowing = false;
  } else if (txt.helpAtStart) {
    tips.removeTips();
    g.changeScene.onBack();  // deals the first board
  } else if (g.helpBox.isShowing) {
    g.helpBox.close();
  } else if (msg.reviewOn) {
    msg.removeReviewNow();
    msg.reviewOn = false;
  } else if (msg.popup) {
    runDoNext(app);
    msg.popup = false;
  } else if (shop.specialOpen) {
    shop.closeSaleNow();
  } else if (shop.swapOpen) {
    shop.swapCloseNow();
  } else if (shop.symbolOpen) {
    shop.symbolCloseNow();
  } else if (shop.vowelOpen) {
    shop.vowelCloseNow();
  } else if (shop.tileOpen) {
    shop.tileCloseNow();
  } else if (stats.statsOpen) {
    // Through the panel's own close step, so the scene counts it closed.
    stats.removeStats();
    g.userStats.close();
  } else if (app.showAds().adsOn) {
    advertRow();
  } else if (g.spinGroup.spinOn) {
    txt.backKeyTapped = true;  // the spin stops and leaves the game
  } else if (g.userStats.isOn) {
    if (txt.starDone) {
      g.userStats.removeNow();
      if (!txt.onBackCalled) g.changeScene.onBack();
    }
  } else if (tips.isOpen) {
    txt.backKeyTapped = false;
    tips.removeTips();
    msg.closeTipsNow();
  } else if (txt.bonusGroup) {
    txt.bonusGroup = false;
    runDoNext(app);
  } else if (txt.chestEvent) {
    runDoNext(app);
  } else if (txt.endNow) {
    txt.endNow = false;
    if (match.isOn) {
      match.resumeTimer();
      g.touchGroup.showAll();
    } else {
      g.touchGroup.showAll();
      // A clock that still ticks is replaced, not doubled.
      g.soloGame.cancelTimer();
      g.soloGame.startTimer();
    }
    app.popup().closeYesNo();
  } else if (txt.noBackKey) {
    // Play has not started yet.
  } else if (g.powerUp.power.helpOpen) {
    // Its close gives the panel back, as the card's own close does.
    g.powerUp.power.closeNow();
  } else if (g.powerUp.ready) {
    if (shop.shopOpen) {
      shop.closeGems();
      g.powerUp.createNow();
    } else {
      g.powerUp.close();
    }
  } else if (top.popupOn) {
    top.popupOn = false;
    runDoNext(app);
  } else if (top.getGemsOn) {
    top.getGemsOn = false;
    runDoNext(app);
    if (shop.shopOpen) shop.closeGems();
    top.showGroup();
  } else if (shop.shopOpen) {
    shop.closeGems();
    if (g.soloGame.extendOn) g.soloGame.showOver();
  } else if (txt.quitQ) {
    app.popup().closeYesNo();
    txt.quitQ = false;  // the next press reaches the wait screen
  } else if (match.waitGroupShowing) {
    match.removeWaitGroup();
    g.changeScene.matchmenu();
  } else if (match.resultGroupShowing) {
    match.removeResultGroup();
    g.changeScene.matchmenu();
  } else if (match.playersShowing) {
    match.removePlayers();
    g.changeScene.matchmenu();
  } else if (match.indicatorOn) {
    runDoNext(app);
    g.changeScene.matchmenu();
  } else if (match.checkStatusOn) {
    app.doNext = doNothing;
    g.changeScene.matchmenu();
    app.rt.native().setActivityIndicator(false);
  } else if (match.gpgs.gameOn && match.isOn) {
    matchEndQuestion();
  } else {
    return false;
  }
  return true;
}

// An advert is up: it ends and the game is left.
void KeyHandler::advertRow() {
  ShowAds& ads = app.showAds();
  g.touchGroup.cancelTimer();
  g.soloGame.cancelTimer();
  g.matchGame.cancelTimer();
  g.txt.backKeyTapped = true;
  if (ads.vornOn) {
    // The house advert's step does not run.
    ads.clearVornAds();
    ads.closeLoad();
  } else {
    app.doNext = [step = ads.nextAction] {
      if (step) step();
      return true;
    };
    ads.closeLoad();
    ads.resetVungleView();
  }
  if (!g.txt.onBackCalled) g.changeScene.onBack();
}

// The clock goes on while the question is up.
void KeyHandler::matchEndQuestion() {
  g.txt.endNow = true;
  app.popup().YesNo.show(
      260, 200, "Are you sure you want to end this game and submit your score now?", 1,
      g.hold([this] { g.matchGame.showOver(); }), g.hold([this] {
        g.txt.endNow = false;
        g.matchGame.resumeTimer();
        app.popup().closeYesNo();
      }));
}

void KeyHandler::leaveGame() {
  Popup& p = app.popup();
  p.closeOK();
  p.closeYesNo();
  ShowAds& ads = app.showAds();
  ads.closeLoad();
  ads.clearVornAds();
  ads.resetVungleView();
  if (g.soloGame.extendOn) g.soloGame.removeExtend();
  if (app.topSpin().highScoreOn) app.topSpin().closeCongrats();
  if (!g.txt.onBackCalled) g.changeScene.onBack();
  app.doNext = doNothing;
}

}  // namespace tz
