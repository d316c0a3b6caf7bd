/*
 * Moves display-object properties from their current values to targets over time. Adding a tween
 * queues an item with a weak reference to its object; each update advances the items, captures
 * start values once the delay is over, writes eased values and finally hands the completion
 * callback to the guard. Delays count from the stored clock, so it must be current before a tween
 * is added.
 */
#include "platform/core/transitions.h"

#include <algorithm>
#include <cmath>

namespace rt {

float ease(Easing e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (e) {
    case Easing::Linear: return t;
    case Easing::InQuad: return t * t;
    case Easing::OutQuad: return t * (2 - t);
    case Easing::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Easing::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Easing::InExpo: return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    // Runs past the target before settling: t = 0.5 gives about 1.09, so results aren't limited to
    // 0..1.
    case Easing::OutBack: {
      const float s = 1.70158f;
      float u = t - 1;
      return u * u * ((s + 1) * u + s) + 1;
    }
  }
  return t;
}

TransitionId Transitions::to(const ObjectPtr& obj, Tween t) {
  // Ids start at 1, so 0 can only mean that nothing was queued.
  if (!obj) return 0;
  Item it;
  it.id = nextId_++;
  it.obj = obj;
  it.tw = std::move(t);
  it.start = now_ + std::max<int64_t>(0, it.tw.delay);
  items_.push_back(std::move(it));
  return items_.back().id;
}

void Transitions::cancel(TransitionId id) {
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; }),
               items_.end());
}

void Transitions::cancelOwner(OwnerId owner) {
  if (owner == 0) return;
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const Item& i) { return i.tw.owner == owner; }),
               items_.end());
}

void Transitions::cancelObject(const DisplayObject* obj) {
  items_.erase(std::remove_if(items_.begin(), items_.end(),
                              [&](const Item& i) {
                                // Items whose object is already gone are swept out too.
                                auto o = i.obj.lock();
                                return !o || o.get() == obj;
                              }),
               items_.end());
}

void Transitions::cancelAll() { items_.clear(); }

bool Transitions::active(TransitionId id) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
}

void Transitions::update(int64_t now, const std::function<void(const std::function<void()>&)>& guard) {
  now_ = now;
  // Work on ids: callbacks may add or cancel tweens.
  std::vector<TransitionId> ids;
  ids.reserve(items_.size());
  for (auto& i : items_) ids.push_back(i.id);
  for (TransitionId id : ids) {
    auto pos = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
    if (pos == items_.end()) continue;
    auto obj = pos->obj.lock();
    if (!obj || obj->removed()) {
      items_.erase(pos);
      continue;
    }
    if (now < pos->start) continue;
    Item& it = *pos;
    if (!it.begun) {
      it.begun = true;
      it.x0 = obj->x, it.y0 = obj->y, it.xs0 = obj->xScale, it.ys0 = obj->yScale;
      it.a0 = obj->alpha, it.r0 = obj->rotation, it.w0 = obj->width(), it.h0 = obj->height();
    }
    // Progress counts from the planned start, not from the first update after it: with start 100
    // and time 500, an update at 350 gives 0.5. A time of zero or less jumps to the end without
    // dividing by zero.
    float t = it.tw.time <= 0 ? 1.0f
                              : static_cast<float>(now - it.start) / static_cast<float>(it.tw.time);
    bool done = t >= 1.0f;
    float k = ease(it.tw.easing, std::min(t, 1.0f));
    auto lerp = [&](float a, const std::optional<float>& b) { return a + (*b - a) * k; };
    if (it.tw.x) obj->x = lerp(it.x0, it.tw.x);
    if (it.tw.y) obj->y = lerp(it.y0, it.tw.y);
    if (it.tw.xScale) obj->xScale = lerp(it.xs0, it.tw.xScale);
    if (it.tw.yScale) obj->yScale = lerp(it.ys0, it.tw.yScale);
    if (it.tw.alpha) obj->alpha = lerp(it.a0, it.tw.alpha);
    if (it.tw.rotation) obj->rotation = lerp(it.r0, it.tw.rotation);
    // setSize takes both sides, so a side without a target is passed at its current size.
    if (it.tw.width || it.tw.height) {
      float w = it.tw.width ? lerp(it.w0, it.tw.width) : obj->width();
      float h = it.tw.height ? lerp(it.h0, it.tw.height) : obj->height();
      obj->setSize(w, h);
    }
    if (done) {
      // The callback is moved out and the item erased first, since a callback that adds or cancels
      // tweens can shift the vector and leave `it` dangling. The local obj keeps the object alive
      // during the call.
      auto cb = std::move(it.tw.onComplete);
      items_.erase(pos);
      if (cb) guard([&] { cb(*obj); });
    }
  }
}

}  // namespace rt
