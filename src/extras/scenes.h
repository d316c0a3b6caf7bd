// What the settings and Tips & More scenes share: the two cross-promotion
// panels (one of each for the run), the feedback mail and the look of their
// icon buttons; and the registration of both scenes.
#pragma once

#include <memory>
#include <string>

#include "extras/moregames.h"
#include "extras/vornwick.h"
#include "shell/app.h"

namespace tz {

struct ExtrasPanels {
  explicit ExtrasPanels(App& app) : moregames(app), vornwick(app) {}
  MoreGames moregames;
  Vornwick vornwick;
};

// The feedback mail, behind the network and simulator guards.
void sendFeedback(App& app);

// The back key over a box of its own on a settings scene (a link nothing
// opened): the box goes alone, and the lift of that press does nothing more.
class AloneBoxKey {
 public:
  // True when the key was taken.
  bool take(App& app, const rt::KeyEvent& e);

 private:
  bool wentOnDown_ = false;  // a press's down closed a box alone
};

// One round icon button of a scene: the button, the icon on it and its label.
struct IconControl {
  rt::ButtonPtr button;
  std::shared_ptr<rt::Sprite> icon;
  std::shared_ptr<rt::Text> label;
  bool isActive = true;
};
IconControl makeIconControl(App& app, rt::Group& parent, const rt::SheetPtr& sheet, float x,
                            float y, int iconFrame, const std::string& label,
                            std::function<void()> action);
// The round X of a scene, with its cross.
IconControl makeCloseControl(App& app, rt::Group& parent, float x, float y,
                             std::function<void()> action);

}  // namespace tz
