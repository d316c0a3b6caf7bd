/*
 * Swaps the current scene for a newly made one, at once or with a fade. doChange builds the next
 * scene and starts the fade; finishChange, run at once, by a timer or by another change, retires
 * the old one. The hooks run in this order: create on the new, exit on the old, then after the
 * fade didExit and destroy on the old and enter on the new.
 */
#include "platform/core/scenes.h"

#include "platform/core/runtime.h"

namespace rt {

void Scenes::define(const std::string& name, Factory f) { factories_[name] = std::move(f); }

std::string Scenes::current() const { return current_ ? current_->name_ : std::string(); }

void Scenes::gotoScene(const std::string& name, SceneEffect effect, int timeMs) {
  // A change asked for in a handler waits until it returns, so a scene is not destroyed under its
  // own running code. The name is captured by copy to outlast the caller.
  if (rt_.inHandler()) {
    rt_.post([this, name, effect, timeMs] { doChange(name, effect, timeMs); });
  } else {
    doChange(name, effect, timeMs);
  }
}

void Scenes::doChange(const std::string& name, SceneEffect effect, int timeMs) {
  auto f = factories_.find(name);
  if (f == factories_.end()) {
    rt_.log().line("scene \"" + name + "\" is not defined");
    return;
  }
  // Must come before leaving_ is set again, or the scene still fading out would miss its didExit,
  // destroy and owner cancelling.
  if (changing_) finishChange();  // a change during a change completes the first at once
  // A scene's busy sign goes with it: the timer that would take it down dies
  // with the scene's owner.
  if (current_) rt_.native().setActivityIndicator(false);

  std::unique_ptr<Scene> next = f->second();
  if (!next) return;
  next->name_ = name;
  next->owner_ = rt_.newOwner();
  next->view_ = newGroup(&rt_.stage().scenes());
  next->view_->name = "scene:" + name;
  Scene* raw = next.get();
  rt_.guard([&] { raw->create(*raw->view_); });

  if (current_) {
    Scene* old = current_.get();
    rt_.guard([&] { old->exit(); });
    leaving_ = std::move(current_);
  }
  // What the scene left saved is on disk before the next one plays.
  rt_.storage().flush();
  current_ = std::move(next);

  if (effect == SceneEffect::None || timeMs <= 0) {
    finishChange();
    return;
  }
  changing_ = true;
  rt_.stage().inputBlocked = true;
  GroupPtr newView = current_->view_;
  GroupPtr oldView = leaving_ ? leaving_->view_ : nullptr;
  newView->alpha = 0;
  if (effect == SceneEffect::CrossFade || !oldView) {
    Tween in;
    in.time = timeMs;
    in.alpha = 1;
    rt_.to(newView, in);
    if (oldView) {
      Tween out;
      out.time = timeMs;
      out.alpha = 0;
      rt_.to(oldView, out);
    }
  } else {
    Tween out;
    // One after the other: for 501 ms, out takes 250, then in waits 250 and takes 251, ending at
    // 501.
    out.time = timeMs / 2;
    out.alpha = 0;
    rt_.to(oldView, out);
    Tween in;
    in.delay = timeMs / 2;
    in.time = timeMs - timeMs / 2;
    in.alpha = 1;
    rt_.to(newView, in);
  }
  rt_.after(timeMs, [this] {
    if (changing_) finishChange();
  });
}

void Scenes::finishChange() {
  changing_ = false;
  rt_.stage().inputBlocked = false;
  if (current_) {
    // A change cut short leaves the view half faded: its tween is stopped and it is shown in full.
    rt_.transitions().cancelObject(current_->view_.get());
    current_->view_->alpha = 1;
  }
  if (leaving_) {
    std::unique_ptr<Scene> old = std::move(leaving_);
    rt_.guard([&] { old->didExit(); });
    rt_.guard([&] { old->destroy(); });
    // After the last hooks, so timers they start under this owner are cancelled too.
    rt_.cancelOwner(old->owner_);
    if (old->view_) old->view_->removeSelf();
  }
  if (current_) {
    Scene* s = current_.get();
    rt_.guard([&] { s->enter(); });
  }
}

}  // namespace rt
