// The stage's overlay stack: whatever covers the screen (a box, a panel, a
// prompt, the store, an advert, the tutorial) pushes an entry when it opens
// and pops it when it starts to close. The back key asks the top entry; a
// tap reaches only the top entry's view, what it lets through, and (when it
// does not block) the entries and the scene below it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/timers.h"

namespace rt {

class DisplayObject;

struct OverlayEntry {
  // Every member has its default here, so an entry written with designated
  // initializers may leave out any of them without a warning.
  std::string name{};                                      // what it is, for tests and the debug log
  std::function<void()> back{};                            // the back key over it; empty: the key is swallowed
  bool blocksInput = true;                                 // taps outside its view go nowhere
  std::weak_ptr<DisplayObject> view{};                     // taps inside it reach it
  std::vector<std::weak_ptr<DisplayObject>> letThrough{};  // more objects a tap may reach
  OwnerId owner = 0;                                       // a scene's entries go when the scene is left
  bool passesBack = false;                                 // the back key closes it and goes on (passBack)
  std::function<void()> dismiss{};                         // closes it without its continuation (leaving)
  // A system alert: it stays above whatever the app opens after it, as a
  // phone's alert stays over the app's screens.
  bool aboveAll = false;
};

class OverlayStack {
 public:
  using Id = uint64_t;  // 0: no entry

  // On top, though under the open system alerts (`aboveAll`) unless it is one.
  Id push(OverlayEntry e);
  // Under every open entry: it answers the back key only once nothing else
  // covers the screen (a wait the scene itself shows, not a screen over it).
  Id pushBelow(OverlayEntry e);
  // Takes the entry off wherever it stands; a gone id is ignored, so a close
  // step may pop whatever the back key already popped.
  void pop(Id id);
  // Drops every entry of an owner (its scene was left).
  void popOwner(OwnerId owner);
  void clear() { entries_.clear(); }

  bool contains(Id id) const;
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  Id topId() const { return entries_.empty() ? 0 : entries_.back().id; }
  const OverlayEntry* top() const { return entries_.empty() ? nullptr : &entries_.back().entry; }
  const OverlayEntry* find(Id id) const;
  // The entry to change in place (an overlay that rebuilds its view keeps
  // its place on the stack); null for a gone id.
  OverlayEntry* find(Id id);
  // Names from the bottom to the top.
  std::vector<std::string> names() const;
  // Whether an entry of that name is open.
  bool has(const std::string& name) const;

  // The back key: runs the top entry's back action (which closes it, and so
  // pops it, or leaves it up on purpose). False when nothing is open: the
  // scene's own back then runs.
  bool back();
  // Before back(): every entry that lets the key pass (a hint bubble)
  // closes by its back action, wherever it stands.
  void passBack();
  // Leaving: every entry with a dismiss step closes by it, from the top.
  void dismissAll();
  // Whether a tap may reach this object.
  bool mayTouch(const DisplayObject& o) const;

 private:
  struct Item {
    Id id;
    OverlayEntry entry;
  };
  std::vector<Item> entries_;
  Id next_ = 1;
};

}  // namespace rt
