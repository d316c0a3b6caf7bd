// The layout check of the text-fit walks: what a text's drawn bounds do
// wrong on the screen as the renderer lays it out, one line per fault.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/render.h"
#include "platform/core/runtime.h"

namespace tztest {

inline std::string describe(const rt::DisplayObject* o) {
  if (!o) return "the screen";
  std::string kind = o->kind() == rt::ObjectKind::Image    ? "image"
                     : o->kind() == rt::ObjectKind::Sprite ? "sprite"
                     : o->kind() == rt::ObjectKind::Rect   ? "rect"
                                                           : "object";
  if (o->kind() == rt::ObjectKind::Image)
    kind += " " + static_cast<const rt::ImageRect*>(o)->file.get();
  if (!o->name.empty()) kind += " '" + o->name + "'";
  // An unnamed piece is known by the nearest named group it is in.
  for (const rt::DisplayObject* p = o->name.empty() ? o->parent() : nullptr; p; p = p->parent())
    if (!p->name.empty()) {
      kind += " in '" + p->name + "'";
      break;
    }
  return kind;
}

inline std::string str(const rt::DrawnBounds& b) {
  std::ostringstream s;
  s << "[" << b.x0 << "," << b.y0 << " - " << b.x1 << "," << b.y1 << "]";
  return s.str();
}

// How far one box reaches past another, in pixels (0: inside).
inline float overhang(const rt::DrawnBounds& in, const rt::DrawnBounds& out) {
  return std::max({out.x0 - in.x0, in.x1 - out.x1, out.y0 - in.y0, in.y1 - out.y1, 0.0f});
}

// Overlap of two boxes, as the smaller of the two sides of the shared area.
inline float overlap(const rt::DrawnBounds& a, const rt::DrawnBounds& b) {
  const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return std::min(w, h);
}

// A text's glyph lines: a short last line leaves the corner beside it free.
inline std::vector<rt::DrawnBounds> linesOf(const rt::DrawnText& t) {
  return t.lines.empty() ? std::vector<rt::DrawnBounds>{t.bounds} : t.lines;
}

// The first overlap (above `least`) of a text's lines with a box, as the
// shared area; nullopt when none.
inline std::optional<rt::DrawnBounds> lineOverlap(const rt::DrawnText& t, const rt::DrawnBounds& b,
                                                  float least) {
  for (const rt::DrawnBounds& l : linesOf(t))
    if (overlap(l, b) > least)
      return rt::DrawnBounds{std::max(l.x0, b.x0), std::max(l.y0, b.y0), std::min(l.x1, b.x1),
                             std::min(l.y1, b.y1)};
  return std::nullopt;
}

// Glyph boxes include the font's line gap and side bearings: a pixel or two
// of slack keeps the check about what a player sees.
constexpr float kSlack = 2;

// A box below this alpha lets what lies under it show through.
constexpr float kOpaque = 0.99f;

// The faults of one screen's layout, one line each. `pixelsPerPoint` is the
// window's scale: the slack is in the player's pixels, so a 2x window
// allows half as much in content units.
inline std::vector<std::string> layoutFaults(rt::Runtime& rt, float pixelsPerPoint = 1) {
  const float kSlack = tztest::kSlack / pixelsPerPoint;
  rt::FontCache& fonts = rt::installTextMeasurer(rt);
  const rt::DrawnLayout l = rt::drawnLayout(rt.stage(), fonts, rt.config().resourceDir);
  const rt::DrawnBounds screen{0, 0, rt.stage().contentWidth(), rt.stage().contentHeight()};
  std::vector<std::string> faults;
  std::vector<const rt::DrawnText*> shown;
  for (const rt::DrawnText& t : l.texts) {
    // Parked off screen (panels that slide in) or faded out: not seen.
    if (overlap(t.bounds, screen) <= 0 || t.alpha < 0.2f) continue;
    // The word burst swells over the whole board as it fades: an effect,
    // not a label. The coin line's swell is read, and checked.
    if (t.text->name == "wordBurst") continue;
    shown.push_back(&t);
    const std::string name = "\"" + t.text->text() + "\" " + str(t.bounds);
    if (t.cut) faults.push_back(name + " is cut at the foot of its box");
    if (overhang(t.bounds, t.boxBounds) > kSlack)
      faults.push_back(name + " leaves " + describe(t.box) + " " + str(t.boxBounds));
    else if (overhang(t.bounds, screen) > kSlack)
      faults.push_back(name + " leaves the screen");
  }
  // Two things clash where they overlap, unless an opaque box drawn between
  // them hides the earlier one there (a panel over the screen below); a
  // half-transparent panel shows what lies under it.
  auto hidden = [&](int earlier, int later, const rt::DrawnBounds& a, const rt::DrawnBounds& b) {
    const rt::DrawnBounds shared{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                                 std::min(a.y1, b.y1)};
    return std::any_of(l.boxes.begin(), l.boxes.end(), [&](const rt::DrawnBox& p) {
      return !p.effect && p.order > earlier && p.order < later && p.alpha >= kOpaque &&
             overhang(shared, p.bounds) <= 0;
    });
  };
  // A text drawn on a face of the button is that button's label.
  auto labels = [&](const rt::DrawnText& t, const rt::Button* b) {
    return std::any_of(l.boxes.begin(), l.boxes.end(), [&](const rt::DrawnBox& p) {
      return p.object == t.box && p.button == b;
    });
  };
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const rt::DrawnText &a = *shown[i], &b = *shown[j];  // a drawn first
      if (hidden(a.order, b.order, a.bounds, b.bounds)) continue;
      // A dark copy under a text is its shadow.
      if (a.text->text() == b.text->text() && std::abs(a.bounds.x0 - b.bounds.x0) <= 3 &&
          std::abs(a.bounds.y0 - b.bounds.y0) <= 3)
        continue;
      bool clash = false;
      for (const rt::DrawnBounds& al : linesOf(a))
        if (auto shared = lineOverlap(b, al, kSlack))
          if (!hidden(a.order, b.order, *shared, *shared)) clash = true;
      if (clash)
        faults.push_back("\"" + a.text->text() + "\" " + str(a.bounds) + " overlaps \"" +
                         b.text->text() + "\" " + str(b.bounds));
    }
  for (const rt::DrawnText* t : shown)
    for (const rt::DrawnButton& b : l.buttons) {
      if (t->button == b.button) continue;
      if (labels(*t, b.button)) continue;
      if (t->order < b.order ? hidden(t->order, b.order, t->bounds, b.bounds)
                             : hidden(b.order, t->order, b.bounds, t->bounds))
        continue;
      if (lineOverlap(*t, b.bounds, kSlack))
        faults.push_back("\"" + t->text->text() + "\" " + str(t->bounds) +
                         " runs under the button \"" + b.button->label() + "\" " + str(b.bounds));
    }
  // A small picture drawn over part of a text hides letters (an icon on a
  // label, coins flying over a title); a panel over the screen below covers
  // whole lines, and a text drawn on a picture is the picture's.
  for (const rt::DrawnText* t : shown)
    for (const rt::DrawnBox& b : l.boxes) {
      // Particles (twinkles) pass over everything by design; a button's
      // faces are checked as the button.
      if (b.effect || b.button) continue;
      if (b.alpha < 0.2f) continue;  // still fading in: the letters show through
      if (b.order < t->order || !lineOverlap(*t, b.bounds, kSlack)) continue;
      if (overhang(t->bounds, b.bounds) <= 0) continue;  // covered whole
      const float area = b.bounds.width() * b.bounds.height();
      if (area >= 4 * t->bounds.width() * t->bounds.height()) continue;
      // A picture on a panel drawn over the text belongs to the panel.
      const bool onPanelAbove = std::any_of(l.boxes.begin(), l.boxes.end(), [&](const rt::DrawnBox& p) {
        return !p.effect && p.order > t->order && p.order < b.order && overhang(t->bounds, p.bounds) <= 0;
      });
      if (onPanelAbove) continue;
      faults.push_back("\"" + t->text->text() + "\" " + str(t->bounds) + " is partly under " +
                       describe(b.object) + " " + str(b.bounds));
    }
  return faults;
}

}  // namespace tztest
