// The buttons the lobbies, the Google Play panel and the network's views are
// made of: a labelled button on a sheet, the same with a small icon before
// its label, and a round close button with its X glyph.
#pragma once

#include <functional>
#include <string>

#include "platform/core/button.h"
#include "platform/core/display.h"

namespace tz {

struct LabelLook {
  rt::SheetPtr sheet;
  float width = 200, height = 60;
  std::string font;
  float fontSize = 0;
  bool emboss = false;
};

// A button whose label is drawn on it; a null action makes it inert.
rt::ButtonPtr labelButton(rt::Group& parent, const LabelLook& look, const std::string& label,
                          float x, float y, std::function<void()> action);

// A labelled button with an icon of iconSheet's frame at its left; the label
// moves right to leave the icon its place.
rt::ButtonPtr iconButton(rt::Group& parent, const LabelLook& look, const std::string& label,
                         float x, float y, const rt::SheetPtr& iconSheet, int iconFrame,
                         float iconAlpha, std::function<void()> action);

// A round close button (frames up and over of the sheet) with the sheet's
// glyph frame drawn over it.
struct CloseButton {
  rt::ButtonPtr button;
  std::shared_ptr<rt::Sprite> glyph;
};
CloseButton closeButton(rt::Group& parent, const rt::SheetPtr& sheet, int up, int over, int glyph,
                        float size, float x, float y, std::function<void(rt::Button&)> onRelease);

}  // namespace tz
