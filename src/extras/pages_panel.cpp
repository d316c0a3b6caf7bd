/*
 * Builds the common frame of a paged overlay panel and hands its parts back to the caller. The
 * caller fills in the pages and the arrows' handlers; only the X is wired here.
 */
#include "extras/pages_panel.h"

#include "extras/scenes.h"

namespace tz {

// Positions are relative to the group, which sits at the middle of the content area.
PagesPanel newPagesPanel(App& app, const std::string& name, float boardAlpha, float nextX,
                         float nextAlpha, Step onClose) {
  PagesPanel p;
  rt::Stage& st = app.rt.stage();
  p.group = rt::newGroup(&st.overlays());
  p.group->name = name;
  p.group->x = st.contentWidth() / 2;
  p.group->y = st.contentHeight() / 2;
  rt::Group* g = p.group.get();
  auto board = rt::newImageRect(g, "PNG/darkblue400x290.png", 380, 270);
  board->alpha = boardAlpha;

  IconControl x = makeCloseControl(app, *g, 190, -135, std::move(onClose));
  p.close = x.button;
  p.close->alpha = 0.85f;
  // Replaces the generic name that makeCloseControl gave the button.
  p.close->name = name + ":close";
  x.icon->alpha = 0.85f;
  p.closeMark = x.icon;

  p.sheet = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  rt::ButtonLook arrow = rt::sheetLook(p.sheet, 50, 50, 2, 5);
  p.next = rt::newButton(g, arrow, nextX, 0);
  p.next->alpha = nextAlpha;
  p.next->name = name + ":next";
  p.back = rt::newButton(g, arrow, -190, 0);
  // Both arrows share one look, so this one is turned to point the other way.
  p.back->rotation = 180;
  p.back->alpha = 0;
  p.back->name = name + ":back";
  return p;
}

rt::SoundHandle panelTapSound(App& app) {
  if (!app.data.SFX) return nullptr;
  auto it = app.sceneState.sounds.find("tapAudio");
  return it != app.sceneState.sounds.end() ? it->second : nullptr;
}

rt::ButtonLook iconLinkLook() {
  rt::ButtonLook l;
  l.upFile = l.overFile = "PNG/transparent.png";
  l.width = l.height = 100;
  return l;
}

}  // namespace tz
