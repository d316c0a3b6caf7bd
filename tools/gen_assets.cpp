// Draws the game's images, synthesises its sounds, and copies its fonts and
// word list into the resource folder. Run by the build; nothing here is read
// from outside except the Debian fonts and word list named on the command line.
//
//   gen_assets --out DIR --fonts DIR --dict FILE --dict-copyright FILE
//
// Shapes are painted with signed distance functions into a float canvas (so
// edges are anti-aliased), text comes from SDL2_ttf, and every image is
// written with IMG_SavePNG. Sounds are synthesised and encoded with libvorbisenc.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/wordset.h"

namespace fs = std::filesystem;

namespace {

// Angles below are in radians and y grows downward, so a growing angle turns clockwise on screen
// and -kPi / 2 points up.
constexpr float kPi = 3.14159265358979f;

// ---------------------------------------------------------------- colours

struct Col {
  // Components run from 0 to 1. Paints and style colours hold straight alpha; only the pixels
  // inside a Canvas are premultiplied, so a Col read from there can't be passed back to blend() as
  // it is.
  float r = 0, g = 0, b = 0, a = 1;
};

Col hex(uint32_t rgb, float a = 1.f) {
  return {((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a};
}
Col mix(Col x, Col y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
Col lighter(Col c, float t) { return mix(c, Col{1, 1, 1, c.a}, t); }
Col darker(Col c, float t) { return mix(c, Col{0, 0, 0, c.a}, t); }
Col withAlpha(Col c, float a) { return {c.r, c.g, c.b, a}; }
// h is a fraction of the colour wheel and wraps, so -0.25 means 0.75. That is h * 6 = 4.5: sector
// 4 with f = 0.5, which at full s and v gives (0.5, 0, 1). The % 6 covers a tiny negative h that
// rounds up to exactly 1 and would otherwise land in sector 6.
Col hsv(float h, float s, float v, float a = 1.f) {
  h = std::fmod(h, 1.f);
  if (h < 0) h += 1;
  float i = std::floor(h * 6), f = h * 6 - i;
  float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  switch (static_cast<int>(i) % 6) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}
const Col kWhite{1, 1, 1, 1};
const Col kBlack{0, 0, 0, 1};

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// ---------------------------------------------------------------- canvas

// Premultiplied RGBA floats; drawing is clipped to `clip` (one sheet frame).
struct Canvas {
  int w, h;
  std::vector<Col> px;
  // The clip is half-open: cx0 and cy0 are inside, cx1 and cy1 just outside. It starts as the
  // whole canvas and must stay within it, because blend() checks a pixel against the clip alone
  // before it indexes px.
  int cx0 = 0, cy0 = 0, cx1, cy1;
  Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, Col{0, 0, 0, 0}), cx1(w_), cy1(h_) {}
  void setClip(int x, int y, int cw, int ch) { cx0 = x, cy0 = y, cx1 = x + cw, cy1 = y + ch; }
  void noClip() { cx0 = 0, cy0 = 0, cx1 = w, cy1 = h; }
  // Source-over with a straight-alpha colour scaled by coverage.
  void blend(int x, int y, Col c, float cov) {
    if (x < cx0 || y < cy0 || x >= cx1 || y >= cy1) return;
    // Colour is multiplied by its alpha here, as the pixels are stored premultiplied. White at a =
    // 0.25 over opaque black gives 1 * 0.25 + 0 * 0.75 = 0.25 and alpha 0.25 + 1 * 0.75 = 1.
    float a = clamp01(c.a * cov);
    if (a <= 0) return;
    Col& d = px[static_cast<size_t>(y) * w + x];
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
  }
};

// Undoes the premultiplication, since PNG holds straight alpha. White at half coverage is stored
// as 0.5 in all four channels; dividing the colour by the alpha gives 255, 255, 255 and an alpha
// of 128. A pixel with no alpha is written as transparent black, which avoids dividing by zero.
bool savePng(const Canvas& cv, const fs::path& file) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, cv.w, cv.h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return false;
  SDL_LockSurface(s);
  for (int y = 0; y < cv.h; ++y) {
    auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < cv.w; ++x) {
      Col c = cv.px[static_cast<size_t>(y) * cv.w + x];
      float a = clamp01(c.a);
      float inv = a > 0 ? 1.f / a : 0.f;
      row[x * 4 + 0] = static_cast<uint8_t>(std::lround(clamp01(c.r * inv) * 255));
      row[x * 4 + 1] = static_cast<uint8_t>(std::lround(clamp01(c.g * inv) * 255));
      row[x * 4 + 2] = static_cast<uint8_t>(std::lround(clamp01(c.b * inv) * 255));
      row[x * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  SDL_UnlockSurface(s);
  fs::create_directories(file.parent_path());
  bool ok = IMG_SavePNG(s, file.string().c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// ---------------------------------------------------------------- shapes

struct P {
  float x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, float k) { return {a.x * k, a.y * k}; }
float dot(P a, P b) { return a.x * b.x + a.y * b.y; }
float len(P a) { return std::sqrt(dot(a, a)); }

// A signed distance (negative inside) with a bounding box that holds the shape.
struct Shape {
  // d is called for pixel centres and its zero line is the outline. The box only limits the loops
  // in fill(), glow() and bevel(): one too large costs time, one too small cuts the shape off. The
  // combinators below hold their operands by value, so a Shape can outlive the ones it was made
  // from.
  std::function<float(float, float)> d;
  float x0, y0, x1, y1;
};

Shape circle(float cx, float cy, float r) {
  return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, cx - r, cy - r, cx + r, cy + r};
}
// Scales the plane to a unit circle and multiplies by the shorter radius, which is exact on the
// outline but not away from it. With rx = 10 and ry = 5, a point 12 from the centre along x gives
// (1.2 - 1) * 5 = 1, not 2, so soft edges and rings come out wider at the long ends.
Shape ellipse(float cx, float cy, float rx, float ry) {
  return {[=](float x, float y) {
            float k = std::min(rx, ry);
            return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * k;
          },
          cx - rx, cy - ry, cx + rx, cy + ry};
}
// Folds the point into one quarter of the box, then measures from the corner circle's centre. For
// w = 40, h = 20, r = 5 and a point 25 to the right of the centre, qx = 25 - 20 + 5 = 10 and qy =
// -5, so d = 10 + 0 - 5 = 5. At the centre qx = -15 and qy = -5, so d = 0 - 5 - 5 = -10.
Shape rrect(float cx, float cy, float w, float h, float r) {
  float hw = w / 2, hh = h / 2;
  r = std::min({r, hw, hh});
  return {[=](float x, float y) {
            float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
            float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
            return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.f) - r;
          },
          cx - hw, cy - hh, cx + hw, cy + hh};
}
Shape rectXY(float x0, float y0, float x1, float y1, float r = 0) {
  return rrect((x0 + x1) / 2, (y0 + y1) / 2, x1 - x0, y1 - y0, r);
}
// A stroke with round ends; r is half its width. t is where the point projects onto the line from
// a to b, held to 0..1 so that the ends are round. The 1e-6 keeps a zero-length segment from
// dividing by zero; it then draws as a circle of radius r.
Shape segment(P a, P b, float r) {
  return {[=](float x, float y) {
            P p{x, y}, pa = p - a, ba = b - a;
            float t = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
            return len(pa - ba * t) - r;
          },
          std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r};
}
// The distance is that to the nearest edge; the sign comes from counting the edges a ray to the
// right crosses, so points may be listed in either direction and an outline that crosses itself
// leaves holes. j starts at the last point, so the outline closes by itself.
Shape polygon(std::vector<P> v) {
  float x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (P p : v) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  return {[v](float x, float y) {
            P p{x, y};
            float d = 1e9f;
            bool inside = false;
            for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
              P e = v[j] - v[i], w = p - v[i];
              float t = clamp01(dot(w, e) / std::max(dot(e, e), 1e-6f));
              d = std::min(d, len(w - e * t));
              // The first test passes only when the edge's ends lie on different sides of y, which
              // skips level edges and so keeps v[j].y - v[i].y from being zero in the division.
              if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
                inside = !inside;
            }
            return inside ? -d : d;
          },
          x0, y0, x1, y1};
}
// An arc of a ring, round-capped, from angle a0 to a1 (radians, clockwise on screen).
Shape arc(float cx, float cy, float r, float thick, float a0, float a1) {
  float t = thick / 2;
  P e0{cx + r * std::cos(a0), cy + r * std::sin(a0)}, e1{cx + r * std::cos(a1), cy + r * std::sin(a1)};
  return {[=](float x, float y) {
            float ang = std::atan2(y - cy, x - cx);
            // rel is the angle past a0, brought into 0 to 2 pi. For the quit icon's arc, a0 is
            // 0.75 past straight up and the sweep is 2 pi - 1.5, about 4.78; a point straight up
            // has rel = -0.75 + 2 pi, about 5.53, so it falls in the gap and is measured to the
            // two end points. a1 must not be below a0.
            float rel = std::fmod(ang - a0, 2 * kPi);
            if (rel < 0) rel += 2 * kPi;
            if (rel <= a1 - a0) return std::fabs(std::hypot(x - cx, y - cy) - r) - t;
            return std::min(std::hypot(x - e0.x, y - e0.y), std::hypot(x - e1.x, y - e1.y)) - t;
          },
          cx - r - t, cy - r - t, cx + r + t, cy + r + t};
}
// The smaller distance wins, so a point inside either shape is inside the result. Joining shapes
// before filling matters for translucent paint and for rims: the shared part is painted once and
// no inner outline shows.
Shape unite(Shape a, Shape b) {
  return {[=](float x, float y) { return std::min(a.d(x, y), b.d(x, y)); }, std::min(a.x0, b.x0),
          std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// Negating b's distance swaps its inside and outside, so the larger value is negative just where a
// holds the point and b doesn't. Cutting can't enlarge a, so a's box still fits.
Shape cut(Shape a, Shape b) {
  return {[=](float x, float y) { return std::max(a.d(x, y), -b.d(x, y)); }, a.x0, a.y0, a.x1, a.y1};
}
Shape intersect(Shape a, Shape b) {
  return {[=](float x, float y) { return std::max(a.d(x, y), b.d(x, y)); }, std::max(a.x0, b.x0),
          std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// Shifts the outline by k pixels; a negative k shrinks it, which is how rims and inner faces are
// made. A shape whose deepest point is d = -3 vanishes when shrunk by 4, since d - k is then at
// least 1.
Shape grow(Shape a, float k) {
  return {[=](float x, float y) { return a.d(x, y) - k; }, a.x0 - k, a.y0 - k, a.x1 + k, a.y1 + k};
}
Shape ring(Shape a, float thick) {
  return {[=](float x, float y) { return std::fabs(a.d(x, y)) - thick / 2; }, a.x0 - thick, a.y0 - thick,
          a.x1 + thick, a.y1 + thick};
}
Shape moved(Shape a, float dx, float dy) {
  return {[=](float x, float y) { return a.d(x - dx, y - dy); }, a.x0 + dx, a.y0 + dy, a.x1 + dx, a.y1 + dy};
}
// Turned by `deg` degrees about (cx, cy); the box is widened to be safe.
Shape turned(Shape a, float deg, float cx, float cy) {
  // The sample point is turned back by the same angle before the shape is asked. With y growing
  // downward a positive deg turns clockwise on screen: at 90 degrees a point right of the pivot
  // ends up below it.
  float c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
  float rad = 0;
  for (P q : {P{a.x0, a.y0}, P{a.x1, a.y0}, P{a.x0, a.y1}, P{a.x1, a.y1}}) rad = std::max(rad, len(q - P{cx, cy}));
  return {[=](float x, float y) {
            float dx = x - cx, dy = y - cy;
            return a.d(cx + dx * c + dy * s, cy - dx * s + dy * c);
          },
          cx - rad, cy - rad, cx + rad, cy + rad};
}
// A startDeg of -90 puts a corner at the top. The ruby uses -90 + 15 with 12 corners 30 degrees
// apart, which puts corners 15 degrees either side of the top and so a level edge there.
std::vector<P> regular(float cx, float cy, float r, int n, float startDeg, float sx = 1, float sy = 1) {
  std::vector<P> v;
  for (int i = 0; i < n; ++i) {
    float a = (startDeg + 360.f * i / n) * kPi / 180;
    v.push_back({cx + r * sx * std::cos(a), cy + r * sy * std::sin(a)});
  }
  return v;
}
// Walks 2 * n points, taking ro on even steps and ri on odd ones. A five-pointed star steps by 180
// / 5 = 36 degrees, so from -90 the tips fall at -90, -18, 54, 126 and 198.
std::vector<P> starPts(float cx, float cy, float ro, float ri, int n, float startDeg = -90) {
  std::vector<P> v;
  for (int i = 0; i < 2 * n; ++i) {
    float a = (startDeg + 180.f * i / n) * kPi / 180, r = (i % 2) ? ri : ro;
    v.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return v;
}

// ---------------------------------------------------------------- paints

using Paint = std::function<Col(float, float)>;

Paint solid(Col c) {
  return [c](float, float) { return c; };
}
// Above y0 the colour stays c0 and below y1 it stays c1, so the range may be shorter than the
// shape. y0 and y1 must differ, as their difference is a divisor.
Paint vgrad(float y0, Col c0, float y1, Col c1) {
  return [=](float, float y) { return mix(c0, c1, clamp01((y - y0) / (y1 - y0))); };
}
Paint radial(float cx, float cy, float r, Col c0, Col c1) {
  return [=](float x, float y) { return mix(c0, c1, clamp01(std::hypot(x - cx, y - cy) / r)); };
}

// Fills a shape; `soft` widens the edge (1 = crisp anti-aliased edge).
void fill(Canvas& cv, const Shape& s, const Paint& paint, float alpha = 1.f, float soft = 1.f) {
  // Coverage can reach soft / 2 past the outline, so the box is widened by soft plus a pixel to
  // keep the outer edge from being cut, then limited to the clip so that a frame doesn't loop over
  // the whole sheet.
  int x0 = std::max(cv.cx0, static_cast<int>(std::floor(s.x0 - soft - 1)));
  int y0 = std::max(cv.cy0, static_cast<int>(std::floor(s.y0 - soft - 1)));
  int x1 = std::min(cv.cx1, static_cast<int>(std::ceil(s.x1 + soft + 1)));
  int y1 = std::min(cv.cy1, static_cast<int>(std::ceil(s.y1 + soft + 1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Pixels are sampled at their centres. With soft = 1 a centre on the outline gets 0.5, half
      // a pixel inside gets 1 and half a pixel outside gets 0; with soft = 3 the ramp runs from
      // -1.5 to 1.5.
      float px = x + 0.5f, py = y + 0.5f;
      float cov = clamp01(0.5f - s.d(px, py) / soft);
      if (cov > 0) cv.blend(x, y, paint(px, py), cov * alpha);
    }
}
void fill(Canvas& cv, const Shape& s, Col c, float alpha = 1.f, float soft = 1.f) {
  fill(cv, s, solid(c), alpha, soft);
}
// A soft glow outside (and under) a shape, fading over `radius` pixels.
void glow(Canvas& cv, const Shape& s, Col c, float radius, float alpha = 1.f) {
  // The glow has full strength inside the shape, so a shape painted afterwards hides that part.
  // Outside it falls with the square of the remaining distance: with radius 80, 40 pixels out, t =
  // 0.5 and the strength is a quarter. radius must be above zero, since it divides.
  Shape g = grow(s, radius);
  int x0 = std::max(cv.cx0, static_cast<int>(std::floor(g.x0)));
  int y0 = std::max(cv.cy0, static_cast<int>(std::floor(g.y0)));
  int x1 = std::min(cv.cx1, static_cast<int>(std::ceil(g.x1)));
  int y1 = std::min(cv.cy1, static_cast<int>(std::ceil(g.y1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float d = s.d(x + 0.5f, y + 0.5f);
      float t = clamp01(1 - std::max(d, 0.f) / radius);
      if (t > 0) cv.blend(x, y, c, t * t * alpha);
    }
}
// Lights the rim of a shape from the upper left: a raised (or, with a
// negative strength, sunken) edge `width` pixels wide.
void bevel(Canvas& cv, const Shape& s, float width, float strength) {
  // Direction towards the light, up and a little left, about one unit long. An edge facing
  // straight up gives a dot product of 0.89, so with strength 0.45 its rim gets about 0.4 of
  // white, and an edge facing down gets as much black.
  const float lx = -0.45f, ly = -0.89f;
  int x0 = std::max(cv.cx0, static_cast<int>(std::floor(s.x0)));
  int y0 = std::max(cv.cy0, static_cast<int>(std::floor(s.y0)));
  int x1 = std::min(cv.cx1, static_cast<int>(std::ceil(s.x1)));
  int y1 = std::min(cv.cy1, static_cast<int>(std::ceil(s.y1)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f, d = s.d(px, py);
      if (d > 0.5f || -d > width) continue;
      // The slope of the distance field, taken over one pixel, points straight out of the shape
      // and so tells which way the edge faces. Where it is close to zero, as at the centre of a
      // circle, there is no direction to light and the pixel is skipped.
      float gx = s.d(px + 0.5f, py) - s.d(px - 0.5f, py), gy = s.d(px, py + 0.5f) - s.d(px, py - 0.5f);
      float gl = std::hypot(gx, gy);
      if (gl < 1e-4f) continue;
      float lit = (gx * lx + gy * ly) / gl * strength * std::pow(1 - clamp01(-d / width), 0.8f);
      float cov = clamp01(0.5f - d);
      if (lit > 0)
        cv.blend(x, y, kWhite, lit * cov);
      else
        cv.blend(x, y, kBlack, -lit * cov);
    }
}

// ---------------------------------------------------------------- text

struct Fonts {
  // Font files and the fonts opened from them, one for each file and size asked for. The
  // destructor closes them, so it must run before TTF_Quit().
  std::string sansBold, serifBold;
  std::map<std::pair<std::string, int>, TTF_Font*> cache;
  TTF_Font* get(const std::string& file, int size) {
    auto key = std::make_pair(file, size);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) std::cerr << "gen_assets: cannot open font " << file << ": " << TTF_GetError() << "\n";
    // A font that failed to open is stored too, as null, so the message for it prints once per
    // size and textMask() gets null back.
    cache[key] = f;
    return f;
  }
  ~Fonts() {
    for (auto& [k, f] : cache)
      if (f) TTF_CloseFont(f);
  }
};
// Points at the Fonts object that main() keeps for the length of makeImages(). The text functions
// read it without a check, so no text can be drawn outside that span.
Fonts* gFonts = nullptr;

// Glyph coverage of a text, trimmed to its ink.
struct Mask {
  int w = 0, h = 0;
  std::vector<float> a;
  float at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : a[static_cast<size_t>(y) * w + x]; }
};

Mask textMask(const std::string& fontFile, int size, const std::string& text) {
  Mask m;
  TTF_Font* f = gFonts->get(fontFile, size);
  // An empty mask, w = 0, stands for a missing font, an empty text or a text without ink, and
  // drawText() then draws nothing.
  if (!f || text.empty()) return m;
  SDL_Surface* raw = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!raw) return m;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return m;
  // Starting with the minimum at the far side and the maximum at -1 lets the first inked pixel set
  // all four, and maxX still being -1 afterwards means there was none. Alpha of 8 or less is taken
  // as blank, so faint fringes don't shift the centring.
  int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
  auto alpha = [&](int x, int y) {
    return static_cast<const uint8_t*>(s->pixels)[static_cast<size_t>(y) * s->pitch + x * 4 + 3];
  };
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (alpha(x, y) > 8) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
  if (maxX >= 0) {
    m.w = maxX - minX + 1, m.h = maxY - minY + 1;
    m.a.resize(static_cast<size_t>(m.w) * m.h);
    for (int y = 0; y < m.h; ++y)
      for (int x = 0; x < m.w; ++x) m.a[static_cast<size_t>(y) * m.w + x] = alpha(x + minX, y + minY) / 255.f;
  }
  SDL_FreeSurface(s);
  return m;
}

struct TextStyle {
  // The fill is sampled in canvas coordinates, not relative to the text, so a gradient must be
  // given the text's own place on the sheet.
  Paint fill = solid(kWhite);
  Col outline = kBlack;
  float outlineW = 0;     // pixels
  float shadow = 0;       // drop-shadow offset, pixels
  float shadowAlpha = 0.45f;
};

// Draws `text` with its ink centred on (cx, cy), shrunk until it fits maxW x maxH.
void drawText(Canvas& cv, const std::string& text, float cx, float cy, float maxW, float maxH, int size,
              const TextStyle& st, const std::string* fontFile = nullptr) {
  const std::string& file = fontFile ? *fontFile : gFonts->sansBold;
  Mask m;
  // Tries smaller sizes until the ink and its outline fit, by steps of a twelfth and at least 1:
  // 48, 44, 41, 38 and on down. If not even the last size fits, that one is drawn all the same.
  // The shadow isn't counted in the fit.
  for (int sz = size; sz >= 6; sz -= std::max(1, sz / 12)) {
    m = textMask(file, sz, text);
    if (m.w + 2 * st.outlineW <= maxW && m.h + 2 * st.outlineW <= maxH) break;
  }
  if (m.w == 0) return;
  int ox = static_cast<int>(std::lround(cx - m.w / 2.f)), oy = static_cast<int>(std::lround(cy - m.h / 2.f));
  int r = static_cast<int>(std::ceil(st.outlineW));
  // Outline: the mask dilated by a disc of radius outlineW.
  Mask dil = m;
  // The dilated mask is r pixels larger on each side, so its pixel (x, y) matches (x - r, y - r)
  // in the glyph mask. Without an outline it stays a plain copy and serves for the shadow alone.
  if (r > 0) {
    dil.w = m.w + 2 * r, dil.h = m.h + 2 * r;
    dil.a.assign(static_cast<size_t>(dil.w) * dil.h, 0.f);
    for (int y = 0; y < dil.h; ++y)
      for (int x = 0; x < dil.w; ++x) {
        float best = 0;
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            // Takes the strongest ink within reach, weighted to soften the disc's edge. With
            // outlineW = 1.2 and r = 2, a neighbour 1 pixel away counts 1.2 + 0.5 - 1 = 0.7, a
            // diagonal one about 0.29, and one 2 pixels away is skipped.
            float dd = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
            if (dd > st.outlineW + 0.5f) continue;
            float k = clamp01(st.outlineW + 0.5f - dd);
            best = std::max(best, m.at(x - r + dx, y - r + dy) * k);
          }
        dil.a[static_cast<size_t>(y) * dil.w + x] = best;
      }
  }
  // Painted back to front: shadow, outline, then the glyphs. The shadow falls sh down and half as
  // far right, and uses the dilated mask so that it matches the outlined letters.
  int sh = static_cast<int>(std::lround(st.shadow));
  if (sh > 0)
    for (int y = 0; y < dil.h; ++y)
      for (int x = 0; x < dil.w; ++x)
        cv.blend(ox - r + x + sh / 2, oy - r + y + sh, kBlack, dil.at(x, y) * st.shadowAlpha);
  if (r > 0)
    for (int y = 0; y < dil.h; ++y)
      for (int x = 0; x < dil.w; ++x) cv.blend(ox - r + x, oy - r + y, st.outline, dil.at(x, y));
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.at(x, y);
      if (a > 0) cv.blend(ox + x, oy + y, st.fill(ox + x + 0.5f, oy + y + 0.5f), a);
    }
}

// Title lettering: gold to orange, dark outline, drop shadow.
void titleText(Canvas& cv, const std::string& text, float x, float y, float w, float h, Col top = hex(0xfff27a),
               Col bottom = hex(0xff8a1c), Col outline = hex(0x4a1c00)) {
  // All sizes follow the height: at h = 60 the outline is 3.75, the shadow about 4.3 and the first
  // size tried 48. The gradient covers only the middle 60% of the height, so that both end colours
  // show within the letters.
  TextStyle st;
  float cy = y + h / 2;
  st.fill = vgrad(cy - h * 0.3f, top, cy + h * 0.3f, bottom);
  st.outline = outline;
  st.outlineW = std::max(1.5f, h / 16);
  st.shadow = std::max(2.f, h / 14);
  drawText(cv, text, x + w / 2, cy, w - 6, h - 6, static_cast<int>(h * 0.8f), st, &gFonts->serifBold);
}

// ---------------------------------------------------------------- parts

struct Frame {
  float x, y, w, h;
  float cx() const { return x + w / 2; }
  float cy() const { return y + h / 2; }
};

// Rounded, bevelled plate with a vertical gradient and a dark rim.
void plate(Canvas& cv, const Shape& s, float y0, float y1, Col top, Col bottom, Col rim, float rimW, float bev) {
  // The rim is the whole shape in one colour; the face, shrunk by rimW, covers all but its edge.
  // y0 and y1 place the gradient and needn't match the shape. A bev of 0 leaves the bevel to the
  // caller.
  fill(cv, s, rim);
  Shape inner = grow(s, -rimW);
  fill(cv, inner, vgrad(y0, top, y1, bottom));
  if (bev > 0) bevel(cv, inner, bev, 0.45f);
}

// Glossy button face, up or pressed.
void buttonFace(Canvas& cv, Frame f, Col base, bool pressed, bool round) {
  float inset = 1.5f;
  Shape body = round ? circle(f.cx(), f.cy(), std::min(f.w, f.h) / 2 - inset)
                     : rrect(f.cx(), f.cy(), f.w - 2 * inset, f.h - 2 * inset, std::min(f.h / 2 - inset, 12.f));
  // Pressed, the face is darker at both ends and its bevel has a negative strength, so the light
  // edge moves to the bottom and the button looks sunken.
  Col top = pressed ? darker(base, 0.15f) : lighter(base, 0.35f);
  Col bottom = pressed ? darker(base, 0.3f) : darker(base, 0.25f);
  Col rim = darker(base, 0.6f);
  fill(cv, moved(body, 0, 1.2f), kBlack, 0.35f, 2.f);
  fill(cv, body, rim);
  Shape face = grow(body, -1.6f);
  fill(cv, face, vgrad(f.y + inset, top, f.y + f.h - inset, bottom));
  if (!pressed) {
    // Gloss over the upper half.
    Shape gloss = intersect(grow(face, -1.5f), rectXY(f.x, f.y, f.x + f.w, f.cy()));
    fill(cv, gloss, vgrad(f.y, Col{1, 1, 1, 0.55f}, f.cy(), Col{1, 1, 1, 0.12f}));
    bevel(cv, face, 2.5f, 0.5f);
  } else {
    bevel(cv, face, 3.f, -0.5f);
  }
}

// A faceted gem from its outline; the table is the outline shrunk by `tableK`.
void gem(Canvas& cv, const std::vector<P>& outer, Col base, float tableK = 0.5f, bool rainbow = false) {
  // The centre is the mean of the corners. Facets run between each outline edge and the matching
  // table edge, so the table is built point for point from the outline and both lists share their
  // indices.
  P c{0, 0};
  for (P p : outer) c = c + p;
  c = c * (1.f / outer.size());
  std::vector<P> table;
  for (P p : outer) table.push_back(c + (p - c) * tableK);
  Shape o = polygon(outer);
  fill(cv, moved(o, 1.2f, 1.8f), kBlack, 0.35f, 2.f);
  fill(cv, o, darker(base, 0.5f));
  const P light{-0.45f, -0.89f};
  for (size_t i = 0; i < outer.size(); ++i) {
    size_t j = (i + 1) % outer.size();
    // The middle of the edge, seen from the centre, stands for the way the facet faces. One facing
    // the light has lit near 1 and is lightened by up to 0.55; one facing away is darkened by up
    // to 0.45. Facets at different angles so get different shades, which makes the cut visible.
    P mid = (outer[i] + outer[j]) * 0.5f - c;
    float ml = std::max(len(mid), 1e-3f);
    float lit = dot(mid * (1 / ml), light);
    Col fc = rainbow ? hsv(static_cast<float>(i) / outer.size(), 0.75f, 1.f) : base;
    fc = lit > 0 ? lighter(fc, lit * 0.55f) : darker(fc, -lit * 0.45f);
    // Shrunk by 0.2 so that a hairline of the dark underpaint shows between the facets.
    fill(cv, grow(polygon({outer[i], outer[j], table[j], table[i]}), -0.2f), fc);
  }
  Shape t = polygon(table);
  Col tc = rainbow ? kWhite : lighter(base, 0.3f);
  fill(cv, t, radial(c.x - 2, c.y - 2, len(outer[0] - c), lighter(tc, 0.5f), tc));
  fill(cv, ring(o, 1.f), darker(base, 0.65f), 0.8f);
  // Sparkle.
  P sp = c + (table[0] - c) * 0.2f + P{-len(outer[0] - c) * 0.25f, -len(outer[0] - c) * 0.25f};
  // The first corner's distance from the centre serves as the gem's radius, both for the sparkle's
  // place, up and left of the centre, and for its size here.
  float sr = std::max(2.f, len(outer[0] - c) * 0.28f);
  fill(cv, polygon(starPts(sp.x, sp.y, sr, sr * 0.25f, 4, -90)), Col{1, 1, 1, 0.95f});
}

// The six gem kinds: colour and cut differ.
void gemKind(Canvas& cv, int kind, float cx, float cy, float r) {
  // Kinds 1 to 5 are the coloured stones; other numbers, such as the 6 passed for the sixth gem
  // frame and the wild boost, fall to the rainbow star.
  switch (kind) {
    case 1:  // ruby, round brilliant
      gem(cv, regular(cx, cy, r, 12, -90 + 15), hex(0xe0203a), 0.55f);
      break;
    case 2:  // sapphire, rhombus
      gem(cv, {{cx, cy - r * 1.05f}, {cx + r * 0.85f, cy}, {cx, cy + r * 1.05f}, {cx - r * 0.85f, cy}},
          hex(0x2c6cf0), 0.45f);
      break;
    case 3: {  // emerald, step-cut octagon
      float hw = r * 1.0f, hh = r * 0.72f, k = r * 0.32f;
      gem(cv,
          {{cx - hw + k, cy - hh}, {cx + hw - k, cy - hh}, {cx + hw, cy - hh + k}, {cx + hw, cy + hh - k},
           {cx + hw - k, cy + hh}, {cx - hw + k, cy + hh}, {cx - hw, cy + hh - k}, {cx - hw, cy - hh + k}},
          hex(0x1fb85a), 0.6f);
      break;
    }
    case 4:  // topaz, trillion
      // Three corners on a circle of 1.15 r reach 1.15 r up but only 0.575 r down. Moving the
      // centre down by 0.15 r puts the top at cy - r and the base at cy + 0.725 r.
      gem(cv, regular(cx, cy + r * 0.15f, r * 1.15f, 3, -90), hex(0xffb21c), 0.45f);
      break;
    case 5:  // amethyst, hexagon
      gem(cv, regular(cx, cy, r * 1.02f, 6, 0), hex(0xa040e0), 0.55f);
      break;
    default:  // wild, rainbow star
      gem(cv, starPts(cx, cy, r * 1.15f, r * 0.55f, 5), hex(0xffffff), 0.45f, true);
      break;
  }
}

// A gold coin seen at a slight tilt.
void coin(Canvas& cv, float cx, float cy, float rx, float ry, Col base = hex(0xffc21a)) {
  fill(cv, moved(ellipse(cx, cy, rx, ry), 1, 1.5f), kBlack, 0.3f, 2.f);
  fill(cv, ellipse(cx, cy, rx, ry), darker(base, 0.45f));
  Shape face = ellipse(cx, cy, rx - 1.2f, ry - 1.2f);
  fill(cv, face, radial(cx - rx * 0.3f, cy - ry * 0.4f, rx * 1.5f, lighter(base, 0.55f), darker(base, 0.1f)));
  Shape inner = ellipse(cx, cy, rx * 0.68f, ry * 0.68f);
  fill(cv, ring(inner, std::max(1.f, rx * 0.08f)), darker(base, 0.3f), 0.8f);
  bevel(cv, face, std::max(1.5f, rx * 0.15f), 0.5f);
  float s = std::min(rx, ry) * 0.45f;
  // The star is drawn twice, the dark one first and the light one 0.6 up and left of it, so it
  // looks raised from the face.
  fill(cv, polygon(starPts(cx, cy + s * 0.08f, s, s * 0.45f, 5)), darker(base, 0.28f));
  fill(cv, polygon(starPts(cx - 0.6f, cy - 0.6f + s * 0.08f, s, s * 0.45f, 5)), lighter(base, 0.45f));
}

// A coin lying flat, seen from the side (for piles).
void flatCoin(Canvas& cv, float cx, float cy, float rx, float ry, float thick) {
  Col base = hex(0xffc21a);
  // The side is the lower ellipse joined to the rectangle above it; the top ellipse then covers
  // the rectangle's straight upper edge. What remains visible is a curved band thick pixels high.
  fill(cv, unite(ellipse(cx, cy + thick, rx, ry), rectXY(cx - rx, cy, cx + rx, cy + thick)),
       vgrad(cy, darker(base, 0.2f), cy + thick + ry, darker(base, 0.55f)));
  fill(cv, ellipse(cx, cy, rx, ry), radial(cx - rx * 0.3f, cy - ry * 0.3f, rx * 1.3f, lighter(base, 0.55f), base));
  fill(cv, ring(ellipse(cx, cy, rx * 0.65f, ry * 0.65f), 1.f), darker(base, 0.25f), 0.7f);
}

void coinPile(Canvas& cv, Frame f, int level) {
  std::mt19937 rng(1234 + level);
  std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
  float rx = 14, ry = 5.5f, th = 3.2f;
  float base = f.y + f.h - ry - th - 2;
  int cols = 7;
  // Stacks rise towards the middle; bigger piles have taller stacks.
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < cols; ++i) {
      // Even columns are drawn first and 3 pixels higher, then the odd ones in front of them,
      // which gives the pile depth.
      if ((i % 2) != pass) continue;
      float x = f.x + 16 + i * (f.w - 32) / (cols - 1);
      // centre is 1 for the middle stack and 0 for the outer two. An outer stack has 1 + int(5 *
      // 0.35) = 2 coins at level 1, 5 at level 2 and 9 at level 3.
      float centre = 1 - std::fabs(i - (cols - 1) / 2.f) / ((cols - 1) / 2.f);
      int height = 1 + static_cast<int>((level == 1 ? 5 : level == 2 ? 14 : 24) * (0.35f + 0.65f * centre));
      float yb = base - (pass == 0 ? 3 : 0);
      for (int k = 0; k < height; ++k) flatCoin(cv, x + jitter(rng), yb - k * th, rx, ry, th);
    }
  // A few coins standing in front.
  coin(cv, f.x + 24, f.y + f.h - 15, 12, 12);
  coin(cv, f.x + f.w - 26, f.y + f.h - 14, 11, 11);
}

void chest(Canvas& cv, Frame f, Col wood, Col metal, bool open) {
  float w = f.w * (open ? 0.78f : 0.86f), cx = f.cx();
  float bodyTop = f.y + f.h * (open ? 0.5f : 0.45f), bodyBot = f.y + f.h * 0.93f;
  float x0 = cx - w / 2, x1 = cx + w / 2;
  fill(cv, ellipse(cx, bodyBot, w * 0.55f, f.h * 0.05f), kBlack, 0.35f, 3.f);
  if (open) {
    // Lid thrown back, light pouring out, treasure heaped inside.
    Shape lid = polygon({{x0 + 4, bodyTop}, {x1 - 4, bodyTop}, {x1 - 10, f.y + f.h * 0.1f}, {x0 + 10, f.y + f.h * 0.1f}});
    plate(cv, lid, f.y, bodyTop, lighter(wood, 0.1f), darker(wood, 0.45f), darker(wood, 0.7f), 2.f, 0);
    fill(cv, ring(lid, 2.5f), metal);
    // Nine thin triangles from the chest's mouth, at -150 to -30 degrees in steps of 15, so they
    // fan out around straight up. Their paint fades to nothing at 0.75 of the frame height, before
    // the triangles' blunt ends.
    for (int i = 0; i < 9; ++i) {
      float a = (-150 + i * 15) * kPi / 180;
      P o{cx, bodyTop + 4};
      fill(cv, polygon({o, o + P{std::cos(a - 0.05f), std::sin(a - 0.05f)} * f.h,
                        o + P{std::cos(a + 0.05f), std::sin(a + 0.05f)} * f.h}),
           [&](float x, float y) { return Col{1, 0.95f, 0.6f, 0.25f * clamp01(1 - std::hypot(x - o.x, y - o.y) / (f.h * 0.75f))}; });
    }
    glow(cv, ellipse(cx, bodyTop, w * 0.42f, f.h * 0.09f), hex(0xfff3a0), f.h * 0.2f, 0.7f);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < 26; ++i) {
      float t = u(rng);
      float px = x0 + 12 + t * (w - 24);
      // hump is 0 at the sides and 1 in the middle, so coins there lie up to 0.16 of the height
      // higher: 25.6 pixels in a 160-pixel frame. The body is painted later and hides the lower
      // part of the heap.
      float hump = 1 - std::pow(2 * t - 1, 2.f);
      float py = bodyTop + 4 - hump * f.h * 0.16f + u(rng) * 6;
      flatCoin(cv, px, py, f.w * 0.07f, f.w * 0.03f, 2.5f);
    }
    gemKind(cv, 1, cx - w * 0.18f, bodyTop - f.h * 0.08f, f.w * 0.05f);
    gemKind(cv, 2, cx + w * 0.2f, bodyTop - f.h * 0.05f, f.w * 0.05f);
    gemKind(cv, 3, cx + w * 0.02f, bodyTop - f.h * 0.15f, f.w * 0.05f);
  }
  Shape body = rectXY(x0, bodyTop, x1, bodyBot, 4);
  plate(cv, body, bodyTop, bodyBot, lighter(wood, 0.15f), darker(wood, 0.35f), darker(wood, 0.7f), 2.f, 2.5f);
  for (int i = 1; i < 4; ++i)
    fill(cv, rectXY(x0 + 3, bodyTop + i * (bodyBot - bodyTop) / 4 - 0.5f, x1 - 3, bodyTop + i * (bodyBot - bodyTop) / 4 + 0.5f),
         darker(wood, 0.5f), 0.5f);
  if (!open) {
    // In a 100-pixel frame the lid's box runs from y = 25 to 47 and the ellipse raises a dome to
    // 13. The lid ends 2 pixels below the top of the body, so no gap shows between them.
    Shape lid = unite(rectXY(x0, f.y + f.h * 0.25f, x1, bodyTop + 2, 3),
                      ellipse(cx, f.y + f.h * 0.25f, w / 2, f.h * 0.12f));
    lid = intersect(lid, rectXY(x0, f.y, x1, bodyTop + 2));
    plate(cv, lid, f.y + f.h * 0.13f, bodyTop, lighter(wood, 0.3f), darker(wood, 0.2f), darker(wood, 0.7f), 2.f, 3.f);
  }
  // Metal bands and lock.
  float bw = w * 0.09f;
  for (float bx : {x0 + w * 0.16f, x1 - w * 0.16f}) {
    Shape band = rectXY(bx - bw / 2, open ? bodyTop : f.y + f.h * 0.14f, bx + bw / 2, bodyBot);
    fill(cv, band, vgrad(f.y, lighter(metal, 0.4f), bodyBot, darker(metal, 0.3f)));
    bevel(cv, band, 1.5f, 0.5f);
  }
  Shape lock = rectXY(cx - w * 0.09f, bodyTop - f.h * 0.06f, cx + w * 0.09f, bodyTop + f.h * 0.12f, 2);
  fill(cv, lock, vgrad(bodyTop - 8, lighter(metal, 0.5f), bodyTop + 12, darker(metal, 0.3f)));
  bevel(cv, lock, 1.5f, 0.6f);
  fill(cv, circle(cx, bodyTop + f.h * 0.02f, f.h * 0.022f), darker(metal, 0.75f));
  fill(cv, rectXY(cx - f.h * 0.008f, bodyTop + f.h * 0.02f, cx + f.h * 0.008f, bodyTop + f.h * 0.07f), darker(metal, 0.75f));
}

// Dark-blue translucent-looking panel with a bright rim.
void darkPanel(Canvas& cv, Frame f) {
  Shape s = rrect(f.cx(), f.cy(), f.w - 2, f.h - 2, std::min(18.f, f.h / 4));
  fill(cv, s, hex(0x8fc4ff));
  Shape in = grow(s, -2.5f);
  fill(cv, in, vgrad(f.y, hex(0x123a86), f.y + f.h, hex(0x06143c)));
  fill(cv, ring(grow(in, -3), 1.f), Col{1, 1, 1, 0.18f});
  // The ellipse is centred above the panel and reaches 0.3 of the height into it, so only its
  // lower part shows, as a faint curved highlight.
  Shape sheen = intersect(grow(in, -1), ellipse(f.cx(), f.y - f.h * 0.55f, f.w * 0.8f, f.h * 0.85f));
  fill(cv, sheen, Col{1, 1, 1, 0.07f});
}

void bluePlate(Canvas& cv, Frame f, Col base, float rad) {
  Shape s = rrect(f.cx(), f.cy(), f.w - 1, f.h - 1, rad);
  plate(cv, s, f.y, f.y + f.h, lighter(base, 0.25f), darker(base, 0.3f), darker(base, 0.6f), 1.5f, 2.f);
}

void helpBox(Canvas& cv, Frame f) {
  Shape s = rrect(f.cx(), f.cy(), f.w - 2, f.h - 2, 20);
  fill(cv, s, hex(0x2456b8));
  Shape in = grow(s, -4);
  fill(cv, in, vgrad(f.y, hex(0xffffff), f.y + f.h, hex(0xd6e4fb)));
  fill(cv, ring(grow(in, -5), 1.5f), hex(0x9db9ea));
  bevel(cv, grow(s, -0.5f), 3.5f, 0.5f);
}

void speechBubble(Canvas& cv, Frame f, P tail, float bodyBottom) {
  Shape body = rectXY(f.x + 3, f.y + 3, f.x + f.w - 3, bodyBottom, std::min(16.f, (bodyBottom - f.y) / 2 - 2));
  // The tail's root is held 24 pixels in from the sides so that it stays clear of the rounded
  // corners, and 6 pixels up inside the body so that the two join without a gap.
  P bc{std::clamp(tail.x, f.x + 24, f.x + f.w - 24), bodyBottom - 6};
  float side = tail.x < f.cx() ? 1.f : -1.f;
  Shape tl = polygon({bc + P{-8 * side, 0}, bc + P{12 * side, 0}, tail});
  // A tip above the body's bottom edge means the tail leaves through the nearer side instead. The
  // chat bubble is 120 wide with its tip at x = 131, so its tail starts at x = 112, inside the
  // right edge.
  if (tail.y < bodyBottom) {  // tail out of a side
    float sx = tail.x < f.cx() ? f.x + 8 : f.x + f.w - 8;
    tl = polygon({{sx, f.cy() - 9}, {sx, f.cy() + 9}, tail});
  }
  Shape all = unite(body, tl);
  fill(cv, moved(all, 1, 2), kBlack, 0.3f, 2.f);
  fill(cv, all, hex(0x2a4f9a));
  fill(cv, grow(all, -2.f), vgrad(f.y, hex(0xffffff), bodyBottom, hex(0xe4eefc)));
}

// ---------------------------------------------------------------- glyphs

// White pictograms for buttons, drawn in a square box of side s around (cx, cy).
void glyph(Canvas& cv, const std::string& name, float cx, float cy, float s, Col c = kWhite) {
  // Paints the shadow and then the shape in c; icons with colours of their own call fill()
  // directly instead. A name that matches no branch below leaves the box empty.
  auto draw = [&](const Shape& sh) {
    fill(cv, moved(sh, 0.8f, 1.4f), kBlack, 0.35f, 1.5f);
    fill(cv, sh, c);
  };
  float u = s / 24;  // icons are laid out on a 24-unit grid
  // Turns grid units into canvas points with (12, 12) at the centre. In a 60-pixel frame the icon
  // box is 30, so u = 1.25 and Q(5, 5) lies 8.75 pixels left of and above the centre.
  auto Q = [&](float x, float y) { return P{cx + (x - 12) * u, cy + (y - 12) * u}; };
  if (name == "x") {
    draw(unite(segment(Q(5, 5), Q(19, 19), 2.4f * u), segment(Q(19, 5), Q(5, 19), 2.4f * u)));
  } else if (name == "arrow") {
    draw(unite(segment(Q(4, 12), Q(15, 12), 2.4f * u), polygon({Q(12, 4), Q(21, 12), Q(12, 20)})));
  } else if (name == "help" || name == "info" || name == "excl") {
    TextStyle st;
    st.fill = solid(c);
    st.shadow = 1.5f;
    drawText(cv, name == "help" ? "?" : name == "info" ? "i" : "!", cx, cy, s, s, static_cast<int>(s * 0.9f), st,
             &gFonts->serifBold);
  } else if (name == "quit") {
    // The arc leaves 0.75 radians open on either side of straight up, and the bar stands in that
    // gap: the usual power sign.
    draw(unite(arc(cx, cy + u, 8 * u, 2.6f * u, -kPi / 2 + 0.75f, 3 * kPi / 2 - 0.75f), segment(Q(12, 3), Q(12, 12), 1.4f * u)));
  } else if (name == "gamecenter") {
    fill(cv, circle(Q(8, 9).x, Q(8, 9).y, 5.5f * u), hex(0xff5a8c));
    fill(cv, circle(Q(16, 8).x, Q(16, 8).y, 5 * u), hex(0x5ad0ff));
    fill(cv, circle(Q(9, 17).x, Q(9, 17).y, 4.5f * u), hex(0xffd23c));
    fill(cv, circle(Q(16.5f, 16).x, Q(16.5f, 16).y, 5.5f * u), hex(0x7ae05a));
    for (P p : {Q(8, 9), Q(16, 8), Q(9, 17), Q(16.5f, 16)}) bevel(cv, circle(p.x, p.y, 5 * u), 2 * u, 0.5f);
  } else if (name == "gear") {
    Shape g = circle(cx, cy, 7 * u);
    // Eight teeth, each the one above the hub turned by a further 45 degrees about the centre. The
    // hole is cut after all are joined.
    for (int i = 0; i < 8; ++i) g = unite(g, turned(rrect(cx, cy - 9 * u, 4.5f * u, 5 * u, 1 * u), i * 45.f, cx, cy));
    draw(cut(g, circle(cx, cy, 3.2f * u)));
  } else if (name == "stats") {
    draw(unite(unite(rectXY(Q(4, 13).x, Q(4, 13).y, Q(8, 20).x, Q(8, 20).y, u), rectXY(Q(10, 8).x, Q(10, 8).y, Q(14, 20).x, Q(14, 20).y, u)),
               rectXY(Q(16, 3).x, Q(16, 3).y, Q(20, 20).x, Q(20, 20).y, u)));
  } else if (name == "mail") {
    Shape env = rectXY(Q(3, 6).x, Q(3, 6).y, Q(21, 18).x, Q(21, 18).y, 1.5f * u);
    Shape flap = unite(segment(Q(4, 7), Q(12, 13), 1.2f * u), segment(Q(12, 13), Q(20, 7), 1.2f * u));
    // The flap's two strokes are cut out of the envelope, so the button behind shows through as
    // the fold line.
    draw(cut(env, grow(flap, 0)));
  } else if (name == "sms") {
    Shape b = unite(rectXY(Q(3, 4).x, Q(3, 4).y, Q(21, 16).x, Q(21, 16).y, 4 * u), polygon({Q(6, 14), Q(12, 15), Q(5, 21)}));
    for (int i = 0; i < 3; ++i) b = cut(b, circle(Q(7.5f + 4.5f * i, 10).x, Q(7.5f + 4.5f * i, 10).y, 1.5f * u));
    draw(b);
  } else if (name == "spin") {
    draw(unite(unite(arc(cx, cy, 7.5f * u, 2.6f * u, -kPi / 2 + 0.4f, kPi - 0.25f), polygon({Q(1.5f, 8), Q(9, 8.5f), Q(4, 15)})),
               polygon({Q(12, 1), Q(17, 4.5f), Q(12, 8)})));
  } else if (name == "home") {
    Shape h = unite(polygon({Q(12, 2.5f), Q(22, 11.5f), Q(2, 11.5f)}), rectXY(Q(5, 10).x, Q(5, 10).y, Q(19, 21).x, Q(19, 21).y, u));
    draw(cut(h, rectXY(Q(10, 14).x, Q(10, 14).y, Q(14, 22).x, Q(14, 22).y, u)));
  } else if (name == "bolt") {
    Shape b = polygon({Q(14, 1), Q(4.5f, 13.5f), Q(11, 13.5f), Q(9, 23), Q(19.5f, 9.5f), Q(13, 9.5f)});
    glow(cv, b, hex(0xfff080), 3 * u, 0.5f);
    fill(cv, moved(b, 0.8f, 1.4f), kBlack, 0.35f, 1.5f);
    fill(cv, b, vgrad(cy - s / 2, hex(0xfffbd0), cy + s / 2, hex(0xffc21a)));
  } else if (name == "dot") {
    glow(cv, circle(cx, cy, 3.5f * u), hex(0xfff6b0), 2.5f * u, 0.6f);
    fill(cv, circle(cx, cy, 3.5f * u), radial(cx - u, cy - u, 4 * u, kWhite, hex(0xffd84a)));
  } else if (name == "bulb") {
    Shape b = unite(circle(cx, Q(0, 9).y, 6.5f * u), polygon({Q(8, 12), Q(16, 12), Q(14.5f, 17), Q(9.5f, 17)}));
    glow(cv, b, hex(0xfff080), 3 * u, 0.5f);
    fill(cv, moved(b, 0.8f, 1.4f), kBlack, 0.3f, 1.5f);
    fill(cv, b, radial(cx - 2 * u, Q(0, 7).y, 9 * u, kWhite, hex(0xffe066)));
    fill(cv, rectXY(Q(9.5f, 18).x, Q(9.5f, 18).y, Q(14.5f, 22).x, Q(14.5f, 22).y, u), c);
  } else if (name == "person") {
    draw(unite(circle(cx, Q(0, 8).y, 4.5f * u), intersect(ellipse(cx, Q(0, 21).y, 8.5f * u, 7.5f * u), rectXY(cx - 9 * u, cy, cx + 9 * u, Q(0, 21).y))));
  } else if (name == "trophy") {
    Shape cup = polygon({Q(6, 3), Q(18, 3), Q(17, 9), Q(14, 13), Q(10, 13), Q(7, 9)});
    cup = unite(cup, ring(circle(Q(6, 7).x, Q(6, 7).y, 3 * u), 1.6f * u));
    cup = unite(cup, ring(circle(Q(18, 7).x, Q(18, 7).y, 3 * u), 1.6f * u));
    cup = unite(cup, rectXY(Q(11, 12).x, Q(11, 12).y, Q(13, 17).x, Q(13, 17).y));
    cup = unite(cup, rectXY(Q(7, 17).x, Q(7, 17).y, Q(17, 21).x, Q(17, 21).y, u));
    fill(cv, moved(cup, 0.8f, 1.4f), kBlack, 0.35f, 1.5f);
    fill(cv, cup, vgrad(cy - s / 2, hex(0xfff4a0), cy + s / 2, hex(0xf0a010)));
  } else if (name == "podium") {
    draw(unite(unite(rectXY(Q(2, 12).x, Q(2, 12).y, Q(8, 21).x, Q(8, 21).y, 0.5f * u), rectXY(Q(9, 7).x, Q(9, 7).y, Q(15, 21).x, Q(15, 21).y, 0.5f * u)),
               rectXY(Q(16, 15).x, Q(16, 15).y, Q(22, 21).x, Q(22, 21).y, 0.5f * u)));
    fill(cv, polygon(starPts(cx, Q(0, 3.5f).y, 3.2f * u, 1.4f * u, 5)), hex(0xffd84a));
  } else if (name == "speaker" || name == "mute") {
    Shape sp = unite(rectXY(Q(3, 9).x, Q(3, 9).y, Q(8, 15).x, Q(8, 15).y, 0.5f * u), polygon({Q(7, 9), Q(13, 4), Q(13, 20), Q(7, 15)}));
    if (name == "speaker") {
      sp = unite(sp, arc(Q(13, 12).x, Q(13, 12).y, 4 * u, 1.8f * u, -0.8f, 0.8f));
      sp = unite(sp, arc(Q(13, 12).x, Q(13, 12).y, 8 * u, 1.8f * u, -0.8f, 0.8f));
      draw(sp);
    } else {
      draw(sp);
      Shape xx = unite(segment(Q(15.5f, 9), Q(21, 15), 1.6f * u), segment(Q(21, 9), Q(15.5f, 15), 1.6f * u));
      fill(cv, moved(xx, 0.8f, 1.4f), kBlack, 0.35f, 1.5f);
      fill(cv, xx, hex(0xff5050));
    }
  } else if (name == "musicoff" || name == "note") {
    Shape n = unite(unite(ellipse(Q(7, 18).x, Q(7, 18).y, 3.5f * u, 2.8f * u), ellipse(Q(17, 16).x, Q(17, 16).y, 3.5f * u, 2.8f * u)),
                    unite(unite(rectXY(Q(9.2f, 5).x, Q(9.2f, 5).y, Q(10.8f, 18).x, Q(10.8f, 18).y), rectXY(Q(19.2f, 3).x, Q(19.2f, 3).y, Q(20.8f, 16).x, Q(20.8f, 16).y)),
                          polygon({Q(9.2f, 5), Q(20.8f, 3), Q(20.8f, 6.5f), Q(9.2f, 8.5f)})));
    draw(n);
    if (name == "musicoff") {
      Shape sl = segment(Q(3, 3), Q(21, 21), 1.6f * u);
      // A wider band in a darker button blue goes under the red slash and parts it from the white
      // note.
      fill(cv, grow(sl, 1.2f * u), darker(hex(0x2f7fe0), 0.2f));
      fill(cv, sl, hex(0xff5050));
    }
  } else if (name == "pencil") {
    // Drawn upright with the tip down, then turned 40 degrees clockwise, which swings the tip to
    // the lower left. The eraser is turned by the same angle about the same point, so it stays on
    // the end.
    Shape p = turned(unite(rectXY(Q(9.5f, 2).x, Q(9.5f, 2).y, Q(14.5f, 16).x, Q(14.5f, 16).y, 0.6f * u), polygon({Q(9.5f, 16), Q(14.5f, 16), Q(12, 22)})), 40, cx, cy);
    draw(p);
    fill(cv, turned(rectXY(Q(9.5f, 2).x, Q(9.5f, 2).y, Q(14.5f, 5).x, Q(14.5f, 5).y, 0.6f * u), 40, cx, cy), hex(0xff8aa0));
  } else if (name == "gamepad") {
    Shape b = unite(rectXY(Q(2, 7).x, Q(2, 7).y, Q(22, 17).x, Q(22, 17).y, 5 * u), unite(circle(Q(6, 16).x, Q(6, 16).y, 4 * u), circle(Q(18, 16).x, Q(18, 16).y, 4 * u)));
    Shape pad = unite(rectXY(Q(5, 11).x, Q(5, 11).y, Q(10, 13).x, Q(10, 13).y), rectXY(Q(6.5f, 9.5f).x, Q(6.5f, 9.5f).y, Q(8.5f, 14.5f).x, Q(8.5f, 14.5f).y));
    b = cut(b, pad);
    b = cut(b, circle(Q(16, 11).x, Q(16, 11).y, 1.4f * u));
    b = cut(b, circle(Q(19, 13).x, Q(19, 13).y, 1.4f * u));
    draw(b);
  } else if (name == "star") {
    Shape st = polygon(starPts(cx, cy + u, 10 * u, 4.2f * u, 5));
    fill(cv, moved(st, 0.8f, 1.4f), kBlack, 0.35f, 1.5f);
    fill(cv, st, vgrad(cy - s / 2, hex(0xfff7a0), cy + s / 2, hex(0xffa010)));
  } else if (name == "gem") {
    gemKind(cv, 3, cx, cy, 8 * u);
  } else if (name == "coin") {
    coin(cv, cx, cy, 9 * u, 9 * u);
  } else if (name == "google") {
    // Our own sign-in mark: a person inside a ring.
    draw(unite(ring(circle(cx, cy, 10 * u), 2 * u), unite(circle(cx, Q(0, 9).y, 3.5f * u),
                                                       intersect(ellipse(cx, Q(0, 19).y, 6.5f * u, 5.5f * u), circle(cx, cy, 9 * u)))));
  } else if (name == "badge") {
    Shape b = circle(cx, cy, 10.5f * u);
    fill(cv, moved(b, 0.5f, 1), kBlack, 0.35f, 1.5f);
    fill(cv, b, kWhite);
    Shape in = circle(cx, cy, 9 * u);
    fill(cv, in, vgrad(cy - 9 * u, hex(0xff7a3a), cy + 9 * u, hex(0xd0202a)));
    bevel(cv, in, 2.5f * u, 0.5f);
  }
}

// ---------------------------------------------------------------- the table

enum class Kind {
  // Each kind is drawn by a case in drawAsset(), which has no default, so a new kind needs a case
  // there or its images come out transparent.
  Transparent, Background, AppIcon, Tiles, TileS, TileLiner, Letters, Gems, Coin, CoinGem, CoinsIcon,
  CoinPile, GemPile, Chest, ChestOpen, Stars, StarBig, ParticleStar, ParticleSpark, FireStars, FireGlow,
  BoostPics, Button, IconSheet, PowerCards, Title, DarkPanel, BluePlate, BlackStrip, HelpBox, Chat, TipChat,
  Fairy, Finger, Ribbon, Sale, Medal, Advert, AdButtons,
};

struct Asset {
  const char* name;    // file under the resource folder
  int w, h;            // image size
  // Frames must fit the image: makeImages() takes w / fw as the number of columns, so 180 x 120
  // with 60 x 60 frames has 3 columns, and a count of 5 leaves the last place empty.
  int fw, fh, count;   // frame size and count (frames in rows, left to right)
  Kind kind;
  // Not every value is a colour: CoinPile reads c1 as the pile's level, 1 to 3, and BluePlate
  // reads c2 as its corner radius in pixels.
  uint32_t c1, c2;     // main colours (meaning depends on the kind)
  // AppIcon takes the two texts that start with @ as names of built-in marks, not as letters. For
  // Medal a non-empty text means a disc showing that text, without ribbon or star.
  const char* text;    // caption, or a '|' list with one entry a frame
};

// Every image of the game. Two-frame button sheets stack their frames;
// 60 x 60 icon sheets are 3 x 3.
const Asset kAssets[] = {
    {"icon_push.png", 24, 24, 24, 24, 1, Kind::AppIcon, 0x2f7fe0, 0x0b2a78, "T"},
    {"PNG/transparent.png", 8, 8, 8, 8, 1, Kind::Transparent, 0, 0, ""},
    {"PNG/bg_mountain.png", 570, 380, 570, 380, 1, Kind::Background, 0, 0, ""},
    // Board.
    {"PNG/tile.png", 80, 120, 80, 60, 2, Kind::Tiles, 0xfff4d6, 0xffc94a, ""},
    {"PNG/tileS.png", 80, 60, 80, 60, 1, Kind::TileS, 0xfff4d6, 0x1c2a5e, "S"},
    {"PNG/tileLiner.png", 94, 74, 94, 74, 1, Kind::TileLiner, 0xfff27a, 0xffffff, ""},
    {"PNG/letter.png", 200, 240, 40, 40, 27, Kind::Letters, 0x1c2a5e, 0xffffff, "A|E|I|O|U|B|C|D|F|G|H|J|K|L|M|N|P|Q|R|S|T|V|W|X|Y|Z|"},
    {"PNG/combo.png", 160, 180, 80, 60, 6, Kind::Gems, 0, 0, ""},
    // Money.
    {"PNG/coin.png", 40, 36, 40, 36, 1, Kind::Coin, 0xffc21a, 0, ""},
    {"PNG/coin_gem.png", 60, 24, 30, 24, 2, Kind::CoinGem, 0, 0, ""},
    {"PNG/coins.png", 28, 28, 28, 28, 1, Kind::CoinsIcon, 0, 0, ""},
    {"PNG/coins1.png", 140, 50, 140, 50, 1, Kind::CoinPile, 1, 0, ""},
    {"PNG/coins2.png", 140, 100, 140, 100, 1, Kind::CoinPile, 2, 0, ""},
    {"PNG/coins3.png", 140, 150, 140, 150, 1, Kind::CoinPile, 3, 0, ""},
    {"PNG/gem.png", 110, 80, 110, 80, 1, Kind::GemPile, 0, 0, ""},
    {"PNG/chest1.png", 100, 100, 100, 100, 1, Kind::Chest, 0x9a5a2a, 0xffc83a, ""},
    {"PNG/chest2.png", 100, 100, 100, 100, 1, Kind::Chest, 0xb02a3a, 0xd8dde8, ""},
    {"PNG/chest3.png", 100, 100, 100, 100, 1, Kind::Chest, 0x2a4aa8, 0xffc83a, ""},
    {"PNG/chestOpen1.png", 180, 160, 180, 160, 1, Kind::ChestOpen, 0x9a5a2a, 0xffc83a, ""},
    {"PNG/chestOpen2.png", 180, 160, 180, 160, 1, Kind::ChestOpen, 0xb02a3a, 0xd8dde8, ""},
    {"PNG/chestOpen3.png", 180, 160, 180, 160, 1, Kind::ChestOpen, 0x2a4aa8, 0xffc83a, ""},
    // Stars and particles (particles are pale so the game can tint them).
    {"PNG/star.png", 60, 30, 30, 30, 2, Kind::Stars, 0xffd23c, 0, ""},
    {"PNG/star_big.png", 84, 40, 42, 40, 2, Kind::StarBig, 0xffd23c, 0, ""},
    {"PNG/p_star.png", 30, 30, 30, 30, 1, Kind::ParticleStar, 0xfffbe0, 0, ""},
    {"PNG/p_explodeY.png", 25, 50, 25, 50, 1, Kind::ParticleSpark, 0xfff070, 0, ""},
    {"PNG/fireStars.png", 128, 128, 128, 128, 1, Kind::FireStars, 0xffffff, 0, ""},
    {"PNG/fireExplode.png", 64, 64, 64, 64, 1, Kind::FireGlow, 0xffffff, 0, ""},
    // Boosts: 1 TOP 1%, 2 TOP 2%, 3 DOUBLE, 4 PAIR, 5 WILD.
    {"PNG/boost1.png", 60, 60, 60, 60, 1, Kind::BoostPics, 1, 0, "top1"},
    {"PNG/boost2.png", 60, 60, 60, 60, 1, Kind::BoostPics, 2, 0, "top2"},
    {"PNG/boost3.png", 60, 60, 60, 60, 1, Kind::BoostPics, 3, 0, "double"},
    {"PNG/boost4.png", 74, 62, 74, 62, 1, Kind::BoostPics, 4, 0, "pair"},
    {"PNG/boost5.png", 60, 60, 60, 60, 1, Kind::BoostPics, 5, 0, "wild"},
    {"PNG/boost.png", 186, 124, 62, 62, 5, Kind::BoostPics, 0, 0, "top1|top2|double|pair|wild"},
    {"PNG/boost_icon.png", 93, 62, 31, 31, 5, Kind::BoostPics, 0, 0, "top1|top2|double|pair|wild"},
    // Buttons: frame 1 up, frame 2 pressed.
    {"PNG/btnBlue120x40.png", 120, 80, 120, 40, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlue100x65.png", 100, 130, 100, 65, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlue185x65.png", 185, 130, 185, 65, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlue200x40.png", 200, 80, 200, 40, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlue280x40.png", 280, 80, 280, 40, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlue56x34.png", 56, 68, 56, 34, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnBlueRect.png", 200, 120, 200, 60, 2, Kind::Button, 0x2f7fe0, 0, ""},
    {"PNG/btnYesNo.png", 80, 90, 80, 45, 2, Kind::Button, 0x3aae4a, 0, ""},
    {"PNG/btnAds.png", 88, 120, 88, 30, 4, Kind::AdButtons, 0, 0, ""},
    // Icon sheets: "up" and "down" are the round button, the rest pictograms.
    {"PNG/btnMenu.png", 180, 180, 60, 60, 9, Kind::IconSheet, 0x2f7fe0, 0, "up|down|quit|gamecenter|gear|stats|mail|sms|star"},
    {"PNG/btnGame.png", 180, 180, 60, 60, 9, Kind::IconSheet, 0x2f7fe0, 0, "up|down|spin|home|bolt|stats|dot|gear|bulb"},
    {"PNG/btnGoogle.png", 180, 180, 60, 60, 9, Kind::IconSheet, 0x2f7fe0, 0, "up|down|x|help|google|podium|trophy|star|info"},
    {"PNG/btnSetting.png", 180, 180, 60, 60, 9, Kind::IconSheet, 0x2f7fe0, 0, "up|down|gear|info|speaker|mute|pencil|musicoff|gamepad"},
    {"PNG/btnMore.png", 180, 180, 60, 60, 9, Kind::IconSheet, 0x2f7fe0, 0, "up|down|bulb|info|gamepad|pencil|star|gear|mail"},
    {"PNG/btnCircle.png", 150, 150, 50, 50, 8, Kind::IconSheet, 0x2f7fe0, 0, "up|up+arrow|x|down|down+arrow|help|info|badge"},
    // Powerups: 1 Swap, 2 Vowels, 3 Gemstone, 4 Top Flip, 5 Side Flip.
    {"PNG/powerups.png", 180, 120, 60, 60, 5, Kind::PowerCards, 0, 0, "swap|vowel|symbol|topflip|sideflip"},
    {"PNG/po_swap.png", 80, 80, 80, 80, 1, Kind::PowerCards, 0, 0, "swap"},
    {"PNG/po_vowel.png", 80, 80, 80, 80, 1, Kind::PowerCards, 0, 0, "vowel"},
    {"PNG/po_symbol.png", 80, 80, 80, 80, 1, Kind::PowerCards, 0, 0, "symbol"},
    // Titles.
    {"PNG/po_title.png", 180, 60, 180, 60, 1, Kind::Title, 0, 0, "POWERUPS"},
    {"PNG/po_name1.png", 210, 60, 210, 60, 1, Kind::Title, 0, 0, "SWAP"},
    {"PNG/po_name2.png", 210, 60, 210, 60, 1, Kind::Title, 0, 0, "VOWELS"},
    {"PNG/po_name3.png", 210, 60, 210, 60, 1, Kind::Title, 0, 0, "GEMSTONE"},
    {"PNG/po_name4.png", 210, 60, 210, 60, 1, Kind::Title, 0, 0, "TOP FLIP"},
    {"PNG/po_name5.png", 210, 60, 210, 60, 1, Kind::Title, 0, 0, "SIDE FLIP"},
    {"PNG/boost_title.png", 180, 60, 180, 60, 1, Kind::Title, 0, 0, "BOOST"},
    {"PNG/gameOver2.png", 180, 60, 180, 60, 1, Kind::Title, 0, 0, "TIME'S UP!"},
    {"PNG/store_title.png", 192, 48, 192, 48, 1, Kind::Title, 0, 0, "GEM STORE"},
    {"PNG/gc_title.png", 200, 36, 200, 36, 1, Kind::Title, 0, 0, "GAME CENTER"},
    {"PNG/match_game.png", 300, 72, 300, 72, 1, Kind::Title, 0, 0, "MATCH GAME"},
    {"PNG/stats_title1.png", 160, 60, 160, 60, 1, Kind::Title, 0, 0, "MY STATS"},
    {"PNG/stats_title2.png", 220, 60, 220, 60, 1, Kind::Title, 0, 0, "TOP SCORES"},
    {"PNG/stats_title3.png", 180, 60, 180, 60, 1, Kind::Title, 0, 0, "RECORDS"},
    {"PNG/welcome.png", 280, 100, 280, 100, 1, Kind::Title, 0, 0, "WELCOME!"},
    {"PNG/pick_chest.png", 350, 150, 350, 50, 3, Kind::Title, 0, 0, "PICK A CHEST!|PICK ANOTHER ONE!|THE LARGEST PRIZE!"},
    // Panels and plates.
    {"PNG/darkblue320x140.png", 320, 140, 320, 140, 1, Kind::DarkPanel, 0, 0, ""},
    {"PNG/darkblue400x290.png", 400, 290, 400, 290, 1, Kind::DarkPanel, 0, 0, ""},
    {"PNG/helpBox310x230.png", 310, 230, 310, 230, 1, Kind::HelpBox, 0, 0, ""},
    {"PNG/blue82x132.png", 82, 132, 82, 132, 1, Kind::BluePlate, 0x3a8af0, 14, ""},
    {"PNG/bluebox360x160.png", 360, 160, 360, 160, 1, Kind::BluePlate, 0x2a6ad8, 18, ""},
    {"PNG/blue225x36.png", 225, 36, 225, 36, 1, Kind::BluePlate, 0x2f7fe0, 18, ""},
    {"PNG/blue150x28.png", 150, 28, 150, 28, 1, Kind::BluePlate, 0x2f7fe0, 14, ""},
    {"PNG/blue100x28.png", 100, 28, 100, 28, 1, Kind::BluePlate, 0x2f7fe0, 14, ""},
    {"PNG/blue80x28.png", 80, 28, 80, 28, 1, Kind::BluePlate, 0x2f7fe0, 14, ""},
    {"PNG/black.png", 230, 28, 230, 28, 1, Kind::BlackStrip, 0x000000, 0, ""},
    {"PNG/black_long.png", 300, 28, 300, 28, 1, Kind::BlackStrip, 0x000000, 0, ""},
    {"PNG/chat.png", 132, 39, 132, 39, 1, Kind::Chat, 0, 0, ""},
    {"PNG/tipChat.png", 270, 192, 270, 96, 2, Kind::TipChat, 0, 0, ""},
    // Characters and awards.
    {"PNG/fairy124x194.png", 124, 194, 124, 194, 1, Kind::Fairy, 0xff7ab8, 0xffe070, ""},
    {"PNG/finger.png", 80, 100, 80, 100, 1, Kind::Finger, 0xffffff, 0, ""},
    {"PNG/ribbon.png", 110, 160, 110, 160, 1, Kind::Ribbon, 0x2a6ad8, 0xe03040, ""},
    {"PNG/sales.png", 120, 120, 120, 120, 1, Kind::Sale, 0xe8242c, 0xffe040, "SALE!"},
    {"PNG/medal0.png", 60, 60, 60, 60, 1, Kind::Medal, 0x8a93a6, 0, "?"},
    {"PNG/medal1.png", 60, 60, 60, 60, 1, Kind::Medal, 0xc8783a, 0xe03040, ""},
    {"PNG/medal2.png", 60, 60, 60, 60, 1, Kind::Medal, 0xc8d0dc, 0x2a6ad8, ""},
    {"PNG/medal3.png", 60, 60, 60, 60, 1, Kind::Medal, 0xffc21a, 0x1fa050, ""},
    {"PNG/medal4.png", 60, 60, 60, 60, 1, Kind::Medal, 0x7ee0ff, 0x8a30d0, ""},
    // Icons of game services and of the maker's other games.
    {"PNG/GC.png", 40, 40, 40, 40, 1, Kind::AppIcon, 0xf0f0f8, 0xb8c0d0, "@gamecenter"},
    {"PNG/G_icon.png", 60, 60, 60, 60, 1, Kind::AppIcon, 0xffffff, 0xd8e0ee, "@google"},
    {"PNG/icon-tz.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0x2f7fe0, 0x0b2a78, "T"},
    {"PNG/icon-wt.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0x46c06a, 0x0e6a3a, "W"},
    {"PNG/icon-fm.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0x2ac0d8, 0x0a4a8a, "F"},
    {"PNG/icon-sk.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0xf08a2a, 0x8a2a0a, "S"},
    {"PNG/icon-dro.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0xb05ae0, 0x3a0a7a, "D"},
    {"PNG/icon-pel.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0xf05a8a, 0x8a0a3a, "P"},
    {"PNG/icon-ost.png", 100, 100, 100, 100, 1, Kind::AppIcon, 0x8ab0c8, 0x2a4a6a, "O"},
    // House adverts.
    {"PNG/advert_fm.png", 570, 360, 570, 360, 1, Kind::Advert, 0x2ac0d8, 0x0a2a6a, "FATHOMLARK|Dive deep, find treasure!"},
    {"PNG/advert_sk.png", 570, 360, 570, 360, 1, Kind::Advert, 0xf08a2a, 0x5a1a0a, "SKIRROWFEN|Race across the marsh!"},
    {"PNG/advert_dro.png", 570, 360, 570, 360, 1, Kind::Advert, 0xb05ae0, 0x2a0a5a, "DROSSAMER|Play it on the web!"},
    {"PNG/advert_pel.png", 570, 360, 570, 360, 1, Kind::Advert, 0xf05a8a, 0x4a0a2a, "PELLUCOR|Play it on the web!"},
};

// Empty entries are kept and the last piece is added even when empty, so the result has at least
// one entry. The letters list ends in '|', which gives 26 letters and an empty 27th entry: the
// blank frame.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

// ---------------------------------------------------------------- kinds

void drawBackground(Canvas& cv) {
  float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  // Dusk sky.
  fill(cv, rectXY(0, 0, W, H), [&](float, float y) {
    // Blue shades run to 55% of the height, then turn to orange over the next 25%; from 80% down
    // the orange stays, where the middle range covers it.
    float t = y / H;
    if (t < 0.55f) return mix(hex(0x0c1a44), hex(0x4a5aa8), t / 0.55f);
    return mix(hex(0x4a5aa8), hex(0xf3a76a), std::min(1.f, (t - 0.55f) / 0.25f));
  });
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> u(0, 1);
  for (int i = 0; i < 70; ++i) {
    float x = u(rng) * W, y = u(rng) * H * 0.45f, r = 0.4f + u(rng) * 0.9f;
    fill(cv, circle(x, y, r), Col{1, 1, 1, 0.35f + 0.5f * u(rng) * (1 - y / (H * 0.45f))});
  }
  // Setting sun, low over the far range.
  glow(cv, circle(W * 0.7f, H * 0.56f, 24), hex(0xffd9a0), 80, 0.55f);
  fill(cv, circle(W * 0.7f, H * 0.56f, 24), radial(W * 0.7f, H * 0.54f, 28, hex(0xfff6d8), hex(0xffc27a)));
  // Three mountain ranges, far to near; ridged sines give sharp peaks.
  struct Range {
    float base, amp;
    std::array<float, 4> f, ph;
    Col top, bottom;
    float snowLine;  // ridge heights above this (smaller y) carry snow; 0 none
  };
  const Range ranges[] = {
      {H * 0.68f, H * 0.36f, {0.8f, 1.9f, 4.3f, 9.1f}, {0.3f, 1.7f, 0.2f, 2.2f}, hex(0x7a7fb8), hex(0x5a5e96), H * 0.43f},
      {H * 0.80f, H * 0.26f, {1.3f, 2.9f, 6.1f, 12.7f}, {2.1f, 0.4f, 1.1f, 0.5f}, hex(0x474d8c), hex(0x30346a), H * 0.58f},
      {H * 0.94f, H * 0.16f, {2.2f, 4.1f, 8.3f, 15.1f}, {1.2f, 2.6f, 0.7f, 1.9f}, hex(0x262c5c), hex(0x13173a), 0},
  };
  for (const Range& r : ranges) {
    auto ridge = [&](float x) {
      float t = x / W * 2 * kPi, h = 0;
      // The weights sum to 1.7, so h / 1.7 stays within 0 to 1 and the ridge between base - amp
      // and base: for the far range at H = 380, between about 122 and 258. One minus the sine's
      // size has a sharp crest where the sine crosses zero, and the power 1.6 narrows it further.
      const float w[4] = {1.f, 0.45f, 0.18f, 0.07f};
      for (int k = 0; k < 4; ++k) h += w[k] * std::pow(1 - std::fabs(std::sin(t * r.f[k] * 0.5f + r.ph[k])), 1.6f);
      return r.base - r.amp * h / 1.7f;
    };
    for (int x = 0; x < cv.w; ++x) {
      float yr = ridge(x + 0.5f);
      float slope = (ridge(x + 4.5f) - ridge(x - 3.5f)) / 4;
      for (int y = std::max(0, static_cast<int>(yr) - 1); y < cv.h; ++y) {
        // The crest is smoothed by coverage: at yr = 100.3, row 99 gets 0, row 100 gets 0.7 and
        // the rows below get 1. Each range is painted down to the bottom edge, so nearer ones must
        // come later.
        float cov = clamp01(y + 1 - yr), depth = y - yr;
        Col c = mix(r.top, r.bottom, clamp01(depth / (H - yr)));
        // Sunlit flanks face right (towards the sun), shaded ones left.
        float lit = clamp01(-slope / 1.5f) * std::exp(-depth / 35);
        float shade = clamp01(slope / 1.5f) * std::exp(-depth / 35);
        c = lighter(c, 0.07f * lit);
        c = darker(c, 0.06f * shade);
        if (r.snowLine > 0) {
          // A ridge has to stand 10 pixels above the snow line for full snow, and the higher it
          // stands the further the snow reaches down. At 40 above, it fades out over 6 + 0.25 * 40
          // = 16 pixels, so 8 pixels down half is left.
          float snow = clamp01((r.snowLine - yr) / 10) * clamp01(1 - depth / (6 + 0.25f * (r.snowLine - yr)));
          c = mix(c, lit > 0 ? hex(0xfff4ec) : hex(0xc8cdf0), snow);
        }
        cv.blend(x, y, c, cov);
      }
    }
  }
  // Haze over the valley.
  fill(cv, rectXY(0, H * 0.8f, W, H), vgrad(H * 0.8f, Col{0.1f, 0.1f, 0.3f, 0}, H, Col{0.05f, 0.05f, 0.15f, 0.5f}));
}

void drawTile(Canvas& cv, Frame f, bool lit) {
  Shape s = rrect(f.cx(), f.cy(), f.w - 3, f.h - 3, 9);
  fill(cv, moved(s, 0.6f, 1.2f), kBlack, 0.35f, 1.5f);
  if (lit) {
    glow(cv, s, hex(0xfff0a0), 1.5f, 0.8f);
    plate(cv, s, f.y, f.y + f.h, hex(0xfff3a8), hex(0xffb030), hex(0xb8620a), 1.6f, 0);
  } else {
    plate(cv, s, f.y, f.y + f.h, hex(0xfffaf0), hex(0xe8d4a8), hex(0x8a6a3a), 1.4f, 0);
  }
  // The bevel is left out of plate() and drawn here on a shape shrunk by 1.5, with a width and
  // strength of its own.
  Shape face = grow(s, -1.5f);
  bevel(cv, face, 4.f, 0.55f);
  fill(cv, intersect(grow(face, -3), rectXY(f.x, f.y, f.x + f.w, f.y + f.h * 0.42f)), Col{1, 1, 1, lit ? 0.3f : 0.35f});
}

void drawLetter(Canvas& cv, Frame f, const std::string& letter) {
  if (letter.empty()) return;  // the last frame is a blank
  TextStyle st;
  st.fill = vgrad(f.y + 6, hex(0x2a3f86), f.y + f.h - 6, hex(0x101a44));
  st.outline = Col{1, 1, 1, 0.85f};
  st.outlineW = 1.2f;
  drawText(cv, letter, f.cx(), f.cy(), f.w - 4, f.h - 6, 30, st);
}

void drawBoost(Canvas& cv, Frame f, const std::string& which) {
  // The measures follow s, so the same drawing serves the 62-pixel sheet and the 31-pixel icons.
  float s = std::min(f.w, f.h), cx = f.cx(), cy = f.cy();
  Col base = which == "top1" ? hex(0xe03a3a) : which == "top2" ? hex(0xf08a2a) : which == "double" ? hex(0x2f9a4a)
             : which == "pair" ? hex(0x2f6fe0) : hex(0x9a3ad8);
  Shape badge = polygon(starPts(cx, cy, s * 0.48f, s * 0.40f, 12, -90));
  fill(cv, moved(badge, 0.8f, 1.2f), kBlack, 0.35f, 1.5f);
  fill(cv, badge, hex(0xffd23c));
  Shape disc = circle(cx, cy, s * 0.36f);
  fill(cv, disc, vgrad(cy - s * 0.36f, lighter(base, 0.3f), cy + s * 0.36f, darker(base, 0.3f)));
  bevel(cv, disc, s * 0.06f, 0.5f);
  TextStyle st;
  st.outline = darker(base, 0.6f);
  st.outlineW = std::max(0.8f, s / 40);
  if (which == "pair") {
    gemKind(cv, 1, cx - s * 0.13f, cy, s * 0.14f);
    gemKind(cv, 1, cx + s * 0.13f, cy, s * 0.14f);
  } else if (which == "wild") {
    gemKind(cv, 6, cx, cy, s * 0.2f);
  } else {
    std::string t = which == "top1" ? "1%" : which == "top2" ? "2%" : "x2";
    drawText(cv, t, cx, cy, s * 0.58f, s * 0.5f, static_cast<int>(s * 0.4f), st);
  }
}

void drawPowerCard(Canvas& cv, Frame f, const std::string& which) {
  float s = std::min(f.w, f.h), cx = f.cx(), cy = f.cy();
  Col base = which == "swap" ? hex(0x9a4ae0) : which == "vowel" ? hex(0x2fae5a) : which == "symbol" ? hex(0xe0406a)
             : which == "topflip" ? hex(0xf0902a) : hex(0x20a8c0);
  Shape card = rrect(cx, cy, s - 4, s - 4, s * 0.18f);
  fill(cv, moved(card, 0.8f, 1.5f), kBlack, 0.4f, 2);
  plate(cv, card, f.y, f.y + f.h, lighter(base, 0.35f), darker(base, 0.3f), darker(base, 0.65f), 2, s * 0.07f);
  // The pictures are laid out for a 60-pixel card; at 80 pixels u is 1.33 and the tiles and gems
  // grow with it.
  float u = s / 60;
  auto tileAt = [&](float x, float y, float w, float h, const char* l) {
    Shape t = rrect(x, y, w, h, 3 * u);
    fill(cv, moved(t, 0.5f, 1), kBlack, 0.3f, 1.5f);
    plate(cv, t, y - h / 2, y + h / 2, hex(0xfffaf0), hex(0xe8d4a8), hex(0x8a6a3a), 1, 0);
    TextStyle st;
    st.fill = solid(hex(0x1c2a5e));
    drawText(cv, l, x, y, w - 2, h - 3, static_cast<int>(h * 0.8f), st);
  };
  if (which == "swap") {
    tileAt(cx - 11 * u, cy - 8 * u, 18 * u, 15 * u, "A");
    tileAt(cx + 11 * u, cy + 8 * u, 18 * u, 15 * u, "B");
    glyph(cv, "spin", cx, cy, 40 * u);
  } else if (which == "vowel") {
    tileAt(cx - 10 * u, cy, 18 * u, 22 * u, "A");
    tileAt(cx + 10 * u, cy, 18 * u, 22 * u, "E");
  } else if (which == "symbol") {
    gemKind(cv, 1, cx - 9 * u, cy + 5 * u, 9 * u);
    gemKind(cv, 2, cx + 10 * u, cy + 4 * u, 9 * u);
    gemKind(cv, 5, cx, cy - 9 * u, 9 * u);
  } else {
    // Names not tested above end here, and any but topflip is drawn as the side flip. The arrows
    // sit above and below the tile for a top flip, left and right of it for a side flip.
    bool top = which == "topflip";
    tileAt(cx, cy, 24 * u, 20 * u, top ? "M" : "N");
    Shape a1 = top ? polygon({{cx, cy - 25 * u}, {cx + 7 * u, cy - 15 * u}, {cx - 7 * u, cy - 15 * u}})
                   : polygon({{cx - 25 * u, cy}, {cx - 15 * u, cy - 7 * u}, {cx - 15 * u, cy + 7 * u}});
    Shape a2 = top ? polygon({{cx, cy + 25 * u}, {cx + 7 * u, cy + 15 * u}, {cx - 7 * u, cy + 15 * u}})
                   : polygon({{cx + 25 * u, cy}, {cx + 15 * u, cy - 7 * u}, {cx + 15 * u, cy + 7 * u}});
    fill(cv, unite(a1, a2), kWhite);
  }
}

void drawAppIcon(Canvas& cv, Frame f, const Asset& a) {
  float s = std::min(f.w, f.h);
  Shape sq = rrect(f.cx(), f.cy(), s - 1, s - 1, s * 0.22f);
  std::string t = a.text;
  if (t == "@gamecenter") {
    fill(cv, sq, vgrad(f.y, hex(a.c1), f.y + f.h, hex(a.c2)));
    bevel(cv, sq, s * 0.06f, 0.4f);
    glyph(cv, "gamecenter", f.cx(), f.cy(), s * 0.8f);
    return;
  }
  if (t == "@google") {
    fill(cv, circle(f.cx(), f.cy(), s / 2 - 1), vgrad(f.y, hex(a.c1), f.y + f.h, hex(a.c2)));
    bevel(cv, circle(f.cx(), f.cy(), s / 2 - 1), s * 0.06f, 0.4f);
    glyph(cv, "google", f.cx(), f.cy(), s * 0.66f, hex(0x2f7fe0));
    return;
  }
  fill(cv, sq, vgrad(f.y, hex(a.c1), f.y + f.h, hex(a.c2)));
  // Below 40 pixels, as in the 24-pixel icon_push.png, there is little room for a tile and a gem,
  // so the letter fills the icon by itself.
  if (s >= 40) {
    // A lettered tile with its gem, the house style of the maker's games.
    Shape sheen = intersect(sq, ellipse(f.cx(), f.y, s * 0.9f, s * 0.5f));
    fill(cv, sheen, Col{1, 1, 1, 0.15f});
    Shape tl = rrect(f.cx(), f.cy(), s * 0.62f, s * 0.5f, s * 0.08f);
    fill(cv, moved(tl, 1, 2), kBlack, 0.35f, 2);
    plate(cv, tl, f.cy() - s * 0.25f, f.cy() + s * 0.25f, hex(0xfffaf0), hex(0xe8d4a8), hex(0x8a6a3a), 1.5f, 3);
    TextStyle st;
    st.fill = solid(hex(0x1c2a5e));
    drawText(cv, t, f.cx() - s * 0.04f, f.cy(), s * 0.4f, s * 0.4f, static_cast<int>(s * 0.4f), st);
    // The letter's code picks one of five gems, so a letter keeps the same one: T is 84, 84 % 5 =
    // 4, which gives kind 5, the amethyst. The remainder keeps clear of 6, the wild star.
    gemKind(cv, 1 + (t[0] % 5), f.cx() + s * 0.2f, f.cy() + s * 0.13f, s * 0.08f);
  } else {
    TextStyle st;
    st.outline = darker(hex(a.c2), 0.5f);
    st.outlineW = 1;
    drawText(cv, t, f.cx(), f.cy(), s - 4, s - 4, static_cast<int>(s * 0.8f), st);
  }
  bevel(cv, sq, std::max(1.5f, s * 0.05f), 0.45f);
}

void drawFairy(Canvas& cv, Frame f, Col dress, Col hair) {
  // Laid out on a 124-unit-wide grid measured from the frame's top left corner, unlike the centred
  // grid in glyph(). Parts are painted back to front: wings, legs, dress, arms, head, face and
  // crown, so a change of order changes what covers what.
  float cx = f.cx(), u = f.w / 124;
  auto Q = [&](float x, float y) { return P{f.x + x * u, f.y + y * u}; };
  Col skin = hex(0xffd9bd), wing = hex(0xbfefff);
  // Wings behind.
  for (int side : {-1, 1}) {
    // side is -1 or 1 and mirrors both the offset and the angle about the middle line, so one
    // formula makes both wings.
    Shape w1 = turned(ellipse(cx + side * 30 * u, f.y + 80 * u, 26 * u, 16 * u), side * -30.f, cx + side * 30 * u, f.y + 80 * u);
    Shape w2 = turned(ellipse(cx + side * 24 * u, f.y + 108 * u, 17 * u, 11 * u), side * 25.f, cx + side * 24 * u, f.y + 108 * u);
    for (const Shape& w : {w1, w2}) {
      fill(cv, w, withAlpha(wing, 0.55f));
      fill(cv, ring(w, 1.5f * u), withAlpha(kWhite, 0.9f));
    }
  }
  // Legs.
  fill(cv, segment(Q(54, 150), Q(50, 182), 3.5f * u), skin);
  fill(cv, segment(Q(70, 150), Q(76, 180), 3.5f * u), skin);
  fill(cv, ellipse(Q(48, 184).x, Q(48, 184).y, 6 * u, 3.5f * u), dress);
  fill(cv, ellipse(Q(79, 182).x, Q(79, 182).y, 6 * u, 3.5f * u), dress);
  // Dress.
  Shape body = polygon({Q(52, 72), Q(72, 72), Q(76, 100), Q(96, 154), Q(28, 154), Q(48, 100)});
  fill(cv, body, vgrad(f.y + 72 * u, lighter(dress, 0.25f), f.y + 154 * u, darker(dress, 0.25f)));
  for (int i = 0; i < 6; ++i) fill(cv, circle(Q(32 + i * 12, 154).x, Q(0, 154).y, 6.5f * u), darker(dress, 0.15f));
  fill(cv, ring(body, 1.2f * u), darker(dress, 0.5f), 0.6f);
  // Arms; the right one holds the wand up.
  fill(cv, segment(Q(50, 78), Q(36, 104), 3.5f * u), skin);
  fill(cv, segment(Q(74, 78), Q(92, 62), 3.5f * u), skin);
  fill(cv, segment(Q(92, 60), Q(104, 28), 1.8f * u), hex(0xd8a040));
  Shape star = polygon(starPts(Q(106, 22).x, Q(106, 22).y, 10 * u, 4.2f * u, 5));
  glow(cv, star, hex(0xfff6a0), 8 * u, 0.6f);
  fill(cv, star, vgrad(f.y + 12 * u, hex(0xfffbd0), f.y + 32 * u, hex(0xffc21a)));
  for (P p : {Q(92, 14), Q(116, 40), Q(98, 44), Q(118, 10)}) fill(cv, polygon(starPts(p.x, p.y, 3.5f * u, 1 * u, 4)), kWhite);
  // Head and hair.
  fill(cv, circle(cx, f.y + 46 * u, 23 * u), hair);
  fill(cv, circle(cx - 14 * u, f.y + 66 * u, 9 * u), hair);
  fill(cv, circle(cx + 14 * u, f.y + 66 * u, 9 * u), hair);
  fill(cv, segment(Q(62, 64), Q(62, 72), 4 * u), skin);
  // The face has a radius of 17 over hair of 23, which leaves a frame of hair round it; the fringe
  // is a circle cut off at y = 38, above the eyes.
  Shape face = circle(cx, f.y + 48 * u, 17 * u);
  fill(cv, face, radial(cx - 5 * u, f.y + 42 * u, 22 * u, lighter(skin, 0.3f), skin));
  Shape fringe = intersect(circle(cx, f.y + 40 * u, 19 * u), rectXY(f.x, f.y, f.x + f.w, f.y + 38 * u));
  fill(cv, fringe, hair);
  fill(cv, circle(cx, f.y + 20 * u, 8 * u), hair);
  fill(cv, ring(circle(cx, f.y + 46 * u, 23 * u), 1 * u), darker(hair, 0.35f), 0.6f);
  for (int side : {-1, 1}) {
    fill(cv, ellipse(cx + side * 6.5f * u, f.y + 48 * u, 2.3f * u, 3 * u), hex(0x2a2a5a));
    fill(cv, circle(cx + side * 6.5f * u - 0.7f * u, f.y + 47 * u, 0.8f * u), kWhite);
    fill(cv, circle(cx + side * 11 * u, f.y + 55 * u, 3 * u), hex(0xff8aa0), 0.45f);
  }
  // An arc from 0.5 to pi - 0.5 radians lies below its centre, as y grows downward, and so reads
  // as a smile.
  fill(cv, arc(cx, f.y + 52 * u, 5 * u, 1.4f * u, 0.5f, kPi - 0.5f), hex(0xc0405a));
  // Crown.
  fill(cv, polygon({Q(52, 30), Q(56, 22), Q(62, 28), Q(68, 22), Q(72, 30)}), hex(0xffd23c));
}

void drawFinger(Canvas& cv, Frame f) {
  float u = f.w / 80;
  auto Q = [&](float x, float y) { return P{f.x + x * u, f.y + y * u}; };
  // A gloved hand pointing down to the left; the tip is near the lower left.
  Shape index = segment(Q(20, 86), Q(40, 50), 8.5f * u);
  Shape palm = turned(rrect(Q(52, 38).x, Q(52, 38).y, 36 * u, 40 * u, 12 * u), 28, Q(52, 38).x, Q(52, 38).y);
  Shape fingers = unite(unite(segment(Q(44, 56), Q(58, 62), 6.5f * u), segment(Q(52, 50), Q(66, 56), 6.5f * u)),
                        segment(Q(58, 42), Q(70, 46), 6 * u));
  Shape thumb = segment(Q(36, 36), Q(28, 52), 6.5f * u);
  Shape cuff = turned(rrect(Q(64, 16).x, Q(64, 16).y, 30 * u, 16 * u, 4 * u), 28, Q(64, 16).x, Q(64, 16).y);
  // The parts are joined before painting, so the dark outline, the hand grown by 2 units, runs
  // round the whole and not round each finger.
  Shape hand = unite(unite(unite(index, palm), fingers), thumb);
  fill(cv, moved(unite(hand, cuff), 2, 3), kBlack, 0.35f, 3);
  fill(cv, grow(hand, 2 * u), hex(0x202840));
  fill(cv, hand, radial(Q(36, 40).x, Q(36, 40).y, 60 * u, kWhite, hex(0xd8dcea)));
  fill(cv, grow(cuff, 2 * u), hex(0x202840));
  fill(cv, cuff, vgrad(f.y, hex(0xffffff), f.y + 30 * u, hex(0xc8cedf)));
  fill(cv, segment(Q(46, 44), Q(36, 62), 0.8f * u), hex(0x8890a8));
}

void drawMedal(Canvas& cv, Frame f, Col metal, Col ribbon, const std::string& text) {
  float cx = f.cx(), u = f.w / 60;
  bool none = !text.empty();
  if (!none) {
    // The ribbon's ends reach 28 units down while the disc starts at 36 - 21 = 15, so the disc,
    // painted later, covers them.
    fill(cv, polygon({{cx - 14 * u, f.y}, {cx - 4 * u, f.y}, {cx + 6 * u, f.y + 26 * u}, {cx - 2 * u, f.y + 28 * u}}), ribbon);
    fill(cv, polygon({{cx + 4 * u, f.y}, {cx + 14 * u, f.y}, {cx + 2 * u, f.y + 28 * u}, {cx - 6 * u, f.y + 26 * u}}), darker(ribbon, 0.25f));
  }
  float cy = f.y + 36 * u, r = 21 * u;
  Shape d = circle(cx, cy, r);
  fill(cv, moved(d, 0.8f, 1.5f), kBlack, 0.35f, 2);
  fill(cv, d, darker(metal, 0.45f));
  Shape face = circle(cx, cy, r - 1.5f * u);
  fill(cv, face, radial(cx - 6 * u, cy - 7 * u, r * 1.6f, lighter(metal, 0.6f), darker(metal, 0.15f)));
  fill(cv, ring(circle(cx, cy, r * 0.74f), 1.2f * u), darker(metal, 0.3f), 0.7f);
  bevel(cv, face, 3 * u, 0.5f);
  if (none) {
    TextStyle st;
    st.fill = solid(lighter(metal, 0.6f));
    st.outline = darker(metal, 0.5f);
    st.outlineW = 1;
    drawText(cv, text, cx, cy, r, r, static_cast<int>(r), st, &gFonts->serifBold);
  } else {
    Shape st = polygon(starPts(cx, cy + u, r * 0.55f, r * 0.23f, 5));
    fill(cv, moved(st, 0.5f, 1), darker(metal, 0.5f), 0.7f);
    fill(cv, st, lighter(metal, 0.45f));
  }
}

void drawAdvert(Canvas& cv, const Asset& a) {
  float W = static_cast<float>(cv.w), H = static_cast<float>(cv.h);
  auto parts = split(a.text, '|');
  Col c1 = hex(a.c1), c2 = hex(a.c2);
  fill(cv, rectXY(0, 0, W, H), radial(W * 0.5f, H * 0.35f, W * 0.7f, lighter(c1, 0.15f), c2));
  std::mt19937 rng(a.c1);
  std::uniform_real_distribution<float> u(0, 1);
  for (int i = 0; i < 22; ++i) {
    float r = 8 + u(rng) * 40;
    fill(cv, circle(u(rng) * W, u(rng) * H, r), Col{1, 1, 1, 0.04f + 0.08f * u(rng)}, 1, 3);
  }
  // Twelve beams, 30 degrees apart and 0.16 radians wide, start behind the icon. Their length is
  // the full width W, which takes them past the picture's edges from that point.
  for (int i = 0; i < 12; ++i) {
    float a0 = i * 30.f * kPi / 180;
    P o{W / 2, H * 0.42f};
    fill(cv, polygon({o, o + P{std::cos(a0 - 0.08f), std::sin(a0 - 0.08f)} * W, o + P{std::cos(a0 + 0.08f), std::sin(a0 + 0.08f)} * W}),
         Col{1, 1, 1, 0.05f});
  }
  Frame icon{W / 2 - 60, H * 0.1f, 120, 120};
  std::string initial = parts[0].substr(0, 1);
  Asset ic = a;
  // ic.text points into initial, so initial must stay unchanged and in scope until drawAppIcon()
  // returns.
  ic.text = initial.c_str();
  glow(cv, rrect(icon.cx(), icon.cy(), 110, 110, 24), kWhite, 16, 0.3f);
  drawAppIcon(cv, icon, ic);
  // The picture is made for the widest screen (568 x 360 content); a
  // 480 x 320 screen shows only its middle, so every text keeps to that.
  const float sx = std::max(0.f, (W - 480) / 2), sy = std::max(0.f, (H - 320) / 2);
  titleText(cv, parts[0], sx + 20, H * 0.5f, W - 2 * sx - 40, 80);
  TextStyle st;
  st.outline = darker(c2, 0.4f);
  st.outlineW = 2;
  st.shadow = 2;
  drawText(cv, parts.size() > 1 ? parts[1] : "", W / 2, H * 0.5f + 100, W - 2 * sx - 60, 40, 30, st);
  // A "FREE" ribbon across the corner that shows.
  const float rx = W - sx - 50, ry = sy + 30;
  Shape band = turned(rectXY(rx - 100, ry - 18, rx + 100, ry + 18), 35, rx, ry);
  fill(cv, band, vgrad(ry - 28, hex(0xffe04a), ry + 32, hex(0xf09a1a)));
  TextStyle fs;
  fs.fill = solid(hex(0x6a2a00));
  drawText(cv, "FREE", rx - 2, ry, 70, 30, 24, fs);
}

void drawAsset(Canvas& cv, const Asset& a, int n, Frame f) {
  // n counts from 1, so frame n uses entry n - 1. A frame past the end of the list gets an empty
  // item, which draws no caption or letter.
  auto frames = split(a.text, '|');
  std::string item = n - 1 < static_cast<int>(frames.size()) ? frames[n - 1] : "";
  switch (a.kind) {
    case Kind::Transparent:
      break;
    // This kind and Advert paint the whole canvas and ignore f, so they only suit sheets of one
    // frame.
    case Kind::Background:
      drawBackground(cv);
      break;
    case Kind::AppIcon:
      drawAppIcon(cv, f, a);
      break;
    case Kind::Tiles:
      drawTile(cv, f, n == 2);
      break;
    case Kind::TileS:
      drawTile(cv, f, false);
      drawLetter(cv, Frame{f.cx() - 20, f.cy() - 20, 40, 40}, "S");
      break;
    case Kind::TileLiner: {
      Shape s = rrect(f.cx(), f.cy(), 82, 62, 10);
      glow(cv, ring(s, 3), hex(a.c1), 5, 0.8f);
      fill(cv, ring(s, 3.5f), vgrad(f.y, hex(0xffffff), f.y + f.h, hex(a.c1)));
      break;
    }
    case Kind::Letters:
      drawLetter(cv, f, item);
      break;
    case Kind::Gems:
      // Small enough to sit in the tile's lower right corner beside the letter.
      gemKind(cv, n, f.x + 66, f.y + 45, 11.f);
      break;
    case Kind::Coin:
      coin(cv, f.cx(), f.cy(), f.w / 2 - 2.5f, f.h / 2 - 2.5f);
      break;
    case Kind::CoinGem:
      if (n == 1)
        coin(cv, f.cx(), f.cy(), 10.5f, 10);
      else
        gemKind(cv, 3, f.cx(), f.cy(), 10);
      break;
    case Kind::CoinsIcon:
      coin(cv, f.cx() + 4, f.cy() + 3, 9.5f, 9.5f);
      coin(cv, f.cx() - 4, f.cy() - 3, 9.5f, 9.5f);
      break;
    case Kind::CoinPile:
      coinPile(cv, f, static_cast<int>(a.c1));
      break;
    case Kind::GemPile: {
      const int kinds[] = {3, 2, 1, 5, 3, 4, 3};
      const P at[] = {{22, 55}, {88, 56}, {40, 38}, {70, 36}, {55, 58}, {55, 22}, {36, 62}};
      const float r[] = {16, 15, 17, 16, 19, 15, 13};
      glow(cv, ellipse(55, 45, 40, 26), hex(0xbfffd8), 10, 0.35f);
      for (int i = 0; i < 7; ++i) gemKind(cv, kinds[i], f.x + at[i].x, f.y + at[i].y, r[i]);
      break;
    }
    case Kind::Chest:
      chest(cv, f, hex(a.c1), hex(a.c2), false);
      break;
    case Kind::ChestOpen:
      chest(cv, f, hex(a.c1), hex(a.c2), true);
      break;
    case Kind::Stars:
    case Kind::StarBig: {
      // Sized to the shorter side with 1.5 pixels spared for the rim and shadow. The star sits 8%
      // of its radius low because its top point reaches further from the centre than its two feet
      // do.
      float r = std::min(f.w, f.h) / 2 - 1.5f;
      Shape st = polygon(starPts(f.cx(), f.cy() + r * 0.08f, r, r * 0.45f, 5));
      // The second frame means two things: for StarBig the whole star is grey, for Stars only its
      // right half.
      bool unlit = a.kind == Kind::StarBig && n == 2;
      fill(cv, moved(st, 0.6f, 1.2f), kBlack, 0.35f, 1.5f);
      fill(cv, st, unlit ? hex(0x4a5270) : hex(0xb86a00));
      Shape in = grow(st, -1.3f);
      if (unlit) {
        fill(cv, in, vgrad(f.y, hex(0x9aa2c0), f.y + f.h, hex(0x5a6282)));
      } else {
        fill(cv, in, vgrad(f.y, hex(0xfff7a0), f.y + f.h, hex(0xffa010)));
        if (a.kind == Kind::Stars && n == 2)  // half a star: the right half dim
          fill(cv, intersect(in, rectXY(f.cx(), f.y, f.x + f.w, f.y + f.h)), vgrad(f.y, hex(0x9aa2c0), f.y + f.h, hex(0x5a6282)));
      }
      bevel(cv, in, 2.5f, 0.45f);
      break;
    }
    case Kind::ParticleStar: {
      Shape st = polygon(starPts(f.cx(), f.cy(), f.w / 2 - 1, f.w * 0.09f, 4, -90));
      glow(cv, circle(f.cx(), f.cy(), f.w * 0.12f), hex(a.c1), f.w * 0.35f, 0.8f);
      fill(cv, st, radial(f.cx(), f.cy(), f.w / 2, kWhite, hex(a.c1, 0.6f)));
      break;
    }
    case Kind::ParticleSpark: {
      Shape s = ellipse(f.cx(), f.cy(), f.w * 0.22f, f.h * 0.44f);
      glow(cv, s, hex(a.c1), f.w * 0.28f, 0.7f);
      fill(cv, s, radial(f.cx(), f.cy(), f.h * 0.45f, kWhite, hex(a.c1)));
      break;
    }
    case Kind::FireStars: {
      std::mt19937 rng(5);
      std::uniform_real_distribution<float> u(0, 1);
      fill(cv, circle(f.cx(), f.cy(), f.w * 0.3f), radial(f.cx(), f.cy(), f.w * 0.3f, Col{1, 1, 1, 0.35f}, Col{1, 1, 1, 0}));
      for (int i = 0; i < 14; ++i) {
        float ang = u(rng) * 2 * kPi, d = u(rng) * f.w * 0.38f, r = 2 + u(rng) * 5;
        P p{f.cx() + std::cos(ang) * d, f.cy() + std::sin(ang) * d};
        glow(cv, circle(p.x, p.y, r * 0.3f), kWhite, r * 1.5f, 0.6f);
        fill(cv, polygon(starPts(p.x, p.y, r, r * 0.25f, 4, u(rng) * 90)), kWhite);
      }
      break;
    }
    case Kind::FireGlow:
      fill(cv, circle(f.cx(), f.cy(), f.w / 2 - 1),
           [&](float x, float y) {
             // t runs from 0 at the centre to 1 at the rim. Halfway out the alpha is 0.5 to the
             // power 2.2, about 0.22, so the light gathers in the middle and meets the rim at
             // zero, leaving no visible edge.
             float t = clamp01(std::hypot(x - f.cx(), y - f.cy()) / (f.w / 2 - 1));
             return Col{1, 1, 1, std::pow(1 - t, 2.2f)};
           });
      break;
    case Kind::BoostPics:
      drawBoost(cv, f, item);
      break;
    case Kind::Button:
      buttonFace(cv, f, hex(a.c1), n == 2, false);
      break;
    case Kind::AdButtons: {
      // The four frames are four colours of one button, not up and pressed states, so pressed is
      // false for all of them.
      const uint32_t cols[] = {0x3aae4a, 0xf08a2a, 0x9a4ae0, 0x6a7690};
      buttonFace(cv, f, hex(cols[(n - 1) % 4]), false, false);
      break;
    }
    case Kind::IconSheet: {
      float s = std::min(f.w, f.h);
      // An entry may name several layers joined by '+', painted in order: up+arrow gives the round
      // button with an arrow on it. An entry without up or down leaves the frame transparent
      // behind its pictogram.
      for (const std::string& part : split(item, '+')) {
        if (part == "up" || part == "down")
          buttonFace(cv, Frame{f.x + 1, f.y + 1, f.w - 2, f.h - 2}, hex(a.c1), part == "down", true);
        else
          glyph(cv, part, f.cx(), f.cy(), s * (part == "badge" ? 0.9f : part == "dot" ? 0.45f : 0.5f));
      }
      break;
    }
    case Kind::PowerCards:
      drawPowerCard(cv, f, item);
      break;
    case Kind::Title:
      titleText(cv, item, f.x, f.y, f.w, f.h);
      break;
    case Kind::DarkPanel:
      darkPanel(cv, f);
      break;
    case Kind::BluePlate:
      bluePlate(cv, f, hex(a.c1), static_cast<float>(a.c2));
      break;
    case Kind::BlackStrip: {
      Shape s = rrect(f.cx(), f.cy(), f.w - 1, f.h - 1, f.h / 2 - 1);
      fill(cv, s, hex(a.c1));
      fill(cv, ring(grow(s, -1), 1), Col{1, 1, 1, 0.25f});
      break;
    }
    case Kind::HelpBox:
      helpBox(cv, f);
      break;
    case Kind::Chat:
      speechBubble(cv, Frame{f.x, f.y, f.w - 12, f.h}, P{f.x + f.w - 1, f.cy() + 4}, f.y + f.h - 3);
      break;
    case Kind::TipChat:
      // The tutorial draws frame 2 and mirrors it when the fairy stands on
      // the right: its own tail points left.
      if (n == 2)
        speechBubble(cv, f, P{f.x + 34, f.y + f.h - 2}, f.y + f.h - 20);
      else
        speechBubble(cv, f, P{f.x + f.w - 40, f.y + f.h - 2}, f.y + f.h - 20);
      break;
    case Kind::Fairy:
      drawFairy(cv, f, hex(a.c1), hex(a.c2));
      break;
    case Kind::Finger:
      drawFinger(cv, f);
      break;
    case Kind::Ribbon: {
      float cx = f.cx(), cy = f.y + 52;
      Col c1 = hex(a.c1), c2 = hex(a.c2);
      Shape tail1 = polygon({{cx - 22, cy}, {cx - 4, cy}, {cx - 14, f.y + f.h - 4}, {cx - 22, f.y + f.h - 18}, {cx - 32, f.y + f.h - 8}});
      Shape tail2 = polygon({{cx + 4, cy}, {cx + 22, cy}, {cx + 32, f.y + f.h - 8}, {cx + 22, f.y + f.h - 18}, {cx + 14, f.y + f.h - 4}});
      fill(cv, tail1, vgrad(cy, c2, f.y + f.h, darker(c2, 0.35f)));
      fill(cv, tail2, vgrad(cy, darker(c2, 0.15f), f.y + f.h, darker(c2, 0.45f)));
      // Sixteen circles of radius 9, placed 42 from the centre at the same angles as the star's
      // points, round those points into a pleated rosette.
      Shape ros = polygon(starPts(cx, cy, 50, 42, 16, -90));
      for (int i = 0; i < 16; ++i) {
        float ang = i * 2 * kPi / 16;
        ros = unite(ros, circle(cx + std::cos(ang) * 42, cy + std::sin(ang) * 42, 9));
      }
      fill(cv, moved(ros, 1, 2), kBlack, 0.35f, 2);
      fill(cv, ros, radial(cx, cy, 52, lighter(c1, 0.3f), darker(c1, 0.2f)));
      fill(cv, ring(circle(cx, cy, 40), 1.5f), Col{1, 1, 1, 0.4f});
      drawMedal(cv, Frame{cx - 40, cy - 56, 80, 80}, hex(0xffc21a), c2, "");
      break;
    }
    case Kind::Sale: {
      Shape b = polygon(starPts(f.cx(), f.cy(), f.w / 2 - 2, f.w / 2 - 12, 18, -90));
      fill(cv, moved(b, 1.5f, 2.5f), kBlack, 0.35f, 3);
      fill(cv, b, hex(a.c2));
      Shape in = grow(b, -3);
      fill(cv, in, radial(f.cx() - 12, f.cy() - 14, f.w * 0.6f, lighter(hex(a.c1), 0.25f), darker(hex(a.c1), 0.2f)));
      bevel(cv, in, 4, 0.45f);
      TextStyle st;
      st.fill = vgrad(f.cy() - 14, kWhite, f.cy() + 14, hex(0xffe9a0));
      st.outline = darker(hex(a.c1), 0.55f);
      st.outlineW = 2;
      st.shadow = 2;
      drawText(cv, a.text, f.cx(), f.cy(), f.w * 0.72f, f.h * 0.5f, 34, st, &gFonts->serifBold);
      break;
    }
    case Kind::Medal:
      drawMedal(cv, f, hex(a.c1), hex(a.c2), a.text);
      break;
    case Kind::Advert:
      drawAdvert(cv, a);
      break;
  }
}

bool makeImages(const fs::path& out, int& count) {
  // A failed image is reported and the loop goes on, so one run names each file that couldn't be
  // written; the result is false if there was one.
  bool ok = true;
  for (const Asset& a : kAssets) {
    Canvas cv(a.w, a.h);
    int cols = std::max(1, a.w / a.fw);
    for (int n = 1; n <= a.count; ++n) {
      // Frames fill rows from the left: with 3 columns, frame 5 has (5 - 1) % 3 = 1 and 4 / 3 = 1,
      // the middle of the second row.
      int col = (n - 1) % cols, row = (n - 1) / cols;
      Frame f{static_cast<float>(col * a.fw), static_cast<float>(row * a.fh), static_cast<float>(a.fw), static_cast<float>(a.fh)};
      cv.setClip(col * a.fw, row * a.fh, a.fw, a.fh);
      drawAsset(cv, a, n, f);
    }
    cv.noClip();
    if (!savePng(cv, out / a.name)) {
      std::cerr << "gen_assets: cannot write " << (out / a.name) << ": " << IMG_GetError() << "\n";
      ok = false;
    }
    ++count;
  }
  return ok;
}

// ---------------------------------------------------------------- sounds

constexpr int kRate = 44100;

struct Track {
  // Mono samples at kRate, starting silent: 0.25 s gives 11025 of them. add() mixes by summing and
  // drops what falls past the end, so a tone longer than its track is cut off there without an
  // error. Sums may pass 1; writeOgg() brings the peak down.
  std::vector<float> s;
  explicit Track(float seconds) : s(static_cast<size_t>(seconds * kRate), 0.f) {}
  void add(size_t i, float v) {
    if (i < s.size()) s[i] += v;
  }
};

float env(float t, float attack, float decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// A bell-like or plucked tone: sine partials with their own decays.
void tone(Track& tr, float start, float freq, float dur, float amp, float decay, float attack = 0.004f,
          std::initializer_list<std::pair<float, float>> partials = {{1, 1}}, float bendTo = 0) {
  size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
  // Phase is summed sample by sample, not computed from t, so a gliding pitch stays continuous and
  // doesn't click. One phase is kept for each partial.
  std::vector<float> phase(partials.size(), 0.f);
  for (size_t k = 0; k < n; ++k) {
    float t = static_cast<float>(k) / kRate;
    // The glide is even in pitch, not in hertz: from 320 to 180 Hz it is halfway at 240, the
    // geometric mean. A bendTo of 0 means a steady pitch.
    float f = bendTo > 0 ? freq * std::pow(bendTo / freq, t / dur) : freq;
    float v = 0;
    size_t j = 0;
    for (auto [mul, a] : partials) {
      phase[j] += 2 * kPi * f * mul / kRate;
      // Higher partials die sooner: at four times the base pitch the decay time is halved. The
      // sound so grows duller as it fades, as a struck or plucked one does.
      v += a * std::sin(phase[j]) * env(t, attack, decay / std::sqrt(mul));
      ++j;
    }
    // Brings the level to zero over the last 10 ms, since the decay alone may still be audible at
    // dur and would end with a click.
    float fadeOut = std::min(1.f, (dur - t) / 0.01f);
    tr.add(i0 + k, amp * v * fadeOut);
  }
}
// Pairs of frequency multiple and strength. Apart from the first, the bell's multiples aren't
// whole numbers, which gives the metallic sound; the pluck's are whole, like those of a string.
const std::initializer_list<std::pair<float, float>> kBell = {{1, 1}, {2.76f, 0.4f}, {5.4f, 0.2f}, {8.9f, 0.08f}};
const std::initializer_list<std::pair<float, float>> kPluck = {{1, 1}, {2, 0.5f}, {3, 0.25f}, {4, 0.12f}};
const std::initializer_list<std::pair<float, float>> kSoft = {{1, 1}, {2, 0.15f}};

void noise(Track& tr, float start, float dur, float amp, float decay, float lowpass, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1, 1);
  size_t i0 = static_cast<size_t>(start * kRate), n = static_cast<size_t>(dur * kRate);
  // A one-pole low-pass filter: a is the share of the way y moves towards each new random value.
  // At 1 the noise passes unchanged; small values make it duller and also quieter. lowpass is this
  // share, not a frequency.
  float y = 0, a = clamp01(lowpass);
  for (size_t k = 0; k < n; ++k) {
    float t = static_cast<float>(k) / kRate;
    y += a * (u(rng) - y);
    tr.add(i0 + k, amp * y * env(t, 0.002f, decay) * std::min(1.f, (dur - t) / 0.01f));
  }
}

// Note 69 is 440 Hz and 12 steps double it, so 81 is 880 and 57 is 220. Fractions work too, giving
// pitches between the keys.
float midi(float note) { return 440.f * std::pow(2.f, (note - 69) / 12); }

// One recipe per stem; a stem with none gets the short 660 Hz beep at the end. A track has to be
// long enough for its last tone: in Prip the second starts at 0.07 s and lasts 0.18 s, which fills
// the 0.25 s.
Track makeSound(const std::string& stem) {
  if (stem == "Prip") {
    Track t(0.25f);
    tone(t, 0, midi(84), 0.1f, 0.5f, 0.05f, 0.003f, kSoft);
    tone(t, 0.07f, midi(91), 0.18f, 0.5f, 0.07f, 0.003f, kSoft);
    return t;
  }
  if (stem == "Poip") {
    Track t(0.3f);
    tone(t, 0, midi(79), 0.12f, 0.5f, 0.06f, 0.003f, kSoft, midi(76));
    tone(t, 0.1f, midi(72), 0.2f, 0.5f, 0.08f, 0.003f, kSoft, midi(70));
    return t;
  }
  if (stem == "Tap") {
    Track t(0.12f);
    noise(t, 0, 0.05f, 0.5f, 0.012f, 0.5f, 1);
    tone(t, 0, 320, 0.12f, 0.5f, 0.03f, 0.001f, kSoft, 180);
    return t;
  }
  if (stem == "Pop") {
    Track t(0.12f);
    tone(t, 0, 900, 0.1f, 0.7f, 0.03f, 0.001f, kSoft, 300);
    return t;
  }
  if (stem == "Bless") {  // the board's reels spinning
    Track t(1.4f);
    // Ticks 0.07 s apart, the last at 1.19 s, then a bell that ends with the track at 1.4 s.
    // Stepping by 5 modulo 12 visits all twelve semitones before repeating, so the clatter settles
    // on no tune.
    for (int i = 0; i < 18; ++i) {
      float at = i * 0.07f;
      noise(t, at, 0.04f, 0.25f, 0.01f, 0.6f, 10 + i);
      tone(t, at, midi(72 + (i * 5) % 12), 0.08f, 0.18f, 0.03f, 0.002f, kPluck);
    }
    tone(t, 1.22f, midi(84), 0.18f, 0.3f, 0.08f, 0.002f, kBell);
    return t;
  }
  if (stem == "Goodness") {  // combo: a rising major arpeggio
    Track t(0.9f);
    const float notes[] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) tone(t, i * 0.07f, midi(notes[i]), 0.55f, 0.3f, 0.18f, 0.003f, kBell);
    return t;
  }
  if (stem == "Good") {  // bonus
    Track t(0.8f);
    // A G major chord leading to C major, the step that sounds like an arrival.
    for (float n : {67.f, 71.f, 74.f}) tone(t, 0, midi(n), 0.3f, 0.22f, 0.15f, 0.005f, kPluck);
    for (float n : {72.f, 76.f, 79.f, 84.f}) tone(t, 0.2f, midi(n), 0.6f, 0.2f, 0.25f, 0.005f, kPluck);
    return t;
  }
  if (stem == "Freeze") {  // a shimmer that loops without a seam (1 s, whole cycles)
    Track t(1.0f);
    const float fr[] = {880, 1320, 1760, 1980, 2640};
    for (size_t k = 0; k < t.s.size(); ++k) {
      float x = static_cast<float>(k) / kRate, v = 0;
      // Each tone swells at its own whole number of cycles a second, 1 to 5, so the swells meet at
      // the loop point as the tones do. The track is filled directly, since tone() would add an
      // attack and a fade that break the loop.
      for (int j = 0; j < 5; ++j) v += std::sin(2 * kPi * fr[j] * x) * (0.5f + 0.5f * std::sin(2 * kPi * (j + 1) * x + j)) / (j + 1);
      t.s[k] = 0.2f * v;
    }
    return t;
  }
  if (stem == "Gliss") {  // treasure: a harp glissando
    Track t(1.1f);
    const int scale[] = {0, 2, 4, 7, 9};
    // A five-note scale that climbs an octave after each five steps: i = 11 gives 67 + 2 + 24 =
    // 93.
    for (int i = 0; i < 12; ++i) tone(t, i * 0.045f, midi(67 + scale[i % 5] + 12 * (i / 5)), 0.6f, 0.2f, 0.2f, 0.002f, kPluck);
    return t;
  }
  if (stem == "Pwa") {  // powerup: a wah sweep
    Track t(0.45f);
    tone(t, 0, midi(55), 0.45f, 0.3f, 0.3f, 0.02f, {{1, 1}, {2, 0.6f}, {3, 0.45f}, {4, 0.3f}, {5, 0.2f}}, midi(67));
    tone(t, 0.05f, midi(79), 0.4f, 0.15f, 0.2f, 0.01f, kBell, midi(86));
    return t;
  }
  if (stem == "Kaching") {  // till drawer and bell
    Track t(0.8f);
    noise(t, 0, 0.12f, 0.4f, 0.04f, 0.3f, 3);
    tone(t, 0.08f, midi(93), 0.6f, 0.3f, 0.2f, 0.002f, kBell);
    tone(t, 0.16f, midi(98), 0.6f, 0.3f, 0.25f, 0.002f, kBell);
    return t;
  }
  if (stem == "Ching") {
    Track t(0.6f);
    tone(t, 0, midi(96), 0.6f, 0.35f, 0.2f, 0.001f, {{1, 1}, {1.51f, 0.5f}, {2.93f, 0.3f}, {4.2f, 0.15f}});
    noise(t, 0, 0.05f, 0.15f, 0.01f, 0.9f, 4);
    return t;
  }
  if (stem == "Ting") {  // a coin
    Track t(0.45f);
    tone(t, 0, midi(100), 0.45f, 0.35f, 0.12f, 0.001f, {{1, 1}, {2.4f, 0.35f}, {3.9f, 0.15f}});
    return t;
  }
  if (stem == "Boost") {
    Track t(1.0f);
    noise(t, 0, 0.5f, 0.25f, 0.25f, 0.15f, 5);
    // Noise and a tone climbing two octaves lead up to the chord, which starts at 0.45 s, just
    // before the climb ends at 0.5 s, so no gap is heard.
    tone(t, 0, midi(48), 0.5f, 0.25f, 0.3f, 0.05f, kPluck, midi(72));
    for (float n : {72.f, 76.f, 79.f}) tone(t, 0.45f, midi(n), 0.55f, 0.2f, 0.25f, 0.005f, kBell);
    return t;
  }
  if (stem == "Fireworks") {
    Track t(1.8f);
    const float at[] = {0.0f, 0.35f, 0.6f, 1.0f};
    for (int i = 0; i < 4; ++i) {
      // A long dull burst for each explosion, then 14 very short bright ones between 0.1 and 0.6 s
      // after it for the crackle. Seeds differ for each burst, because two bursts with one seed
      // would be the same noise.
      noise(t, at[i], 0.5f, 0.55f, 0.12f, 0.25f, 20 + i);
      std::mt19937 rng(40 + i);
      std::uniform_real_distribution<float> u(0, 1);
      for (int k = 0; k < 14; ++k) noise(t, at[i] + 0.1f + u(rng) * 0.5f, 0.015f, 0.25f * u(rng), 0.004f, 0.9f, 60 + i * 20 + k);
    }
    return t;
  }
  if (stem == "Loss") {  // a falling "wah wah"
    Track t(1.3f);
    const float notes[] = {67, 66, 65};
    for (int i = 0; i < 3; ++i) tone(t, i * 0.3f, midi(notes[i]), 0.3f, 0.3f, 0.25f, 0.02f, kPluck);
    tone(t, 0.9f, midi(64), 0.4f, 0.3f, 0.3f, 0.02f, kPluck, midi(62));
    return t;
  }
  if (stem == "Tada") {
    Track t(1.2f);
    for (float n : {60.f, 64.f, 67.f}) tone(t, 0, midi(n), 0.15f, 0.18f, 0.1f, 0.005f, kPluck);
    for (float n : {60.f, 64.f, 67.f, 72.f}) tone(t, 0.16f, midi(n), 1.0f, 0.18f, 0.4f, 0.008f, kPluck);
    return t;
  }
  if (stem == "Bigwin") {
    Track t(1.8f);
    // Climbs by 4 semitones a step from 72 to 92, then starts again from the bottom for the last
    // four notes.
    for (int i = 0; i < 10; ++i) tone(t, i * 0.07f, midi(72 + (i * 4) % 24), 0.4f, 0.18f, 0.15f, 0.002f, kBell);
    for (float n : {72.f, 76.f, 79.f, 84.f}) tone(t, 0.75f, midi(n), 1.0f, 0.16f, 0.4f, 0.01f, kPluck);
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < 8; ++i) tone(t, 0.8f + u(rng) * 0.8f, midi(96 + u(rng) * 8), 0.25f, 0.12f, 0.08f, 0.001f, kBell);
    return t;
  }
  Track t(0.2f);
  tone(t, 0, 660, 0.2f, 0.4f, 0.08f);
  return t;
}

// A calm loop: I - vi - IV - V in C, pluck melody over a soft pad and bass.
// Tails that pass the end are folded back onto the start so it loops cleanly.
Track makeTheme() {
  const float bpm = 124, beat = 60.f / bpm;
  const int bars = 8;
  // Eight bars of four beats at 124 a minute last about 15.48 s. The two extra seconds hold notes
  // still ringing at the end until they are folded back.
  float length = bars * 4 * beat;
  Track t(length + 2.f);
  const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const int roots[4] = {48, 45, 41, 43};
  // Melody in eighths; 0 rests.
  const int melody[bars * 8] = {
      76, 0, 79, 0, 76, 74, 72, 0,  72, 0, 76, 0, 79, 0, 81, 0,  81, 0, 79, 77, 76, 0, 72, 0,  74, 0, 76, 74, 71, 0, 67, 0,
      76, 0, 79, 0, 84, 0, 83, 81,  79, 0, 76, 0, 72, 0, 76, 0,  77, 0, 81, 0, 79, 77, 76, 74, 74, 0, 71, 0, 72, 0, 0, 0,
  };
  for (int bar = 0; bar < bars; ++bar) {
    int c = bar % 4;
    float b0 = bar * 4 * beat;
    // The pad's slow attack of 0.25 s keeps the chord changes soft; the bass plays the root, then
    // the fifth, on the first and third beats.
    for (int n : chords[c]) tone(t, b0, midi(n), 4 * beat, 0.06f, 1.6f, 0.25f, kSoft);
    tone(t, b0, midi(roots[c]), 2 * beat, 0.2f, 0.5f, 0.01f, kPluck);
    tone(t, b0 + 2 * beat, midi(roots[c] + 7), 2 * beat, 0.15f, 0.5f, 0.01f, kPluck);
    for (int k = 0; k < 8; ++k) {
      int n = melody[bar * 8 + k];
      if (n) tone(t, b0 + k * beat / 2, midi(n), 1.2f, 0.16f, 0.35f, 0.004f, kBell);
    }
    for (int k = 0; k < 4; ++k) noise(t, b0 + k * beat + beat / 2, 0.05f, 0.03f, 0.015f, 0.8f, 100 + bar * 4 + k);
  }
  // Sample n + j is added to sample j, as if the ringing tail of one pass sounded over the start
  // of the next. This needs the tail to be shorter than the loop: 2 s against 15.48 s.
  size_t n = static_cast<size_t>(length * kRate);
  for (size_t k = n; k < t.s.size(); ++k) t.s[k - n] += t.s[k];
  t.s.resize(n);
  return t;
}

bool writeOgg(const Track& tr, const fs::path& file) {
  // Normalise gently so nothing clips.
  float peak = 1e-6f;
  // The gain only lowers: a peak of 1.8 gives 0.5, while a track that stays within 0.9 keeps its
  // level, so quiet sounds stay quiet.
  for (float v : tr.s) peak = std::max(peak, std::fabs(v));
  float gain = peak > 0.9f ? 0.9f / peak : 1.f;

  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.3f) != 0) {
    vorbis_info_clear(&vi);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "tazzerin gen_assets");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // An Ogg stream carries a serial number. Hashing the file name ties it to the file, and the mask
  // keeps it non-negative as an int.
  ogg_stream_init(&os, static_cast<int>(std::hash<std::string>{}(file.filename().string()) & 0x7fffffff));
  ogg_packet h, hc, hcode;
  // A decoder needs the three header packets first, in this order. Flushing after them ends their
  // page early, so that sound data begins on a new page.
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  ogg_page og;
  auto writePage = [&](const ogg_page& p) {
    out.write(reinterpret_cast<const char*>(p.header), p.header_len);
    out.write(reinterpret_cast<const char*>(p.body), p.body_len);
  };
  while (ogg_stream_flush(&os, &og)) writePage(og);

  const size_t chunk = 4096;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // The last chunk may be short; once pos reaches the end n is 0, and writing 0 samples tells
    // the encoder that the stream is over, so it marks its final packet.
    size_t n = std::min(chunk, tr.s.size() - pos);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t k = 0; k < n; ++k) buf[0][k] = tr.s[pos + k] * gain;
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    // The encoder buffers, so one chunk may yield no block or several. Blocks go through the
    // bitrate manager, which hands out packets, and the stream gathers packets into pages; what is
    // ready at each level is taken out before the next chunk goes in.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) {
          writePage(og);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the end page hasn't come out by now, it is flushed here, and eos is set in any case so
    // that the loop ends.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og)) {
        writePage(og);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  // Torn down in the reverse order of need: the block uses the encoder state, which uses vi, so vi
  // goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return static_cast<bool>(out);
}

// The sound stems the game loads, as "SND/ogg" + stem + ".ogg".
const char* const kSoundStems[] = {"Prip", "Poip", "Tap", "Bless", "Goodness", "Good", "Freeze", "Gliss", "Pwa",
                                   "Kaching", "Ching", "Ting", "Boost", "Fireworks", "Loss", "Pop", "Tada", "Bigwin"};

bool makeSounds(const fs::path& out, int& count) {
  fs::create_directories(out / "SND");
  bool ok = true;
  for (const char* stem : kSoundStems) {
    fs::path f = out / "SND" / (std::string("ogg") + stem + ".ogg");
    if (!writeOgg(makeSound(stem), f)) {
      std::cerr << "gen_assets: cannot write " << f << "\n";
      ok = false;
    }
    ++count;
  }
  // The theme is written apart from the list since it comes from makeTheme(); in the list, its
  // stem would get the fallback beep.
  fs::path theme = out / "SND" / "oggTheme.ogg";
  if (!writeOgg(makeTheme(), theme)) {
    std::cerr << "gen_assets: cannot write " << theme << "\n";
    ok = false;
  }
  ++count;
  return ok;
}

// ---------------------------------------------------------------- fonts, words

bool copyFile(const fs::path& from, const fs::path& to) {
  // Errors come back in ec, so a missing source is reported here and makes the result false
  // without an exception.
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) std::cerr << "gen_assets: cannot copy " << from << " to " << to << ": " << ec.message() << "\n";
  return !ec;
}

bool writeAtomically(const fs::path& to, const std::string& text) {
  // The text goes to a side file first, so the target keeps its old content while writing is under
  // way. The inner block closes the stream before the rename, which then puts the new file in
  // place in one step.
  fs::path tmp = to;
  tmp += ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary);
    o << text;
    if (!o) return false;
  }
  std::error_code ec;
  fs::rename(tmp, to, ec);
  return !ec;
}

// Lines of a-z only, in capitals, unique, sorted in byte order, LF endings,
// and beside them the index that lets the game keep the file as read.
bool makeWordList(const fs::path& dict, const fs::path& copyright, const fs::path& out, size_t& words) {
  std::ifstream in(dict, std::ios::binary);
  if (!in) {
    std::cerr << "gen_assets: cannot read the word list " << dict << "\n";
    return false;
  }
  std::vector<std::string> list;
  std::string line;
  while (std::getline(in, line)) {
    // A list with CRLF endings leaves a carriage return on each line; kept, it would make the next
    // test reject the word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
    for (char& c : line) c = static_cast<char>(c - 'a' + 'A');
    list.push_back(line);
  }
  // Sorting comes first because unique() removes only neighbouring repeats; the index is also made
  // from sorted text.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  std::string text;
  for (const auto& w : list) text += w + '\n';
  const std::string index = rt::WordSet::indexFor(text);
  // An empty index is taken as a refusal of the text's layout. Nothing has been written or removed
  // by this point, so the files of an earlier run stay as they were.
  if (index.empty()) {
    std::cerr << "gen_assets: the word list is not in the sorted layout\n";
    return false;
  }
  // The old index goes first: a list left without one only loads slower.
  std::error_code ec;
  fs::remove(out / "wordlist.txt.idx", ec);
  // The new index is written only after the list it was made from is in place; if the list fails,
  // the index isn't tried.
  if (!writeAtomically(out / "wordlist.txt", text) || !writeAtomically(out / "wordlist.txt.idx", index)) {
    std::cerr << "gen_assets: cannot write the word list in " << out << "\n";
    return false;
  }
  words = list.size();
  return copyFile(copyright, out / "wordlist.COPYRIGHT");
}

}  // namespace

int main(int argc, char** argv) {
  fs::path out, fontDir = "/usr/share/fonts/truetype/dejavu", dict = "/usr/share/dict/american-english-large",
                copyright = "/usr/share/doc/wamerican-large/copyright";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves i onto it, so the loop doesn't read the value
    // as an option. A missing value ends the program with 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "gen_assets: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--out") out = next();
    else if (a == "--fonts") fontDir = next();
    else if (a == "--dict") dict = next();
    else if (a == "--dict-copyright") copyright = next();
    else {
      std::cerr << "usage: gen_assets --out DIR [--fonts DIR] [--dict FILE] [--dict-copyright FILE]\n";
      return 2;
    }
  }
  if (out.empty()) {
    std::cerr << "usage: gen_assets --out DIR [--fonts DIR] [--dict FILE] [--dict-copyright FILE]\n";
    return 2;
  }
  fs::create_directories(out);

  // Fonts: the game's three faces map to free DejaVu faces.
  fs::path condensed = fontDir / "DejaVuSansCondensed-Bold.ttf";
  // Without the condensed face the normal bold one stands in, so distrob.ttf can still be made.
  if (!fs::exists(condensed)) condensed = fontDir / "DejaVuSans-Bold.ttf";
  bool ok = true;
  // The &= runs each step whatever came before, so one run reports several failures and still
  // makes the rest; && would skip the steps after the first one that failed.
  ok &= copyFile(fontDir / "DejaVuSerif-Bold.ttf", out / "fonts" / "coaster.ttf");
  ok &= copyFile(fontDir / "DejaVuSans-Bold.ttf", out / "fonts" / "fatfreddie.ttf");
  ok &= copyFile(condensed, out / "fonts" / "distrob.ttf");

  size_t words = 0;
  ok &= makeWordList(dict, copyright, out, words);

  // Without SDL_ttf no text can be drawn, so this failure ends the run at once; files already
  // copied stay.
  if (TTF_Init() != 0) {
    std::cerr << "gen_assets: TTF_Init failed: " << TTF_GetError() << "\n";
    return 1;
  }
  int images = 0, sounds = 0;
  {
    // The block bounds the fonts' life: they close at its end, before TTF_Quit(), as SDL_ttf
    // requires. gFonts is cleared first so that it doesn't point at a dead object.
    Fonts fonts;
    fonts.sansBold = (fontDir / "DejaVuSans-Bold.ttf").string();
    fonts.serifBold = (fontDir / "DejaVuSerif-Bold.ttf").string();
    gFonts = &fonts;
    ok &= makeImages(out, images);
    gFonts = nullptr;
  }
  TTF_Quit();
  ok &= makeSounds(out, sounds);
  std::cout << "gen_assets: " << images << " images, " << sounds << " sounds, 3 fonts, " << words << " words in "
            << out.string() << "\n";
  // A 1 tells the build that at least one step failed, even if the others left their files; 2 is
  // kept for wrong arguments.
  return ok ? 0 : 1;
}
