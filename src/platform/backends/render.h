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

#include "platform/core/button.h"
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
  // How many draws of the last frame came in one copy of the still part.
  size_t stillDraws() const;
  // The renderer lost its target textures (a device reset): draw anew.
  void targetsLost();

  // One SDL draw of an object as the painter makes it: the texture it
  // copies (its own, or a tinted, resized or faded copy of it), where, with
  // which modulation and blend. A frame is the screen cleared to black, then
  // its draws in order; the painter may carry them out in fewer copies (the
  // part that stayed the same since the last frame as one), to the same
  // pixels. The frame benchmark replays them one SDL call each.
  struct DrawCall {
    enum Kind : unsigned char { Fill, Copy, CopyEx, Geometry };
    Kind kind = Copy;
    SDL_Texture* tex = nullptr;  // Fill: none; Geometry: none is a filled quad
    bool hasSrc = false;
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    float x = 0, y = 0, w = 0, h = 0;  // Fill, Copy, CopyEx: the destination
    double angle = 0;  // CopyEx: degrees about the centre
    int flip = 0;      // CopyEx: SDL_RendererFlip
    unsigned char r = 255, g = 255, b = 255, a = 255;  // modulation or fill colour
    int blend = 0;     // SDL_BlendMode
    // Geometry: the quad's corners (two triangles, 0-1-2 and 0-2-3) and
    // their texture coordinates, all coloured by the modulation.
    float vx[4] = {}, vy[4] = {}, tu[4] = {}, tv[4] = {};
    bool operator==(const DrawCall& o) const;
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

// Where the texts on screen are drawn, for layout checks: each visible
// text's glyph lines as the renderer lays them out, and the box it is drawn
// on (the topmost image, sprite or rect drawn before it under its centre; the
// screen when there is none); the buttons and boxes, all in drawing order.
struct DrawnBounds {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // content coordinates
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
};
struct DrawnText {
  const Text* text = nullptr;
  DrawnBounds bounds;        // the glyph lines, clipped as drawn
  std::vector<DrawnBounds> lines;  // each line's glyphs, top to bottom
  bool cut = false;          // lines fell below the text's box height
  float alpha = 1;           // with its parents'
  float scale = 1;           // drawn size over its own (tweens that swell it)
  const DisplayObject* box = nullptr;  // null: the screen
  DrawnBounds boxBounds;
  const Button* button = nullptr;      // the button the text labels, if any
  int order = 0;      // place in drawing order among texts, buttons and boxes
  int boxOrder = -1;  // the box's place; -1: the screen
  float boxAlpha = 1;  // the box's alpha with its parents' (below 1: what lies under it shows)
};
struct DrawnButton {
  const Button* button = nullptr;
  DrawnBounds bounds;
  const DisplayObject* box = nullptr;  // what the button is drawn on; null: the screen
  int order = 0;
  int boxOrder = -1;
  float boxAlpha = 1;
};
struct DrawnBox {
  const DisplayObject* object = nullptr;
  DrawnBounds bounds;
  int order = 0;
  const Button* button = nullptr;  // the button it is a face of, if any
  bool effect = false;             // in the stage's effects layer (particles)
  float alpha = 1;                 // with its parents'
};
struct DrawnLayout {
  std::vector<DrawnText> texts;
  std::vector<DrawnButton> buttons;  // those that show a face or a label
  std::vector<DrawnBox> boxes;       // images, sprites and rects that show
};
// Images are read from resourceDir to leave out wholly see-through ones
// (the invisible buttons that catch taps).
DrawnLayout drawnLayout(Stage& stage, FontCache& fonts, const std::string& resourceDir);

// Renders the stage at content size with the software renderer and writes a PNG.
bool saveScreenshot(Stage& stage, const std::string& resourceDir, FontCache& fonts,
                    const std::string& pngPath, Log* log = nullptr);

}  // namespace rt
