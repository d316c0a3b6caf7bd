/*
 * Turns the stage's tree of display objects into pixels through SDL, and measures text with the
 * same fonts and line breaks it draws with. A frame has two steps: a walk down the tree turns
 * shown objects into draw records, then these are compared with the last frame's, so that one kept
 * texture can stand in for an unchanged beginning. Images, tinted, resized and faded copies and
 * texts sit in caches, several keyed by texture address, so freeing a texture means forgetting
 * what refers to it. A second walk lists where texts, buttons and boxes lie, without a renderer.
 */
#include "platform/backends/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "platform/core/display.h"
#include "platform/core/stage.h"
#include "platform/core/runtime.h"
#include "platform/core/util.h"

namespace rt {

namespace {


// SDL_image and SDL_ttf need their own start-up, the core needs none of the
// video subsystem for software rendering.
void ensureLibraries() {
  static bool done = false;
  if (done) return;
  done = true;
  // SDL_WasInit(0) gives the mask of the subsystems already started; 0 means none, so a program
  // that has set up its own window is left as it is.
  if (SDL_WasInit(0) == 0) SDL_Init(0);
  IMG_Init(IMG_INIT_PNG);
}

// Byte length of the UTF-8 sequence starting with c.
size_t utf8Len(unsigned char c) {
  // The lead byte's top bits give the length: 0xC3 starts two bytes, 0xE2 three, 0xF0 four. A
  // stray continuation byte counts as 1, so a loop stepping by this length moves on through
  // malformed text as well.
  if (c < 0x80) return 1;
  if ((c >> 5) == 0x6) return 2;
  if ((c >> 4) == 0xe) return 3;
  if ((c >> 3) == 0x1e) return 4;
  return 1;
}

// Width in pixels of one line at the font's opened size. A failed measurement counts as 0, which
// callers take as fitting any box.
int textWidth(TTF_Font* f, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Approximate metrics when no font can be opened at all.
TextMetrics roughMetrics(float size, const std::string& text, float wrap) {
  // Counts code points, not bytes, by passing over UTF-8 continuation bytes. At size 20 "Hello" is
  // 5 * 20 * 0.6 = 60 wide and 24 high; with a wrap of 40 it needs ceil(60 / 40) = 2 lines, so the
  // answer becomes 40 by 48.
  size_t longest = 0, cur = 0, lines = 1;
  for (unsigned char c : text) {
    if (c == '\n') {
      longest = std::max(longest, cur);
      cur = 0;
      ++lines;
    } else if ((c & 0xc0) != 0x80) {
      ++cur;
    }
  }
  longest = std::max(longest, cur);
  float w = float(longest) * size * 0.6f;
  if (wrap > 0 && w > wrap) {
    lines += size_t(std::ceil(w / wrap)) - 1;
    w = wrap;
  }
  return {w, float(lines) * size * 1.2f};
}

}  // namespace

// ---------------------------------------------------------------- fonts

FontCache::FontCache(const FontRegistry& registry) : registry_(registry) {
  // SDL_ttf counts its starts, so this one is paired with the TTF_Quit in the destructor and
  // several caches can live side by side.
  if (TTF_Init() != 0) SDL_Log("TTF_Init: %s", TTF_GetError());
}

FontCache::~FontCache() {
  // Fonts have to be closed while SDL_ttf is still running, hence before TTF_Quit. Pointers handed
  // out by font() end here too.
  for (auto& [key, f] : cache_)
    if (f) TTF_CloseFont(f);
  cache_.clear();
  TTF_Quit();
}

// Opens a font once per file and size, so two names that lead to the same file share it. The cache
// owns the result: callers must not close it. Sizes outside 1..512 are pulled into that range.
TTF_Font* FontCache::font(const std::string& name, int size) {
  size = std::clamp(size, 1, 512);
  std::string file = fileFor(name);
  auto key = std::make_pair(file, size);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file.c_str(), size);
  if (!f && file != FontRegistry::defaultFontFile()) f = TTF_OpenFont(FontRegistry::defaultFontFile(), size);
  if (!f) SDL_Log("font %s (%s) at %d: %s", name.c_str(), file.c_str(), size, TTF_GetError());
  // A null is stored as well, so a font that cannot be opened is tried and logged once per size
  // rather than at each text. The fallback font is stored under the file that was asked for.
  cache_[key] = f;
  return f;
}

// Splits at line breaks first, then wraps each paragraph that is too wide. Even an empty text
// yields one empty line, so lines.size() - 1 in the height sums cannot wrap below zero. With no
// font or no wrap width only the line breaks count.
std::vector<std::string> FontCache::layoutLines(TTF_Font* f, const std::string& text,
                                                   float wrapWidth) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (wrapWidth <= 0 || !f || textWidth(f, para) <= wrapWidth) {
      lines.push_back(para);
    } else {
      // Greedy word wrap; a word wider than the box is broken by characters.
      std::string line;
      size_t i = 0;
      while (i < para.size()) {
        size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        i = sp == std::string::npos ? para.size() : sp + 1;
        // An empty word comes from two spaces in a row: after other words it keeps the extra
        // space, while at the start of a line it adds nothing, so a wrapped paragraph loses its
        // leading spaces.
        std::string cand = line.empty() ? word : line + " " + word;
        if (textWidth(f, cand) <= wrapWidth) {
          line = std::move(cand);
          continue;
        }
        if (!line.empty()) {
          lines.push_back(line);
          line.clear();
        }
        if (textWidth(f, word) <= wrapWidth) {
          line = word;
          continue;
        }
        std::string piece;
        // A piece takes at least one character before its width is tested, so a box narrower than
        // a single glyph gives one character per line instead of looping without end. Stepping by
        // whole UTF-8 sequences keeps a character from being cut in two.
        for (size_t k = 0; k < word.size();) {
          size_t n = std::min(utf8Len(static_cast<unsigned char>(word[k])), word.size() - k);
          std::string next = piece + word.substr(k, n);
          if (!piece.empty() && textWidth(f, next) > wrapWidth) {
            lines.push_back(piece);
            piece = word.substr(k, n);
          } else {
            piece = std::move(next);
          }
          k += n;
        }
        // The rest of a broken word stays open as the current line, so the next word can still
        // join it.
        line = piece;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Texts the game broke into lines itself were laid out for the original,
// narrower fonts: shrink such a text (to 70% at most) until each of its own
// lines fits the wrap box, rather than breaking them again mid-sentence.
int FontCache::fittedSize(const std::string& name, int size, const std::string& text,
                             float wrapWidth) {
  // Sizes are tried downwards one by one. For size 20 the floor is 14: sizes 20 to 15 are
  // measured, and 14 is returned unmeasured when none of them fits, leaving layoutLines to wrap
  // what is still too wide. Texts without a line break of their own keep their size.
  if (wrapWidth <= 0 || text.find('\n') == std::string::npos) return size;
  const int smallest = std::max(1, size * 7 / 10);
  for (int s = size; s > smallest; --s) {
    TTF_Font* f = font(name, s);
    if (!f) return size;
    bool fits = true;
    size_t start = 0;
    for (;;) {
      size_t nl = text.find('\n', start);
      std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (textWidth(f, line) > wrapWidth) {
        fits = false;
        break;
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    if (fits) return s;
  }
  return smallest;
}

TextMetrics FontCache::measure(const std::string& name, float size, const std::string& text,
                              float wrapWidth) {
  TextMetrics m;
  measure(name, size, text, wrapWidth, m.w, m.h);
  return m;
}

void FontCache::measure(const std::string& name, float size, const std::string& text,
                        float wrapWidth, float& w, float& h) {
  // Measuring goes through the same fittedSize and layoutLines as drawing does; if the two parted,
  // boxes would no longer match the glyphs drawn in them.
  TTF_Font* f = font(name, fittedSize(name, static_cast<int>(std::lround(size)), text, wrapWidth));
  if (!f) {
    TextMetrics m = roughMetrics(size, text, wrapWidth);
    w = m.w, h = m.h;
    return;
  }
  std::vector<std::string> lines = layoutLines(f, text, wrapWidth);
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, textWidth(f, l));
  w = float(widest);
  // The first line takes the full font height and each further one the line skip: height 24 and
  // skip 26 give 24 + 2 * 26 = 76 for three lines.
  h = float(TTF_FontHeight(f) + int(lines.size() - 1) * TTF_FontLineSkip(f));
}

FontCache& installTextMeasurer(Runtime& rt) {
  // A FontCache already set as the stage's measurer is handed back, so repeated calls share one
  // set of open fonts. The reference is good only as long as the stage keeps that measurer.
  if (auto* have = dynamic_cast<FontCache*>(rt.stage().textMeasurer())) return *have;
  auto cache = std::make_shared<FontCache>(rt.fonts());
  FontCache& ref = *cache;
  rt.stage().setTextMeasurer(std::move(cache));
  return ref;
}

// ---------------------------------------------------------------- painter

namespace {

// A point of an object's local box on the content area.
SDL_FPoint at(const Transform2D& m, float x, float y) {
  const Point p = m.apply({x, y});
  return {p.x, p.y};
}

constexpr float kEps = 1e-4f;

// Holds for plain moves and scales, and also for mirrored axes and a half turn, where a or d is
// negative; the callers below therefore sort the corners themselves. A quarter turn does not pass.
bool axisAligned(const Transform2D& m) { return std::fabs(m.b) < kEps && std::fabs(m.c) < kEps; }

// Rounds to the nearest step after clamping to 0..1, so 0.5 becomes 128 and an alpha above 1 stays
// at 255.
Uint8 to8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

SDL_Color toSdl(const Color& c, float alpha) {
  return {to8(c.r), to8(c.g), to8(c.b), to8(c.a * alpha)};
}

}  // namespace

// The painter's state: the caches, the draws of this frame and the last one, and the kept texture.
// The maps own their textures and surfaces by raw pointer; the renderer, fonts, log and record
// list belong to the caller and must outlive the painter's use of them.
struct Painter::Impl {
  SDL_Renderer* r;
  std::string resDir;
  FontCache& fonts;
  Log* log;
  std::unordered_map<std::string, SDL_Texture*> images;  // null: missing
  // Images without a single see-through pixel: drawn at full alpha they are
  // copied without blending, which the software renderer does much faster.
  std::set<SDL_Texture*> opaque;
  // Owns one surface per texture, for loaded images, tinted copies and resized copies. Whoever
  // destroys such a texture has to free and erase its entry too, since a later texture may get the
  // same address and would then find the wrong pixels.
  std::map<SDL_Texture*, SDL_Surface*> pixels;  // each image's pixels, ARGB
  struct Baked {
    SDL_Texture* tex;
    uint64_t lastFrame;
    // Resized copies lose their see-through border (blending it changes
    // nothing): the part kept starts at (x, y) of the drawn size, w x h.
    int x = 0, y = 0, w = 0, h = 0;
    size_t cost = 0;  // pixels counted against the budget
  };
  std::map<std::pair<SDL_Texture*, uint32_t>, Baked> tinted;
  // Images drawn smaller or larger than they are (particles, coins, gems):
  // the software renderer re-samples them on every copy, so keep a copy
  // already at the size drawn (same nearest sampling SDL would do).
  // Key: texture, source rect, drawn size.
  using SizeKey = std::tuple<SDL_Texture*, int, int, int, int, int, int>;
  std::map<SizeKey, Baked> resized;
  // One sum for resized and faded copies together: both add their cost when stored and take it
  // back when dropped.
  size_t resizedPixels = 0;
  static constexpr size_t kResizedBudget = size_t(4) << 20;  // pixels, 16 MB

  // A format without an alpha mask is opaque at once; otherwise the scan stops at the first pixel
  // below full alpha. If the conversion fails the answer is false, which merely means the image
  // goes on being blended.
  static bool isOpaque(SDL_Surface* s) {
    if (!s->format->Amask) return true;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!c) return false;
    bool all = true;
    SDL_LockSurface(c);
    for (int y = 0; y < c->h && all; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(c->pixels) + y * c->pitch);
      for (int x = 0; x < c->w; ++x)
        if ((row[x] >> 24) != 0xff) {
          all = false;
          break;
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return all;
  }

  // A cached text block. Its texture stays null when no font opened or the block has no size, and
  // that result is kept as well, so the text is not laid out again each frame.
  struct TextTex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    uint64_t lastFrame = 0;
  };
  std::unordered_map<std::string, TextTex> texts;
  uint64_t frame = 0;
  size_t drawn = 0;

  bool software = false;
  std::vector<Painter::DrawCall>* record = nullptr;

  // This frame's draws and the last one's (see DrawCall).
  using Op = Painter::DrawCall;
  std::vector<Op> ops, lastOps;

  // Sets what fills, copies and quads have in common; the emit functions add the position. Nothing
  // reaches the renderer here, since present must see the whole list before it decides which draws
  // to run.
  static Op opOf(Op::Kind kind, SDL_Texture* tex, const SDL_Rect* src, SDL_Color mod,
                 SDL_BlendMode blend) {
    Op d;
    d.kind = kind;
    d.tex = tex;
    if (src) d.hasSrc = true, d.srcX = src->x, d.srcY = src->y, d.srcW = src->w, d.srcH = src->h;
    d.r = mod.r, d.g = mod.g, d.b = mod.b, d.a = mod.a;
    d.blend = blend;
    return d;
  }
  void emitFill(const SDL_FRect& dst, SDL_Color col) {
    Op d = opOf(Op::Fill, nullptr, nullptr, col, SDL_BLENDMODE_BLEND);
    d.x = dst.x, d.y = dst.y, d.w = dst.w, d.h = dst.h;
    ops.push_back(d);
  }
  void emitCopy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst, SDL_Color mod,
                SDL_BlendMode blend, double angle = 0, int flip = SDL_FLIP_NONE) {
    Op d = opOf(angle != 0 || flip != SDL_FLIP_NONE ? Op::CopyEx : Op::Copy, tex, src, mod, blend);
    d.x = dst.x, d.y = dst.y, d.w = dst.w, d.h = dst.h;
    d.angle = angle, d.flip = flip;
    ops.push_back(d);
  }
  // Corners come in order around the box, starting at its local top left, because run joins them
  // as triangles 0-1-2 and 0-2-3.
  void emitQuad(SDL_Texture* tex, const SDL_FPoint (&at)[4], const float (&u)[4],
                const float (&v)[4], SDL_Color mod) {
    Op d = opOf(Op::Geometry, tex, nullptr, mod, SDL_BLENDMODE_BLEND);
    for (int i = 0; i < 4; ++i) d.vx[i] = at[i].x, d.vy[i] = at[i].y, d.tu[i] = u[i], d.tv[i] = v[i];
    ops.push_back(d);
  }

  // Sets blend mode and colours afresh for each draw. One texture may serve many draws with
  // different colours and alphas, so nothing may lean on the state a previous draw left behind.
  void run(const Op& d) {
    const SDL_FRect dst{d.x, d.y, d.w, d.h};
    const SDL_Rect src{d.srcX, d.srcY, d.srcW, d.srcH};
    const auto blend = static_cast<SDL_BlendMode>(d.blend);
    switch (d.kind) {
      case Op::Fill:
        SDL_SetRenderDrawBlendMode(r, blend);
        SDL_SetRenderDrawColor(r, d.r, d.g, d.b, d.a);
        SDL_RenderFillRectF(r, &dst);
        return;
      case Op::Copy:
      case Op::CopyEx:
        SDL_SetTextureColorMod(d.tex, d.r, d.g, d.b);
        SDL_SetTextureAlphaMod(d.tex, d.a);
        SDL_SetTextureBlendMode(d.tex, blend);
        if (d.kind == Op::Copy)
          SDL_RenderCopyF(r, d.tex, d.hasSrc ? &src : nullptr, &dst);
        else
          SDL_RenderCopyExF(r, d.tex, d.hasSrc ? &src : nullptr, &dst, d.angle, nullptr,
                            static_cast<SDL_RendererFlip>(d.flip));
        return;
      case Op::Geometry: {
        SDL_Vertex v[4];
        // Here the colour and alpha travel in the vertices, so the texture's own modulation is put
        // back to neutral below.
        for (int i = 0; i < 4; ++i)
          v[i] = SDL_Vertex{{d.vx[i], d.vy[i]}, {d.r, d.g, d.b, d.a}, {d.tu[i], d.tv[i]}};
        if (d.tex) {
          SDL_SetTextureColorMod(d.tex, 255, 255, 255);
          SDL_SetTextureAlphaMod(d.tex, 255);
          SDL_SetTextureBlendMode(d.tex, blend);
        } else {
          SDL_SetRenderDrawBlendMode(r, blend);
        }
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, d.tex, v, 4, idx, 6);
        return;
      }
    }
  }

  // Every frame redraws every pixel, though most frames change only their
  // last draws (particles over a still board, a trace's sparkles): the
  // draws that were the same last frame are kept drawn in one texture at
  // the screen's own pixels, and a frame that begins with them copies it in
  // one go. Only where that copy lands pixel for pixel: the content scaled
  // to whole pixels, and for the software renderer (which adds the
  // letterbox offset before it rounds) filling the output.
  SDL_Texture* still = nullptr;
  // The texture's size in output pixels, not content units; a change of either makes present build
  // a new one.
  int stillW = 0, stillH = 0;
  std::vector<Op> stillOps;  // the draws in it, from the cleared screen
  size_t stillDrawn = 0;     // of the last frame
  static constexpr size_t kStillLeast = 8;  // draws worth a copy of the screen

  // Number of leading draws that are equal in both lists. Draws compare textures by address and
  // not by pixels, which is why lists naming a freed texture must be emptied through forgetStill.
  static size_t samePrefix(const std::vector<Op>& a, const std::vector<Op>& b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
  }

  // Emptying lastOps as well makes the next frame share no prefix with it, so the kept texture is
  // not refilled before two full frames have been compared. The texture itself stays allocated for
  // reuse.
  void forgetStill() {
    stillOps.clear();
    lastOps.clear();
  }

  void clearScreen() {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
  }

  // The still texture's size in pixels, or false where it cannot be used.
  bool stillSize(float contentW, float contentH, int& w, int& h, bool& fills) const {
    if (!SDL_RenderTargetSupported(r) || SDL_GetRenderTarget(r) || SDL_RenderIsClipEnabled(r))
      return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(r, &sx, &sy);
    SDL_Rect view{0, 0, 0, 0};
    SDL_RenderGetViewport(r, &view);  // in content units
    int ow = 0, oh = 0;
    // The output size is in real pixels, while the content size and the viewport read above are in
    // content units.
    if (SDL_GetRendererOutputSize(r, &ow, &oh) != 0) return false;
    const float pw = contentW * sx, ph = contentH * sy;
    w = int(pw), h = int(ph);
    // Content 320 wide at scale 1.5 gives exactly 480 pixels and passes; at scale 1.51 it gives
    // 483.2 and is refused, because a copy of whole pixels could not land where the direct draws
    // do.
    if (w <= 0 || h <= 0 || float(w) != pw || float(h) != ph || w > ow || h > oh) return false;
    if (float(view.w) != contentW || float(view.h) != contentH) return false;
    fills = w == ow && h == oh;
    return fills || !software;
  }

  // Brings the frame to the renderer: works out whether the kept texture still matches, refills or
  // drops it, copies it, then runs the remaining draws. The result has to be the same as running
  // the whole list on a cleared screen.
  void present(float contentW, float contentH) {
    size_t from = 0;
    int w = 0, h = 0;
    bool fills = false;
    const bool usable = stillSize(contentW, contentH, w, h, fills);
    if (!usable) {
      forgetStill();
    } else if (w != stillW || h != stillH) {
      if (still) SDL_DestroyTexture(still);
      still = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (still) SDL_SetTextureScaleMode(still, SDL_ScaleModeNearest);
      // The size is noted even when no texture could be made, so creation is not tried again each
      // frame; until the size changes, frames are then drawn in full.
      stillW = w, stillH = h;
      forgetStill();
    }
    if (usable && still) {
      const size_t kept = stillOps.size();
      // The kept texture is of use only when this frame begins with all of its draws in the same
      // order. One changed draw among them spoils the whole copy, as single draws cannot be taken
      // out of it.
      const bool valid = kept > 0 && kept <= ops.size() && samePrefix(stillOps, ops) == kept;
      // Counted against the last frame, so only draws that stood still for two frames go into the
      // texture. With 20 draws kept, 27 unchanged ones leave it alone and the 7 extra are drawn
      // directly; 28 refill it.
      const size_t same = samePrefix(lastOps, ops);
      // Draw the still part again when it grew by a worthwhile share.
      if (same >= kStillLeast && (!valid || same >= kept + kStillLeast)) {
        // Switching to a texture target resets SDL's scale to 1, so the scale is read first and
        // set again on the target; otherwise the content would fill just a corner of the texture.
        float sx = 1, sy = 1;
        SDL_RenderGetScale(r, &sx, &sy);
        if (SDL_SetRenderTarget(r, still) == 0) {
          SDL_RenderSetScale(r, sx, sy);
          clearScreen();
          for (size_t i = 0; i < same; ++i) run(ops[i]);
          // Back to the renderer's own output. stillSize has already refused frames that are drawn
          // into some other target, so there is none to restore.
          SDL_SetRenderTarget(r, nullptr);
          stillOps.assign(ops.begin(), ops.begin() + std::ptrdiff_t(same));
        } else {
          stillOps.clear();
        }
      } else if (!valid) {
        // The old copy no longer fits and too little is unchanged to make a new one worthwhile, so
        // this frame is drawn in full.
        stillOps.clear();
      }
      if (!stillOps.empty()) {
        if (!fills) clearScreen();  // the letterbox bars
        // Without blending the copy replaces what is there, black background included, so the
        // letterboxed case above needs its clear only for the bars.
        SDL_SetTextureBlendMode(still, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(still, 255, 255, 255);
        SDL_SetTextureAlphaMod(still, 255);
        const SDL_FRect all{0, 0, contentW, contentH};
        SDL_RenderCopyF(r, still, nullptr, &all);
        from = stillOps.size();
      }
    }
    stillDrawn = from;
    // A copied still part began from a cleared screen and brings that background along; only a
    // frame drawn from its first record on has to be cleared here.
    if (from == 0) clearScreen();
    for (size_t i = from; i < ops.size(); ++i) run(ops[i]);
  }

  Impl(SDL_Renderer* rr, std::string dir, FontCache& f, Log* l)
      : r(rr), resDir(std::move(dir)), fonts(f), log(l) {
    SDL_RendererInfo info;
    // Decides whether the caches of resized and faded copies are used at all: those exist to spare
    // the CPU, and resizedCopy turns them off for other renderers.
    software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  }

  ~Impl() {
    // Each map holds textures of its own making, so none is destroyed twice. All this needs the
    // renderer alive, so a painter has to go before its renderer.
    if (still) SDL_DestroyTexture(still);
    for (auto& [k, b] : faded) SDL_DestroyTexture(b.tex);
    for (auto& [k, b] : resized)
      if (b.tex) SDL_DestroyTexture(b.tex);
    for (auto& [k, b] : tinted) SDL_DestroyTexture(b.tex);
    for (auto& [k, sf] : pixels) SDL_FreeSurface(sf);
    for (auto& [k, t] : images)
      if (t) SDL_DestroyTexture(t);
    for (auto& [k, t] : texts)
      if (t.tex) SDL_DestroyTexture(t.tex);
  }

  // Loads a picture once and keeps the result until the painter goes, null included, so a missing
  // file costs one attempt. A name containing ".." is not opened and counts as missing.
  SDL_Texture* image(const std::string& file) {
    auto it = images.find(file);
    if (it != images.end()) return it->second;
    SDL_Texture* tex = nullptr;
    std::string path = resDir + "/" + file;
    if (file.find("..") == std::string::npos) {
      if (SDL_Surface* s = IMG_Load(path.c_str())) {
        tex = SDL_CreateTextureFromSurface(r, s);
        if (tex) {
          SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
          if (isOpaque(s)) opaque.insert(tex);
          // Kept for baking tinted copies (particles).
          if (SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0))
            pixels[tex] = c;
        }
        SDL_FreeSurface(s);
      }
    }
    if (!tex) {
      std::string msg = "missing image: " + file;
      // The log is asked first because it can outlive one painter: another painter sharing it does
      // not repeat the same line.
      if (log) {
        if (!log->contains(msg)) log->line(msg);
      } else {
        std::fprintf(stderr, "%s\n", msg.c_str());
      }
    }
    images[file] = tex;
    return tex;
  }

  // ---- primitives, all in the object's local box through its transform

  void fillQuad(const Transform2D& m, float x0, float y0, float x1, float y1, SDL_Color col) {
    // An axis-aligned box becomes a plain fill, with minimum and absolute value putting right the
    // corners that a negative scale swaps. A turned or sheared box goes out as an untextured quad.
    if (col.a == 0) return;
    if (axisAligned(m)) {
      SDL_FPoint p0 = at(m, x0, y0), p1 = at(m, x1, y1);
      emitFill(SDL_FRect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                         std::fabs(p1.y - p0.y)},
               col);
      return;
    }
    const SDL_FPoint pts[4] = {at(m, x0, y0), at(m, x1, y0), at(m, x1, y1), at(m, x0, y1)};
    const float none[4] = {0, 0, 0, 0};
    emitQuad(nullptr, pts, none, none, col);
  }

  void strokeBox(const Transform2D& m, float w, float h, float sw, SDL_Color col) {
    // The line is centred on the edge. For a 100 by 50 box with a stroke of 4, the top bar runs
    // from (-2, -2) to (102, 2), while the sides cover only 2 to 48, so a see-through stroke does
    // not show darker corners.
    float o = sw / 2;
    fillQuad(m, -o, -o, w + o, o, col);          // top
    fillQuad(m, -o, h - o, w + o, h + o, col);   // bottom
    fillQuad(m, -o, o, o, h - o, col);           // left
    fillQuad(m, w - o, o, w + o, h - o, col);    // right
  }

  // Draws src of tex onto the local box (0,0)-(w,h).
  void copy(SDL_Texture* tex, const SDL_Rect* src, const Transform2D& m, float w, float h,
            SDL_Color mod) {
    if (mod.a == 0 || w == 0 || h == 0) return;
    if (axisAligned(m)) {
      // Rotated copies need blending for their see-through corners.
      const SDL_BlendMode blend =
          mod.a == 255 && opaque.count(tex) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
      SDL_FPoint p0 = at(m, 0, 0), p1 = at(m, w, h);
      int flip = SDL_FLIP_NONE;
      // A negative scale puts the far corner before the near one. The rectangle is sorted above,
      // so the mirroring has to be carried by a flip.
      if (p1.x < p0.x) flip |= SDL_FLIP_HORIZONTAL;
      if (p1.y < p0.y) flip |= SDL_FLIP_VERTICAL;
      SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                    std::fabs(p1.y - p0.y)};
      if (flip == SDL_FLIP_NONE) {
        if (const Baked* sized = resizedCopy(tex, src, dst)) {
          if (!sized->tex) return;  // nothing but see-through pixels
          SDL_Texture* drawn = sized->tex;
          SDL_Color at = mod;
          if (at.a < 255 && at.r == 255 && at.g == 255 && at.b == 255) {
            // The alpha is in the pixels now, so the draw itself goes out at 255. The blend mode
            // was picked from the original alpha and must stay BLEND, or the see-through pixels
            // would overwrite the background. When no faded copy can be had, SDL modulates the
            // alpha as usual.
            if (SDL_Texture* f = fadedCopy(sized->tex, at.a)) drawn = f, at.a = 255;
          }
          // Whole pixels from where the renderer's truncation puts the corner.
          const SDL_FRect part{float(int(dst.x) + sized->x), float(int(dst.y) + sized->y),
                               float(sized->w), float(sized->h)};
          emitCopy(drawn, nullptr, part, at, blend);
          return;
        }
      }
      emitCopy(tex, src, dst, mod, blend, 0, flip);
      return;
    }
    // Rotation (and scale) without shear: one rotated copy about the centre.
    float angle = std::atan2(m.b, m.a);
    // Takes the turn out of the matrix to see what is left. A quarter turn at scale 2 has a = 0, b
    // = 2, c = -2, d = 0: the angle is 90 degrees, sx = 2, shear = 0 and sy = 2, so a rotated copy
    // will do.
    float cs = std::cos(angle), sn = std::sin(angle);
    float sx = std::hypot(m.a, m.b);
    float shear = m.c * cs + m.d * sn;  // y axis component along x after un-rotating
    float sy = -m.c * sn + m.d * cs;
    if (std::fabs(shear) < kEps * std::max(1.0f, std::fabs(sy))) {
      // SDL turns a copy about the centre of its rectangle, so the rectangle is built around the
      // transformed centre and not from a corner.
      SDL_FPoint c = at(m, w / 2, h / 2);
      float dw = sx * w, dh = std::fabs(sy) * h;
      SDL_FRect dst{c.x - dw / 2, c.y - dh / 2, dw, dh};
      // sx is a length and cannot be negative, so mirroring of either axis shows up in sy: a
      // horizontal mirror is the same as a half turn plus a vertical flip.
      const int flip = sy < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
      // An angle of 0 still goes the rotating way (it always did).
      Op d = opOf(Op::CopyEx, tex, src, mod, SDL_BLENDMODE_BLEND);
      d.x = dst.x, d.y = dst.y, d.w = dst.w, d.h = dst.h;
      d.angle = angle * 180.0 / M_PI, d.flip = flip;
      ops.push_back(d);
      return;
    }
    // Sheared by a parent's uneven scale: textured triangles.
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // Texture coordinates are fractions of the whole sheet: a frame 64 wide at x = 64 of a 256
    // wide sheet runs from 0.25 to 0.5.
    if (src && tw > 0 && th > 0) {
      u0 = float(src->x) / tw, v0 = float(src->y) / th;
      u1 = float(src->x + src->w) / tw, v1 = float(src->y + src->h) / th;
    }
    const SDL_FPoint pts[4] = {at(m, 0, 0), at(m, w, 0), at(m, w, h), at(m, 0, h)};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    emitQuad(tex, pts, us, vs, mod);
  }

  // Shown for a picture that could not be loaded: a magenta box with frame and cross at the size
  // the object would have had. The cross bars are 4% of the shorter side, at least 2 units.
  void missingBox(const Transform2D& m, float w, float h, float alpha) {
    fillQuad(m, 0, 0, w, h, SDL_Color{255, 0, 255, to8(0.35f * alpha)});
    strokeBox(m, w, h, 2, SDL_Color{255, 0, 255, to8(alpha)});
    // A cross makes it unmistakable.
    float t = std::max(2.0f, std::min(w, h) * 0.04f);
    fillQuad(m, w / 2 - t / 2, 0, w / 2 + t / 2, h, SDL_Color{255, 0, 255, to8(alpha)});
    fillQuad(m, 0, h / 2 - t / 2, w, h / 2 + t / 2, SDL_Color{255, 0, 255, to8(alpha)});
  }

  // ---- objects

  void drawImage(const ImageRect& o, const Transform2D& m, float alpha) {
    SDL_Texture* t = image(o.file);
    if (!t) {
      missingBox(m, o.width(), o.height(), alpha);
      return;
    }
    SDL_Color mod = toSdl(o.tint, alpha);
    if (mod.r != 255 || mod.g != 255 || mod.b != 255) {
      // With a baked copy the colour is already in the pixels, so only the alpha is left to
      // modulate. If none can be made, the tint stays in mod and SDL applies it.
      if (SDL_Texture* baked = tintedCopy(t, mod)) {
        t = baked;
        mod.r = mod.g = mod.b = 255;
      }
    }
    copy(t, nullptr, m, o.width(), o.height(), mod);
  }

  // The software renderer's colour-modulated blits are slow, and particles
  // are many copies of one image in a few colours: bake the colour into a
  // cached copy (colours rounded to 5 bits a channel, the cache bounded).
  SDL_Texture* tintedCopy(SDL_Texture* base, SDL_Color c) {
    auto px = pixels.find(base);
    if (px == pixels.end()) return nullptr;
    // Colours that differ only in their low three bits share a copy. Red 200 becomes step 25,
    // which stands for 25 * 255 / 31 = 205, and a source value of 100 then becomes 100 * 205 / 255
    // = 80. White stays exactly white.
    uint32_t rgb = (uint32_t(c.r >> 3) << 10) | (uint32_t(c.g >> 3) << 5) | uint32_t(c.b >> 3);
    auto key = std::make_pair(base, rgb);
    auto it = tinted.find(key);
    if (it != tinted.end()) {
      it->second.lastFrame = frame;
      return it->second.tex;
    }
    // A full cache turns new colours away instead of pushing old ones out; the caller then falls
    // back to SDL's modulation until evictUnused makes room.
    if (tinted.size() >= 512) return nullptr;
    SDL_Surface* src = px->second;
    SDL_Surface* copySurf = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copySurf) return nullptr;
    const uint32_t qr = (rgb >> 10) & 31, qg = (rgb >> 5) & 31, qb = rgb & 31;
    auto scale = [](uint32_t v, uint32_t q) { return v * (q * 255 / 31) / 255; };
    SDL_LockSurface(copySurf);
    for (int y = 0; y < copySurf->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copySurf->pixels) + y * copySurf->pitch);
      for (int x = 0; x < copySurf->w; ++x) {
        Uint32 p = row[x];
        row[x] = (p & 0xff000000u) | (scale((p >> 16) & 255, qr) << 16) |
                 (scale((p >> 8) & 255, qg) << 8) | scale(p & 255, qb);
      }
    }
    SDL_UnlockSurface(copySurf);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, copySurf);
    if (!tex) {
      SDL_FreeSurface(copySurf);
      return nullptr;
    }
    pixels[tex] = copySurf;  // kept for resized copies
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Tinting leaves the alpha channel alone, so the copy is opaque exactly when its source is.
    if (opaque.count(base)) opaque.insert(tex);
    tinted[key] = Baked{tex, frame};
    return tex;
  }

  // A copy of src of tex at the whole-pixel size dst is drawn at, cut to the
  // pixels that show (a fully see-through copy has no texture); null when it
  // is drawn at its own size or no copy can be made. Its pixels are kept for
  // the faded copies (fadedCopy).
  const Baked* resizedCopy(SDL_Texture* tex, const SDL_Rect* src, const SDL_FRect& dst) {
    // The renderer truncates the destination size to whole pixels.
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    // Sizes below one pixel or above 4096 are left to SDL, as are pictures without kept pixels and
    // those already at their drawn size.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    auto px = pixels.find(tex);
    if (px == pixels.end()) return nullptr;
    SDL_Surface* from = px->second;
    SDL_Rect area = src ? *src : SDL_Rect{0, 0, from->w, from->h};
    if (area.w == w && area.h == h) return nullptr;
    // Only the software renderer re-samples on the CPU (a GPU may filter);
    // a scaled one (letterboxed window) scales again: leave those to SDL.
    if (!software) return nullptr;
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(r, &scaleX, &scaleY);
    if (scaleX != 1 || scaleY != 1) return nullptr;
    SizeKey key{tex, area.x, area.y, area.w, area.h, w, h};
    auto it = resized.find(key);
    if (it != resized.end()) {
      // Refreshing the age on each use, even when a faded copy is what gets drawn, keeps the
      // source of the fades from being dropped under them.
      it->second.lastFrame = frame;
      return &it->second;
    }
    const size_t cost = size_t(w) * size_t(h);
    // The budget is a hard limit without replacement. A 512 by 512 copy costs 262,144 pixels, so
    // sixteen of them fill it exactly and a seventeenth is refused.
    if (resized.size() >= 4096 || resizedPixels + cost > kResizedBudget) return nullptr;
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!to) return nullptr;
    // With blending on, the blit would mix the picture into the empty target; switched off, it
    // copies colour and alpha as they are.
    SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
    SDL_Rect whole{0, 0, w, h};
    if (SDL_BlitScaled(from, &area, to, &whole) != 0) {
      SDL_FreeSurface(to);
      return nullptr;
    }
    // The box of pixels that show at all.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    SDL_LockSurface(to);
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(to->pixels) + y * to->pitch);
      for (int x = 0; x < w; ++x)
        if (row[x] >> 24) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    SDL_UnlockSurface(to);
    Baked b{nullptr, frame};
    // x1 is still -1 when no pixel shows. The entry is stored even so, without a texture, and
    // tells copy to draw nothing. Otherwise the box is inclusive: visible columns 10 to 53 give a
    // width of 44.
    if (x1 >= 0) {
      b.x = x0, b.y = y0, b.w = x1 - x0 + 1, b.h = y1 - y0 + 1;
      SDL_Surface* part = to;
      if (b.w != w || b.h != h) {
        part = SDL_CreateRGBSurfaceWithFormat(0, b.w, b.h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect box{x0, y0, b.w, b.h};
        SDL_SetSurfaceBlendMode(to, SDL_BLENDMODE_NONE);
        if (part && SDL_BlitSurface(to, &box, part, nullptr) != 0) {
          SDL_FreeSurface(part);
          part = nullptr;
        }
      }
      b.tex = part ? SDL_CreateTextureFromSurface(r, part) : nullptr;
      // On failure the surfaces made here are freed and nothing is stored, so the caller draws the
      // original through SDL.
      if (!b.tex) {
        if (part && part != to) SDL_FreeSurface(part);
        SDL_FreeSurface(to);
        return nullptr;
      }
      // Its pixels stay for the faded copies made from it.
      pixels[b.tex] = part;
      // When nothing was trimmed, part and to are one surface, which the pixels map now owns;
      // clearing to keeps the line below from freeing it.
      if (part == to) to = nullptr;
      if (opaque.count(tex)) opaque.insert(b.tex);
    }
    if (to) SDL_FreeSurface(to);
    // The cost is that of the full drawn size, also for a trimmed or empty copy, and exactly this
    // amount is given back in dropResized.
    b.cost = cost;
    resizedPixels += cost;
    // Map entries do not move when others are added, so the returned pointer stays good until the
    // entry is dropped, which happens only in the eviction after the frame.
    return &(resized[key] = b);
  }

  // Fading particles and coins are drawn at a new alpha every frame, and the
  // software renderer's alpha-modulated blend is several times slower than
  // its plain one: keep copies of a resized copy with the alpha multiplied
  // into its pixels, in 32 steps (the same product SDL's modulation forms).
  struct FadeKey {
    SDL_Texture* from;
    int step;
    // Ordering by texture first puts the fades of one copy next to each other; dropResized relies
    // on this to find them from step 0 onwards.
    bool operator<(const FadeKey& o) const { return std::tie(from, step) < std::tie(o.from, o.step); }
  };
  std::map<FadeKey, Baked> faded;
  static constexpr int kFadeSteps = 32;
  static Uint8 fadeAlpha(int step) { return Uint8((step * 255 + (kFadeSteps - 1) / 2) / (kFadeSteps - 1)); }

  SDL_Texture* fadedCopy(SDL_Texture* from, Uint8 alpha) {
    // Alpha 128 gives (128 * 31 + 127) / 255 = step 16, which fadeAlpha turns back into 132. From
    // 251 up the step is 31 and the unfaded copy itself is returned, so the caller must not take
    // the result for a texture of its own.
    const int step = (alpha * (kFadeSteps - 1) + 127) / 255;
    if (step >= kFadeSteps - 1) return from;
    FadeKey key{from, step};
    auto it = faded.find(key);
    if (it != faded.end()) {
      it->second.lastFrame = frame;
      return it->second.tex;
    }
    auto px = pixels.find(from);
    if (px == pixels.end()) return nullptr;
    SDL_Surface* src = px->second;
    const size_t cost = size_t(src->w) * size_t(src->h);
    // Faded copies draw on the same pixel budget as resized ones. A null here sends the caller
    // back to modulating the alpha.
    if (faded.size() >= 8192 || resizedPixels + cost > kResizedBudget) return nullptr;
    SDL_Surface* copySurf = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copySurf) return nullptr;
    const Uint32 a = fadeAlpha(step);
    SDL_LockSurface(copySurf);
    for (int y = 0; y < copySurf->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copySurf->pixels) + y * copySurf->pitch);
      for (int x = 0; x < copySurf->w; ++x)
        row[x] = (row[x] & 0x00ffffffu) | ((((row[x] >> 24) * a) / 255) << 24);
    }
    SDL_UnlockSurface(copySurf);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, copySurf);
    // Unlike the pixels of tinted and resized copies, these are not kept, because no further copy
    // is made from a faded one.
    SDL_FreeSurface(copySurf);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    Baked b{tex, frame};
    b.cost = cost;
    resizedPixels += cost;
    faded[key] = b;
    return tex;
  }

  void dropFaded(std::map<FadeKey, Baked>::iterator it) {
    SDL_DestroyTexture(it->second.tex);
    resizedPixels -= it->second.cost;
    faded.erase(it);
  }

  // Removes a resized copy and whatever hangs on its texture. The fades, the kept pixels and the
  // opaque mark are all found by the texture's address, so they go before it is destroyed; left
  // behind, they would be taken for those of a new texture at that address.
  void dropResized(std::map<SizeKey, Baked>::iterator it) {
    if (it->second.tex) {
      SDL_Texture* t = it->second.tex;
      for (auto f = faded.lower_bound(FadeKey{t, 0}); f != faded.end() && f->first.from == t;)
        dropFaded(f++);
      auto px = pixels.find(t);
      if (px != pixels.end()) {
        SDL_FreeSurface(px->second);
        pixels.erase(px);
      }
      opaque.erase(t);
      SDL_DestroyTexture(t);
    }
    resizedPixels -= it->second.cost;
    resized.erase(it);
  }

  void drawSprite(const Sprite& o, const Transform2D& m, float alpha) {
    if (!o.sheet) return;
    SDL_Texture* t = image(o.sheet->file);
    if (!t) {
      missingBox(m, o.width(), o.height(), alpha);
      return;
    }
    int sx = 0, sy = 0;
    // The sheet is copied before its width is filled in, so the shared one stays as it was given.
    if (o.sheet->sheetW <= 0 && o.sheet->frameW > 0) {
      // No sheet size given: the frames wrap at the image's real width.
      int tw = 0;
      SDL_QueryTexture(t, nullptr, nullptr, &tw, nullptr);
      ImageSheet sized = *o.sheet;
      sized.sheetW = tw;
      sized.frameRect(o.frame(), sx, sy);
    } else {
      o.sheet->frameRect(o.frame(), sx, sy);
    }
    SDL_Rect src{sx, sy, o.sheet->frameW, o.sheet->frameH};
    copy(t, &src, m, o.width(), o.height(), SDL_Color{255, 255, 255, to8(alpha)});
  }

  void drawRect(const Rect& o, const Transform2D& m, float alpha) {
    fillQuad(m, 0, 0, o.width(), o.height(), toSdl(o.fill, alpha));
    if (o.stroke && o.strokeWidth > 0)
      strokeBox(m, o.width(), o.height(), o.strokeWidth, toSdl(*o.stroke, alpha));
  }

  // White glyphs (or the gradient baked in) laid out in a box boxW wide.
  // The cache key of a text's texture, remembered per object: formatting it
  // every frame cost more than drawing some of the texts.
  struct TextKeyMemo {
    // Holds the inputs the key was built from. All of them are compared before the key is reused,
    // so a new text object that lands on an old one's address simply has its key worked out again.
    std::string text, font, key;
    float size = 0, boxWidth = 0, boxW = 0;
    TextAlign align = TextAlign::Left;
    std::optional<Color> top, bottom;
    int fitted = 0;
  };
  std::unordered_map<const Text*, TextKeyMemo> textKeys;

  TextTex* textTexture(const Text& o, float boxW) {
    TextKeyMemo& memo = textKeys[&o];
    std::optional<Color> top;
    // The colour belongs to the key only with a gradient, where it is baked into the pixels. A
    // plain text is rendered white and coloured while drawing, so a change of its colour needs no
    // new texture.
    if (o.gradientBottom) top = o.color;
    if (!memo.key.empty() && memo.text == o.text() && memo.font == o.font() &&
        memo.size == o.fontSize() && memo.boxWidth == o.boxWidth() && memo.boxW == boxW &&
        memo.align == o.align && memo.top == top && memo.bottom == o.gradientBottom) {
      // The texture may have been evicted while the key was still remembered; then it is rendered
      // again below.
      auto it = texts.find(memo.key);
      if (it != texts.end()) {
        it->second.lastFrame = frame;
        return &it->second;
      }
    }
    // The fitted size and the key are written straight into the memo, before the inputs they came
    // from are noted.
    TextTex* tt = textTextureByKey(o, boxW, memo.fitted, memo.key);
    memo.text = o.text(), memo.font = o.font(), memo.size = o.fontSize();
    memo.boxWidth = o.boxWidth(), memo.boxW = boxW, memo.align = o.align;
    memo.top = top, memo.bottom = o.gradientBottom;
    return tt;
  }

  TextTex* textTextureByKey(const Text& o, float boxW, int& size, std::string& key) {
    size = fonts.fittedSize(o.font(), static_cast<int>(std::lround(o.fontSize())), o.text(),
                            o.boxWidth());
    char head[160];
    std::snprintf(head, sizeof head, "%s|%d|%.2f|%.2f|%d|", o.font().c_str(), size,
                  o.boxWidth(), boxW, static_cast<int>(o.align.get()));
    key = head;
    if (o.gradientBottom) {
      const Color &a = o.color, &b = *o.gradientBottom;
      char g[128];
      std::snprintf(g, sizeof g, "g%.3f,%.3f,%.3f,%.3f/%.3f,%.3f,%.3f,%.3f|", a.r, a.g, a.b, a.a,
                    b.r, b.g, b.b, b.a);
      key += g;
    }
    key += o.text();
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.lastFrame = frame;
      return &it->second;
    }
    TextTex tt;
    tt.lastFrame = frame;
    TTF_Font* f = fonts.font(o.font(), size);
    if (f) {
      std::vector<std::string> lines = fonts.layoutLines(f, o.text(), o.boxWidth());
      int widest = 0;
      for (auto& l : lines) widest = std::max(widest, textWidth(f, l));
      // The block is at least as wide as the box, so the alignment is baked into the texture: a
      // line of 120 in a block of 200 starts at 40 when centred and at 80 when set to the right.
      int W = std::max(widest, static_cast<int>(std::ceil(boxW)));
      int H = TTF_FontHeight(f) + int(lines.size() - 1) * TTF_FontLineSkip(f);
      // A fixed box height cuts off the lower lines; the blits beyond the block's edge are clipped
      // by SDL.
      if (o.boxHeight() > 0) H = std::min(H, static_cast<int>(std::ceil(o.boxHeight())));
      if (W > 0 && H > 0) {
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        if (block) {
          SDL_FillRect(block, nullptr, SDL_MapRGBA(block->format, 255, 255, 255, 0));
          int y = 0;
          for (auto& l : lines) {
            if (!l.empty()) {
              SDL_Surface* s = TTF_RenderUTF8_Blended(f, l.c_str(), SDL_Color{255, 255, 255, 255});
              if (s) {
                int x = 0;
                if (o.align == TextAlign::Center) x = (W - s->w) / 2;
                if (o.align == TextAlign::Right) x = W - s->w;
                // Copies the glyphs' alpha unchanged into the see-through block, so that blending
                // takes place once, when the texture is drawn.
                SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                SDL_Rect dst{x, y, s->w, s->h};
                SDL_BlitSurface(s, nullptr, block, &dst);
                SDL_FreeSurface(s);
              }
            }
            y += TTF_FontLineSkip(f);
          }
          if (o.gradientBottom) bakeGradient(block, o.color, *o.gradientBottom);
          tt.tex = SDL_CreateTextureFromSurface(r, block);
          if (tt.tex) SDL_SetTextureBlendMode(tt.tex, SDL_BLENDMODE_BLEND);
          tt.w = W, tt.h = H;
          SDL_FreeSurface(block);
        }
      }
    }
    // The block is cached even without a texture. Growth of an unordered_map leaves its elements
    // in place, so the pointer stays good until this text is evicted.
    return &(texts[key] = tt);
  }

  static void bakeGradient(SDL_Surface* s, const Color& top, const Color& bottom) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
      // The gradient spans the whole block and not each line: in a block 41 rows high, row 20 gets
      // the even mix. Colour is set outright while the glyph's alpha is multiplied, so 128 under a
      // gradient alpha of 0.5 becomes 64.
      float t = s->h > 1 ? float(y) / float(s->h - 1) : 0;
      float cr = top.r + (bottom.r - top.r) * t, cg = top.g + (bottom.g - top.g) * t;
      float cb = top.b + (bottom.b - top.b) * t, ca = top.a + (bottom.a - top.a) * t;
      Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) {
        Uint8 a = Uint8(row[x] >> 24);
        row[x] = (Uint32(to8(ca * (a / 255.0f))) << 24) | (Uint32(to8(cr)) << 16) |
                 (Uint32(to8(cg)) << 8) | Uint32(to8(cb));
      }
    }
    SDL_UnlockSurface(s);
  }

  void drawText(const Text& o, const Transform2D& m, float alpha) {
    if (o.text().empty()) return;
    TextTex* tt = textTexture(o, o.boxWidth() > 0 ? o.boxWidth() : o.width());
    if (!tt->tex) return;
    // A gradient already holds the text's colour and alpha in its pixels, so only the alpha handed
    // down the tree is applied; applying the colour as well would count it twice.
    SDL_Color mod = o.gradientBottom ? SDL_Color{255, 255, 255, to8(alpha)} : toSdl(o.color, alpha);
    if (o.embossed) {
      // A dark copy one pixel down and right reads as a pressed-in label.
      Transform2D sh = m;
      // The shift is added to the finished transform, so the shadow falls down and to the right on
      // the screen even when the text is turned or scaled.
      sh.e += 1, sh.f += 1;
      copy(tt->tex, nullptr, sh, float(tt->w), float(tt->h),
           SDL_Color{0, 0, 0, to8(0.6f * alpha * (o.gradientBottom ? 1 : o.color->a))});
    }
    copy(tt->tex, nullptr, m, float(tt->w), float(tt->h), mod);
  }

  // Each object's transform is its parent's times its own, so the walk down
  // maps every object in one step.
  void drawTree(const DisplayObject& o, float parentAlpha, const Transform2D& parent) {
    if (!o.isVisible) return;
    // Alphas multiply on the way down, and a hidden or fully see-through parent ends its whole
    // branch. Overlapping children of a half-clear group are each drawn at half alpha, not merged
    // first.
    float alpha = parentAlpha * o.alpha;
    if (alpha <= 0) return;
    const Transform2D w = childTransform(parent, o);
    if (o.kind() == ObjectKind::Group || o.kind() == ObjectKind::Button) {
      // Buttons are groups too: their faces and label are plain children.
      for (const ObjectPtr& c : static_cast<const Group&>(o).children())
        if (c) drawTree(*c, alpha, w);
      return;
    }
    // Clamped only at the object that draws: a group alpha of 2 over a child's 0.4 still gives
    // 0.8.
    alpha = std::min(alpha, 1.0f);
    Transform2D m = w;
    switch (o.kind()) {
      case ObjectKind::Image: drawImage(static_cast<const ImageRect&>(o), m, alpha); break;
      case ObjectKind::Sprite: drawSprite(static_cast<const Sprite&>(o), m, alpha); break;
      case ObjectKind::Text: drawText(static_cast<const Text&>(o), m, alpha); break;
      case ObjectKind::Rect: drawRect(static_cast<const Rect&>(o), m, alpha); break;
      default: break;
    }
    ++drawn;
  }

  // Leaves out loaded images, which are not evicted. Eviction only takes away, so a changed sum is
  // proof that some texture was destroyed.
  size_t copiesKept() const { return faded.size() + resized.size() + tinted.size() + texts.size(); }

  void evictUnusedTexts() {
    // A texture let go may come back at the same address with other pixels:
    // the still part no longer names what it holds.
    const size_t before = copiesKept();
    evictUnused();
    if (copiesKept() != before) forgetStill();
  }

  // Drops what went unused for more than 180 frames, in order of dependence: fades, the resized
  // copies they came from, then tints with their resized copies. Draws covered by the kept still
  // texture count as used, because the tree walk looks up their textures each frame regardless.
  void evictUnused() {
    for (auto it = faded.begin(); it != faded.end();) {
      // The successor is taken before the drop, since erasing an entry makes its own iterator
      // invalid while the others stay good.
      auto next = std::next(it);
      if (frame - it->second.lastFrame > 180) dropFaded(it);
      it = next;
    }
    for (auto it = resized.begin(); it != resized.end();) {
      auto next = std::next(it);
      if (frame - it->second.lastFrame > 180) dropResized(it);
      it = next;
    }
    for (auto it = tinted.begin(); it != tinted.end();) {
      if (frame - it->second.lastFrame > 180) {
        // Its resized copies go too (they were made from it).
        for (auto rs = resized.begin(); rs != resized.end();) {
          auto next = std::next(rs);
          if (std::get<0>(rs->first) == it->second.tex) dropResized(rs);
          rs = next;
        }
        auto px = pixels.find(it->second.tex);
        if (px != pixels.end()) {
          SDL_FreeSurface(px->second);
          pixels.erase(px);
        }
        opaque.erase(it->second.tex);
        SDL_DestroyTexture(it->second.tex);
        it = tinted.erase(it);
      } else {
        ++it;
      }
    }
    // Texts not drawn for a few seconds (changing counters, old messages) go.
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.lastFrame > 180) {
        if (it->second.tex) SDL_DestroyTexture(it->second.tex);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
    // Keys of objects not drawn since (or gone) are worked out again if needed.
    for (auto it = textKeys.begin(); it != textKeys.end();) {
      if (!texts.count(it->second.key))
        it = textKeys.erase(it);
      else
        ++it;
    }
  }
};

Painter::Painter(SDL_Renderer* r, std::string resourceDir, FontCache& fonts, Log* log) {
  ensureLibraries();
  impl_ = std::make_unique<Impl>(r, std::move(resourceDir), fonts, log);
}

Painter::~Painter() = default;

// Later draws append their whole list to out, including the part that came from the still texture.
// The caller owns the vector, keeps it alive while it is set, and ends the recording with null.
void Painter::recordDraws(std::vector<DrawCall>* out) { impl_->record = out; }

// How many draws of the last frame were covered by the kept texture; 0 means the frame was drawn
// in full.
size_t Painter::stillDraws() const { return impl_->stillDrawn; }

// For when the renderer has lost the contents of its target textures: the next frame is then drawn
// in full instead of copying a texture whose pixels are gone.
void Painter::targetsLost() { impl_->forgetStill(); }

bool Painter::DrawCall::operator==(const DrawCall& o) const {
  // Compares numbers exactly, so a shift by a fraction of a pixel already counts as a change and
  // ends the shared prefix. A field added to DrawCall that affects the picture has to be compared
  // here as well.
  auto same = [](const float (&x)[4], const float (&y)[4]) {
    return std::equal(std::begin(x), std::end(x), std::begin(y));
  };
  return kind == o.kind && tex == o.tex && hasSrc == o.hasSrc && srcX == o.srcX &&
         srcY == o.srcY && srcW == o.srcW && srcH == o.srcH && x == o.x && y == o.y && w == o.w &&
         h == o.h && angle == o.angle && flip == o.flip && r == o.r && g == o.g && b == o.b &&
         a == o.a && blend == o.blend && same(vx, o.vx) && same(vy, o.vy) && same(tu, o.tu) &&
         same(tv, o.tv);
}

// Draws one frame into the renderer; showing it with SDL_RenderPresent is left to the caller. The
// frame number goes up first, since the caches stamp their entries with it during the walk.
void Painter::draw(Stage& stage) {
  Impl& p = *impl_;
  ++p.frame;
  p.drawn = 0;
  p.ops.clear();
  p.drawTree(stage.root(), 1.0f, Transform2D{});
  if (p.record) p.record->insert(p.record->end(), p.ops.begin(), p.ops.end());
  p.present(stage.contentWidth(), stage.contentHeight());
  std::swap(p.ops, p.lastOps);
  // Runs after the swap on purpose: this frame's draws are now in lastOps, and forgetStill empties
  // that list if a texture was freed. Done before it, draws naming dead textures would be compared
  // with the next frame. At one check in 60 frames, an unused copy goes 181 to 240 frames after
  // its last use.
  if (p.frame % 60 == 0) p.evictUnusedTexts();
  drawn_ = p.drawn;
}

namespace {

// The upright box around the four transformed corners. For a turned object it is larger than the
// object: a 10 by 10 square at 45 degrees gives about 14.1 each way.
DrawnBounds boundsOf(const Transform2D& m, float x0, float y0, float x1, float y1) {
  const SDL_FPoint p[4] = {at(m, x0, y0), at(m, x1, y0), at(m, x1, y1), at(m, x0, y1)};
  DrawnBounds b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const SDL_FPoint& q : p) {
    b.x0 = std::min(b.x0, q.x), b.y0 = std::min(b.y0, q.y);
    b.x1 = std::max(b.x1, q.x), b.y1 = std::max(b.y1, q.y);
  }
  return b;
}

bool contains(const DrawnBounds& b, float x, float y) {
  return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

// Repeats the painter's walk without drawing and notes what lies where. One running order number
// is shared by texts, buttons and surfaces, so a higher one was drawn later. The object pointers
// are borrowed from the stage's tree and last only as long as it does.
struct LayoutWalk {
  FontCache& fonts;
  std::string resDir;
  DrawnLayout out;
  // What has been drawn so far that a text or button can sit on.
  struct Surface {
    const DisplayObject* object;
    DrawnBounds bounds;
    int order;
    float alpha;
  };
  std::vector<Surface> surfaces;
  int order = 0;

  // The part of a frame of an image whose pixels show, as fractions of the
  // frame (x0, y0, x1, y1); empty when none do or the image is missing
  // (then the whole frame counts).
  std::map<std::tuple<std::string, int, int, int, int>, std::optional<std::array<float, 4>>> inks;
  // A pixel counts once its alpha is above 24. In a frame 64 wide with such pixels in columns 16
  // to 47 the part runs from 0.25 to 0.75. A frame without any gives four zeros, which walk takes
  // as nothing to see; a file that cannot be loaded gives nullopt. Answers are cached per file and
  // frame.
  std::optional<std::array<float, 4>> ink(const std::string& file, int sx, int sy, int fw, int fh) {
    auto key = std::make_tuple(file, sx, sy, fw, fh);
    auto it = inks.find(key);
    if (it != inks.end()) return it->second;
    std::optional<std::array<float, 4>> out;
    if (file.find("..") == std::string::npos)
      if (SDL_Surface* sf = IMG_Load((resDir + "/" + file).c_str())) {
        if (SDL_Surface* c = SDL_ConvertSurfaceFormat(sf, SDL_PIXELFORMAT_ARGB8888, 0)) {
          // No frame size means the whole picture, as walk asks for plain images.
          if (fw <= 0 || fh <= 0) sx = 0, sy = 0, fw = c->w, fh = c->h;
          int x0 = fw, y0 = fh, x1 = -1, y1 = -1;
          SDL_LockSurface(c);
          for (int y = std::max(0, sy); y < std::min(c->h, sy + fh); ++y) {
            auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(c->pixels) + y * c->pitch);
            for (int x = std::max(0, sx); x < std::min(c->w, sx + fw); ++x)
              if ((row[x] >> 24) > 24) {
                x0 = std::min(x0, x - sx), x1 = std::max(x1, x - sx);
                y0 = std::min(y0, y - sy), y1 = std::max(y1, y - sy);
              }
          }
          SDL_UnlockSurface(c);
          SDL_FreeSurface(c);
          if (x1 >= 0)
            out = std::array<float, 4>{float(x0) / fw, float(y0) / fh, float(x1 + 1) / fw,
                                       float(y1 + 1) / fh};
          else
            out = std::array<float, 4>{0, 0, 0, 0};
        }
        SDL_FreeSurface(sf);
      }
    return inks[key] = out;
  }

  const Surface* boxUnder(const DrawnBounds& b) const {
    // Goes by the centre of b alone and searches from the newest surface back, because what was
    // drawn later covers the earlier. It compares upright bounds, so a turned surface also counts
    // at its empty corners.
    const float x = (b.x0 + b.x1) / 2, y = (b.y0 + b.y1) / 2;
    for (auto it = surfaces.rbegin(); it != surfaces.rend(); ++it)
      if (contains(it->bounds, x, y)) return &*it;
    return nullptr;
  }

  // The glyph lines as drawText lays them out (same fitted size, wrapping and alignment).
  bool textBounds(const Text& o, DrawnText& d) {
    TTF_Font* f = fonts.font(
        o.font(), fonts.fittedSize(o.font(), static_cast<int>(std::lround(o.fontSize())), o.text(),
                                   o.boxWidth()));
    if (!f) return false;
    std::vector<std::string> lines = fonts.layoutLines(f, o.text(), o.boxWidth());
    int widest = 0;
    for (auto& l : lines) widest = std::max(widest, textWidth(f, l));
    const float boxW = o.boxWidth() > 0 ? o.boxWidth() : o.width();
    const int W = std::max(widest, static_cast<int>(std::ceil(boxW)));
    const int full = TTF_FontHeight(f) + int(lines.size() - 1) * TTF_FontLineSkip(f);
    int H = full;
    if (o.boxHeight() > 0) H = std::min(H, static_cast<int>(std::ceil(o.boxHeight())));
    // Two pixels of overhang are let pass: a text 76 high counts as cut in a box of 73 but not in
    // one of 74.
    d.cut = full > H + 2;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = 0;
    std::vector<std::array<float, 4>> inkLines;
    int y = 0;
    for (auto& l : lines) {
      const int lw = textWidth(f, l);
      // Spaces at either end draw nothing (a label may leave room for an icon).
      const size_t first = l.find_first_not_of(' '), last = l.find_last_not_of(' ');
      if (lw > 0 && first != std::string::npos) {
        int x = 0;
        if (o.align == TextAlign::Center) x = (W - lw) / 2;
        if (o.align == TextAlign::Right) x = W - lw;
        // The leading spaces are measured apart, so the bounds begin at the first visible glyph
        // while the line keeps the place its full width gave it.
        const int lead = textWidth(f, l.substr(0, first));
        const int ink = textWidth(f, l.substr(first, last - first + 1));
        x0 = std::min(x0, float(x + lead));
        x1 = std::max(x1, float(x + lead + ink));
        // Rows the glyphs cover (digits and capitals leave the descent free).
        int top = TTF_FontHeight(f), bottom = 0;
        for (unsigned char ch : l) {
          int minx, maxx, miny, maxy, adv;
          // The loop goes byte by byte, which matches characters only in ASCII. At the first other
          // byte, or a glyph without metrics, the line is given the full font height.
          if (ch >= 0x80 || TTF_GlyphMetrics(f, ch, &minx, &maxx, &miny, &maxy, &adv) != 0) {
            top = 0, bottom = TTF_FontHeight(f);
            break;
          }
          if (ch == ' ') continue;
          // SDL_ttf measures glyphs up from the baseline, the block down from its top. With an
          // ascent of 20, a glyph reaching from -4 to 14 covers rows 6 to 24.
          top = std::min(top, TTF_FontAscent(f) - maxy);
          bottom = std::max(bottom, TTF_FontAscent(f) - miny);
        }
        if (bottom > top) {
          y0 = std::min(y0, float(y + std::max(0, top)));
          y1 = std::max(y1, float(std::min(H, y + bottom)));
          if (y + std::max(0, top) < H)
            inkLines.push_back({float(x + lead), float(y + std::max(0, top)), float(x + lead + ink),
                                float(std::min(H, y + bottom))});
        }
      }
      y += TTF_FontLineSkip(f);
    }
    // No visible ink, for example when the box height cuts all of it off: the caller then leaves
    // the text out of the layout.
    if (x1 < x0 || y1 <= y0) return false;
    const Transform2D m = contentTransform(o);
    d.bounds = boundsOf(m, x0, y0, x1, y1);
    for (const auto& b : inkLines) d.lines.push_back(boundsOf(m, b[0], b[1], b[2], b[3]));
    return true;
  }

  const Group* effects = nullptr;
  bool inEffects = false;

  // Marks the effects group for the time its branch is walked, so boxes found there carry the
  // flag. The overload with the extra bool does the real work; that argument only selects it and
  // has no meaning of its own.
  void walk(const DisplayObject& o, float parentAlpha, const Button* inButton) {
    if (!o.isVisible) return;
    if (&o == effects) {
      inEffects = true;
      walk(static_cast<const Group&>(o), parentAlpha, inButton, true);
      inEffects = false;
      return;
    }
    walk(o, parentAlpha, inButton, true);
  }

  void walk(const DisplayObject& o, float parentAlpha, const Button* inButton, bool) {
    const float alpha = parentAlpha * o.alpha;
    if (alpha <= 0) return;
    if (o.kind() == ObjectKind::Button) {
      const auto& b = static_cast<const Button&>(o);
      DrawnButton db;
      db.button = &b;
      // A button's local origin is its centre, hence half the size to each side. What it sits on
      // is looked up before its children are walked; afterwards its own face would be found
      // instead.
      db.bounds = boundsOf(contentTransform(b), -b.width() / 2, -b.height() / 2, b.width() / 2,
                           b.height() / 2);
      if (const Surface* box = boxUnder(db.bounds))
        db.box = box->object, db.boxOrder = box->order, db.boxAlpha = box->alpha;
      db.order = order++;
      // The counts before the children tell afterwards whether the button showed anything itself.
      const size_t before = surfaces.size(), textsBefore = out.texts.size();
      for (const ObjectPtr& c : b.children())
        if (c) walk(*c, alpha, &b);
      // A button that draws nothing (a tap catcher) is no button to the eye.
      if (surfaces.size() > before || out.texts.size() > textsBefore) out.buttons.push_back(db);
      return;
    }
    if (o.kind() == ObjectKind::Group || o.kind() == ObjectKind::Button) {
      for (const ObjectPtr& c : static_cast<const Group&>(o).children())
        if (c) walk(*c, alpha, inButton);
      return;
    }
    const Transform2D m = contentTransform(o);
    switch (o.kind()) {
      case ObjectKind::Text: {
        const auto& t = static_cast<const Text&>(o);
        if (t.text().find_first_not_of(" \n\t") == std::string::npos || t.color->a * alpha <= 0)
          return;
        DrawnText d;
        d.text = &t;
        d.button = inButton;
        d.alpha = std::min(1.0f, alpha * t.color->a);
        // The square root of the determinant is the mean scale of both axes and does not depend on
        // rotation: twice as wide and half as high gives 1.
        d.scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        if (!textBounds(t, d)) return;
        if (const Surface* box = boxUnder(d.bounds))
          d.box = box->object, d.boxBounds = box->bounds, d.boxOrder = box->order,
          d.boxAlpha = box->alpha;
        d.order = order++;
        out.texts.push_back(d);
        return;
      }
      case ObjectKind::Rect: {
        const auto& r = static_cast<const Rect&>(o);
        if (r.fill->a <= 0 && !(r.stroke && r.strokeWidth > 0)) return;
        break;
      }
      default: break;
    }
    // Pictures count where their pixels show (a dot drawn in a large frame).
    std::optional<std::array<float, 4>> part;
    if (o.kind() == ObjectKind::Image) {
      part = ink(static_cast<const ImageRect&>(o).file, 0, 0, 0, 0);
    } else if (o.kind() == ObjectKind::Sprite) {
      const auto& sp = static_cast<const Sprite&>(o);
      if (sp.sheet) {
        int sx = 0, sy = 0;
        ImageSheet sized = *sp.sheet;
        if (sized.sheetW <= 0 && sized.frameW > 0) {
          // With no renderer there is no texture to ask for the sheet's width, so the picture is
          // opened for it; drawSprite wraps the frames at the same width.
          if (SDL_Surface* sf = IMG_Load((resDir + "/" + sized.file).c_str())) {
            sized.sheetW = sf->w;
            SDL_FreeSurface(sf);
          }
        }
        sized.frameRect(sp.frame(), sx, sy);
        part = ink(sized.file, sx, sy, sized.frameW, sized.frameH);
      }
    }
    if (part && (*part)[2] <= (*part)[0]) return;  // nothing shows
    const float w = o.width(), h = o.height();
    const DrawnBounds at = part ? boundsOf(m, (*part)[0] * w, (*part)[1] * h, (*part)[2] * w, (*part)[3] * h)
                                : boundsOf(m, 0, 0, w, h);
    float shown = alpha;
    // Only the fill counts towards how solid a rectangle is, so a bare outline is listed with 0.
    if (o.kind() == ObjectKind::Rect) shown *= static_cast<const Rect&>(o).fill->a;
    surfaces.push_back({&o, at, order++, shown});
    out.boxes.push_back({&o, surfaces.back().bounds, surfaces.back().order, inButton, inEffects, shown});
  }
};

}  // namespace

DrawnLayout drawnLayout(Stage& stage, FontCache& fonts, const std::string& resourceDir) {
  ensureLibraries();
  // The braces follow the order of the members, from fonts to inks; effects and inEffects keep
  // their own defaults, and effects is set before the walk starts.
  LayoutWalk w{fonts, resourceDir, {}, {}, 0, {}};
  w.effects = &stage.effects();
  w.walk(stage.root(), 1.0f, nullptr);
  const DrawnBounds screen{0, 0, stage.contentWidth(), stage.contentHeight()};
  // A text with nothing drawn beneath its centre is measured against the whole screen.
  for (DrawnText& t : w.out.texts)
    if (!t.box) t.boxBounds = screen;
  return std::move(w.out);
}

// Draws the stage at one pixel per content unit into a surface and writes it as PNG. It returns
// false when the surface, the renderer or the file cannot be made; only a failed write is logged.
bool saveScreenshot(Stage& stage, const std::string& resourceDir, FontCache& fonts,
                    const std::string& pngPath, Log* log) {
  ensureLibraries();
  int w = static_cast<int>(std::lround(stage.contentWidth()));
  int h = static_cast<int>(std::lround(stage.contentHeight()));
  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surf) return false;
  bool ok = false;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf)) {
    {
      // The inner block makes the painter go before the renderer: its destructor frees textures
      // that belong to that renderer.
      Painter painter(r, resourceDir, fonts, log);
      painter.draw(stage);
      // SDL may hold draw commands back in a batch; presenting runs them, so the pixels are in the
      // surface before it is saved.
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    ok = IMG_SavePNG(surf, pngPath.c_str()) == 0;
    if (!ok && log) log->line("screenshot " + pngPath + ": " + IMG_GetError());
  }
  SDL_FreeSurface(surf);
  return ok;
}

}  // namespace rt
