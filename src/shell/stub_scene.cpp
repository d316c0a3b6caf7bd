/*
 * A placeholder scene showing just a title and a hint, where a tap anywhere or the Android back
 * key fades back to the menu.
 */
#include "shell/stub_scene.h"

namespace tz {

void TitleScene::create(rt::Group& view) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  auto cover = rt::newHitRect(&view, cx, cy, st.contentWidth(), st.contentHeight());
  cover->setTouchListener([this](rt::TouchEvent& e) {
    if (e.phase == "ended") back();
    return true;
  });
  auto t = rt::newText(&view, title_, cx, cy - 20, app_.myFont.name[1], app_.myFont.size + 20);
  t->name = "title";
  auto hint = rt::newText(&view, "Tap to go back", cx, cy + 30, app_.myFont.name[3],
                          app_.myFont.size + 4);
  hint->name = "hint";
}

void TitleScene::enter() {
  // Returning true takes all keys while the scene is entered, not just back.
  if (app_.flags.isAndroid)
    keyListener_ = app_.rt.addKeyListener([this](const rt::KeyEvent& e) {
      if (e.keyName == "back" && e.phase == "down") back();
      return true;
    });
}

void TitleScene::exit() {
  // Zero means no listener was added.
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
}

void TitleScene::back() {
  // A second tap or key during the 400 ms fade must not start another scene change.
  if (leaving_) return;
  leaving_ = true;
  app_.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

void defineTitleScene(App& app, const std::string& name, const std::string& title) {
  // The title is copied because the builder outlives this call; app is held by reference and must
  // outlive it.
  app.rt.scenes().define(name, [&app, title] { return std::make_unique<TitleScene>(app, title); });
}

}  // namespace tz
