/*
 * Builds buttons from caller-supplied sheets and returns them to the caller, with iconButton
 * resting on labelButton for the button itself and adding an icon beside it.
 */
#include "match/panel_buttons.h"

namespace tz {

rt::ButtonPtr labelButton(rt::Group& parent, const LabelLook& look, const std::string& label,
                          float x, float y, std::function<void()> action) {
  rt::ButtonLook l;
  l.sheet = look.sheet;
  l.width = look.width;
  l.height = look.height;
  l.label = label;
  l.font = look.font;
  l.fontSize = look.fontSize;
  l.emboss = look.emboss;
  return rt::newButton(&parent, l, x, y, [action = std::move(action)](rt::Button&) {
    // Calling an empty std::function would throw, so a null action is tested on each tap.
    if (action) action();
  });
}

rt::ButtonPtr iconButton(rt::Group& parent, const LabelLook& look, const std::string& label,
                         float x, float y, const rt::SheetPtr& iconSheet, int iconFrame,
                         float iconAlpha, std::function<void()> action) {
  auto b = labelButton(parent, look, label, x, y, std::move(action));
  // Shifted clear of the icon, and no wider than the face right of it.
  if (auto l = b->labelText()) {
    // On a 200-wide face with its label centred, the label gets at most 156, from x - 64 to x +
    // 92; the icon spans x - 98 to x - 70.
    l->x += 14;
    rt::shrinkToWidth(*l, look.width - 44);
  }
  auto icon = rt::newSprite(&parent, iconSheet);
  icon->setSize(28, 28);
  icon->setFrame(iconFrame);
  icon->x = x - 84;
  icon->y = y;
  icon->alpha = iconAlpha;
  return b;
}

CloseButton closeButton(rt::Group& parent, const rt::SheetPtr& sheet, int up, int over, int glyph,
                        float size, float x, float y, std::function<void(rt::Button&)> onRelease) {
  rt::ButtonLook l;
  l.sheet = sheet;
  l.upFrame = up;
  l.overFrame = over;
  l.width = l.height = size;
  CloseButton c;
  c.button = rt::newButton(&parent, l, x, y, std::move(onRelease));
  // The glyph is the button's sibling, so moving or hiding the button must be repeated on it.
  c.glyph = rt::newSprite(&parent, sheet);
  c.glyph->setSize(size, size);
  c.glyph->setFrame(glyph);
  c.glyph->x = x;
  c.glyph->y = y;
  return c;
}

}  // namespace tz
