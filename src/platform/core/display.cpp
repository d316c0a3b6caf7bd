/*
 * Keeps the tree of display objects: groups hold their children, and each object's local transform
 * is multiplied with those of its ancestors to reach content coordinates. Hit tests go the other
 * way, through the inverse. Changes to size, frame, text or child order mark the stage dirty; the
 * stage is found by climbing to the root, so a tree without one changes silently. A child list
 * runs from back to front: the drawing walk follows it and the front-to-back walk reverses it.
 * Text is measured on demand and cached.
 */
#include "platform/core/display.h"

#include "platform/core/stage.h"

#include <algorithm>
#include <cmath>

namespace rt {

Transform2D Transform2D::operator*(const Transform2D& o) const {
  Transform2D r;
  // The product applies o first and this second, so a parent's transform stands on the left of its
  // child's.
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.e = a * o.e + c * o.f + e;
  r.f = b * o.e + d * o.f + f;
  return r;
}

bool Transform2D::invert(Transform2D& out) const {
  float det = a * d - b * c;
  // A scale of 0 flattens the plane and has no inverse; out is then left untouched.
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.0f / det;
  out.a = d * id;
  out.b = -b * id;
  out.c = -c * id;
  out.d = a * id;
  // The inverse shift uses the four inverse factors just stored in out, so it has to come after
  // them.
  out.e = -(out.a * e + out.c * f);
  out.f = -(out.b * e + out.d * f);
  return true;
}

namespace {


Transform2D localTransform(const DisplayObject& o) {
  // Most objects are not turned: no sine or cosine for them.
  float cs = 1, sn = 0;
  if (o.rotation != 0) {
    const float rad = o.rotation * 3.14159265358979f / 180.0f;
    cs = std::cos(rad), sn = std::sin(rad);
  }
  // Scale comes first, then rotation, then the move to x, y. With rotation 90 and xScale 2, a is
  // about 0 and b about 2, so one unit along local x becomes two along the parent's y.
  Transform2D m;
  m.a = cs * o.xScale;
  m.b = sn * o.xScale;
  m.c = -sn * o.yScale;
  m.d = cs * o.yScale;
  m.e = o.x;
  m.f = o.y;
  // The anchor shift is applied before scale and rotation, so the object turns and grows about its
  // anchor. At x = 200, width 100 and anchorX 0.5, local 0 lands at 150 when unscaled. Groups and
  // buttons keep their origin at x, y.
  if (o.kind() != ObjectKind::Group && o.kind() != ObjectKind::Button) {
    Transform2D off;
    off.e = -o.anchorX * o.width();
    off.f = -o.anchorY * o.height();
    m = m * off;
  } else if (o.kind() == ObjectKind::Button) {
    // Buttons lay their faces out centred on their origin.
  }
  return m;
}

Transform2D worldTransform(const DisplayObject& o) {
  Transform2D m = localTransform(o);
  for (const DisplayObject* p = o.parent(); p; p = p->parent()) m = localTransform(*p) * m;
  return m;
}

}  // namespace

Stage* DisplayObject::stage() const {
  const DisplayObject* top = this;
  while (top->parent_) top = top->parent_;
  // Only a plain group at the root can carry the stage; the kind check also makes the cast below
  // valid.
  if (top->kind_ != ObjectKind::Group) return nullptr;
  return static_cast<const Group*>(top)->stage_;
}

void DisplayObject::markDirty() const {
  if (Stage* s = stage()) s->markDirty();
}

// ---------------------------------------------------------------- DisplayObject

void DisplayObject::removeSelf() {
  auto keep = weak_from_this().lock();  // may be held only by the parent
  if (parent_) parent_->remove(this);
  // Taking the object off its parent does not flag it, so that is a separate step; it also runs
  // for an object without a parent.
  markRemoved();
}

void DisplayObject::markRemoved() {
  removed_ = true;
  // Reinsertion clears removed_ but does not restore the listener, which has to be set again.
  touchListener_ = nullptr;
}

void DisplayObject::toFront() {
  if (parent_) parent_->moveToFront(this);
}

void DisplayObject::toBack() {
  if (parent_) parent_->moveToBack(this);
}

bool DisplayObject::deliverTouch(TouchEvent& e) {
  if (!touchListener_ || removed_) return false;
  // Keep the listener alive while it runs: it may remove its own object.
  TouchListener l = touchListener_;
  // The object is held as well, since removing it from its parent may drop the last other
  // reference while the listener still runs.
  auto keep = weak_from_this().lock();
  e.target = this;
  return l(e);
}

float DisplayObject::effectiveAlpha() const {
  float a = alpha;
  // Alphas multiply up the tree: 0.5 inside a group at 0.5 gives 0.25.
  for (const DisplayObject* p = parent_; p; p = p->parent_) a *= p->alpha;
  return a;
}

bool DisplayObject::effectivelyVisible() const {
  for (const DisplayObject* p = this; p; p = p->parent_)
    if (!p->isVisible) return false;
  return true;
}

Point DisplayObject::localToContent(Point p) const { return worldTransform(*this).apply(p); }

Transform2D contentTransform(const DisplayObject& o) {
  return worldTransform(o);
}

// Lets a walk down the tree do one multiplication per object instead of climbing to the root each
// time. Given the parent's content transform, the result equals contentTransform(o).
Transform2D childTransform(const Transform2D& parent, const DisplayObject& o) {
  return parent * localTransform(o);
}

Point DisplayObject::contentToLocal(Point p) const {
  Transform2D inv;
  // NaN fails every comparison, so hitsPoint answers false for an object that is scaled to
  // nothing.
  if (!worldTransform(*this).invert(inv)) return {NAN, NAN};
  return inv.apply(p);
}

// The point is tested in the object's own unscaled, unturned space, so a rotated rect is hit by
// its true shape. Edges count as inside.
bool DisplayObject::hitsPoint(Point content) const {
  Point l = contentToLocal(content);
  return l.x >= 0 && l.y >= 0 && l.x <= width() && l.y <= height();
}

// ---------------------------------------------------------------- Group

Group::~Group() {
  // Children that outlive the group must not point back at it.
  for (auto& c : children_)
    if (c->parent_ == this) c->parent_ = nullptr;
}

void Group::insert(const ObjectPtr& child) { insertAt(children_.size(), child); }

void Group::insertAt(size_t index, const ObjectPtr& child) {
  if (!child || child.get() == this) return;
  // A copy is needed because child may refer to the very list entry that remove erases.
  ObjectPtr keep = child;
  // An object has one parent at a time. Removal comes before the index is clamped, so within the
  // same group the index counts the list without the child: with A, B, C, inserting A at 2 gives
  // B, C, A.
  if (keep->parent_) keep->parent_->remove(keep.get());
  keep->parent_ = this;
  keep->removed_ = false;
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<long>(index), keep);
  markDirty();
}

void Group::remove(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const ObjectPtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  ObjectPtr keep = *it;  // survive until this returns
  children_.erase(it);
  keep->parent_ = nullptr;
  // The group is marked, not the child, whose way to the stage has just been cut.
  markDirty();
}

// The front is the end of the list: drawn last and visited first by forEachFrontToBack. The parent
// link and the removed flag stay as they are, unlike with remove and insert.
void Group::moveToFront(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const ObjectPtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  ObjectPtr keep = *it;
  children_.erase(it);
  children_.push_back(keep);
  markDirty();
}

void Group::moveToBack(DisplayObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const ObjectPtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  ObjectPtr keep = *it;
  children_.erase(it);
  children_.insert(children_.begin(), keep);
  markDirty();
}

void Group::markRemoved() {
  DisplayObject::markRemoved();
  // The children are marked too, so their listeners go with the group's.
  auto kids = children_;  // children stay attached (the group may be reinserted)
  for (auto& c : kids) c->markRemoved();
}

namespace {
// Works in the group's own coordinates from each child's position, size, scale and anchor. A child
// at x = 100, 40 wide, with xScale 2 and anchorX 0.5 covers 60 to 140.
void bounds(const Group& g, float& minX, float& minY, float& maxX, float& maxY) {
  // The limits start inside out so that the first child replaces them. An empty group would keep
  // them, which is why width and height return 0 before calling this.
  minX = minY = 1e30f;
  maxX = maxY = -1e30f;
  for (auto& c : g.children()) {
    float w = c->width() * std::fabs(c->xScale), h = c->height() * std::fabs(c->yScale);
    float ax = (c->kind() == ObjectKind::Group) ? 0 : c->anchorX;
    float ay = (c->kind() == ObjectKind::Group) ? 0 : c->anchorY;
    if (c->kind() == ObjectKind::Button) ax = ay = 0.5f;
    minX = std::min(minX, c->x - ax * w);
    minY = std::min(minY, c->y - ay * h);
    maxX = std::max(maxX, c->x + (1 - ax) * w);
    maxY = std::max(maxY, c->y + (1 - ay) * h);
  }
}
}  // namespace

float Group::width() const {
  if (children_.empty()) return 0;
  float a, b, c, d;
  bounds(*this, a, b, c, d);
  return c - a;
}

float Group::height() const {
  if (children_.empty()) return 0;
  float a, b, c, d;
  bounds(*this, a, b, c, d);
  return d - b;
}

// ---------------------------------------------------------------- ImageSheet, Sprite

void ImageSheet::frameRect(int n, int& sx, int& sy) const {
  // Frames are numbered from 1, row by row. A sheet 256 wide with frames of 64 has 4 per row, so
  // frame 6 has i = 5 and starts at sx = 64, sy = frameH. Without usable widths all frames are
  // taken to lie in one row.
  int perRow = sheetW > 0 && frameW > 0 ? std::max(1, sheetW / frameW) : std::max(1, count);
  int i = std::max(0, n - 1);
  sx = (i % perRow) * frameW;
  sy = (i / perRow) * frameH;
}

Sprite::Sprite(SheetPtr s, std::vector<Sequence> seqs)
    : DisplayObject(ObjectKind::Sprite), sheet(this, std::move(s)), sequences_(std::move(seqs)) {
  w_ = sheet ? static_cast<float>(sheet->frameW) : 0;
  h_ = sheet ? static_cast<float>(sheet->frameH) : 0;
  if (!sequences_.empty()) {
    sequence_ = sequences_.front().name;
    if (!sequences_.front().frames.empty()) frame_ = sequences_.front().frames.front();
  }
}

void Sprite::setFrame(int n) {
  int count = sheet ? sheet->count : 1;
  // The upper limit is kept at 1 or more, because std::clamp needs its low bound not to exceed its
  // high one.
  showFrame(std::clamp(n, 1, std::max(1, count)));
}

void Sprite::showFrame(int n) {
  // Playback calls this on each update, so an unchanged frame must not cause a redraw.
  if (n == frame_) return;
  frame_ = n;
  markDirty();
}

void Sprite::setSize(float w, float h) {
  if (w == w_ && h == h_) return;
  w_ = w, h_ = h;
  markDirty();
}

void ImageRect::setSize(float w, float h) {
  if (w == w_ && h == h_) return;
  w_ = w, h_ = h;
  markDirty();
}

void Rect::setSize(float w, float h) {
  if (w == w_ && h == h_) return;
  w_ = w, h_ = h;
  markDirty();
}

// An unknown name changes nothing, and a running sequence goes on. A known one shows its first
// frame and waits for play().
void Sprite::setSequence(const std::string& name) {
  for (auto& s : sequences_) {
    if (s.name == name) {
      sequence_ = name;
      playing_ = false;
      if (!s.frames.empty()) showFrame(s.frames.front());
      return;
    }
  }
}

void Sprite::play(int64_t nowMs) {
  playing_ = true;
  startedAt_ = nowMs;
}

void Sprite::update(int64_t nowMs) {
  if (!playing_) return;
  const Sequence* seq = nullptr;
  for (auto& s : sequences_)
    if (s.name == sequence_) seq = &s;
  if (!seq || seq->frames.empty() || seq->time <= 0) return;
  int n = static_cast<int>(seq->frames.size());
  // time covers one pass over all frames: 1000 with 4 frames gives 250 each, so 600 after the
  // start is step 2, the third frame. The minimum of 1 avoids a division by zero when time is
  // smaller than the frame count.
  int64_t perFrame = std::max<int64_t>(1, seq->time / n);
  int64_t step = (nowMs - startedAt_) / perFrame;
  // A loopCount of 0 or less repeats without end. With 4 frames and loopCount 2, step 8 ends
  // playback and the last frame stays.
  if (seq->loopCount > 0 && step >= static_cast<int64_t>(n) * seq->loopCount) {
    showFrame(seq->frames.back());
    playing_ = false;
    return;
  }
  showFrame(seq->frames[static_cast<size_t>(step % n)]);
}

// ---------------------------------------------------------------- Text

void Text::setText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  measured_ = false;
  markDirty();
}

void Text::setFont(std::string f, float size) {
  if (f == font_ && size == size_) return;
  font_ = std::move(f);
  size_ = size;
  measured_ = false;
  markDirty();
}

void Text::setWrapBox(float w, float h) {
  if (w == boxW_ && h == boxH_) return;
  boxW_ = w, boxH_ = h, measured_ = false;
  markDirty();
}

void Text::measure() const {
  Stage* st = stage();
  TextMeasurer* m = st ? st->textMeasurer() : nullptr;
  // The cache is tied to the measurer, so text estimated before it joined a stage is measured
  // again once fonts are available there.
  if (measured_ && measuredWith_ == m) return;
  measuredWith_ = m;
  if (m) {
    metrics_ = m->measure(font_, size_, text_, boxW_);
  } else {
    // Without fonts: a rough estimate so layout still works.
    size_t longest = 0, cur = 0, lines = 1;
    for (char ch : text_) {
      if (ch == '\n') {
        ++lines;
        cur = 0;
      } else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) {
        // UTF-8 continuation bytes are skipped, so an accented letter encoded in two bytes counts
        // once.
        longest = std::max(longest, ++cur);
      }
    }
    // "Hello\nyou" at size 10 has a longest line of 5 and 2 lines, giving 30 by 24.
    metrics_.w = static_cast<float>(longest) * size_ * 0.6f;
    metrics_.h = static_cast<float>(lines) * size_ * 1.2f;
  }
  measured_ = true;
}

float Text::width() const {
  // A positive box width is the width, however short the text; only without one does the measured
  // width count.
  if (boxW_ > 0) return boxW_;
  measure();
  return metrics_.w;
}

float Text::height() const {
  if (boxH_ > 0) return boxH_;
  measure();
  return metrics_.h;
}

// least is a fraction of the current size: 0.5 at size 20 sets the floor at 10.
void shrinkToWidth(Text& t, float room, float least) { shrinkToSize(t, room, t.fontSize() * least); }

// The size is the first of start, start - 1, ... that fits (the last one
// above the floor when none does). Each size measured opens the font at that
// size, so rather than stepping down a point at a time: a first guess in
// proportion to the overshoot, its neighbour, then bisection (widths grow
// with the size).
void shrinkToSize(Text& t, float room, float smallest) {
  const float start = t.fontSize();
  int most = 0;  // points it may lose
  // From 20 with a floor of 16.5 this counts 3, for the sizes 19, 18 and 17.
  for (float s = start; s - 1 >= smallest; s -= 1) ++most;
  if (most == 0) return;
  const float full = t.width();
  if (full <= room) return;
  // Testing a size really sets it on the text, so the font is left at whichever size was tried
  // last.
  auto fits = [&](int k) {
    t.setFont(t.font(), start - float(k));
    return t.width() <= room;
  };
  int lo = 0, hi = most + 1;  // lo is too wide; hi fits (most + 1: none known to)
  auto probe = [&](int k) { (fits(k) ? hi : lo) = k; };
  const float wanted = room > 0 ? start * room / full : 0;
  // At size 20 with room 150 and a full width of 200, the wanted size is 15 and the guess is 5
  // points. If 5 fits and 4 does not, the search is over after two measurements. Without room the
  // guess is the full allowance.
  const int guess = std::clamp(int(std::ceil(start - wanted)), 1, most);
  probe(guess);
  if (hi == guess && guess - 1 > lo)
    probe(guess - 1);
  else if (lo == guess && guess + 1 < hi)
    probe(guess + 1);
  while (hi - lo > 1) probe(lo + (hi - lo) / 2);
  // Sets the answer again after the trial sizes. If nothing fitted, hi is still most + 1 and the
  // smallest allowed size is used.
  t.setFont(t.font(), start - float(std::min(hi, most)));
}

// ---------------------------------------------------------------- builders

GroupPtr newGroup(Group* parent) {
  auto g = std::make_shared<Group>();
  // With a null parent the object stays loose and the returned pointer is its only owner; the
  // builders below do the same.
  if (parent) parent->insert(g);
  return g;
}

std::shared_ptr<ImageRect> newImageRect(Group* parent, const std::string& file, float w, float h) {
  auto o = std::make_shared<ImageRect>(file, w, h);
  if (parent) parent->insert(o);
  return o;
}

std::shared_ptr<Sprite> newSprite(Group* parent, SheetPtr sheet, std::vector<Sequence> seqs) {
  auto o = std::make_shared<Sprite>(std::move(sheet), std::move(seqs));
  if (parent) parent->insert(o);
  return o;
}

std::shared_ptr<Text> newText(Group* parent, const std::string& text, float x, float y,
                              const std::string& font, float size) {
  auto o = std::make_shared<Text>(text, font, size);
  o->x = x;
  o->y = y;
  if (parent) parent->insert(o);
  return o;
}

std::shared_ptr<Rect> newRect(Group* parent, float x, float y, float w, float h) {
  auto o = std::make_shared<Rect>(w, h);
  o->x = x;
  o->y = y;
  if (parent) parent->insert(o);
  return o;
}

std::shared_ptr<Rect> newHitRect(Group* parent, float x, float y, float w, float h, bool diamond) {
  auto o = newRect(parent, x, y, w, h);
  o->isVisible = false;
  o->isHitTestable = true;
  // w and h are the sides before turning, so a 10 by 10 diamond is about 14 across.
  if (diamond) o->rotation = 45;
  return o;
}

SheetPtr newImageSheet(const std::string& file, int frameW, int frameH, int count, int sheetW,
                       int sheetH) {
  auto s = std::make_shared<ImageSheet>();
  s->file = file;
  s->frameW = frameW;
  s->frameH = frameH;
  s->count = count;
  s->sheetW = sheetW;
  s->sheetH = sheetH;
  return s;
}

// ---------------------------------------------------------------- traversal

namespace {
bool frontToBack(DisplayObject& o, const std::function<bool(DisplayObject&)>& fn) {
  // The cast, unlike a check of kind, also finds groups of another kind such as buttons, so their
  // faces are visited too.
  if (auto* g = dynamic_cast<Group*>(&o)) {
    auto kids = g->children();  // handlers may change the tree
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (!frontToBack(**it, fn)) return false;
  }
  // A group comes after its children, being behind them. One false from fn ends the whole walk, as
  // each level passes it up.
  return fn(o);
}
void drawOrder(DisplayObject& o, const std::function<void(DisplayObject&)>& fn) {
  // The parent goes first so that its children are painted over it.
  fn(o);
  if (auto* g = dynamic_cast<Group*>(&o)) {
    auto kids = g->children();
    for (auto& k : kids) drawOrder(*k, fn);
  }
}
}  // namespace

void forEachFrontToBack(const DisplayObject& root, const std::function<bool(DisplayObject&)>& fn) {
  frontToBack(const_cast<DisplayObject&>(root), fn);
}

void forEachInDrawOrder(const DisplayObject& root, const std::function<void(DisplayObject&)>& fn) {
  drawOrder(const_cast<DisplayObject&>(root), fn);
}

}  // namespace rt
