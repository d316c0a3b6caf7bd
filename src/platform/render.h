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

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace rt {

class Stage;
class Log;

// Maps the game's font names to font files.
class FontRegistry {
 public:
  FontRegistry();
  ~FontRegistry();
  // Maps the game's font names to the fonts shipped under <resourceDir>/fonts.
  void mapGameFonts(const std::string& resourceDir);
  void map(const std::string& name, const std::string& file);
  std::string fileFor(const std::string& name) const;  // falls back to a default
  TTF_Font* font(const std::string& name, int size);  // cached
  // The size a text with its own line breaks is drawn at to fit its box.
  int fittedSize(const std::string& name, int size, const std::string& text, float wrapWidth);
  // Text size in pixels; wraps at wrapWidth when above 0.
  void measure(const std::string& name, float size, const std::string& text, float wrapWidth,
               float& w, float& h);
  // The lines a text is drawn in (paragraphs split at "\n", then wrapped).
  std::vector<std::string> layoutLines(TTF_Font* f, const std::string& text, float wrapWidth);
  static const char* defaultFontFile();

 private:
  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, int>, TTF_Font*> cache_;
};

class Painter {
 public:
  Painter(SDL_Renderer* r, std::string resourceDir, FontRegistry& fonts, Log* log);
  ~Painter();
  void draw(Stage& stage);
  size_t drawnObjects() const { return drawn_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t drawn_ = 0;
};

// Installs the text measurer backed by the fonts (texts measure headless too).
void installTextMeasurer(FontRegistry& fonts);

// Renders the stage at content size with the software renderer and writes a PNG.
bool saveScreenshot(Stage& stage, const std::string& resourceDir, FontRegistry& fonts,
                    const std::string& pngPath, Log* log = nullptr);

}  // namespace rt
