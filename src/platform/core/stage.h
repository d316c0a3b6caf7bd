// The stage: three layers (background, scenes, overlays) and touch dispatch.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/overlay_stack.h"

namespace rt {

class Stage {
 public:
  Stage(float contentW = 480, float contentH = 320);
  Stage(const Stage&) = delete;  // the root points back at its stage
  Stage& operator=(const Stage&) = delete;
  float contentWidth() const { return w_; }
  float contentHeight() const { return h_; }
  void setContentSize(float w, float h) { w_ = w, h_ = h, dirty_ = true; }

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
  // What covers the screen; taps reach only what its top entry lets through.
  OverlayStack& overlayStack() { return overlayStack_; }
  const OverlayStack& overlayStack() const { return overlayStack_; }

  // Set by any change to what the tree shows; the window draws only then.
  bool dirty() const { return dirty_; }
  void markDirty() { dirty_ = true; }
  void clearDirty() { dirty_ = false; }

  // Measures the texts of this tree (null: a rough estimate).
  TextMeasurer* textMeasurer() const { return measurer_.get(); }
  const std::shared_ptr<TextMeasurer>& textMeasurerPtr() const { return measurer_; }
  void setTextMeasurer(std::shared_ptr<TextMeasurer> m) {
    measurer_ = std::move(m);
    dirty_ = true;
  }

 private:
  float w_, h_;
  GroupPtr root_, background_, scenes_, effects_, overlays_;
  std::map<int, std::weak_ptr<DisplayObject>> captures_;
  std::shared_ptr<TextMeasurer> measurer_;
  OverlayStack overlayStack_;
  bool dirty_ = true;
};

// Lists every visible, non-empty text of the stage (alpha above 0 through
// its parents) with the content position of its anchor point, in drawing order.
struct VisibleText {
  std::string text;
  float x, y;
};
std::vector<VisibleText> visibleTexts(Stage& stage);

}  // namespace rt
