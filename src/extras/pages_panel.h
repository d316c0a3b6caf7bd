// The frame the more-games and about panels share: a dimmed board in the
// middle of the overlays with an X in its corner and two page arrows.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

struct PagesPanel {
  rt::GroupPtr group;
  rt::SheetPtr sheet;
  rt::ButtonPtr close, next, back;  // back starts hidden, at alpha 0
  rt::ObjectPtr closeMark;
};

// name: the group's name and the buttons' prefix ("name:close", ...).
PagesPanel newPagesPanel(App& app, const std::string& name, float boardAlpha, float nextX,
                         float nextAlpha, Step onClose);
// The tap sound the panels play on a page turn; null while sound effects are off.
rt::SoundHandle panelTapSound(App& app);
// The invisible 100 x 100 button laid over a page's icon.
rt::ButtonLook iconLinkLook();

}  // namespace tz
