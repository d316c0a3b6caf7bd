/*
 * Supplies the pieces the two scenes share: the key filter for a lone message box, the feedback
 * mail and the builders of the round controls. It also registers both scenes with factories that
 * hold the same pair of panels. The builders return handles to the parts; whether a press counts
 * is left to the action, which looks at isActive.
 */
#include "extras/scenes.h"

#include "extras/ac_option.h"
#include "extras/more.h"
#include "extras/tips.h"
#include "shell/popup.h"

namespace tz {

bool AloneBoxKey::take(App& app, const rt::KeyEvent& e) {
  // A down that closes a box sets the mark, and the up of the same press is then swallowed here,
  // before it could leave the scene. If the box closes on an up event the mark stays false, so the
  // next press is treated as new.
  if (e.phase == rt::KeyPhase::Up && wentOnDown_) {
    wentOnDown_ = false;
    return true;
  }
  wentOnDown_ = false;
  if (!app.popup().OK.alone()) return false;
  app.popup().closeOK();
  wentOnDown_ = e.phase == rt::KeyPhase::Down;
  return true;
}

void sendFeedback(App& app) {
  // The network is tested first, so a simulator without a connection shows the network message.
  // Either box ends the call before a draft is made.
  if (!app.myDevice.networkConnection()) {
    app.popup().OK.show(260, 190, kNotConnectedText);
    return;
  }
  if (app.myDevice.isSimulator) {
    app.popup().OK.show(230, 180, kSimulatorOnlyText);
    return;
  }
  rt::MailDraft mail;
  mail.to = {app.settings.emailVorn};
  mail.subject = "Feedback on Tazzerin";
  mail.body = "Here's my feedback: ";
  app.rt.native().showMail(mail);
}

IconControl makeIconControl(App& app, rt::Group& parent, const rt::SheetPtr& sheet, float x,
                            float y, int iconFrame, const std::string& label,
                            std::function<void()> action) {
  IconControl c;
  rt::ButtonLook look = rt::sheetLook(sheet, 60, 60);
  // The action is copied into the handler, which outlives this call. The icon is made after the
  // button and at the same point, and the label sits 40 below.
  c.button = rt::newButton(&parent, look, x, y, [action](rt::Button&) { action(); });
  c.button->name = "button:" + label;
  c.icon = rt::newSprite(&parent, sheet);
  c.icon->setSize(60, 60);
  c.icon->setFrame(iconFrame);
  c.icon->x = x;
  c.icon->y = y;
  c.label = rt::newText(&parent, label, x, y + 40, app.myFont.name[3],
                        float(app.myFont.size + 6));
  c.label->align = rt::TextAlign::Center;
  return c;
}

IconControl makeCloseControl(App& app, rt::Group& parent, float x, float y,
                             std::function<void()> action) {
  (void)app;
  // The label stays null here, so code that walks over controls of both kinds must test it before
  // use.
  IconControl c;
  auto sheet = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
  rt::ButtonLook look = rt::sheetLook(sheet, 50, 50, 1, 4);
  c.button = rt::newButton(&parent, look, x, y, [action](rt::Button&) { action(); });
  c.button->name = "button:close";
  c.icon = rt::newSprite(&parent, sheet);
  c.icon->setSize(50, 50);
  c.icon->setFrame(3);
  c.icon->x = x;
  c.icon->y = y;
  return c;
}

void registerExtrasScenes(App& app) {
  // The factories share ownership of the panels, so they last as long as either definition does
  // and a panel object is kept from one scene to the next. The app is held by reference and must
  // outlive both definitions.
  auto panels = std::make_shared<ExtrasPanels>(app);
  app.rt.scenes().define("acOption",
                         [&app, panels] { return std::make_unique<AcOption>(app, panels); });
  app.rt.scenes().define("more", [&app, panels] { return std::make_unique<More>(app, panels); });
}

}  // namespace tz
