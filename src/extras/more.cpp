/*
 * Builds a small scene of icon buttons and hands a press on to an overlay panel, the tutorial, the
 * feedback mail or the menu. Before an overlay opens, the scene hides and deactivates its own
 * controls; the overlay gets two steps, one that restores them and one that goes on to the menu.
 * Those steps capture this scene, so exit removes what is still open before the scene goes.
 */
#include "extras/more.h"

#include "extras/tips.h"
#include "shell/popup.h"

namespace tz {

More::More(App& app, std::shared_ptr<ExtrasPanels> panels)
    : app_(app), panels_(std::move(panels)) {}

// The scene manager may outlive the app at shutdown: a scene lets go of
// everything in its exit and destroy events, never in its destructor.
More::~More() = default;

void More::destroy() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
}

void More::create(rt::Group& view) {
  rt::Stage& st = app_.rt.stage();
  content_ = rt::newGroup(&view);
  content_->name = "more";
  content_->x = st.contentWidth() / 2;
  content_->y = st.contentHeight() / 2;
  rt::Group& g = *content_;
  auto back = rt::newImageRect(&g, "PNG/darkblue320x140.png", 380, 220);
  back->alpha = 0.45f;
  auto title =
      rt::newText(&g, "Tips & More", 0, -60, app_.myFont.name[3], float(app_.myFont.size + 16));
  title->align = rt::TextAlign::Center;
  title->name = "more:title";

  auto sheet = rt::newImageSheet("PNG/btnMore.png", 60, 60, 9, 180, 180);
  tips_ = makeIconControl(app_, g, sheet, -135, 20, 3, "Tips", [this] { showTips(); });
  games_ = makeIconControl(app_, g, sheet, -45, 20, 5, "Games", [this] { showMoreGames(); });
  feedback_ = makeIconControl(app_, g, sheet, 45, 20, 6, "Feedback", [this] { feedback(); });
  about_ = makeIconControl(app_, g, sheet, 135, 20, 4, "More", [this] { showAbout(); });
  close_ = makeCloseControl(app_, g, 165, -85, [this] { closeScene(); });
}

void More::enter() {
  // The listener id doubles as the "listening" mark: a nonzero id blocks a second listener, and
  // exit and destroy zero it, so whichever runs second removes nothing.
  if (app_.storeBuild.hasBackKey() && !keyListener_)
    keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) { return onKeyEvent(e); });
}

void More::exit() {
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  // What this scene opened goes with it: no close step reaches a purged scene.
  if (panels_->vornwick.vornwickOpen()) panels_->vornwick.remove();
  if (panels_->moregames.isOpen()) panels_->moregames.removeMore();
  Tips& tips = app_.module<Tips>();
  // The tutorial is a module of the app rather than of this scene, so the flag limits this removal
  // to one opened from here.
  if (tipsOpened_ && tips.isOpen()) tips.removeTips();
  tipsOpened_ = false;
  for (IconControl* c : {&tips_, &games_, &feedback_, &about_, &close_}) *c = IconControl{};
}

// The group is made transparent, not removed, so unlockScene can bring it back as it was. The
// isActive flags are what the show and close actions test, which keeps a second overlay from
// opening over the first.
void More::lockScene() {
  if (content_) content_->alpha = 0;
  for (IconControl* c : {&tips_, &games_, &feedback_, &about_, &close_}) c->isActive = false;
}

void More::unlockScene() {
  tipsOpened_ = false;
  if (content_) content_->alpha = 1;
  for (IconControl* c : {&tips_, &games_, &feedback_, &about_, &close_}) c->isActive = true;
}

void More::showTips() {
  if (!tips_.isActive) return;
  lockScene();
  tipsOpened_ = true;
  app_.module<Tips>().showNow([this] { unlockScene(); }, [this] { backToMenu(); });
}

void More::showMoreGames() {
  if (!games_.isActive) return;
  lockScene();
  panels_->moregames.showNow([this] { unlockScene(); }, [this] { backToMenu(); });
}

void More::showAbout() {
  if (!about_.isActive) return;
  lockScene();
  panels_->vornwick.showNow([this] { unlockScene(); }, [this] { backToMenu(); });
}

void More::feedback() {
  if (feedback_.isActive) sendFeedback(app_);
}

void More::menuNow() {
  // A latch, not cleared once set: backToMenu can run twice for one key press, and the second run
  // must not start another transition.
  if (leaving_) return;
  leaving_ = true;
  app_.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

void More::closeScene() {
  if (close_.isActive) menuNow();
}

// Also handed to the overlays as their back step. The tutorial and the more-games panel are
// removed without their close step, so unlockScene does not light the controls again on the way
// out.
void More::backToMenu() {
  app_.popup().closeOK();
  app_.popup().closeYesNo();
  if (panels_->vornwick.vornwickOpen()) panels_->vornwick.remove();
  if (panels_->moregames.isOpen()) panels_->moregames.removeMore();
  Tips& tips = app_.module<Tips>();
  if (tips.isOpen()) tips.removeTips();
  tipsOpened_ = false;
  menuNow();
}

bool More::onKeyEvent(const rt::KeyEvent& e) {
  if (e.keyName == rt::KeyName::Back) {
    // Asked before anything else is closed, because a box standing alone takes the key and leaves
    // the player in the scene.
    if (aloneBox_.take(app_, e)) return true;
    // The top overlay closes through its own back first; whatever was up,
    // the key then leaves this scene with nothing left open.
    app_.rt.stage().overlayStack().back();
    backToMenu();
  }
  return true;  // every key stops here, the volume keys too
}

}  // namespace tz
