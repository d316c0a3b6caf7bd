/*
 * Builds, shows and tears down two modal boxes on the stage's overlay layer. Both kinds share one
 * body builder and one full-area touch cover, and each registers an entry on the overlay stack.
 * That entry decides whether a box counts as up, so showing pushes it last, once the views exist,
 * and closing pops it first. A tap or the back key can run the caller's step; the entry's dismiss
 * action only closes.
 */
#include "shell/popup.h"

#include <algorithm>

namespace tz {

namespace {
// Smallest cover size; a larger content area widens it, so 568 x 320 gets a 568 x 360 cover.
constexpr float kCoverW = 480, kCoverH = 360;
// Where the text starts inside the box.
constexpr float kTextLeft = 35, kTextTop = 45;
// Room under the text: the OK box's bottom margin, and the question box's
// buttons (centred 48 above the bottom edge, 45 * 0.75 high) with a gap.
constexpr float kOKFoot = 24, kYesNoFoot = 48 + 17 + 8;
}

// The boxes reach the app through these back pointers, so a Popup has to stay at one address: a
// copy's boxes would still point at the first one.
Popup::Popup(App& app) : app_(app) {
  OK.p_ = this;
  YesNo.p_ = this;
}

// h is read and written: the caller passes the wanted height and gets back the one used, which the
// question box needs to place its buttons.
void Popup::makeBody(rt::Group& g, float w, float& h, float foot, const std::string& s,
                     std::shared_ptr<rt::ImageRect>& box, std::shared_ptr<rt::Text>& text) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  box = rt::newImageRect(&g, "PNG/helpBox310x230.png", w, h);
  box->name = "popupBox";
  const float wrapW = 0.8f * w;
  text = rt::newText(&g, s, 0, 0, app_.myFont.name[3], app_.myFont.size + 10);
  text->anchorX = 0;
  text->anchorY = 0;
  text->setWrapBox(wrapW, 0);
  text->color = rt::Color::rgb(0.35f, 0, 0.35f);
  // Our fonts run wider than the ones the sizes were chosen for: the box
  // grows until the text ends above the buttons (or the bottom margin).
  const float textH = text->height();
  // The text is measured with an open height first, since this call fixes the height and must not
  // cut off longer text.
  text->setWrapBox(wrapW, std::max(0.8f * h, textH));
  // With h 230, text 200 high and foot 24, the box grows to 45 + 200 + 24 = 269. On a 320-high
  // stage it stops at 316, even if the text needs more.
  h = std::min(std::max(h, kTextTop + textH + foot), st.contentHeight() - 4);
  box->setSize(w, h);
  box->x = cx;
  box->y = cy;
  text->x = cx - w / 2 + kTextLeft;
  text->y = cy - h / 2 + kTextTop;
}

std::shared_ptr<rt::Rect> Popup::makeCover(rt::Group& g) {
  rt::Stage& st = app_.rt.stage();
  // The cover takes every tap on the content area, also on a 568-wide screen.
  const float w = std::max(kCoverW, st.contentWidth()), h = std::max(kCoverH, st.contentHeight());
  return rt::newHitRect(&g, st.contentWidth() / 2, st.contentHeight() / 2, w, h);
}

bool Popup::OKBox::isShowing() const {
  return p_ && p_->app_.rt.stage().overlayStack().contains(entry_);
}

bool Popup::YesNoBox::isShowing() const {
  return p_ && p_->app_.rt.stage().overlayStack().contains(entry_);
}

void Popup::OKBox::show(float width, float height, const std::string& s, Step onClose) {
  if (isShowing()) return;
  Popup& p = *p_;
  rt::Group& layer = p.app_.rt.stage().overlays();
  group = rt::newGroup(&layer);
  group->name = "popupOK";
  p.makeBody(*group, width, height, kOKFoot, s, box, text);
  cover = p.makeCover(*group);
  // Added after the body, so a tap on the box itself counts too. Every phase is consumed, but only
  // the release closes.
  cover->setTouchListener([&p](rt::TouchEvent& e) {
    if (e.phase == rt::TouchPhase::Ended) p.tapOK();
    return true;
  });
  onClose_ = std::move(onClose);
  group->toFront();
  entry_ = p.app_.rt.stage().overlayStack().push({.name = "popupOK",
                                                  .back = [&p] { p.tapOK(); },
                                                  .view = group,
                                                  .dismiss = [&p] { p.closeOK(); }});
}

void Popup::OKBox::showAlone(float width, float height, const std::string& s) {
  // Checked here as well as in show(): otherwise an ordinary box already up would be marked alone.
  if (isShowing()) return;
  show(width, height, s);
  alone_ = true;
}

void Popup::tapOK() {
  if (!OK.isShowing()) return;
  // Taken out before closing, because closeOK() clears it. Running it last lets the step open
  // another OK box.
  Step step = std::move(OK.onClose_);
  closeOK();
  if (step) step();
}

void Popup::closeOK() {
  if (!OK.isShowing()) return;
  app_.rt.stage().overlayStack().pop(OK.entry_);
  OK.entry_ = 0;
  // The box may be closed from its own handler: keep it alive until that returns.
  app_.rt.post([keep = OK.group] {});
  if (OK.group) OK.group->removeSelf();
  OK.group.reset();
  OK.box.reset();
  OK.text.reset();
  OK.cover.reset();
  OK.onClose_ = nullptr;
  OK.alone_ = false;
}

void Popup::YesNoBox::show(float width, float height, const std::string& s, YesNoKind kind,
                           Step onYes, Step onNo) {
  if (isShowing()) return;
  Popup& p = *p_;
  App& app = p.app_;
  rt::Stage& st = app.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  sheet = rt::newImageSheet("PNG/btnYesNo.png", 80, 45, 2, 80, 90);
  group = rt::newGroup(&st.overlays());
  group->name = "popupYesNo";
  group->toFront();
  blocker = p.makeCover(*group);
  blocker->setTouchListener([](rt::TouchEvent&) { return block(); });
  p.makeBody(*group, width, height, kYesNoFoot, s, box, text);

  // Uses the height makeBody() returned: at 269 on a 320-high stage the buttons sit at 160 + 134.5
  // - 48 = 246.5.
  const float buttonY = cy + height / 2 - 48;
  auto look = [&](const std::string& label, float size) {
    rt::ButtonLook l = rt::sheetLook(sheet, 80, 45);
    l.label = label;
    l.font = app.myFont.name[3];
    l.fontSize = size;
    l.emboss = true;
    return l;
  };
  // YES leaves the box up; onYes has to call closeYesNo() if it should go.
  yes = rt::newButton(group.get(), look("YES", app.myFont.size + 12), cx - 38, buttonY,
                      [onYes](rt::Button&) {
                        if (onYes) onYes();
                      });
  const bool isNo = kind == YesNoKind::No;
  // Shared by the second button and the back key. A given onNo replaces the closing, so it must
  // close the box itself.
  Step second = [&p, onNo] {
    if (onNo) onNo();
    else p.closeYesNo();
  };
  no = rt::newButton(group.get(),
                     look(isNo ? "NO" : "CANCEL", app.myFont.size + (isNo ? 12 : 5)), cx + 38,
                     buttonY, [second](rt::Button&) { second(); });
  yes->xScale = yes->yScale = 0.75f;
  no->xScale = no->yScale = 0.75f;
  entry_ = st.overlayStack().push({.name = "popupYesNo",
                                   .back = second,
                                   .view = group,
                                   .dismiss = [&p] { p.closeYesNo(); }});
}

void Popup::closeYesNo() {
  if (!YesNo.isShowing()) return;
  app_.rt.stage().overlayStack().pop(YesNo.entry_);
  YesNo.entry_ = 0;
  // Keeps the group, and the buttons whose handler may be running, alive until the posted task is
  // done.
  app_.rt.post([keep = YesNo.group] {});
  if (YesNo.group) YesNo.group->removeSelf();
  YesNo.group.reset();
  YesNo.blocker.reset();
  YesNo.box.reset();
  YesNo.text.reset();
  YesNo.yes.reset();
  YesNo.no.reset();
  YesNo.sheet.reset();
}

}  // namespace tz
