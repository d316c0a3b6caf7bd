// The Tips & More scene "more": the tutorial, the more-games and about
// panels and the feedback mail.
#pragma once

#include <memory>

#include "extras/scenes.h"
#include "shell/app.h"

namespace tz {

class More : public rt::Scene {
 public:
  More(App& app, std::shared_ptr<ExtrasPanels> panels);
  ~More() override;
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;
  void destroy() override;

  // The controls' actions (each acts only while its button is active).
  void showTips();
  void showMoreGames();
  void showAbout();
  void feedback();
  void closeScene();
  // To the menu without the activity test.
  void menuNow();
  // The back key: every panel, box and the tutorial close and the scene is left.
  void backToMenu();
  bool onKeyEvent(const rt::KeyEvent& e);
  void lockScene();
  void unlockScene();

  rt::GroupPtr content() const { return content_; }

 private:
  App& app_;
  std::shared_ptr<ExtrasPanels> panels_;
  rt::GroupPtr content_;
  IconControl tips_, games_, feedback_, about_, close_;
  int keyListener_ = 0;
  AloneBoxKey aloneBox_;
  bool leaving_ = false;
  bool tipsOpened_ = false;
};

}  // namespace tz
