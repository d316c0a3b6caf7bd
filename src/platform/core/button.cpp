/*
 * Builds a touchable group from two stacked faces and a text label, and shows one face at a time.
 * The constructor installs handle() as the group's touch listener: Began starts tracking and
 * captures the touch, Moved switches faces as the finger crosses the edge, and Ended or Cancelled
 * stops tracking. Only an Ended inside the box runs the release action. All geometry is centred on
 * the group's origin.
 */
#include "platform/core/button.h"

#include "platform/core/stage.h"

namespace rt {

namespace {
ObjectPtr makeFace(const ButtonLook& look, bool over) {
  if (look.sheet) {
    auto s = std::make_shared<Sprite>(look.sheet);
    s->setFrame(over ? look.overFrame : look.upFrame);
    if (look.width > 0 && look.height > 0) s->setSize(look.width, look.height);
    return s;
  }
  // Without a pressed image the up image serves for both states, so a press then shows only in the
  // label colour.
  const std::string& file = over && !look.overFile.empty() ? look.overFile : look.upFile;
  return std::make_shared<ImageRect>(file, look.width, look.height);
}
}  // namespace

ButtonLook sheetLook(SheetPtr sheet, float w, float h, int upFrame, int overFrame) {
  ButtonLook l;
  l.sheet = std::move(sheet);
  l.upFrame = upFrame;
  l.overFrame = overFrame;
  l.width = w;
  l.height = h;
  return l;
}

Button::Button(const ButtonLook& look)
    : Group(ObjectKind::Button),
      labelColor_(look.labelColor),
      labelOverColor_(look.labelOverColor) {
  up_ = makeFace(look, false);
  over_ = makeFace(look, true);
  // A look without a size takes it from the up face, so the faces must be made first.
  w_ = look.width > 0 ? look.width : up_->width();
  h_ = look.height > 0 ? look.height : up_->height();
  insert(up_);
  insert(over_);
  over_->isVisible = false;
  label_ = std::make_shared<Text>(look.label, look.font, look.fontSize);
  label_->align = TextAlign::Center;
  label_->color = look.labelColor;
  label_->embossed = look.emboss;
  insert(label_);
  setTouchListener([this](TouchEvent& e) { return handle(e); });
}

void Button::setLabel(const std::string& s) { label_->setText(s); }

std::string Button::label() const { return label_->text(); }

bool Button::hitsPoint(Point content) const {
  // A transform that cannot be inverted, such as a scale of 0, gives NAN here; every comparison
  // below is then false and nothing is hit.
  Point l = contentToLocal(content);  // origin at the centre
  return l.x >= -w_ / 2 && l.x <= w_ / 2 && l.y >= -h_ / 2 && l.y <= h_ / 2;
}

void Button::showPressed(bool on) {
  pressed_ = on;
  up_->isVisible = !on;
  over_->isVisible = on;
  label_->color = on ? labelOverColor_ : labelColor_;
}

bool Button::handle(TouchEvent& e) {
  if (e.phase == rt::TouchPhase::Began) {
    tracking_ = true;
    if (e.stage) e.stage->captureTouch(e.id, self());
    showPressed(true);
    if (onPress) {
      // Runs a copy, because the action may assign a new onPress while it is running.
      auto fn = onPress;
      fn(*this);
    }
    return true;
  }
  if (!tracking_) return false;  // a slide that began elsewhere passes over
  bool inside = hitsPoint({e.x, e.y});
  if (e.phase == rt::TouchPhase::Moved) {
    showPressed(inside);
    return true;
  }
  if (e.phase == rt::TouchPhase::Ended || e.phase == rt::TouchPhase::Cancelled) {
    // Tracking and the pressed look are reset before the action runs, so the action finds the
    // button already released.
    tracking_ = false;
    showPressed(false);
    if (e.phase == rt::TouchPhase::Ended && inside && onRelease) {
      auto fn = onRelease;  // the action may replace itself or remove the button
      auto keep = self();
      fn(*this);
    }
    return true;
  }
  return false;
}

ButtonPtr newButton(Group* parent, const ButtonLook& look, float x, float y,
                    std::function<void(Button&)> onRelease) {
  auto b = std::make_shared<Button>(look);
  b->x = x;
  b->y = y;
  b->onRelease = std::move(onRelease);
  if (parent) parent->insert(b);
  return b;
}

}  // namespace rt
