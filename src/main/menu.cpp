/*
 * Builds the main menu and answers its buttons, its sign-in panel and the device's keys. One Menu
 * object serves successive scenes: makeScene wraps it in a MenuScene that forwards the scene
 * events, and scene_ names the scene that the shared groups belong to now. create builds the
 * buttons, enter chooses between the menu and the sign-in panel, and exit lets go of the view. SP
 * in the player record and the network's connection decide whether that panel is due. It and the
 * stats sub menu hang on the stage's overlay layer, with an entry on the overlay stack through
 * which the back key closes them.
 */
#include "main/menu.h"

#include <cmath>

#include "extras/tips.h"
#include "match/stats.h"
#include "main/main.h"
#include "shell/popup.h"
#include "store/show_ads.h"

namespace tz {

namespace {

// handle is the key under which sceneState.sounds keeps the sound; storeBuild.soundFile turns stem
// into the file to load.
struct SoundEntry {
  const char* handle;
  const char* stem;
};
// The size is written out, so a new row needs a larger number, while a number above the row count
// would leave null pointers for loadSounds to use. Handles may share a stem, as badWordAudio and
// tapAudio share Tap.
const SoundEntry kSounds[19] = {
    {"goodWordAudio", "Prip"},  {"usedWordAudio", "Poip"},  {"badWordAudio", "Tap"},
    {"spinAudio", "Bless"},     {"comboAudio", "Goodness"}, {"bonusAudio", "Good"},
    {"multiAudio", "Freeze"},   {"treasureAudio", "Gliss"}, {"poAudio", "Pwa"},
    {"buyAudio", "Kaching"},    {"starAudio", "Ching"},     {"tingAudio", "Ting"},
    {"boostAudio", "Boost"},    {"tapAudio", "Tap"},        {"fireworksAudio", "Fireworks"},
    {"lossAudio", "Loss"},      {"pipAudio", "Pop"},        {"tadaAudio", "Tada"},
    {"bigAudio", "Bigwin"}};

// Steps of 0.1 that stay on the grid and within 0 and 1.
float stepVolume(float v, int dir) {
  // Rounding after the step keeps float errors from piling up and brings a stray volume back onto
  // the grid: 0.72 up gives 0.82, then 8.2, 8 and 0.8. From 0.97 up it gives 1.1, which the clamp
  // cuts to 1.
  float n = std::round((v + 0.1f * static_cast<float>(dir)) * 10.f) / 10.f;
  return std::min(1.f, std::max(0.f, n));
}

}  // namespace

// Stands between the scene manager and the shared Menu. create is passed on without a test, since
// it makes this scene the current one; enter and exit are passed on only while it still is, so a
// late exit of an old scene cannot tear down the view that a newer one has built.
class MenuScene : public rt::Scene {
 public:
  explicit MenuScene(Menu& m) : m_(m) {}
  void create(rt::Group& v) override { m_.create(*this, v); }
  void enter() override {
    if (m_.scene_ == this) m_.enter();
  }
  void exit() override {
    if (m_.scene_ == this) m_.exit();
  }

 private:
  Menu& m_;
};

std::unique_ptr<rt::Scene> Menu::makeScene() { return std::make_unique<MenuScene>(*this); }

// ------------------------------------------------------------ first load

void Menu::loadDictionary() {
  const std::string path = app_.rt.storage().resourcePath("wordlist.txt");
  if (!app_.myDict.loadFile(path)) {
    app_.myDict.clear();
    app_.log("wordlist.txt could not be read; every word will be rejected");
  }
}

void Menu::loadSounds() {
  for (const auto& s : kSounds)
    app_.sceneState.sounds[s.handle] = app_.rt.audio().loadSound(app_.storeBuild.soundFile(s.stem));
}

void Menu::firstLoad() {
  // runMain sets this flag, so the work below is done for the first menu of a launch and not on
  // each return to it.
  app_.sceneState.loadFirstTime = false;
  loadDictionary();
  loadSounds();
  app_.saveData();
  if (!app_.initAds) app_.module<ShowAds>().startAds();
}

// ------------------------------------------------------------ scene events

bool Menu::signInPanelDue() const {
  // SP must be exactly 0. Leaving the panel stores 0.5, which keeps it from coming back during
  // this run; runMain turns values below 1 into 0 again, so it can return at the next launch.
  // showFirstScene makes the same test to choose its fade time.
  return app_.storeBuild.signInPanel() && app_.data.SP == 0 && !app_.rt.gameNetwork().isConnected();
}

void Menu::create(rt::Scene& scene, rt::Group& sceneView) {
  scene_ = &scene;
  if (app_.sceneState.loadFirstTime) firstLoad();
  // The scene manager fades the scene's own view; the menu hides this one.
  view = rt::newGroup(&sceneView);
  view->name = "menuView";
  buildButtons(*view);
  if (signInPanelDue()) {
    // Hidden already here, so that the menu does not show behind the panel while the scene comes
    // in; enter then turns the panel on.
    view->alpha = 0;
    buildFriend();
  }
}

void Menu::enter() {
  // The id doubles as a guard: while it is not 0, a second enter adds no second listener.
  if (app_.storeBuild.hasBackKey() && !keyListener_)
    keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
  if (app_.storeBuild.hasMatches()) {
    app_.myMatch.isMatch = false;
    app_.myMatch.newGame = false;
  }
  if (signInPanelDue()) {
    if (view) view->alpha = 0;
    if (!friendPanel.group) buildFriend();
    friendPanel.isActive = true;
    friendPanel.group->isVisible = true;
    friendPanel.group->toFront();
    // The back key over it skips the sign-in.
    rt::OverlayStack& stack = app_.rt.stage().overlayStack();
    stack.pop(friendEntry_);
    friendEntry_ = stack.push({.name = "friend",
                               .back =
                                   [this] {
                                     hideFriend();
                                     app_.data.SP = 0.5;
                                     if (view) view->alpha = 1;
                                   },
                               .view = friendPanel.group,
                               .owner = scene_ ? scene_->owner() : 0});
  } else {
    // The network may have connected since the create event hid the menu.
    if (view) view->alpha = 1;
    if (friendPanel.group) hideFriend();
  }
}

void Menu::exit() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  mainButtons.clear();
  iconButtons.clear();
  iconImages.clear();
  if (friendPanel.skipButton && !friendPanel.isActive) {
    friendPanel.skipButton->removeSelf();
    friendPanel.skipButton.reset();
  }
  removeStatsSubMenu();
  // The view fades out with the scene and goes with its purge.
  view.reset();
  rectSheet_.reset();
  menuSheet_.reset();
  googleSheet_.reset();
  // With no current scene showMenuButtons does nothing, and a sign-in timer still pending finds no
  // match.
  scene_ = nullptr;
}

// ------------------------------------------------------------ layout

void Menu::buildButtons(rt::Group& v) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  const StorePolicy& p = app_.storeBuild;
  // The numbers are frame width and height, frame count, then sheet width and height: a 200 x 120
  // sheet holds two frames of 200 x 60, and 180 x 180 holds nine of 60 x 60.
  rectSheet_ = rt::newImageSheet("PNG/btnBlueRect.png", 200, 60, 2, 200, 120);
  menuSheet_ = rt::newImageSheet("PNG/btnMenu.png", 60, 60, 9, 180, 180);

  struct Main {
    std::string label;
    std::function<void()> action;
  };
  const bool tipsLabel = app_.data.SP < 10;
  // Without matches the second button gets an empty action and a press on it does nothing. The
  // handler below tests for that, because calling an empty std::function throws.
  std::vector<Main> mains = {
      {p.hasMatches() ? "PLAY SOLO" : "PLAY GAME", [this] { game(); }},
      {p.hasMatches() ? "PLAY MATCH" : "FRIENDS SCORES",
       p.hasMatches() ? [this] { matchmenu(); } : std::function<void()>()},
      {"STORE", [this] { store(); }},
      {tipsLabel ? "TIPS & MORE" : "MORE", [this] { more(); }}};
  mainButtons.clear();
  for (size_t i = 0; i < mains.size(); ++i) {
    rt::ButtonLook look;
    look.sheet = rectSheet_;
    look.width = 200;
    look.height = 60;
    look.label = mains[i].label;
    look.font = app_.myFont.name[1];
    look.fontSize = app_.myFont.size + 8;
    look.emboss = true;
    auto action = mains[i].action;
    // Rows are 60 apart, the height of a button, with centres at cy - 115, cy - 55, cy + 5 and cy
    // + 65. The icon row at cy + 125 is one more such step down.
    auto b = rt::newButton(&v, look, cx, cy - 115 + 60 * static_cast<float>(i),
                           [action](rt::Button&) {
                             if (action) action();
                           });
    b->name = "menu:" + mains[i].label;
    mainButtons.push_back(b);
  }

  struct Icon {
    std::string key;
    int frame;
    std::function<void()> action;
    // Offsets from the centre for builds with and without SMS sharing. Without it the sms icon is
    // hidden, and the other four spread evenly at -90, -30, 30 and 90.
    float appleX, googleX;
  };
  std::vector<Icon> icons = {
      {p.quitIcon() ? "quit" : "gamecenter", p.quitIcon() ? 3 : 4,
       p.quitIcon() ? std::function<void()>([this] { quitGame(); })
                    : std::function<void()>([this] { openGameCenter(); }),
       -120, -90},
      {"mail", 7, [this] { shareByMail(); }, -60, -30},
      {"stats", 6, [this] { showStats(); }, 0, 30},
      {"sms", 8, [this] { shareBySMS(); }, 60, 60},
      {"settings", 5, [this] { setting(); }, 120, 90}};
  iconButtons.clear();
  iconImages.clear();
  for (auto& ic : icons) {
    const bool smsHidden = !p.sharesBySms() && ic.key == "sms";
    const float x = cx + (p.sharesBySms() ? ic.appleX : ic.googleX), y = cy + 125;
    rt::ButtonLook look;
    look.sheet = menuSheet_;
    look.width = 60;
    look.height = 60;
    auto action = smsHidden ? std::function<void()>() : ic.action;
    auto b = rt::newButton(&v, look, x, y, [action](rt::Button&) {
      if (action) action();
    });
    b->name = "icon:" + ic.key;
    // The picture is a sprite of its own over the button, so hiding or showing an icon means
    // setting alpha on the objects of both maps.
    auto img = rt::newSprite(&v, menuSheet_);
    img->setSize(60, 60);
    img->setFrame(ic.frame);
    img->x = x;
    img->y = y;
    img->name = "iconImage:" + ic.key;
    if (smsHidden) {
      b->alpha = 0;
      img->alpha = 0;
    }
    iconButtons[ic.key] = b;
    iconImages[ic.key] = img;
  }
}

void Menu::showMenuButtons() {
  // This also serves as the closing callback given to Stats, which may run once the menu has been
  // left.
  if (!scene_) return;
  for (auto& b : mainButtons) b->alpha = 1;
  const bool noSms = !app_.storeBuild.sharesBySms();
  for (auto& [k, b] : iconButtons) b->alpha = noSms && k == "sms" ? 0 : 1;
  for (auto& [k, o] : iconImages) o->alpha = noSms && k == "sms" ? 0 : 1;
}

void Menu::hideMenuButtons() {
  for (auto& b : mainButtons) b->alpha = 0;
  for (auto& [k, b] : iconButtons) b->alpha = 0;
  for (auto& [k, o] : iconImages) o->alpha = 0;
}

// ------------------------------------------------------------ actions

void Menu::changeScene(const std::string& name) {
  app_.rt.scenes().gotoScene(name, rt::SceneEffect::CrossFade, 400);
}

void Menu::game() {
  app_.rt.audio().stop(0);
  // Solo and match play go to the same game scene; this flag sets them apart, and matchmenu sets
  // it the other way.
  app_.myMatch.isMatch = false;
  changeScene("game");
}

void Menu::matchmenu() {
  app_.myMatch.isMatch = true;
  switch (app_.storeBuild.matches()) {
    case StorePolicy::Matches::TurnBased:
      // A turn-based match saved on leaving goes on at once.
      changeScene(app_.rt.storage().exists("matchSet.json") ? "game" : app_.storeBuild.matchLobby());
      break;
    case StorePolicy::Matches::Realtime:
      changeScene(app_.storeBuild.matchLobby());
      break;
    case StorePolicy::Matches::None:
      break;
  }
}

void Menu::setting() { changeScene("acOption"); }
void Menu::store() { changeScene("menu_store"); }
void Menu::gamecenter() { changeScene("menu_gc"); }

void Menu::more() {
  // While SP is below 6 the tips come before the scene: the first callback moves on to it, the
  // second gives the hidden view back.
  if (app_.data.SP < 6) {
    if (view) view->alpha = 0;
    // The back key over it shows the menu again instead.
    app_.module<Tips>().showNow([this] { changeScene("more"); }, [this] {
      if (view) view->alpha = 1;
    });
  } else {
    changeScene("more");
  }
}

void Menu::quitGame() {
  rt::Native& n = app_.rt.native();
  // Looks for the id among the open alerts instead of relying on a non-zero exitAlert_, so an
  // alert that went away without an answer cannot block the question for good.
  for (const auto& a : n.openAlerts())
    if (a.id == exitAlert_) return;  // the question is up already
  exitAlert_ = n.showAlert("Exit Game?", "Are you sure you want to exit this game?", {"Yes", "No"},
                           [this](int button) {
                             exitAlert_ = 0;
                             // Buttons count from 1 in the order of the labels, so 1 is Yes.
                             if (button == 1) app_.rt.native().requestExit();
                           });
}

void Menu::notConnectedBox() { app_.popup().OK.show(260, 190, kNotConnectedText); }

bool Menu::readyForSharing() {
  if (!app_.myDevice.networkConnection()) {
    notConnectedBox();
    return false;
  }
  if (app_.myDevice.isSimulator) {
    app_.popup().OK.show(230, 180, kSimulatorOnlyText);
    return false;
  }
  return true;
}

void Menu::openGameCenter() {
  if (app_.myDevice.isSimulator || !app_.myDevice.networkConnection()) {
    notConnectedBox();
    return;
  }
  // loadLocalPlayer sets GCON once a player has signed in through Game Center. With no local
  // player in this run yet, the start is tried again and initCallback takes the answer; the scene
  // change below does not wait for it.
  if (!app_.GNInit && app_.data.GCON)
    app_.rt.gameNetwork().init("gamecenter",
                               [this](const rt::ServiceEvent& e) { initCallback(app_, e); });
  gamecenter();
}

void Menu::shareBySMS() {
  if (!readyForSharing()) return;
  rt::SmsDraft sms;
  sms.body = "I found this really interesting game called Tazzerin: " +
             app_.settings.productWebAddress + "  Let's play together!";
  app_.rt.native().showSms(sms);
}

void Menu::shareByMail() {
  if (!readyForSharing()) return;
  rt::MailDraft mail;
  mail.subject = "Let's play Tazzerin!";
  mail.body = "I found this really interesting game called Tazzerin:\n\n" +
              app_.settings.productWebAddress + "\n\nLet's play together!";
  app_.rt.native().showMail(mail);
}

void Menu::showStats() {
  // Both branches lead back to showMenuButtons, through the Stats callback or through
  // statsMenuClose. A new one must do so too, or the menu stays blank.
  hideMenuButtons();
  if (app_.storeBuild.statsSubMenu()) {
    buildStatsSubMenu();
  } else {
    app_.module<Stats>().show(0, [this] { showMenuButtons(); });
  }
}

void Menu::buildStatsSubMenu() {
  removeStatsSubMenu();
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  googleSheet_ = rt::newImageSheet("PNG/btnGoogle.png", 60, 60, 9, 180, 180);
  if (!rectSheet_) rectSheet_ = rt::newImageSheet("PNG/btnBlueRect.png", 200, 60, 2, 200, 120);
  if (!menuSheet_) menuSheet_ = rt::newImageSheet("PNG/btnMenu.png", 60, 60, 9, 180, 180);
  // The group hangs on the overlay layer and not on the menu's view, so it does not go with the
  // scene's view and exit removes it by hand.
  statsSubMenu = rt::newGroup(&st.overlays());
  statsSubMenu->name = "statsSubMenu";
  statsMenuEntry_ = st.overlayStack().push({.name = "statsSubMenu",
                                            .back =
                                                [this] {
                                                  // statsMenuClose is read when the key is pressed, as
                                                  // it is assigned only further down.
                                                  if (statsMenuClose) statsMenuClose();
                                                },
                                            .view = statsSubMenu,
                                            .owner = scene_ ? scene_->owner() : 0});
  rt::Group* g = statsSubMenu.get();
  auto back = rt::newImageRect(g, "PNG/darkblue320x140.png", 300, 180);
  back->x = cx;
  back->y = cy;
  back->alpha = 0.45f;

  statsMenuClose = [this] {
    removeStatsSubMenu();
    showMenuButtons();
  };
  rt::ButtonLook closeLook;
  closeLook.sheet = googleSheet_;
  closeLook.width = 60;
  closeLook.height = 60;
  auto close = rt::newButton(g, closeLook, cx + 125, cy - 65, [this](rt::Button&) {
    if (statsMenuClose) statsMenuClose();
  });
  close->alpha = 0.85f;
  close->name = "statsSubMenu:close";
  auto x = rt::newSprite(g, googleSheet_);
  x->setSize(60, 60);
  x->setFrame(3);
  x->x = cx + 125;
  x->y = cy - 65;

  auto returnStep = [this] {
    if (statsSubMenu) statsSubMenu->alpha = 1;
  };
  auto addRow = [&](const std::string& label, float y, rt::SheetPtr iconSheet, int frame,
                    std::function<void()> action) {
    rt::ButtonLook look;
    look.sheet = rectSheet_;
    look.width = 200;
    look.height = 60;
    look.label = label;
    look.font = app_.myFont.name[1];
    look.fontSize = app_.myFont.size + 8;
    look.emboss = true;
    auto b = rt::newButton(g, look, cx, y, [action](rt::Button&) { action(); });
    b->name = "statsSubMenu:" + label;
    b->labelText()->x += 18;  // room for the icon on the left
    // The icon spans cx - 96 to cx - 56. A label at most 144 wide, centred on cx + 18, spans cx -
    // 54 to cx + 90, so it clears both the icon and the button's edge at cx + 100.
    rt::shrinkToWidth(*b->labelText(), 200 - 56);
    auto icon = rt::newSprite(g, iconSheet);
    icon->setSize(40, 40);
    icon->setFrame(frame);
    icon->x = cx - 76;
    icon->y = y;
  };
  addRow("MY STATS", cy - 35, menuSheet_, 6, [this, returnStep] {
    if (statsSubMenu) statsSubMenu->alpha = 0;
    app_.module<Stats>().show(0, returnStep);
  });
  addRow("GOOGLE PLAY", cy + 35, googleSheet_, 5, [this, returnStep] {
    if (statsSubMenu) statsSubMenu->alpha = 0;
    app_.module<Stats>().choice(0, returnStep);
  });
}

bool Menu::statsMenuOpen() const { return app_.rt.stage().overlayStack().contains(statsMenuEntry_); }

void Menu::removeStatsSubMenu() {
  app_.rt.stage().overlayStack().pop(statsMenuEntry_);
  statsMenuEntry_ = 0;
  if (!statsSubMenu) return;
  // The posted lambda does nothing but hold a reference, so the group and the button handler that
  // may be running in it last until the post is done.
  app_.rt.post([keep = statsSubMenu] {});  // may be closing from its own button
  statsSubMenu->removeSelf();
  statsSubMenu.reset();
}

// ------------------------------------------------------------ sign-in panel

void Menu::buildFriend() {
  if (friendPanel.group) {
    app_.rt.post([keep = friendPanel.group] {});
    friendPanel.group->removeSelf();
  }
  friendPanel = FriendPanel{};
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  friendPanel.group = rt::newGroup(&st.overlays());
  friendPanel.group->name = "friend";
  rt::Group* g = friendPanel.group.get();
  friendPanel.back = rt::newImageRect(g, "PNG/darkblue400x290.png", 400, 290);
  friendPanel.back->x = cx;
  friendPanel.back->y = cy;
  friendPanel.back->alpha = 0.5f;
  auto welcome = rt::newImageRect(g, "PNG/welcome.png", 280, 100);
  welcome->x = cx;
  welcome->y = cy - 60;

  rt::ButtonLook in;
  in.sheet = rt::newImageSheet("PNG/btnBlue120x40.png", 120, 40, 2, 120, 80);
  in.width = 120;
  in.height = 40;
  in.label = "SIGN IN";
  in.font = app_.myFont.name[3];
  in.fontSize = app_.myFont.size + 13;
  in.emboss = true;
  friendPanel.signInButton = rt::newButton(g, in, cx, cy + 45, [this](rt::Button&) {
    // create builds the panel before enter turns it on; a press after hideFriend does nothing
    // either.
    if (friendPanel.isActive) signIn();
  });
  friendPanel.signInButton->xScale = friendPanel.signInButton->yScale = 1.3f;
  friendPanel.signInButton->alpha = 0.9f;
  // The label sits between the G icon (over the button's left end) and the
  // button's right edge, in the button's own units.
  auto label = friendPanel.signInButton->labelText();
  label->x += 23;
  // In the button's units the label spans 23 - 31 = -8 to 23 + 31 = 54, inside the right edge at
  // 60. At scale 1.3 that is cx - 10.4 to cx + 70.2 on the stage, clear of the icon, which ends at
  // cx - 18.
  rt::shrinkToWidth(*label, 62, 0.6f);
  friendPanel.signInButton->name = "friend:signIn";
  auto gIcon = rt::newImageRect(g, "PNG/G_icon.png", 60, 60);
  gIcon->x = cx - 48;
  gIcon->y = cy + 45;

  rt::ButtonLook skip;
  skip.sheet = rt::newImageSheet("PNG/btnBlue56x34.png", 56, 34, 2, 56, 68);
  skip.width = 56;
  skip.height = 34;
  skip.label = "SKIP";
  skip.font = app_.myFont.name[3];
  skip.fontSize = app_.myFont.size + 3;
  friendPanel.skipButton =
      rt::newButton(g, skip, cx + 155, cy + 120, [this](rt::Button&) { closeSignIn(); });
  friendPanel.skipButton->alpha = 0.35f;
  friendPanel.skipButton->name = "friend:skip";
  friendPanel.group->toFront();
}

void Menu::hideFriend() {
  app_.rt.stage().overlayStack().pop(friendEntry_);
  friendEntry_ = 0;
  friendPanel.isActive = false;
  if (!friendPanel.group) return;
  // Hidden and not removed, so enter can show the same group again without building it anew.
  friendPanel.group->isVisible = false;
  friendPanel.group->toBack();
}

void Menu::signIn() {
  if (!friendPanel.isActive) return;
  app_.rt.native().setActivityIndicator(true);
  // The reply may come after the panel has closed or the menu was left, so these callbacks change
  // only app_ state and touch no scene object.
  app_.rt.gameNetwork().login(true, [this](const rt::ServiceEvent& e) {
    if (e.isError) {
      app_.GNInit = false;
      return;
    }
    app_.rt.gameNetwork().request("loadLocalPlayer", json::object(),
                                  [this](const rt::ServiceEvent& p) {
                                    if (p.isError || !p.data.is_object()) return;
                                    app_.myMatch.userID = textField(p.data, "playerID");
                                    app_.myMatch.userAlias = textField(p.data, "alias");
                                    app_.GNInit = true;
                                  });
  });
  // Closes whatever the outcome; dies with the scene once the menu is left.
  rt::Scene* s = scene_;
  app_.rt.after(
      1000,
      [this, s] {
        // s is only compared and never followed, so it may point to a scene that is gone.
        if (scene_ && scene_ == s) closeSignIn();
      },
      scene_ ? scene_->owner() : 0);
}

void Menu::closeSignIn() {
  // signIn switches the indicator on, and its timer leads here even when the back key has closed
  // the panel before.
  app_.rt.native().setActivityIndicator(false);
  if (view) view->alpha = 1;
  hideFriend();
  if (app_.data.SP < 2) app_.data.SP = 0.5;
}

// ------------------------------------------------------------ keys

bool Menu::onKeyEvent(const rt::KeyEvent& e) {
  // True marks the key as taken; false, as for the volume keys, lets the device act on it as well.
  if (e.phase != rt::KeyPhase::Down) return true;
  rt::Audio& audio = app_.rt.audio();
  if (e.keyName == rt::KeyName::VolumeUp) {
    if (audio.volume() < 1) audio.setVolume(stepVolume(audio.volume(), +1));
    return false;  // the device hears it too
  }
  if (e.keyName == rt::KeyName::VolumeDown) {
    if (audio.volume() > 0) audio.setVolume(stepVolume(audio.volume(), -1));
    return false;
  }
  if (e.keyName != rt::KeyName::Back) return true;

  // The sign-in panel goes first and the press goes on, as the gem gift's
  // bubble does in the game.
  bool closed = false;
  if (friendPanel.group && friendPanel.isActive) {
    hideFriend();
    app_.data.SP = 0.5;
    closed = true;
  }
  // The top box or panel closes; with nothing open the exit question comes.
  closed = app_.rt.stage().overlayStack().back() || closed;
  if (view) view->alpha = 1;
  if (closed) return true;
  Tips& tips = app_.module<Tips>();
  if (tips.isOpen())
    tips.removeTips();
  else
    quitGame();
  return true;
}

}  // namespace tz
