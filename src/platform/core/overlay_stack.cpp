/*
 * Keeps the open overlays in a vector from bottom to top and answers from it who gets the back key
 * and which objects a tap may reach. Actions stored in entries may push and pop while they run, so
 * passBack, back and dismissAll work from copied ids and actions, never from an iterator held
 * across a call.
 */
#include "platform/core/overlay_stack.h"

#include <iterator>

#include <algorithm>

#include "platform/core/display.h"

namespace rt {

namespace {

bool inside(const DisplayObject& o, const std::weak_ptr<DisplayObject>& w) {
  auto v = w.lock();
  if (!v) return false;
  for (const DisplayObject* p = &o; p; p = p->parent())
    if (p == v.get()) return true;
  return false;
}

}  // namespace

OverlayStack::Id OverlayStack::push(OverlayEntry e) {
  Id id = next_++;
  auto at = entries_.end();
  // Steps down past the alerts at the top: a box pushed onto [panel, alert] gives [panel, box,
  // alert].
  if (!e.aboveAll)
    while (at != entries_.begin() && std::prev(at)->entry.aboveAll) --at;
  entries_.insert(at, {id, std::move(e)});
  return id;
}

OverlayStack::Id OverlayStack::pushBelow(OverlayEntry e) {
  Id id = next_++;
  entries_.insert(entries_.begin(), {id, std::move(e)});
  return id;
}

void OverlayStack::pop(Id id) {
  if (id == 0) return;
  std::erase_if(entries_, [&](const Item& i) { return i.id == id; });
}

void OverlayStack::popOwner(OwnerId owner) {
  // Owner 0 means no owner; without this check the call would drop every unowned entry.
  if (owner == 0) return;
  std::erase_if(entries_, [&](const Item& i) { return i.entry.owner == owner; });
}

bool OverlayStack::contains(Id id) const { return find(id) != nullptr; }

const OverlayEntry* OverlayStack::find(Id id) const {
  for (const Item& i : entries_)
    if (i.id == id) return &i.entry;
  return nullptr;
}

OverlayEntry* OverlayStack::find(Id id) {
  for (Item& i : entries_)
    if (i.id == id) return &i.entry;
  return nullptr;
}

std::vector<std::string> OverlayStack::names() const {
  std::vector<std::string> out;
  for (const Item& i : entries_) out.push_back(i.entry.name);
  return out;
}

bool OverlayStack::has(const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Item& i) { return i.entry.name == name; });
}

void OverlayStack::passBack() {
  std::vector<Id> passing;
  for (const Item& i : entries_)
    if (i.entry.passesBack) passing.push_back(i.id);
  for (Id id : passing) {
    const OverlayEntry* e = find(id);
    if (!e) continue;  // an earlier close took it
    auto action = e->back;
    if (action) action();
    // Popped even if the action left it up or was empty.
    pop(id);
  }
}

bool OverlayStack::back() {
  if (entries_.empty()) return false;
  // A copy: the action pops its entry, and may push others.
  auto action = entries_.back().entry.back;
  if (action) action();
  // True even without an action: the key counts as used.
  return true;
}

void OverlayStack::dismissAll() {
  std::vector<Id> ids;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->entry.dismiss) ids.push_back(it->id);
  for (Id id : ids) {
    const OverlayEntry* e = find(id);
    if (!e) continue;
    auto step = e->dismiss;  // a copy: the step pops its entry
    step();
  }
}

bool OverlayStack::mayTouch(const DisplayObject& o) const {
  // With a non-blocking bubble over a blocking panel, a tap outside the bubble goes on to the
  // panel, and one outside both is refused there. A blocking entry whose view is gone still
  // blocks.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const OverlayEntry& e = it->entry;
    if (inside(o, e.view)) return true;
    for (const auto& w : e.letThrough)
      if (inside(o, w)) return true;
    if (e.blocksInput) return false;
  }
  return true;
}

}  // namespace rt
