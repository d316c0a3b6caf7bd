#include "game/key_handler.h"

#include <algorithm>
#include <cmath>

#include "game/game_visit.h"
#include "extras/tips.h"
#include "shell/popup.h"
#include "store/purchase_requests.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "game/spin.h"
#include "game/change_scene.h"
#include "game/end_game.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

float volumeStep(float v, int dir) {
  const float n = std::round((v + 0.1f * float(dir)) * 10.f) / 10.f;
  return std::clamp(n, 0.f, 1.f);
}

// Builds with a back key only.
void KeyHandler::enter() {
  if (app.storeBuild.hasBackKey()) attach();
}

void KeyHandler::attach() {
  if (listener_) return;
  listener_ = app.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
  app.module<ShowAds>().backAction = g.hold([this] { advertBack(); });
}

void KeyHandler::detach() {
  if (listener_) app.rt.removeKeyListener(listener_);
  listener_ = 0;
  app.module<ShowAds>().backAction = nullptr;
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
  // A bubble that lets the key pass closes first; the press goes on to
  // whatever covers the scene, which answers with its own back action.
  rt::OverlayStack& stack = app.rt.stage().overlayStack();
  stack.passBack();
  if (stack.back()) return;
  // A purchase whose sheet has gone waits for the store's answer, which
  // brings its alert and the screen it came from: leaving now would leave
  // that alert over the menu.
  if (app.module<Purchases>().busy()) return;
  sceneBack();
}

// Nothing of the overlays is open: what the scene itself is doing decides.
void KeyHandler::sceneBack() {
  Tips& tips = app.module<Tips>();
  Txt& txt = g.txt;
  MatchGame& match = g.matchGame;
  if (txt.helpAtStart) {
    tips.removeTips();
    g.changeScene.onBack();  // deals the first board
  } else if (g.spinGroup.spinOn() && g.spinGroup.rowsAhead()) {
    txt.backKeyTapped = true;  // the next row stops the spin and leaves the game
  } else if (g.spinGroup.spinOn()) {
    // The reels are past their last row: nothing would read the press, and
    // its flag would stop the next board's spin.
    leaveGame();
  } else if (txt.noBackKey) {
    // Play has not started yet.
  } else if (match.gpgs.gameOn && match.isOn) {
    matchEndQuestion();
  } else if (!match.isOn && !g.userStats.tileReady()) {
    // A board not yet dealt or resumed is not left: its record would be
    // saved half made.
  } else {
    leaveGame();
  }
}

// An advert is up: it ends and the game is left.
void KeyHandler::advertBack() {
  ShowAds& ads = app.module<ShowAds>();
  g.touchGroup.cancelTimer();
  g.soloGame.cancelTimer();
  g.matchGame.cancelTimer();
  g.txt.backKeyTapped = true;
  if (ads.vornOn) {
    // The house advert's step does not run.
    ads.clearVornAds();
    ads.closeLoad();
  } else {
    ads.closeLoad();
    ads.resetVungleView();
  }
  if (!g.txt.onBackCalled) g.changeScene.onBack();
}

// The clock goes on while the question is up.
void KeyHandler::matchEndQuestion() {
  app.popup().YesNo.show(
      260, 200, "Are you sure you want to end this game and submit your score now?", 1,
      g.hold([this] { g.matchGame.showOver(); }), g.hold([this] {
        g.matchGame.resumeTimer();
        app.popup().closeYesNo();
      }));
}

void KeyHandler::leaveGame() {
  // The boxes, the extend screen and the high-score notice go without their
  // steps; the advert presenter ends what it shows and waits for.
  app.rt.stage().overlayStack().dismissAll();
  ShowAds& ads = app.module<ShowAds>();
  ads.closeLoad();
  ads.clearVornAds();
  ads.resetVungleView();
  if (!g.txt.onBackCalled) g.changeScene.onBack();
}

}  // namespace tz
