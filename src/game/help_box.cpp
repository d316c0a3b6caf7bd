/*
 * Shows one text box over the game and takes it down again. show() closes an earlier box, builds
 * the picture, the text and a large transparent button in one group, and registers that group on
 * the overlay stack. entry_ ties the box to the stack, and close() does its work while that entry
 * is there.
 */
#include "game/help_box.h"

#include "game/game_visit.h"
#include "shell/app.h"

namespace tz {

bool HelpBox::isShowing() const { return app.rt.stage().overlayStack().contains(entry_); }

void HelpBox::close() {
  if (!isShowing()) return;
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  // The button first, the image last, then the group.
  if (button) button->removeSelf();
  if (text) text->removeSelf();
  if (image) image->removeSelf();
  if (group) group->removeSelf();
  button.reset();
  text.reset();
  image.reset();
  group.reset();
}

rt::GroupPtr HelpBox::show(float width, float height, const std::string& s, Step onBack) {
  close();
  const float W = g.screen.W, H = g.screen.H;
  // Without a local group the box hangs on the stage's own overlay group instead.
  rt::Group* parent = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  group = rt::newGroup(parent);
  image = rt::newImageRect(group.get(), "PNG/helpBox310x230.png", width, height);
  image->x = W / 2;
  image->y = H / 2;
  text = rt::newText(group.get(), s, 0, 0, app.myFont.name[3], float(app.myFont.size + 10));
  // Centred across the box: 35 in from the left with a box 0.8 wide left
  // the lines touching the right edge.
  text->anchorX = 0.5f;
  text->anchorY = 0;
  text->align = rt::TextAlign::Center;
  text->x = W / 2;
  // The text starts 35 below the top edge of the box: with a height of 230 that is 80 above the
  // centre.
  text->y = H / 2 - height / 2 + 35;
  text->setWrapBox(width * 0.8f, height * 0.8f);
  text->color = rt::Color::rgb(0, 0, 0.49f);
  rt::ButtonLook look;
  look.upFile = "PNG/transparent.png";
  look.overFile = "PNG/transparent.png";
  look.width = 480;
  look.height = 360;
  button = rt::newButton(group.get(), look, W / 2, H / 2, [this](rt::Button&) { close(); });
  group->toFront();
  // A given onBack runs in place of close(), so it has to close the box itself if the box is to
  // go.
  entry_ = app.rt.stage().overlayStack().push(
      {.name = "help box",
       .back = onBack ? std::move(onBack) : Step([this] { close(); }),
       .view = group,
       .owner = g.owner});
  return group;
}

}  // namespace tz
