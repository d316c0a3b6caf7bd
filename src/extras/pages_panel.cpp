/*
 * Builds the shared board with its X and arrows, and runs the panel's life from opening to
 * removal. openFrame makes the objects and stores the two steps, the deriving panel adds its
 * pages, and pushEntry makes it count as open. close and back choose a step and then go through
 * removePanel, which resets the state for the next opening.
 */
#include "extras/pages_panel.h"

#include "extras/scenes.h"

namespace tz {

PagesPanel::~PagesPanel() {
  if (group_) group_->removeSelf();
}

// The stack is asked instead of a flag of the panel's own, so the answer is still false between
// openFrame and pushEntry.
bool PagesPanel::isOpen() const { return app_.rt.stage().overlayStack().contains(overlay_); }

void PagesPanel::openFrame(float boardAlpha, float nextX, float nextAlpha, Step onClose, Step onBack) {
  // An earlier opening is dropped with neither of its steps run.
  if (isOpen()) removePanel();
  // The sound is looked up once per opening; a change of the effects setting while the panel is up
  // counts from the next opening.
  tap_ = nullptr;
  if (app_.data.SFX) {
    auto it = app_.sceneState.sounds.find("tapAudio");
    if (it != app_.sceneState.sounds.end()) tap_ = it->second;
  }
  onClose_ = std::move(onClose);
  onBack_ = std::move(onBack);

  rt::Stage& st = app_.rt.stage();
  group_ = rt::newGroup(&st.overlays());
  group_->name = name_;
  group_->x = st.contentWidth() / 2;
  group_->y = st.contentHeight() / 2;
  rt::Group* g = group_.get();
  auto board = rt::newImageRect(g, "PNG/darkblue400x290.png", 380, 270);
  board->alpha = boardAlpha;

  IconControl x = makeCloseControl(app_, *g, 190, -135, [this] { close(); });
  close_ = x.button;
  close_->alpha = 0.85f;
  close_->name = name_ + ":close";
  x.icon->alpha = 0.85f;
  closeMark_ = x.icon;

  sheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  rt::ButtonLook arrow = rt::sheetLook(sheet_, 50, 50, 2, 5);
  next_ = rt::newButton(g, arrow, nextX, 0);
  next_->alpha = nextAlpha;
  next_->name = name_ + ":next";
  // The back arrow shares the next arrow's look, turned by 180 degrees, and starts out invisible.
  back_ = rt::newButton(g, arrow, -190, 0);
  back_->rotation = 180;
  back_->alpha = 0;
  back_->name = name_ + ":back";
}

void PagesPanel::pushEntry() {
  overlay_ = app_.rt.stage().overlayStack().push({.name = name_,
                                                  .back = [this] { back(); },
                                                  .blocksInput = true,
                                                  .view = group_,
                                                  .letThrough = {}});
}

void PagesPanel::playTap() {
  if (tap_) app_.rt.audio().play(tap_);
}

void PagesPanel::close() {
  if (!isOpen()) return;
  // The step is moved out first because removePanel clears both steps. It runs last, when the
  // panel is already gone, so it may open the panel again.
  Step s = std::move(onClose_);
  removePanel();
  if (s) s();
}

void PagesPanel::back() {
  if (!isOpen()) return;
  Step s = onBack_ ? std::move(onBack_) : std::move(onClose_);
  removePanel();
  if (s) s();
}

void PagesPanel::removePanel() {
  // The entry goes first, so isOpen is false while the rest is taken down. forgetPages comes last
  // and lets the deriving panel drop its own handles.
  app_.rt.stage().overlayStack().pop(overlay_);
  overlay_ = 0;
  if (group_) {
    app_.rt.post([keep = group_] {});  // may go from its own button's handler
    group_->removeSelf();
  }
  group_ = nullptr;
  close_ = next_ = back_ = nullptr;
  closeMark_ = nullptr;
  sheet_ = nullptr;
  tap_ = nullptr;
  onClose_ = onBack_ = nullptr;
  page_ = 0;
  forgetPages();
}

rt::ButtonLook iconLinkLook() {
  rt::ButtonLook l;
  l.upFile = l.overFile = "PNG/transparent.png";
  l.width = l.height = 100;
  return l;
}

}  // namespace tz
