// A plain scene with a title that goes back to the menu on a tap or the back
// key: stands in for the screens that are not built yet.
#pragma once

#include <string>

#include "shell/app.h"

namespace tz {

class TitleScene : public rt::Scene {
 public:
  TitleScene(App& app, std::string title) : app_(app), title_(std::move(title)) {}
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;

 private:
  void back();
  App& app_;
  std::string title_;
  int keyListener_ = 0;
  bool leaving_ = false;
};

// Defines a scene `name` as a TitleScene with `title`.
void defineTitleScene(App& app, const std::string& name, const std::string& title);

}  // namespace tz
