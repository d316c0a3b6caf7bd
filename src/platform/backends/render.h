// Draws the stage onto an SDL_Renderer: images and sheets through SDL_image,
// texts through SDL_ttf, rects. Both backends use it (headless draws to a
// software surface for screenshots). A missing image is drawn as an outlined
// box and logged once.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/fonts.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace rt {

class Stage;
class Log;
class Runtime;

// The fonts of one runtime's registry, opened through SDL_ttf; measures the
// texts of that runtime's stage.
class FontCache : public TextMeasurer {
 public:
  explicit FontCache(const FontRegistry& registry);
  ~FontCache() override;
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;
  std::string fileFor(const std::string& name) const { return registry_.fileFor(name); }
  TTF_Font* font(const std::string& name, int size);  // cached
  // The size a text with its own line breaks is drawn at to fit its box.
  int fittedSize(const std::string& name, int size, const std::string& text, float wrapWidth);
  // Text size in pixels; wraps at wrapWidth when above 0.
  void measure(const std::string& name, float size, const std::string& text, float wrapWidth,
               float& w, float& h);
  // The lines a text is drawn in (paragraphs split at "\n", then wrapped).
  std::vector<std::string> layoutLines(TTF_Font* f, const std::string& text, float wrapWidth);
  TextMetrics measure(const std::string& font, float size, const std::string& text,
                      float wrapWidth) override;

 private:
  const FontRegistry& registry_;
  std::map<std::pair<std::string, int>, TTF_Font*> cache_;
};

class Painter {
 public:
  Painter(SDL_Renderer* r, std::string resourceDir, FontCache& fonts, Log* log);
  ~Painter();
  void draw(Stage& stage);
  size_t drawnObjects() const { return drawn_; }

  // A draw as a plain SDL program would make it: the object's own texture
  // (null: a filled rect) at its place, its tint and alpha as modulation;
  // none of the painter's cached copies. The frame benchmark
  // replays these beside the painter.
  struct DrawCall {
    SDL_Texture* tex = nullptr;
    bool hasSrc = false;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float x = 0, y = 0, w = 0, h = 0;
    double angle = 0;  // degrees about the centre
    int flip = 0;      // SDL_RendererFlip
    unsigned char r = 255, g = 255, b = 255, a = 255;
    bool opaque = false;  // an image without see-through pixels at full alpha
  };
  // While set, every draw of the following frames is appended to it.
  void recordDraws(std::vector<DrawCall>* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t drawn_ = 0;
};

// The runtime's font cache, made from its font registry and installed as its
// stage's text measurer on first use (texts measure headless too).
FontCache& installTextMeasurer(Runtime& rt);

// Renders the stage at content size with the software renderer and writes a PNG.
bool saveScreenshot(Stage& stage, const std::string& resourceDir, FontCache& fonts,
                    const std::string& pngPath, Log* log = nullptr);

}  // namespace rt
