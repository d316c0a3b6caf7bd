// Tweens of display properties on the runtime's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/timers.h"

namespace rt {

using TransitionId = uint64_t;

enum class Easing { Linear, InQuad, OutQuad, InOutQuad, OutExpo, InExpo, OutBack };
float ease(Easing e, float t);  // t in [0,1]

struct Tween {
  int64_t time = 500;
  int64_t delay = 0;
  std::optional<float> x, y, xScale, yScale, alpha, rotation, width, height;
  Easing easing = Easing::Linear;
  std::function<void(DisplayObject&)> onComplete;
  OwnerId owner = 0;
};

class Transitions {
 public:
  TransitionId to(const ObjectPtr& obj, Tween t);
  void cancel(TransitionId id);
  void cancelOwner(OwnerId owner);
  void cancelObject(const DisplayObject* obj);
  void cancelAll();
  bool active(TransitionId id) const;
  size_t count() const { return items_.size(); }
  // Moves every tween to `now`; finished ones snap to their end and run
  // onComplete (through the guard). Tweens of removed objects are dropped.
  void update(int64_t now, const std::function<void(const std::function<void()>&)>& guard);
  void setNow(int64_t now) { now_ = now; }

 private:
  struct Item {
    TransitionId id;
    std::weak_ptr<DisplayObject> obj;
    Tween tw;
    int64_t start;
    bool begun = false;
    // start values captured when the tween begins (after its delay)
    float x0, y0, xs0, ys0, a0, r0, w0, h0;
  };
  std::vector<Item> items_;
  TransitionId nextId_ = 1;
  int64_t now_ = 0;
};

}  // namespace rt
