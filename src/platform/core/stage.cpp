/*
 * Builds the layer tree that everything on screen hangs from, hands touches to the objects under
 * them and lists the texts that show. A touch goes first to the object that captured its id;
 * without one, it is offered to the hit list, topmost first, until a listener accepts it or
 * captures it. Hit testing and the text walk both go down the tree afresh on each call, so they
 * follow its present state.
 */
#include "platform/core/stage.h"

namespace rt {

Stage::Stage(float w, float h) : w_(w), h_(h) {
  root_ = std::make_shared<Group>();
  root_->stage_ = this;
  background_ = newGroup(root_.get());
  scenes_ = newGroup(root_.get());
  effects_ = newGroup(root_.get());
  overlays_ = newGroup(root_.get());
  effects_->name = "effects";
  root_->name = "stage";
  background_->name = "background";
  scenes_->name = "scenes";
  overlays_->name = "overlays";
}

namespace {

// isHitTestable lets a hidden or fully transparent object take touches; a removed one is refused
// before that flag is looked at.
bool eligible(const DisplayObject& o) {
  if (o.removed()) return false;
  if (o.isHitTestable) return true;
  return o.effectivelyVisible() && o.effectiveAlpha() > 0;
}

// True when some drawable descendant of g is under p.
bool groupHit(const Group& g, Point p) {
  for (auto& c : g.children()) {
    if (auto* sub = dynamic_cast<const Group*>(c.get())) {
      // A button is tested as one piece by its own hitsPoint and its children are not searched.
      // Other groups have no area here: they are hit only through a descendant.
      if (sub->kind() == ObjectKind::Button) {
        if (eligible(*sub) && sub->hitsPoint(p)) return true;
      } else if (groupHit(*sub, p)) {
        return true;
      }
    } else if (eligible(*c) && c->hitsPoint(p)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<ObjectPtr> Stage::hitList(Point p) const {
  std::vector<ObjectPtr> out;
  forEachFrontToBack(*root_, [&](DisplayObject& o) {
    if (!o.hasTouchListener()) return true;
    bool hit = false;
    if (o.kind() == ObjectKind::Group) {
      hit = groupHit(static_cast<Group&>(o), p);
    } else {
      hit = eligible(o) && o.hitsPoint(p);
    }
    // The list holds owning pointers, so a listener that removes objects during dispatch can't
    // destroy one still to be offered the touch.
    if (hit) out.push_back(o.self());
    return true;
  });
  return out;
}

bool Stage::dispatchTouch(TouchEvent e,
                          const std::function<bool(DisplayObject&, TouchEvent&)>& call) {
  e.stage = this;
  // This comes before inputBlocked and the overlay check, so a captured touch still gets its end
  // when a transition or an overlay starts in the middle of it.
  if (auto cap = captured(e.id)) {
    bool handled = call(*cap, e);
    // Released only after the call, so the listener still finds its capture while it handles the
    // last phase.
    if (e.phase == rt::TouchPhase::Ended || e.phase == rt::TouchPhase::Cancelled) releaseTouch(e.id);
    return handled;
  }
  if (inputBlocked) return false;
  for (auto& o : hitList({e.x, e.y})) {
    // Asked again for each object, since a listener called earlier in this loop may have removed
    // it or changed the overlay stack.
    if (o->removed() || !overlayStack_.mayTouch(*o)) continue;
    if (call(*o, e)) return true;
    // A capture taken by this listener keeps the touch.
    if (captured(e.id)) return true;
  }
  return false;
}

// The map holds weak pointers: a capture does not keep its object alive, and a second capture of
// the same id replaces the first.
void Stage::captureTouch(int id, const ObjectPtr& obj) { captures_[id] = obj; }

void Stage::releaseTouch(int id) { captures_.erase(id); }

ObjectPtr Stage::captured(int id) const {
  auto it = captures_.find(id);
  if (it == captures_.end()) return nullptr;
  auto o = it->second.lock();
  if (!o || o->removed()) return nullptr;
  return o;
}

namespace {

void collectTexts(const DisplayObject& o, float parentAlpha, std::vector<VisibleText>& out) {
  if (!o.isVisible) return;
  // Alpha multiplies down the tree: 0.5 inside 0.5 gives 0.25, and a parent at 0 drops its whole
  // subtree.
  float alpha = parentAlpha * o.alpha;
  if (alpha <= 0) return;
  if (auto* g = dynamic_cast<const Group*>(&o)) {
    for (const ObjectPtr& c : g->children())
      if (c) collectTexts(*c, alpha, out);
    return;
  }
  if (o.kind() != ObjectKind::Text) return;
  const auto& t = static_cast<const Text&>(o);
  if (t.text().empty()) return;  // draws nothing
  // The anchor is a fraction of the size: anchorX 0.5 on a text 100 wide gives local x 50, then
  // mapped to content.
  Point p = t.localToContent({t.anchorX * t.width(), t.anchorY * t.height()});
  out.push_back({t.text(), p.x, p.y});
}

}  // namespace

std::vector<VisibleText> visibleTexts(Stage& stage) {
  std::vector<VisibleText> out;
  collectTexts(stage.root(), 1.0f, out);
  return out;
}

}  // namespace rt
