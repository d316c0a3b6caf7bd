// The stage: three layers (background, scenes, overlays) and touch dispatch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "display.h"

namespace rt {

class Stage {
 public:
  Stage(float contentW = 480, float contentH = 320);
  float contentWidth() const { return w_; }
  float contentHeight() const { return h_; }
  void setContentSize(float w, float h) { w_ = w, h_ = h; }

  Group& root() { return *root_; }
  const GroupPtr& rootPtr() const { return root_; }
  Group& background() { return *background_; }
  Group& scenes() { return *scenes_; }
  Group& effects() { return *effects_; }    // particles, above the scenes
  Group& overlays() { return *overlays_; }  // above every scene, belong to none
  const GroupPtr& backgroundPtr() const { return background_; }
  const GroupPtr& scenesPtr() const { return scenes_; }
  const GroupPtr& overlaysPtr() const { return overlays_; }

  // A touch at content (x, y). Returns true when some listener took it.
  // Each listener call runs through the guard by the caller (Runtime).
  bool dispatchTouch(TouchEvent e, const std::function<bool(DisplayObject&, TouchEvent&)>& call);
  // Buttons keep the touch that began on them.
  void captureTouch(int id, const ObjectPtr& obj);
  void releaseTouch(int id);
  ObjectPtr captured(int id) const;
  // Objects under a point that would be offered a touch, topmost first.
  std::vector<ObjectPtr> hitList(Point p) const;
  // Touch input off (scene transitions block it).
  bool inputBlocked = false;

 private:
  float w_, h_;
  GroupPtr root_, background_, scenes_, effects_, overlays_;
  std::map<int, std::weak_ptr<DisplayObject>> captures_;
};

}  // namespace rt
