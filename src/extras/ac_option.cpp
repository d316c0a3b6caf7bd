/*
 * Runs the settings scene: a sound switch with three states, two panels, links to web pages,
 * feedback and the restore of purchases. create builds the controls, enter and exit put the Back
 * key listener on and off, and each button action first asks its control's isActive. Opening a
 * panel hides and locks the scene; the panel then calls back to unlock it or to go to the menu.
 * The close button, the Back key and a panel's way to the menu meet in leave, which saves only
 * when the sound setting was changed.
 */
#include "extras/ac_option.h"

#include <algorithm>

#include "shell/popup.h"

namespace tz {

namespace {

constexpr int kThemeChannel = 1;

// A text link: a transparent button over a plate, with its label.
IconControl makeLink(App& app, rt::Group& parent, const char* plate, float plateW, float buttonW,
                     float x, float y, const std::string& label, float plateAlpha,
                     std::function<void()> action) {
  IconControl c;
  auto p = rt::newImageRect(&parent, plate, plateW, 28);
  p->x = x;
  p->y = y;
  p->alpha = plateAlpha;
  // The button itself is invisible and, at 40, higher than the 28 of the plate, so a touch
  // slightly above or below the plate counts too.
  rt::ButtonLook look;
  look.upFile = look.overFile = "PNG/transparent.png";
  look.width = buttonW;
  look.height = 40;
  c.button = rt::newButton(&parent, look, x, y, [action](rt::Button&) { action(); });
  c.button->name = "link:" + label;
  c.label = rt::newText(&parent, label, x, y, app.myFont.name[3], float(app.myFont.size + 4));
  c.label->align = rt::TextAlign::Center;
  // Leaves 12 of the plate's width free: a label on the 150 plate gets at most 138.
  rt::shrinkToWidth(*c.label, plateW - 12);
  return c;
}

}  // namespace

AcOption::AcOption(App& app, std::shared_ptr<ExtrasPanels> panels)
    : app_(app), panels_(std::move(panels)) {}

// The scene manager may outlive the app at shutdown: a scene lets go of
// everything in its exit and destroy events, never in its destructor.
AcOption::~AcOption() = default;

// After exit the handle is already 0 and nothing happens; this covers a destroy that comes with
// the listener still on.
void AcOption::destroy() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
}

void AcOption::create(rt::Group& view) {
  rt::Stage& st = app_.rt.stage();
  content_ = rt::newGroup(&view);
  content_->name = "acOption";
  content_->x = st.contentWidth() / 2;
  content_->y = st.contentHeight() / 2;
  rt::Group& g = *content_;
  auto back = rt::newImageRect(&g, "PNG/darkblue320x140.png", 380, 240);
  back->alpha = 0.45f;
  auto title = rt::newText(&g, "Settings & More", 0, -80, app_.myFont.name[3],
                           float(app_.myFont.size + 16));
  title->align = rt::TextAlign::Center;
  title->name = "acOption:title";

  auto sheet = rt::newImageSheet("PNG/btnSetting.png", 60, 60, 9, 180, 180);
  sound_ = makeIconControl(app_, g, sheet, -135, -5, 5, "Sound On", [this] { toggleSound(); });
  games_ = makeIconControl(app_, g, sheet, -45, -5, 9, "Games", [this] { showMoreGames(); });
  feedback_ = makeIconControl(app_, g, sheet, 45, -5, 7, "Feedback", [this] { feedback(); });
  about_ = makeIconControl(app_, g, sheet, 135, -5, 4, "More", [this] { showAbout(); });
  close_ = makeCloseControl(app_, g, 165, -95, [this] { closeScene(); });
  maker_ = makeLink(app_, g, "PNG/blue150x28.png", 150, 150, -100, 90, "Vornwick Games", 0.35f,
                    [this] { openMakerSite(); });
  // Without purchases restore_ stays an empty control, which the loops over all the controls below
  // still visit.
  if (app_.flags.isIAP)
    restore_ = makeLink(app_, g, "PNG/blue80x28.png", 80, 80, 27, 90, "Restore", 0.35f,
                        [this] { askRestore(); });
  privacy_ = makeLink(app_, g, "PNG/blue100x28.png", 100, 100, 130, 90, "Privacy Policy", 0.35f,
                      [this] { openPrivacy(); });
  // The button was built as Sound On whatever the saved setting; this brings icon and label in
  // line with it.
  showSoundState();
}

void AcOption::enter() {
  hasChanged = false;
  if (app_.storeBuild.hasBackKey() && !keyListener_)
    keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
}

void AcOption::exit() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  // Panels close with the scene; their close step would reach a purged scene.
  if (panels_->vornwick.vornwickOpen()) panels_->vornwick.remove();
  if (panels_->moregames.isOpen()) panels_->moregames.removeMore();
  for (IconControl* c : {&sound_, &games_, &feedback_, &about_, &close_, &maker_, &restore_,
                         &privacy_})
    *c = IconControl{};
}

// Music alone does not count: with SFX off the state is SoundOff even when MFX is still on.
AcOption::SoundState AcOption::soundState() const {
  if (app_.data.SFX && app_.data.MFX) return SoundState::SoundOn;
  if (app_.data.SFX) return SoundState::MusicOff;
  return SoundState::SoundOff;
}

void AcOption::showSoundState() {
  if (!sound_.button) return;
  switch (soundState()) {
    case SoundState::SoundOn:
      sound_.icon->setFrame(5);
      sound_.label->setText("Sound On");
      break;
    case SoundState::MusicOff:
      sound_.icon->setFrame(8);
      sound_.label->setText("Music Off");
      break;
    case SoundState::SoundOff:
      sound_.icon->setFrame(6);
      sound_.label->setText("Sound Off");
      break;
  }
}

// Steps through Sound On, Music Off, Sound Off and back to Sound On. The first step clears MFX,
// the second SFX, and the third sets both, so music comes back together with the effects. The
// change is saved only in leave.
void AcOption::toggleSound() {
  if (!sound_.isActive) return;
  rt::Audio& audio = app_.rt.audio();
  switch (soundState()) {
    case SoundState::MusicOff:
      app_.data.SFX = false;
      break;
    case SoundState::SoundOn:
      audio.stop(0);
      app_.data.MFX = false;
      break;
    case SoundState::SoundOff: {
      app_.data.SFX = true;
      app_.data.MFX = true;
      const auto playing = audio.playingChannels();
      const bool themeOn =
          std::find(playing.begin(), playing.end(), kThemeChannel) != playing.end();
      // Music kept on through Sound Off is already playing: a second start
      // would restart it from the top.
      if (app_.themeAudio && !themeOn) audio.play(app_.themeAudio, kThemeChannel, -1);
      break;
    }
  }
  showSoundState();
  hasChanged = true;
}

// Hides the scene behind a panel. isActive is cleared as well because the action methods go by
// that flag, not by what is visible.
void AcOption::lockScene() {
  if (content_) content_->alpha = 0;
  for (IconControl* c : {&sound_, &games_, &feedback_, &about_, &close_, &maker_, &restore_,
                         &privacy_})
    c->isActive = false;
}

void AcOption::unlockScene() {
  if (content_) content_->alpha = 1;
  for (IconControl* c : {&sound_, &games_, &feedback_, &about_, &close_, &maker_, &restore_,
                         &privacy_})
    c->isActive = true;
}

void AcOption::showMoreGames() {
  if (!games_.isActive) return;
  lockScene();
  // The first callback is for a panel that closes back to this scene, the second for one that goes
  // on to the menu.
  panels_->moregames.showNow([this] { unlockScene(); }, [this] { backToMenu(); });
}

void AcOption::showAbout() {
  if (!about_.isActive) return;
  lockScene();
  panels_->vornwick.showNow([this] { unlockScene(); }, [this] { backToMenu(); });
}

void AcOption::feedback() {
  if (feedback_.isActive) sendFeedback(app_);
}

// Gives false, after a notice, when there is no connection; true means only that the address was
// handed over, not that a page opened.
bool AcOption::openLink(const std::string& url) {
  if (!app_.myDevice.networkConnection()) {
    app_.popup().OK.show(260, 190, kNotConnectedText);
    return false;
  }
  app_.rt.native().openURL(url);
  return true;
}

void AcOption::openPrivacy() {
  if (privacy_.isActive) openLink(app_.settings.privacyPageAddress);
}

void AcOption::openMakerSite() {
  if (maker_.isActive) openLink(app_.settings.makerSiteAddress);
}

void AcOption::askRestore() {
  if (!restore_.isActive) return;
  // The isPro text leaves out the part about ads, so its box is 260 high instead of 290.
  if (app_.flags.isPro)
    app_.popup().YesNo.show(380, 260,
                            "\nAre you sure you want to restore? Only do this if you purchased "
                            "permanent Powerups but they're not showing up.",
                            1, [this] { restoreNow(); });
  else
    app_.popup().YesNo.show(380, 290,
                            "\nAre you sure you want to restore? Only do this if you purchased "
                            "permanent Powerups but they're not showing up, or if you removed ads "
                            "but they still show up.",
                            1, [this] { restoreNow(); });
}

void AcOption::restoreNow() {
  app_.popup().closeYesNo();
  if (!app_.myDevice.networkConnection()) {
    app_.popup().OK.show(260, 190, kNotConnectedText);
    return;
  }
  if (app_.myDevice.isSimulator) {
    app_.popup().OK.show(230, 180, kSimulatorOnlyText);
    return;
  }
  // Whatever comes back reaches the store's transaction listener.
  app_.rt.store().restore();
}

void AcOption::leave() {
  // The cross-fade takes 400 ms, in which another tap or the Back key could ask to leave again;
  // the flag lets only the first request save and change scenes.
  if (leaving_) return;
  leaving_ = true;
  if (hasChanged) app_.saveData();
  app_.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

void AcOption::closeScene() {
  if (close_.isActive) leave();
}

// Works while a panel has the scene locked: it calls leave directly, since closeScene would refuse
// with close_.isActive false.
void AcOption::backToMenu() {
  if (panels_->vornwick.vornwickOpen()) panels_->vornwick.remove();
  if (panels_->moregames.isOpen()) panels_->moregames.removeMore();
  app_.popup().closeOK();
  app_.popup().closeYesNo();
  leave();
}

bool AcOption::onKeyEvent(const rt::KeyEvent& e) {
  if (e.keyName == rt::KeyName::Back) {
    if (aloneBox_.take(app_, e)) return true;
    // The top overlay closes through its own back first; whatever was up,
    // the key then leaves this scene with nothing left open.
    app_.rt.stage().overlayStack().back();
    backToMenu();
  }
  return true;  // every key stops here, the volume keys too
}

}  // namespace tz
