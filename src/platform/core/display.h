// Retained display tree: groups, images, sheet sprites, texts, rects and hit shapes.
// Objects are shared_ptr-owned by their parent group; game code may keep extra
// references. A removed object is detached and flagged, so late timers,
// transitions or handlers that still hold it do nothing harmful.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/input.h"

namespace rt {

class Group;
class DisplayObject;
class Stage;
using ObjectPtr = std::shared_ptr<DisplayObject>;
using GroupPtr = std::shared_ptr<Group>;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
  bool operator==(const Color&) const = default;
};

struct Point {
  float x = 0, y = 0;
};

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;  // content coordinates
  float xStart = 0, yStart = 0;
  int id = 0;  // touch id (one finger/mouse: 0)
  DisplayObject* target = nullptr;  // object receiving the event now
  Stage* stage = nullptr;           // set by dispatch; lets a widget keep the touch
};

// A listener returns true when it handled the event; false passes it to the
// next object beneath the point.
using TouchListener = std::function<bool(TouchEvent&)>;

enum class ObjectKind { Group, Image, Sprite, Text, Rect, Button };

// A drawn property: reads as its value, and assigning a different value marks
// the owner's stage for a redraw, so no change on screen can be missed.
template <class T>
class Tracked {
 public:
  Tracked(DisplayObject* owner, T v) : owner_(owner), v_(std::move(v)) {}
  Tracked(const Tracked&) = delete;  // `auto v = obj->x` would copy the owner too
  Tracked& operator=(const Tracked& o) { return *this = o.v_; }
  Tracked& operator=(const T& v) {
    if (!(v_ == v)) {
      v_ = v;
      changed();
    }
    return *this;
  }
  operator const T&() const { return v_; }
  const T& get() const { return v_; }
  // Reaches the value's members, or a pointer-like value's pointee.
  auto operator->() const {
    if constexpr (requires(const T& t) { t.operator->(); })
      return v_.operator->();
    else
      return &v_;
  }
  // For values that are themselves optional: `if (t->stroke)`, `*t->stroke`.
  explicit operator bool() const
    requires(!std::is_arithmetic_v<T> && std::is_constructible_v<bool, const T&>)
  {
    return static_cast<bool>(v_);
  }
  decltype(auto) operator*() const
    requires requires(const T& t) { *t; }
  {
    return *v_;
  }
  template <class U> Tracked& operator+=(const U& d) { return *this = T(v_ + d); }
  template <class U> Tracked& operator-=(const U& d) { return *this = T(v_ - d); }
  template <class U> Tracked& operator*=(const U& d) { return *this = T(v_ * d); }
  template <class U> Tracked& operator/=(const U& d) { return *this = T(v_ / d); }

 private:
  inline void changed();
  DisplayObject* owner_;
  T v_;
};

// Compares by value (also against types the value only converts to, such as
// a string literal for a file name).
template <class T, class U>
bool operator==(const Tracked<T>& a, const U& b) {
  return a.get() == b;
}

template <class T>
  requires requires(std::ostream& os, const T& v) { os << v; }
std::ostream& operator<<(std::ostream& os, const Tracked<T>& t) {
  return os << t.get();
}

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  explicit DisplayObject(ObjectKind kind) : kind_(kind) {}
  virtual ~DisplayObject() = default;
  DisplayObject(const DisplayObject&) = delete;
  DisplayObject& operator=(const DisplayObject&) = delete;

  ObjectKind kind() const { return kind_; }

  // Position relative to the parent; the anchor (0..1 of the object's size)
  // is the point placed at (x, y) and the pivot of scale and rotation.
  Tracked<float> x{this, 0}, y{this, 0};
  Tracked<float> anchorX{this, 0.5f}, anchorY{this, 0.5f};
  Tracked<float> xScale{this, 1}, yScale{this, 1};  // negative mirrors
  Tracked<float> rotation{this, 0};                 // degrees, clockwise
  Tracked<float> alpha{this, 1};
  Tracked<bool> isVisible{this, true};
  Tracked<bool> isHitTestable{this, false};  // receives touches even when not drawn
  std::string name;            // free label, handy in tests and logs
  nlohmann::json fields = nlohmann::json::object();  // custom game fields

  // Untransformed size. Groups report the bounds of their children.
  virtual float width() const { return 0; }
  virtual float height() const { return 0; }
  // Resizable objects (images, rects, sprites) accept a new size.
  virtual void setSize(float /*w*/, float /*h*/) {}

  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  // Detach from the parent and flag as removed (children too). Safe to call
  // from the object's own handler and more than once.
  void removeSelf();
  void toFront();
  void toBack();

  void setTouchListener(TouchListener l) { touchListener_ = std::move(l); }
  void clearTouchListener() { touchListener_ = nullptr; }
  bool hasTouchListener() const { return static_cast<bool>(touchListener_); }
  // Calls the listener (if any) with the event; returns what it returned.
  bool deliverTouch(TouchEvent& e);

  // Effective alpha (own alpha times every parent's) and visibility.
  float effectiveAlpha() const;
  bool effectivelyVisible() const;

  // Transform between content coordinates and this object's local frame
  // (local origin = the object's top-left corner before anchor offset).
  Point contentToLocal(Point p) const;
  Point localToContent(Point p) const;
  // True when the content point falls on the object's own shape.
  virtual bool hitsPoint(Point content) const;

  std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

  // Tells the stage this object is on (if any) that the screen changed.
  void markDirty() const;
  // The stage whose tree holds this object, or null when detached.
  Stage* stage() const;

 protected:
  friend class Group;
  virtual void markRemoved();
  ObjectKind kind_;
  Group* parent_ = nullptr;
  bool removed_ = false;
  TouchListener touchListener_;
};

class Group : public DisplayObject {
 public:
  Group() : DisplayObject(ObjectKind::Group) {
    anchorX = 0;
    anchorY = 0;
  }
  ~Group() override;
  // Insert at the top (drawn last); an object in another group moves here.
  void insert(const ObjectPtr& child);
  void insertAt(size_t index, const ObjectPtr& child);
  void remove(DisplayObject* child);
  const std::vector<ObjectPtr>& children() const { return children_; }
  size_t numChildren() const { return children_.size(); }
  void moveToFront(DisplayObject* child);
  void moveToBack(DisplayObject* child);
  // Groups have no size of their own: their anchor is their origin.
  float width() const override;
  float height() const override;
  bool hitsPoint(Point) const override { return false; }

 protected:
  friend class DisplayObject;
  friend class Stage;
  Stage* stage_ = nullptr;  // set on a stage's root only
  explicit Group(ObjectKind k) : DisplayObject(k) {
    anchorX = 0;
    anchorY = 0;
  }
  void markRemoved() override;

 private:
  std::vector<ObjectPtr> children_;
};

// A file drawn at w x h.
class ImageRect : public DisplayObject {
 public:
  ImageRect(std::string file, float w, float h)
      : DisplayObject(ObjectKind::Image), file(this, std::move(file)), w_(w), h_(h) {}
  Tracked<std::string> file;
  Tracked<Color> tint{this, {1, 1, 1, 1}};  // multiplies the image's colours (particle colours)
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setSize(float w, float h) override;

 private:
  float w_, h_;
};

// An image cut into frames of frameW x frameH, in rows left to right.
struct ImageSheet {
  std::string file;
  int frameW = 0, frameH = 0, count = 0;
  int sheetW = 0, sheetH = 0;  // 0: as wide as needed for the frames
  // Source rectangle of frame n (1-based) in the image.
  void frameRect(int n, int& sx, int& sy) const;
};
using SheetPtr = std::shared_ptr<const ImageSheet>;

// A named frame sequence: explicit frames (1-based), ms for the whole run.
struct Sequence {
  std::string name;
  std::vector<int> frames;
  int time = 0;            // ms for one pass; 0: frames change only by setFrame
  int loopCount = 0;       // 0 forever
};

class Sprite : public DisplayObject {
 public:
  Sprite(SheetPtr sheet, std::vector<Sequence> sequences = {});
  Tracked<SheetPtr> sheet;
  int frame() const { return frame_; }  // 1-based index into the sheet
  void setFrame(int n);
  // Switch to a named sequence (its first frame); play() runs it on time.
  void setSequence(const std::string& name);
  void play(int64_t nowMs);
  void pause() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  const std::string& sequence() const { return sequence_; }
  // Moves the frame on when a sequence plays (called every frame by the runtime).
  void update(int64_t nowMs);
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setSize(float w, float h) override;

 private:
  void showFrame(int n);
  std::vector<Sequence> sequences_;
  std::string sequence_;
  int frame_ = 1;
  bool playing_ = false;
  int64_t startedAt_ = 0;
  float w_, h_;
};

enum class TextAlign { Left, Center, Right };

// Texts measure through their stage's measurer so headless runs give real
// sizes (the renderer installs one backed by the runtime's fonts). A text on
// no stage, or a stage without one, uses a rough estimate.
struct TextMetrics {
  float w = 0, h = 0;
};
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual TextMetrics measure(const std::string& font, float size, const std::string& text,
                              float wrapWidth) = 0;
};

class Text : public DisplayObject {
 public:
  Text(std::string text, std::string font, float size)
      : DisplayObject(ObjectKind::Text), font_(std::move(font)), size_(size) {
    setText(std::move(text));
  }
  const std::string& text() const { return text_; }
  void setText(std::string t);
  const std::string& font() const { return font_; }
  float fontSize() const { return size_; }
  void setFont(std::string f, float size);
  Tracked<Color> color{this, {1, 1, 1, 1}};
  // vertical gradient from color (top) to this
  Tracked<std::optional<Color>> gradientBottom{this, std::nullopt};
  Tracked<TextAlign> align{this, TextAlign::Left};  // alignment of lines inside the box
  Tracked<bool> embossed{this, false};
  // Optional wrap box; 0 width: a single line per "\n".
  void setWrapBox(float w, float h);
  float boxWidth() const { return boxW_; }
  float boxHeight() const { return boxH_; }
  float width() const override;
  float height() const override;

 private:
  void measure() const;
  std::string text_, font_;
  float size_;
  float boxW_ = 0, boxH_ = 0;
  mutable bool measured_ = false;
  mutable const TextMeasurer* measuredWith_ = nullptr;
  mutable TextMetrics metrics_;
};

// Our fonts run wider than the ones the screens were laid out for: a text
// wider than its room is drawn at the largest size, in whole points below its
// own, that fits, down to `least` of its size (shrinkToWidth) or to
// `smallest` points (shrinkToSize). It measures a few sizes, not each one.
void shrinkToWidth(Text& t, float room, float least = 0.7f);
void shrinkToSize(Text& t, float room, float smallest);

// A filled (or, with isVisible false and isHitTestable true, invisible) rectangle.
// Rotated by 45 degrees it is the diamond hit shape the board uses.
class Rect : public DisplayObject {
 public:
  Rect(float w, float h) : DisplayObject(ObjectKind::Rect), w_(w), h_(h) {}
  Tracked<Color> fill{this, {1, 1, 1, 1}};
  Tracked<std::optional<Color>> stroke{this, std::nullopt};
  Tracked<float> strokeWidth{this, 0};
  float width() const override { return w_; }
  float height() const override { return h_; }
  void setSize(float w, float h) override;

 private:
  float w_, h_;
};

template <class T>
void Tracked<T>::changed() {
  if (owner_) owner_->markDirty();
}

// Helpers that build an object and insert it into a parent (may be null).
GroupPtr newGroup(Group* parent);
std::shared_ptr<ImageRect> newImageRect(Group* parent, const std::string& file, float w, float h);
std::shared_ptr<Sprite> newSprite(Group* parent, SheetPtr sheet, std::vector<Sequence> seqs = {});
std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size);
std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float w, float h);
// Invisible, hit-testable rect; rotated 45 degrees when diamond is true.
std::shared_ptr<Rect> newHitRect(Group* parent, float x, float y, float w, float h,
                                 bool diamond = false);
SheetPtr newImageSheet(const std::string& file, int frameW, int frameH, int count,
                       int sheetW = 0, int sheetH = 0);

// The object's local-to-content transform as [a c e; b d f]: local (x, y)
// lands at (a*x + c*y + e, b*x + d*y + f). One walk up the parents for
// callers that map several points of one object.
// x' = a*x + c*y + e, y' = b*x + d*y + f: an object's local box to content.
struct Transform2D {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Transform2D operator*(const Transform2D& o) const;  // o first, then this
  bool invert(Transform2D& out) const;                // false when it has none
};
Transform2D contentTransform(const DisplayObject& o);
// The transform of o given its parent's content transform: a walk down a
// tree maps each object with one step instead of a walk up to the root.
Transform2D childTransform(const Transform2D& parent, const DisplayObject& o);

// Visits a tree front to back (topmost first), the order touches search.
void forEachFrontToBack(const DisplayObject& root, const std::function<bool(DisplayObject&)>& fn);
// Visits a tree in drawing order (back to front).
void forEachInDrawOrder(const DisplayObject& root, const std::function<void(DisplayObject&)>& fn);

}  // namespace rt
