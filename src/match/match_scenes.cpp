/*
 * Runs the lobbies that sign a player in, let them pick an opponent or match, and hand over to the
 * game scene. Buttons open network views, whose answers lead to further requests; the outcome is
 * written into app_.myMatch, which the next scene shares, before the scene change. GCScene serves
 * both a match lobby and a score menu and works through three layouts, while GPGSScene walks from
 * picker or invitation to room, waiting room and game. Answers can arrive after a scene has
 * closed, so callbacks carry a weak pointer to alive_, which exit() replaces. The leaving_ flag
 * keeps a second tap or late answer from starting another scene change.
 */
#include "match/match_scenes.h"

#include <cmath>

#include "match/match_net.h"
#include "match/match_record.h"
#include "match/panel_buttons.h"
#include "match/stats.h"
#include "platform/standins/game_network.h"
#include "shell/popup.h"

namespace tz {

namespace {

constexpr const char* kNotSignedInGC = "You are not signed\nin to Game Center.\nPlease sign in first.";
const std::string kProduct = "Tazzerin";

// The lobbies' big blue buttons.
LabelLook lobbyLook(App& app, const rt::SheetPtr& sheet) {
  return {sheet, 200, 60, app.myFont.name[1], float(app.myFont.size + 8), true};
}

rt::ButtonPtr rectButton(App& app, rt::Group& g, const rt::SheetPtr& sheet, const std::string& label, float x,
                         float y, std::function<void()> action) {
  auto b = labelButton(g, lobbyLook(app, sheet), label, x, y, std::move(action));
  // The name is fixed from the first label, for example "lobby:START MATCH"; a later setLabel
  // changes the text but not the name.
  b->name = "lobby:" + label;
  b->alpha = 0.85f;
  return b;
}

// Moves the volume by a tenth and snaps it to whole tenths, so float errors do not pile up. From
// 0.64 one step up gives 0.74, which rounds to 0.7. The result is held within 0 and 1.
float stepVolume(float v, int dir) {
  float n = std::round((v + 0.1f * float(dir)) * 10.f) / 10.f;
  return std::min(1.f, std::max(0.f, n));
}

}  // namespace

// "Ann Lee" gives "Ann". With a blank in front, as in " Ann Lee", the first blank is at 0 and the
// trimmed whole "Ann Lee" is used. An empty alias or one of blanks gives "Player". Cleaning comes
// first, so the cut works on the shortened name.
std::string firstNameOf(const std::string& alias) {
  const std::string clean = cleanName(alias);
  const size_t blank = clean.find(' ');
  if (blank == std::string::npos || blank == 0) {
    // No first name in the alias: the whole alias (without blanks at its
    // ends) stands in, or "Player" when nothing is left.
    size_t a = clean.find_first_not_of(' '), b = clean.find_last_not_of(' ');
    return a == std::string::npos ? std::string("Player") : clean.substr(a, b - a + 1);
  }
  return clean.substr(0, blank);
}

// ================================================================ Game Center

void GCScene::create(rt::Group& view) {
  view_ = &view;
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  auto dim = rt::newImageRect(&view, "PNG/darkblue400x290.png", lobby_ ? 380 : 360, lobby_ ? 300 : 270);
  dim->x = cx;
  dim->y = cy;
  dim->alpha = 0.45f;
  circleSheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  rectSheet_ = rt::newImageSheet("PNG/btnBlueRect.png", 200, 60, 2, 200, 120);
  const float clx = cx + (lobby_ ? 165 : 150), cly = cy + (lobby_ ? -123 : -107);
  // closeActive_ decides whether a tap counts, so the button does nothing while it is faded out
  // during connecting or behind the help box.
  CloseButton cb = closeButton(view, circleSheet_, 1, 4, 3, 50, clx, cly, [this](rt::Button&) {
    if (closeActive_) close();
  });
  close_ = cb.button;
  close_->name = "lobby:close";
  closeIcon_ = cb.glyph;
  if (lobby_) {
    auto t = rt::newImageRect(&view, "PNG/match_game.png", 300, 72);
    t->x = cx;
    t->y = cy - 100;
  } else {
    auto icon = rt::newImageRect(&view, "PNG/GC.png", 40, 40);
    icon->x = cx - 110;
    icon->y = cy - 90;
    auto t = rt::newImageRect(&view, "PNG/gc_title.png", 200, 36);
    t->x = cx + 20;
    t->y = cy - 90;
  }
  first_ = rectButton(app_, view, rectSheet_, lobby_ ? "START MATCH" : "LEADERBOARDS", cx, cy - 30,
                      [this] { lobby_ ? startMatch() : showLeaderboards(); });
  second_ = rectButton(app_, view, rectSheet_, lobby_ ? "CHECK MATCH" : "ACHIEVEMENTS", cx, cy + 30,
                       [this] { lobby_ ? checkMatch() : showAchievements(); });
  signIn_ = rectButton(app_, view, rectSheet_, "SIGN IN", cx, cy + 90, [this] { hideButtons(); });
  // This button changes between SIGN IN and CANCEL, so it gets a name that does not depend on its
  // label.
  signIn_->name = "lobby:signIn";
  connecting_ = rt::newText(&view, "Connecting...", cx, cy - 20, app_.myFont.name[3], float(app_.myFont.size + 14));
  connecting_->name = "connecting";
  // layout() uses every button and the connecting text without a null check, so it can run only
  // once all of them exist. It also overrides the heights and the sign-in action given above.
  layout(Layout::SignedOut);
  // Both flags are needed: GNInit says the network is up, GCON that the player is signed in. If
  // either is missing, the signed-out layout stays.
  if (app_.GNInit && app_.data.GCON) alreadySignedIn();
}

// Sets everything that differs between the three states, so a change of state needs only this
// call. Signed in, the two main buttons move from cy - 30 and cy + 30 to cy - 10 and cy + 60,
// filling the space of the hidden sign-in button.
void GCScene::layout(Layout l) {
  layout_ = l;
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  (void)cx;
  const bool connecting = l == Layout::Connecting;
  first_->alpha = second_->alpha = connecting ? 0.f : 0.85f;
  first_->y = cy + (l == Layout::SignedIn ? -10 : -30);
  second_->y = cy + (l == Layout::SignedIn ? 60 : 30);
  close_->alpha = closeIcon_->alpha = connecting ? 0.f : 1.f;
  closeActive_ = !connecting;
  connecting_->alpha = connecting ? 1.f : 0.f;
  if (l == Layout::SignedIn) {
    signIn_->alpha = 0;
    // Hiding alone is not relied on: the action is removed too, and the other two branches set it
    // again.
    signIn_->onRelease = nullptr;
  } else if (connecting) {
    signIn_->setLabel("CANCEL");
    signIn_->y = cy + 60;
    signIn_->alpha = lobby_ ? 0.85f : 1.f;
    signIn_->onRelease = [this](rt::Button&) { showAgain(); };
  } else {
    signIn_->setLabel("SIGN IN");
    signIn_->y = cy + 90;
    signIn_->alpha = 0.85f;
    signIn_->onRelease = [this](rt::Button&) { hideButtons(); };
  }
}

void GCScene::enter() {
  // Set before any listener is added, since the status listener and the player's answer act on the
  // layout only while this is true.
  gcMenuOn = true;
  // Game Center has no back key of its own; the key still closes what
  // covers the lobby (a box, the network's view).
  keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) {
    // Other keys are passed on. Back is taken in both phases, but only the press closes something,
    // so one key stroke closes at most one cover.
    if (e.keyName != rt::KeyName::Back) return false;
    if (e.phase == rt::KeyPhase::Down) app_.rt.stage().overlayStack().back();
    return true;
  });
  if (app_.GNInit && app_.data.GCON) {
    app_.module<Stats>().appleLeaderUpdate();
    app_.module<Stats>().appleAchieveUpdate();
  }
  // A hub lost while the lobby shows: signed out until the link returns and
  // the client signs in again by itself.
  if (rt::NetClient* net = app_.rt.gameNetwork().client()) {
    std::weak_ptr<bool> alive = alive_;
    // Only the signed-in layout is changed. While connecting, the CANCEL button stays, and a
    // signed-out lobby already looks right.
    auto linkLost = [this] {
      app_.GNInit = false;
      if (layout_ == Layout::SignedIn) layout(Layout::SignedOut);
    };
    net->setStatusListener([this, alive, linkLost](bool on) {
      if (alive.expired() || !gcMenuOn || leaving_) return;
      if (!on) return linkLost();
      // When the link returns, the player is loaded again rather than just shown as signed in,
      // because GNInit was cleared when it was lost.
      if (layout_ != Layout::SignedIn) initGCUser();
    });
    // Lost while the player was elsewhere (a match in the game scene).
    if (app_.GNInit && !net->connected()) linkLost();
  }
}

void GCScene::exit() {
  // The client outlives this visit, so its listener goes first, before the buttons it would change
  // are released.
  if (rt::NetClient* net = app_.rt.gameNetwork().client()) net->setStatusListener(nullptr);
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  views_.close();
  // Callbacks hold only weak pointers, so replacing the shared one makes all earlier ones expire
  // at once. The bool's value has no meaning; only its lifetime counts.
  alive_ = std::make_shared<bool>(true);  // answers for this visit stop here
  first_.reset();
  second_.reset();
  signIn_.reset();
  close_.reset();
  closeIcon_.reset();
  connecting_.reset();
  rectSheet_.reset();
  circleSheet_.reset();
  view_ = nullptr;
}

void GCScene::alreadySignedIn() {
  app_.data.GCON = true;
  // view_ is null before create() and after exit(), when there are no buttons to lay out.
  if (view_) layout(Layout::SignedIn);
}

// Starts signing in. The first time the network is initialised and initCallback() goes on from
// there; when GNInit is already set, only the player has to be loaded. The layout changes first,
// so CANCEL is there while the answer is awaited.
void GCScene::hideButtons() {
  layout(Layout::Connecting);
  if (!app_.GNInit) {
    std::weak_ptr<bool> alive = alive_;
    app_.rt.gameNetwork().init("gamecenter", [this, alive](const rt::ServiceEvent& e) {
      if (alive.expired()) {
        // The scene is gone: the answer still signs the player in.
        return;
      }
      initCallback(e);
    });
  } else {
    initGCUser();
  }
}

void GCScene::initCallback(const rt::ServiceEvent& e) {
  if (!lobby_) app_.GNInit = true;
  if (e.type == "showSignIn") return;
  // Null and false both count as no data; true, an object or any other value passes and leads to
  // loading the player.
  const bool hasData = !e.data.is_null() && !(e.data.is_boolean() && !e.data.get<bool>());
  if (e.isError || !hasData) {
    app_.GNInit = false;
    return;
  }
  initGCUser();
}

// Loads the local player and completes the sign-in. An answer without a string playerID is ignored
// and leaves flags and layout as they were. The id, alias and flags are set before the Stats
// updates, and the layout comes last, as it alone needs this scene.
void GCScene::initGCUser() {
  std::weak_ptr<bool> alive = alive_;
  // The answer can come after the scene is gone, so the player's data is written through this
  // pointer instead of through the scene's own member.
  App* app = &app_;
  app_.rt.gameNetwork().request("loadLocalPlayer", json::object(), [this, alive, app](const rt::ServiceEvent& e) {
    if (!e.data.is_object() || !e.data.contains("playerID") || !e.data["playerID"].is_string()) return;
    app->myMatch.userID = e.data["playerID"].get<std::string>();
    app->myMatch.userAlias = cleanName(e.data.value("alias", std::string()));
    app->data.GCON = true;
    app->GNInit = true;
    app->module<Stats>().appleLeaderUpdate();
    app->module<Stats>().appleAchieveUpdate();
    // A scene already left keeps its layout.
    if (!alive.expired() && gcMenuOn) alreadySignedIn();
  });
}

// The CANCEL action: back to the signed-out layout, with a help box. GCON is cleared so that the
// next visit does not open as signed in.
void GCScene::showAgain() {
  app_.data.GCON = false;
  if (gcMenuOn) layout(Layout::SignedOut);
  const std::string help = "If you can't connect, you may have disabled Game Center.  Please exit and shutdown " +
                           kProduct + ".  Go to Game Center app, sign out and sign back in before returning to " +
                           kProduct + ".";
  if (lobby_) {
    // The lobby's close comes back with the help box's close.
    closeActive_ = false;
    close_->alpha = closeIcon_->alpha = 0;
    std::weak_ptr<bool> alive = alive_;
    app_.popup().OK.show(340, 260, help, [this, alive] {
      if (alive.expired() || !view_) return;
      closeActive_ = true;
      close_->alpha = closeIcon_->alpha = 1;
    });
  } else {
    app_.popup().OK.show(340, 260, help);
  }
}

void GCScene::close() {
  // Boxes are closed before the guard, so they go even when the scene is already leaving.
  app_.popup().closeOK();
  app_.popup().closeYesNo();
  if (!gcMenuOn || leaving_) return;
  gcMenuOn = false;
  leaving_ = true;
  views_.close();
  app_.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

// GNInit alone is not enough: initCallback() can set it before a player id has been loaded, and a
// match needs that id.
bool GCScene::signedInWithPlayer() const { return app_.GNInit && !app_.myMatch.userID.empty(); }

void GCScene::notSignedIn() { app_.popup().OK.show(220, 160, kNotSignedInGC); }

void GCScene::startMatch() {
  // No match before the local player has loaded.
  if (!signedInWithPlayer()) return notSignedIn();
  // Two is both the least and the most, so a match has exactly two players. checkMatch() asks for
  // the same and shares the answer handler.
  views_.show("matchmaker", {{"minPlayers", 2}, {"maxPlayers", 2}},
              [this](const rt::ServiceEvent& e) { onMatchChosen(e); });
}

void GCScene::checkMatch() {
  if (!signedInWithPlayer()) return notSignedIn();
  views_.show("matchList", {{"minPlayers", 2}, {"maxPlayers", 2}},
              [this](const rt::ServiceEvent& e) { onMatchChosen(e); });
}

// Handles a match picked in either view. The local player is loaded again first, and the match id
// and status are stored only once a player is known, so a failed load does not leave them half set
// for the game scene.
void GCScene::onMatchChosen(const rt::ServiceEvent& e) {
  // A view closed without a match changes nothing.
  if (e.isError || !e.data.is_object() || !e.data.contains("matchID") || !e.data["matchID"].is_string()) return;
  const std::string id = e.data["matchID"], status = e.data.value("status", std::string());
  std::weak_ptr<bool> alive = alive_;
  app_.rt.gameNetwork().request("loadLocalPlayer", json::object(), [this, alive, id, status](const rt::ServiceEvent& p) {
    // The lobby may have been closed, or another choice may have started the game, while this
    // request was under way.
    if (alive.expired() || leaving_) return;
    if (p.data.is_object() && p.data.contains("playerID") && p.data["playerID"].is_string()) {
      app_.myMatch.userID = p.data["playerID"].get<std::string>();
      app_.myMatch.userAlias = cleanName(p.data.value("alias", std::string()));
    }
    // An answer without a player does not fail by itself: the id loaded earlier still serves, and
    // only an empty one stops here.
    if (app_.myMatch.userID.empty()) return notSignedIn();
    app_.myMatch.extra["matchID"] = id;
    app_.myMatch.extra["status"] = status;
    app_.myMatch.isMatch = true;
    game();
  });
}

void GCScene::game() {
  if (leaving_) return;
  leaving_ = true;
  gcMenuOn = false;
  app_.rt.audio().stop(0);
  app_.myMatch.isMatch = true;
  app_.rt.scenes().gotoScene("game", rt::SceneEffect::CrossFade, 400);
}

void GCScene::showLeaderboards() {
  // The connection check is a callable that may be unset, so it is tested before it is called;
  // unset counts as not connected. The achievements button follows the same rule.
  if (app_.myDevice.isSimulator || !app_.myDevice.networkConnection || !app_.myDevice.networkConnection()) {
    app_.popup().OK.show(260, 190, kNotConnectedText);
    return;
  }
  if (!app_.GNInit) return notSignedIn();
  views_.show("leaderboards",
              {{"leaderboard", "grp.com.tazzerin.BestPayout"}, {"playerScope", "Global"}, {"timeScope", "AllTime"}},
              nullptr);
}

void GCScene::showAchievements() {
  if (app_.myDevice.isSimulator || !app_.myDevice.networkConnection || !app_.myDevice.networkConnection()) {
    app_.popup().OK.show(260, 190, kNotConnectedText);
    return;
  }
  if (!app_.GNInit) return notSignedIn();
  views_.show("achievements", json::object(), nullptr);
}

// ================================================================ Google Play

std::string GPGSScene::currentRoomID() const { return app_.myMatch.extra.value("lobbyRoomID", std::string()); }
// The room id lives in the app's match data rather than in the scene, so a later scene object can
// still leave the room. An empty string means no room is held.
void GPGSScene::setCurrentRoomID(const std::string& id) { app_.myMatch.extra["lobbyRoomID"] = id; }
bool GPGSScene::viewCancelled() const { return app_.myMatch.extra.value("lobbyViewCancelled", false); }
void GPGSScene::setViewCancelled(bool on) { app_.myMatch.extra["lobbyViewCancelled"] = on; }

void GPGSScene::create(rt::Group& view) {
  view_ = &view;
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  // The lobby's pictures and buttons share one group, so the wait panel can hide and show them
  // with a single alpha.
  content_ = rt::newGroup(&view);
  content_->name = "lobbyView";
  auto back = rt::newImageRect(content_.get(), "PNG/darkblue320x140.png", 380, 240);
  back->x = cx;
  back->y = cy;
  back->alpha = 0.45f;
  rectSheet_ = rt::newImageSheet("PNG/btnBlueRect.png", 200, 60, 2, 200, 120);
  googleSheet_ = rt::newImageSheet("PNG/btnGoogle.png", 60, 60, 9, 180, 180);
  close_ = closeButton(*content_, googleSheet_, 1, 2, 3, 60, cx + 170, cy - 100,
                       [this](rt::Button&) { menu(); })
               .button;
  close_->name = "lobby:close";
  auto withIcon = [&](const std::string& label, float y, std::function<void()> action) {
    auto b = iconButton(*content_, lobbyLook(app_, rectSheet_), label, cx, y, googleSheet_, 5,
                        0.85f, std::move(action));
    b->name = "lobby:" + label;
    b->alpha = 0.85f;
    return b;
  };
  start_ = withIcon("START MATCH", cy - 70, [this] { startMatch(); });
  invitations_ = withIcon("INVITATIONS", cy, [this] { showInvitations(); });
  signIn_ = withIcon("SIGN IN", cy + 70, [this] { toggleSignIn(); });
  signIn_->name = "lobby:signIn";
}

void GPGSScene::setLabel(const std::string& s) {
  // There is no button before create() and after exit(); a label set then is dropped.
  if (signIn_) signIn_->setLabel(s);
}

void GPGSScene::enter() {
  // The back key over a network view leaves the room the view was for.
  views_.onBack = [this] {
    views_.close();
    leaveCurrentRoom();
    hideWaitPanel();
  };
  if (app_.storeBuild.hasBackKey())
    keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
  popupOn = false;
  // This also leaves a room still noted from an earlier visit, such as the one handOver() kept for
  // the game.
  refreshSignIn();
  app_.rt.native().setActivityIndicator(false);
  // A hub lost and found again while the lobby shows: the button says what is true.
  if (rt::NetClient* net = app_.rt.gameNetwork().client()) {
    std::weak_ptr<bool> alive = alive_;
    net->setStatusListener([this, alive](bool on) {
      if (!alive.expired()) setLabel(on ? "SIGN OUT" : "SIGN IN");
    });
  }
}

void GPGSScene::exit() {
  if (rt::NetClient* net = app_.rt.gameNetwork().client()) net->setStatusListener(nullptr);
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  views_.close();
  // The panel hangs on the view itself, not on content_, so releasing content_ would not take it
  // away.
  if (waitPanel_) waitPanel_->removeSelf();
  waitPanel_.reset();
  alive_ = std::make_shared<bool>(true);
  start_.reset();
  invitations_.reset();
  signIn_.reset();
  close_.reset();
  content_.reset();
  rectSheet_.reset();
  googleSheet_.reset();
  view_ = nullptr;
}

// Clearing the id afterwards makes repeated calls harmless to the room: the second one finds an
// empty id and sends nothing. That is why many paths here call it without asking whether a room is
// held.
void GPGSScene::leaveCurrentRoom() {
  const std::string id = currentRoomID();
  if (!id.empty()) matchnet::leaveRoom(app_, id);
  setCurrentRoomID("");
}

void GPGSScene::showWaitPanel() {
  if (!view_) return;
  content_->alpha = 0;
  // The lobby is hidden above even when the panel exists, but a second panel is never stacked on
  // the first.
  if (waitPanel_) return;
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  // Made in view_ because content_ has just been faded to 0 and its children would be hidden with
  // it.
  waitPanel_ = rt::newGroup(view_);
  waitPanel_->name = "waitPanel";
  auto b = rt::newImageRect(waitPanel_.get(), "PNG/darkblue320x140.png", 320, 140);
  b->x = cx;
  b->y = cy;
  b->alpha = 0.45f;
  rt::newText(waitPanel_.get(), "Just a moment...", cx, cy, app_.myFont.name[3], float(app_.myFont.size + 16));
}

void GPGSScene::hideWaitPanel() {
  if (waitPanel_) waitPanel_->removeSelf();
  waitPanel_.reset();
  if (content_) content_->alpha = 1;
}

// Brings label, ids and flag into line with the network. Signed in means connected and a player id
// known; if one is missing, such as a connection without a loaded player, everything is reset to
// signed out.
void GPGSScene::refreshSignIn() {
  leaveCurrentRoom();
  auto& gn = app_.rt.gameNetwork();
  if (gn.isConnected() && !app_.myMatch.userID.empty()) {
    setLabel("SIGN OUT");
    if (!app_.myMatch.userAlias.empty()) app_.myMatch.extra["firstName"] = firstNameOf(app_.myMatch.userAlias);
    return;
  }
  gn.logout();
  setLabel("SIGN IN");
  app_.myMatch.userID.clear();
  app_.myMatch.userAlias.clear();
  app_.myMatch.extra.erase("firstName");
  app_.GNInit = false;
}

void GPGSScene::toggleSignIn() {
  leaveCurrentRoom();
  auto& gn = app_.rt.gameNetwork();
  // The live connection decides the direction, not the label on the button.
  if (gn.isConnected()) {
    gn.logout();
    setLabel("SIGN IN");
    app_.myMatch.userID.clear();
    app_.myMatch.userAlias.clear();
    app_.GNInit = false;
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  gn.login(true, [this, alive](const rt::ServiceEvent& e) {
    if (e.isError) {
      app_.myMatch.userID.clear();
      app_.myMatch.userAlias.clear();
      app_.GNInit = false;
      if (!alive.expired()) setLabel("SIGN IN");
      return;
    }
    if (!alive.expired()) loadPlayer();
  });
}

void GPGSScene::loadPlayer() {
  leaveCurrentRoom();
  std::weak_ptr<bool> alive = alive_;
  app_.rt.gameNetwork().request("loadLocalPlayer", json::object(), [this, alive](const rt::ServiceEvent& e) {
    // The order of these tests matters: the key must exist before it is read, and must be a string
    // before get_ref, which throws for other types. An empty id counts as no player.
    if (e.data.is_object() && e.data.contains("playerID") && e.data["playerID"].is_string() &&
        !e.data["playerID"].get_ref<const std::string&>().empty()) {
      app_.myMatch.userID = e.data["playerID"].get<std::string>();
      app_.myMatch.userAlias = cleanName(e.data.value("alias", std::string()));
      app_.myMatch.extra["firstName"] = firstNameOf(app_.myMatch.userAlias);
      app_.GNInit = true;
      if (!alive.expired()) setLabel("SIGN OUT");
    } else {
      app_.myMatch.userID.clear();
      app_.myMatch.userAlias.clear();
      app_.myMatch.extra.erase("firstName");
      app_.GNInit = false;
    }
  });
}

// Both answers clear up in the same way, because the callers have already put up the wait panel.
// Yes then goes on to sign in, after the box is closed. popupOn tells the back key that this box
// is open.
void GPGSScene::askSignIn(const std::string& text) {
  popupOn = true;
  app_.popup().YesNo.show(
      260, 180, text, 1,
      [this] {
        leaveCurrentRoom();
        hideWaitPanel();
        app_.popup().closeYesNo();
        popupOn = false;
        toggleSignIn();
      },
      [this] {
        leaveCurrentRoom();
        hideWaitPanel();
        app_.popup().closeYesNo();
        popupOn = false;
      });
}

void GPGSScene::startMatch() {
  leaveCurrentRoom();
  showWaitPanel();
  // A cancel left over from an earlier attempt would make waitingRoomListener() turn down the
  // start of this new room.
  setViewCancelled(false);
  // No match before the local player has loaded.
  if (!app_.GNInit || app_.myMatch.userID.empty()) return askSignIn("Sign in to Google+ to create a match game.");
  std::weak_ptr<bool> alive = alive_;
  views_.show("playerPicker", {{"minPlayers", 1}, {"maxPlayers", 1}}, [this, alive](const rt::ServiceEvent& e) {
    if (alive.expired()) return;
    const bool cancelled = e.type == "cancel" || e.type == "cancelled";
    if (cancelled) {
      setViewCancelled(true);
      hideWaitPanel();
      return;
    }
    if (e.isError) {
      // A failed picker ends here: nothing to create a room for.
      leaveCurrentRoom();
      hideWaitPanel();
      return;
    }
    json ids = e.data.is_object() ? e.data.value("playerIDs", json::array()) : json::array();
    // With nobody picked, the room is filled by pairing with one player. Otherwise the first
    // picked player is invited and pairing is off: from two ids, only the first is used.
    json params = ids.empty() ? json{{"invite", json::array()}, {"autoMin", 1}, {"autoMax", 1}}
                              : json{{"invite", json::array({ids[0]})}, {"autoMin", 0}, {"autoMax", 0}};
    matchnet::client(app_)->request("createRoom", params, [this, alive](const rt::ServiceEvent& r) {
      if (!alive.expired()) roomRequestListener(r, "createRoom");
    });
  });
}

void GPGSScene::showInvitations() {
  leaveCurrentRoom();
  showWaitPanel();
  setViewCancelled(false);
  if (!app_.GNInit || app_.myMatch.userID.empty()) return askSignIn("Sign in to Google+ to join a match game.");
  std::weak_ptr<bool> alive = alive_;
  views_.show("invitations", json::object(), [this, alive](const rt::ServiceEvent& e) {
    if (alive.expired()) return;
    if (e.type == "cancel" || e.type == "cancelled") {
      setViewCancelled(true);
      hideWaitPanel();
      return;
    }
    if (e.isError || !e.data.is_object() || !e.data.contains("roomID")) {
      leaveCurrentRoom();
      hideWaitPanel();
      return;
    }
    const std::string room = e.data["roomID"];
    // The room is noted before the join is answered, so a cancelled or failed join can still leave
    // it.
    setCurrentRoomID(room);
    matchnet::client(app_)->request("joinRoom", {{"roomID", room}}, [this, alive](const rt::ServiceEvent& r) {
      if (!alive.expired()) roomRequestListener(r, "joinRoom");
    });
  });
}

// Takes the answer to createRoom or joinRoom. A cancel or an error gives up the room and brings
// the lobby back; success notes the room and opens the waiting room, whose events go to
// waitingRoomListener().
void GPGSScene::roomRequestListener(const rt::ServiceEvent& e, const std::string& request) {
  if (e.type == "cancel" || e.type == "cancelled") {
    setViewCancelled(true);
    leaveCurrentRoom();
    hideWaitPanel();
    return;
  }
  if (e.isError) {
    const std::string msg = request == "createRoom" ? "You cancelled your request to create a match game."
                            : request == "joinRoom" ? "The match game was cancelled."
                                                    : "The request is cancelled.";
    // An error without a type, or one after a cancelled view, is told to the player as a
    // cancellation. For joinRoom that reads "The match game was cancelled."; an error of another
    // type names the request instead.
    if (e.type == "cancelled" || e.type.empty() || viewCancelled())
      app_.rt.native().showAlert("Cancelled", msg, {"OK"}, nullptr);
    else
      app_.rt.native().showAlert("Room Error", "Sorry there was an error with " + request, {"OK"}, nullptr);
    leaveCurrentRoom();
    hideWaitPanel();
    return;
  }
  const std::string room = e.data.value("roomID", std::string());
  setViewCancelled(false);
  // Whoever created the room is the host. handOver() copies this for the game, since the waiting
  // room's event is not asked for it.
  app_.myMatch.extra["lobbyIsHost"] = request == "createRoom";
  setCurrentRoomID(room);
  std::weak_ptr<bool> alive = alive_;
  views_.show("waitingRoom", {{"roomID", room}, {"minPlayers", 0}}, [this, alive](const rt::ServiceEvent& w) {
    if (!alive.expired()) waitingRoomListener(w);
  });
}

void GPGSScene::waitingRoomListener(const rt::ServiceEvent& e) {
  if (e.type == "cancel" || e.type == "cancelled") {
    // The room goes with the panel: its invitation is no longer listed, and
    // nobody joins or is paired into it to wait alone.
    setViewCancelled(true);
    leaveCurrentRoom();
    hideWaitPanel();
    return;
  }
  if (e.isError) {
    leaveCurrentRoom();
    hideWaitPanel();
    return;
  }
  // Other events leave the room and the wait panel as they are.
  if (e.type != "start") return;
  const std::string room = e.data.value("roomID", std::string());
  const std::string held = currentRoomID();
  // A start counts only for the room held now, or when none is noted. With "r2" held, a late start
  // for "r1" is not handed over, nor is one after a cancel.
  if ((held.empty() || held == room) && !viewCancelled()) {
    json ids = e.data.value("playerIDs", json::array());
    // The first listed player becomes the opponent; an empty list, or a first entry that is not a
    // string, ends in the message below.
    if (!ids.empty() && ids[0].is_string()) return handOver(room, ids[0].get<std::string>());
    hideWaitPanel();
    leaveCurrentRoom();
    app_.popup().OK.show(230, 180, "Sorry, you can't start a game without an opponent.");
    return;
  }
  leaveCurrentRoom();
}

// Copies the lobby's findings to the keys meant for the game: room, opponent and host. All of it
// must be set before game(), which starts the scene change.
void GPGSScene::handOver(const std::string& roomID, const std::string& opID) {
  app_.myMatch.extra["roomID"] = roomID;
  app_.myMatch.extra["opID"] = opID;
  app_.myMatch.extra["isHost"] = app_.myMatch.extra.value("lobbyIsHost", false);
  // An earlier sign-in may have set the first name already; it is made from the alias only when
  // missing.
  if (!app_.myMatch.extra.contains("firstName")) app_.myMatch.extra["firstName"] = firstNameOf(app_.myMatch.userAlias);
  app_.myMatch.newGame = true;
  setCurrentRoomID(roomID);  // the room is kept for the game
  game();
}

void GPGSScene::game() {
  if (leaving_) return;
  leaving_ = true;
  app_.rt.audio().stop(0);
  hideWaitPanel();
  app_.myMatch.isMatch = true;
  app_.rt.scenes().gotoScene("game", rt::SceneEffect::CrossFade, 400);
}

void GPGSScene::menu() {
  if (leaving_) return;
  leaving_ = true;
  hideWaitPanel();
  views_.close();
  app_.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

// Volume presses change the volume only inside its range and return false. For Back the order is
// what counts: a cover is closed first, then the sign-in question, and only with neither open does
// the lobby go to the menu.
bool GPGSScene::onKeyEvent(const rt::KeyEvent& e) {
  if (e.phase == rt::KeyPhase::Down && (e.keyName == rt::KeyName::VolumeUp || e.keyName == rt::KeyName::VolumeDown)) {
    float v = app_.rt.audio().volume();
    if (e.keyName == rt::KeyName::VolumeUp && v < 1) app_.rt.audio().setVolume(stepVolume(v, 1));
    if (e.keyName == rt::KeyName::VolumeDown && v > 0) app_.rt.audio().setVolume(stepVolume(v, -1));
    return false;
  }
  if (e.keyName == rt::KeyName::Back && e.phase == rt::KeyPhase::Down) {
    // Whatever covers the lobby (a box, the network's view) goes first.
    if (app_.rt.stage().overlayStack().back()) return true;
    // Back on the sign-in question does the same clearing up as its No answer.
    if (popupOn && app_.popup().YesNo.isShowing()) {
      app_.popup().closeYesNo();
      popupOn = false;
      leaveCurrentRoom();
      hideWaitPanel();
    } else {
      menu();
    }
  }
  return true;
}

// ============================================================ registration

void registerMatchScenes(App& app) {
  app.rt.scenes().define("matchGC", [&app] { return std::make_unique<GCScene>(app, true); });
  app.rt.scenes().define("menu_gc", [&app] { return std::make_unique<GCScene>(app, false); });
  app.rt.scenes().define("matchGPGS", [&app] { return std::make_unique<GPGSScene>(app); });
}

}  // namespace tz
