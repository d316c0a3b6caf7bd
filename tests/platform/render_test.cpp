// Screenshots of small scenes, checked by pixel samples.
#include "platform/backends/render.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/core/display.h"
#include "platform/core/stage.h"
#include "platform/core/util.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  int r, g, b;
};

// A board-like scene for the still-part checks: a stretched background,
// scaled sprites, a turned see-through rect, an embossed gradient text, a
// tinted image, and dots late in the drawing order that move every frame.
struct StillScene {
  std::vector<std::shared_ptr<rt::Sprite>> tiles;
  std::shared_ptr<rt::Rect> diamond;
  std::shared_ptr<rt::Text> label;
  std::vector<std::shared_ptr<rt::ImageRect>> dots;

  // Frame `frame`'s changes: the dots move and fade; now and then something
  // early changes (a tile turns, the text says more, the rect turns).
  void step(int frame) {
    for (int i = 0; i < 6; ++i) {
      dots[size_t(i)]->x = 20.0f + float((frame * 7 + i * 60) % 440);
      dots[size_t(i)]->y = 250.0f + float(i) * 8 + 0.5f * float(frame % 3);
      dots[size_t(i)]->alpha = float((frame + i * 5) % 10 + 1) / 10.0f;
    }
    if (frame % 9 == 4) tiles[3]->setFrame(1 + frame % 3);
    if (frame == 20) label->setText("Still here, and more");
    if (frame == 30) diamond->rotation = 60;
  }
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tztest::freshTempDir("tz_render_");
    fs::create_directories(dir_ / "PNG");
    // Names as a game registers them; the files are absent here, so each
    // falls back to the default face.
    for (const char* name : {"Coaster", "Distro-Bold", "DISTROB", "Fat Freddie Contour"})
      registry_.map(name, (dir_ / "fonts" / "face.ttf").string());
    stage_.setTextMeasurer(cache_);
  }
  void TearDown() override {
    if (shot_) SDL_FreeSurface(shot_);
    fs::remove_all(dir_);
  }

  // A PNG of colour columns (or rows), each `cell` pixels, in the resource folder.
  void writeStrip(const std::string& rel, const std::vector<Rgb>& colors, int cell, bool rows) {
    int w = rows ? cell : cell * int(colors.size()), h = rows ? cell * int(colors.size()) : cell;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    for (size_t i = 0; i < colors.size(); ++i) {
      SDL_Rect rc = rows ? SDL_Rect{0, int(i) * cell, cell, cell} : SDL_Rect{int(i) * cell, 0, cell, cell};
      SDL_FillRect(s, &rc, SDL_MapRGBA(s->format, Uint8(colors[i].r), Uint8(colors[i].g),
                                       Uint8(colors[i].b), 255));
    }
    ASSERT_EQ(IMG_SavePNG(s, (dir_ / rel).string().c_str()), 0);
    SDL_FreeSurface(s);
  }

  void shoot() {
    if (shot_) SDL_FreeSurface(shot_), shot_ = nullptr;
    std::string png = (dir_ / "shot.png").string();
    ASSERT_TRUE(rt::saveScreenshot(stage_, dir_.string(), fonts_, png, &log_));
    SDL_Surface* raw = IMG_Load(png.c_str());
    ASSERT_NE(raw, nullptr);
    shot_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    ASSERT_EQ(shot_->w, 480);
    ASSERT_EQ(shot_->h, 320);
  }

  Rgb at(int x, int y) const {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(shot_->pixels) + y * shot_->pitch);
    Uint32 p = row[x];
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
  }

  static bool near(Rgb a, Rgb b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }

  StillScene buildStillScene() {
    StillScene sc;
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    writeStrip("PNG/bg.png", {red, green, blue, Rgb{200, 120, 40}}, 120, false);  // 480 x 120
    writeStrip("PNG/white.png", {Rgb{255, 255, 255}}, 20, false);
    writeStrip("PNG/sheet.png", {red, green, blue}, 10, false);
    fs::create_directories(dir_ / "fonts");
    fs::copy_file(rt::FontRegistry::defaultFontFile(), dir_ / "fonts" / "face.ttf");
    auto bg = rt::newImageRect(&stage_.background(), "PNG/bg.png", 480, 320);  // stretched
    bg->x = 240, bg->y = 160;
    auto sheet = rt::newImageSheet("PNG/sheet.png", 10, 10, 3);
    for (int i = 0; i < 12; ++i) {
      auto t = rt::newSprite(&stage_.scenes(), sheet);
      t->x = 30.0f + float(i) * 35, t->y = 60;
      t->xScale = t->yScale = 2.5f;
      t->setFrame(1 + i % 3);
      sc.tiles.push_back(t);
    }
    sc.diamond = rt::newRect(&stage_.scenes(), 100, 150, 40, 40);
    sc.diamond->fill = rt::Color::rgb(1, 1, 0, 0.5f);
    sc.diamond->rotation = 30;
    sc.label = rt::newText(&stage_.scenes(), "Still here", 240, 200, "Coaster", 24);
    sc.label->gradientBottom = rt::Color::rgb(1, 0.3f, 0);
    sc.label->embossed = true;
    auto tinted = rt::newImageRect(&stage_.scenes(), "PNG/white.png", 30, 30);
    tinted->x = 400, tinted->y = 150;
    tinted->tint = rt::Color::rgb(0.2f, 0.8f, 1, 0.7f);
    for (int i = 0; i < 6; ++i)
      sc.dots.push_back(rt::newImageRect(&stage_.effects(), "PNG/white.png", 9, 9));
    return sc;
  }

  fs::path dir_;
  rt::FontRegistry registry_;
  std::shared_ptr<rt::FontCache> cache_ = std::make_shared<rt::FontCache>(registry_);
  rt::FontCache& fonts_ = *cache_;
  rt::Stage stage_{480, 320};
  rt::Log log_;
  SDL_Surface* shot_ = nullptr;
};

#define EXPECT_PIXEL(x, y, ...)                                                     \
  do {                                                                              \
    Rgb want_ = __VA_ARGS__, got_ = at(x, y);                                       \
    EXPECT_TRUE(near(got_, want_)) << "pixel (" << x << "," << y << ") is " << got_.r \
                                   << "," << got_.g << "," << got_.b << " not "      \
                                   << want_.r << "," << want_.g << "," << want_.b;    \
  } while (0)

const Rgb kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

TEST_F(RenderTest, RectLandsWhereItsAnchorSaysAndHitRectsStayUndrawn) {
  auto r = rt::newRect(&stage_.scenes(), 100, 50, 40, 20);  // centred at (100, 50)
  r->fill = rt::Color::rgb(1, 0, 0);
  auto corner = rt::newRect(&stage_.scenes(), 300, 200, 10, 10);
  corner->anchorX = 0, corner->anchorY = 0;
  corner->fill = rt::Color::rgb(0, 1, 0);
  rt::newHitRect(&stage_.scenes(), 240, 160, 100, 100);
  shoot();
  EXPECT_PIXEL(82, 42, kRed);
  EXPECT_PIXEL(117, 58, kRed);
  EXPECT_PIXEL(77, 50, kBlack);
  EXPECT_PIXEL(100, 38, kBlack);
  EXPECT_PIXEL(301, 201, kGreen);
  EXPECT_PIXEL(298, 201, kBlack);
  EXPECT_PIXEL(240, 160, kBlack);  // the invisible hit rect
}

TEST_F(RenderTest, AlphaMultipliesThroughParentsAndBlends) {
  auto red = rt::newRect(&stage_.background(), 240, 160, 200, 100);
  red->fill = rt::Color::rgb(1, 0, 0);
  auto outer = rt::newGroup(&stage_.scenes());
  outer->alpha = 0.5f;
  auto inner = rt::newGroup(outer.get());
  auto white = rt::newRect(inner.get(), 200, 160, 40, 40);
  white->fill = rt::Color::rgb(1, 1, 1);
  auto quarter = rt::newRect(inner.get(), 280, 160, 40, 40);
  quarter->fill = rt::Color::rgb(0, 0, 1);
  quarter->alpha = 0.5f;  // 0.5 * 0.5 = 0.25 over red
  auto hidden = rt::newGroup(&stage_.scenes());
  hidden->isVisible = false;
  rt::newRect(hidden.get(), 240, 160, 20, 20)->fill = rt::Color::rgb(0, 1, 0);
  shoot();
  EXPECT_PIXEL(200, 160, (Rgb{255, 128, 128}));
  EXPECT_PIXEL(280, 160, (Rgb{191, 0, 64}));
  EXPECT_PIXEL(240, 160, kRed);  // hidden group draws nothing
}

TEST_F(RenderTest, MirroredAndRotatedObjects) {
  writeStrip("PNG/gb.png", {kGreen, kBlue}, 20, false);  // green left, blue right
  auto plain = rt::newImageRect(&stage_.scenes(), "PNG/gb.png", 40, 20);
  plain->x = 60, plain->y = 40;
  auto mirrored = rt::newImageRect(&stage_.scenes(), "PNG/gb.png", 40, 20);
  mirrored->x = 160, mirrored->y = 40;
  mirrored->xScale = -1;
  // Mirrored through the parent, scaled twice as tall.
  auto flipper = rt::newGroup(&stage_.scenes());
  flipper->x = 260, flipper->y = 40;
  flipper->yScale = -2;
  writeStrip("PNG/rows.png", {kRed, kGreen}, 10, true);  // red top, green bottom
  rt::newImageRect(flipper.get(), "PNG/rows.png", 10, 20);
  // A 60 x 10 bar turned a quarter clockwise stands upright.
  auto bar = rt::newRect(&stage_.scenes(), 100, 200, 60, 10);
  bar->fill = rt::Color::rgb(1, 1, 0);
  bar->rotation = 90;
  // An image turned a half: blue now on the left.
  auto turned = rt::newImageRect(&stage_.scenes(), "PNG/gb.png", 40, 20);
  turned->x = 300, turned->y = 200;
  turned->rotation = 180;
  shoot();
  EXPECT_PIXEL(50, 40, kGreen);
  EXPECT_PIXEL(70, 40, kBlue);
  EXPECT_PIXEL(150, 40, kBlue);
  EXPECT_PIXEL(170, 40, kGreen);
  EXPECT_PIXEL(260, 28, kGreen);  // what was the bottom is on top
  EXPECT_PIXEL(260, 52, kRed);
  EXPECT_PIXEL(100, 175, (Rgb{255, 255, 0}));
  EXPECT_PIXEL(100, 225, (Rgb{255, 255, 0}));
  EXPECT_PIXEL(120, 200, kBlack);
  EXPECT_PIXEL(80, 200, kBlack);
  EXPECT_PIXEL(290, 200, kBlue);
  EXPECT_PIXEL(310, 200, kGreen);
}

TEST_F(RenderTest, TintMultipliesAnImagesColours) {
  writeStrip("PNG/white.png", {{255, 255, 255}}, 20, false);
  auto im = rt::newImageRect(&stage_.scenes(), "PNG/white.png", 20, 20);
  im->x = 100, im->y = 100;
  im->tint = rt::Color::rgb(1, 0.5f, 0);
  auto faded = rt::newImageRect(&stage_.scenes(), "PNG/white.png", 20, 20);
  faded->x = 200, faded->y = 100;
  faded->tint = rt::Color::rgb(0, 0, 1, 0.5f);
  shoot();
  EXPECT_PIXEL(100, 100, (Rgb{255, 128, 0}));
  EXPECT_PIXEL(200, 100, (Rgb{0, 0, 128}));
}

TEST_F(RenderTest, RotatedRectIsADiamond) {
  auto d = rt::newRect(&stage_.scenes(), 240, 160, 40, 40);
  d->fill = rt::Color::rgb(0, 1, 0);
  d->rotation = 45;
  shoot();
  EXPECT_PIXEL(240, 160, kGreen);
  EXPECT_PIXEL(240, 135, kGreen);  // the top point reaches 28 px up
  EXPECT_PIXEL(222, 142, kBlack);  // the square's own corner is cut away
  EXPECT_PIXEL(258, 178, kBlack);
}

TEST_F(RenderTest, SpriteShowsItsFrame) {
  writeStrip("PNG/sheet.png", {kRed, kGreen, kBlue}, 10, false);
  auto sheet = rt::newImageSheet("PNG/sheet.png", 10, 10, 3);
  auto s = rt::newSprite(&stage_.scenes(), sheet);
  s->x = 50, s->y = 50;
  s->setFrame(2);
  auto t = rt::newSprite(&stage_.scenes(), sheet);
  t->x = 80, t->y = 50;
  t->setFrame(3);
  // Frames in a column, the sheet's size not given: they wrap at the
  // image's own width.
  writeStrip("PNG/column.png", {kRed, kGreen, kBlue}, 10, true);
  auto column = rt::newSprite(&stage_.scenes(), rt::newImageSheet("PNG/column.png", 10, 10, 3));
  column->x = 110, column->y = 50;
  column->setFrame(3);
  shoot();
  EXPECT_PIXEL(50, 50, kGreen);
  EXPECT_PIXEL(80, 50, kBlue);
  EXPECT_PIXEL(110, 50, kBlue);
}

// Images drawn at another size than their own (particles, coins, gems) go
// through resized copies: each size and each sheet frame must keep its own.
TEST_F(RenderTest, ScaledImagesAndFramesLandAtTheirSize) {
  const Rgb kWhite{255, 255, 255};
  writeStrip("PNG/quad.png", {kRed, kGreen, kBlue, kWhite}, 10, false);  // 40 x 10
  auto place = [&](float x, float y, float w, float h) {
    auto im = rt::newImageRect(&stage_.scenes(), "PNG/quad.png", w, h);
    im->anchorX = 0, im->anchorY = 0;
    im->x = x, im->y = y;
    return im;
  };
  place(100, 100, 20, 5);   // half size
  place(100, 150, 80, 20);  // twice the size, same image
  place(-20, 250, 80, 20);  // twice the size, its red quarter off the left edge
  auto faded = place(300, 200, 20, 5);
  faded->alpha = 0.5f;
  auto tinted = place(300, 250, 20, 10);
  tinted->tint = rt::Color::rgb(1, 1, 0);
  // Two frames of one sheet at the same scaled size.
  auto sheet = rt::newImageSheet("PNG/quad.png", 10, 10, 4);
  for (int frame : {2, 3}) {
    auto s = rt::newSprite(&stage_.scenes(), sheet);
    s->anchorX = 0, s->anchorY = 0;
    s->x = frame == 2 ? 300.0f : 320.0f, s->y = 100;
    s->xScale = s->yScale = 0.5f;
    s->setFrame(frame);
  }
  // A red square in a see-through border, twice the size: the border is
  // cut from the copy, the square stays where it was, off the edge too.
  {
    SDL_Surface* b = SDL_CreateRGBSurfaceWithFormat(0, 20, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(b, nullptr);
    SDL_FillRect(b, nullptr, SDL_MapRGBA(b->format, 0, 0, 0, 0));
    SDL_Rect sq{5, 5, 10, 10};
    SDL_FillRect(b, &sq, SDL_MapRGBA(b->format, 255, 0, 0, 255));
    ASSERT_EQ(IMG_SavePNG(b, (dir_ / "PNG/framed.png").string().c_str()), 0);
    SDL_FreeSurface(b);
  }
  for (float x : {200.0f, -7.5f}) {
    auto im = rt::newImageRect(&stage_.scenes(), "PNG/framed.png", 40, 40);
    im->anchorX = 0, im->anchorY = 0;
    im->x = x, im->y = x > 0 ? 20.0f : 150.0f;
  }
  shoot();
  EXPECT_PIXEL(210, 30, kRed);
  EXPECT_PIXEL(229, 49, kRed);
  EXPECT_PIXEL(209, 30, kBlack);
  EXPECT_PIXEL(230, 49, kBlack);
  EXPECT_PIXEL(210, 29, kBlack);
  EXPECT_PIXEL(3, 160, kRed);  // columns 3..22: the corner at x -7
  EXPECT_PIXEL(22, 179, kRed);
  EXPECT_PIXEL(2, 160, kBlack);
  EXPECT_PIXEL(23, 160, kBlack);
  EXPECT_PIXEL(102, 102, kRed);
  EXPECT_PIXEL(107, 102, kGreen);
  EXPECT_PIXEL(112, 102, kBlue);
  EXPECT_PIXEL(117, 102, kWhite);
  EXPECT_PIXEL(121, 102, kBlack);
  EXPECT_PIXEL(102, 106, kBlack);
  EXPECT_PIXEL(105, 168, kRed);
  EXPECT_PIXEL(125, 168, kGreen);
  EXPECT_PIXEL(145, 168, kBlue);
  EXPECT_PIXEL(175, 168, kWhite);
  EXPECT_PIXEL(181, 160, kBlack);
  EXPECT_PIXEL(100, 171, kBlack);
  EXPECT_PIXEL(5, 260, kGreen);
  EXPECT_PIXEL(25, 260, kBlue);
  EXPECT_PIXEL(55, 260, kWhite);
  EXPECT_PIXEL(61, 260, kBlack);
  EXPECT_PIXEL(302, 202, (Rgb{128, 0, 0}));
  EXPECT_PIXEL(317, 202, (Rgb{128, 128, 128}));
  EXPECT_PIXEL(307, 255, (Rgb{0, 255, 0}));  // green stays green under yellow
  EXPECT_PIXEL(312, 255, kBlack);            // blue loses all of it
  EXPECT_PIXEL(317, 255, (Rgb{255, 255, 0}));
  EXPECT_PIXEL(302, 102, kGreen);
  EXPECT_PIXEL(322, 102, kBlue);
  EXPECT_PIXEL(306, 102, kBlack);
}

TEST_F(RenderTest, MissingImageIsAMagentaBoxLoggedOnce) {
  auto a = rt::newImageRect(&stage_.scenes(), "PNG/nothing_here.png", 60, 40);
  a->x = 100, a->y = 100;
  auto b = rt::newImageRect(&stage_.scenes(), "PNG/nothing_here.png", 60, 40);
  b->x = 300, b->y = 100;
  shoot();
  EXPECT_PIXEL(70, 100, (Rgb{255, 0, 255}));   // left edge of the outline
  EXPECT_PIXEL(100, 100, (Rgb{255, 0, 255}));  // the cross
  EXPECT_PIXEL(85, 90, (Rgb{89, 0, 89}));      // translucent fill
  EXPECT_PIXEL(330, 100, (Rgb{255, 0, 255}));
  int logged = 0;
  for (const auto& l : log_.lines()) logged += l.find("PNG/nothing_here.png") != std::string::npos;
  EXPECT_EQ(logged, 1);
  shoot();  // a second screenshot does not log it again
  logged = 0;
  for (const auto& l : log_.lines()) logged += l.find("PNG/nothing_here.png") != std::string::npos;
  EXPECT_EQ(logged, 1);
}

TEST_F(RenderTest, TextColourGradientAndMeasuredSize) {
  // Full blocks fill the glyph box, so colours can be sampled.
  auto t = rt::newText(&stage_.scenes(), "\u2588\u2588", 120, 160, "Coaster", 60);
  t->color = rt::Color::rgb(1, 0, 0);
  t->gradientBottom = rt::Color::rgb(0, 0, 1);
  auto plain = rt::newText(&stage_.scenes(), "\u2588", 360, 160, "Distro-Bold", 40);
  plain->color = rt::Color::rgb(0, 1, 0);
  EXPECT_GT(t->width(), 50);
  EXPECT_GT(t->height(), 50);
  EXPECT_GT(plain->width(), 15);
  shoot();
  // The block spans most of the line: sample a little above and below the middle.
  Rgb top = at(120, 160 - int(t->height() * 0.25f));
  Rgb bottom = at(120, 160 + int(t->height() * 0.25f));
  EXPECT_GT(top.r, top.b) << "top should lean red";
  EXPECT_GT(bottom.b, bottom.r) << "bottom should lean blue";
  EXPECT_PIXEL(360, 160, kGreen);
}

TEST_F(RenderTest, WrapBoxBreaksLinesAndAlignsThem) {
  float w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  fonts_.measure("Coaster", 20, "alpha beta gamma delta", 0, w1, h1);
  fonts_.measure("Coaster", 20, "alpha beta gamma delta", 90, w2, h2);
  EXPECT_LE(w2, 90);
  EXPECT_GE(h2, h1 * 3);  // at least three lines
  float w3 = 0, h3 = 0;
  fonts_.measure("Coaster", 20, "one\ntwo", 0, w3, h3);
  EXPECT_GT(h3, h1 * 1.5f);
  // A word longer than the box is broken rather than overflowing it.
  float w4 = 0, h4 = 0;
  fonts_.measure("Coaster", 20, "WWWWWWWWWWWW", 50, w4, h4);
  EXPECT_LE(w4, 50);

  // Right-aligned in a 200-wide box: ink sits at the right end.
  auto t = rt::newText(&stage_.scenes(), "\u2588", 0, 100, "Coaster", 30);
  t->setWrapBox(200, 0);
  t->align = rt::TextAlign::Right;
  t->anchorX = 0;
  t->color = rt::Color::rgb(1, 1, 1);
  shoot();
  EXPECT_PIXEL(195, 100, (Rgb{255, 255, 255}));
  EXPECT_PIXEL(20, 100, kBlack);
}

TEST_F(RenderTest, PreBrokenTextShrinksToKeepItsOwnLines) {
  const std::string text = "It appears that you are\nnot connected to the";
  float one = 0, lineH = 0;
  fonts_.measure("DISTROB", 20, "It appears that you are", 0, one, lineH);
  const float box = one * 0.85f;  // the first line is too wide at full size
  float w = 0, h = 0;
  fonts_.measure("DISTROB", 20, text, box, w, h);
  EXPECT_LE(w, box);
  EXPECT_LT(h, lineH * 2.5f) << "kept to its two lines, not wrapped again";
  EXPECT_LT(fonts_.fittedSize("DISTROB", 20, text, box), 20);
  // Text without its own breaks wraps at full size, and a fitting text keeps it.
  EXPECT_EQ(fonts_.fittedSize("DISTROB", 20, "It appears that you are", box), 20);
  EXPECT_EQ(fonts_.fittedSize("DISTROB", 20, text, one + 5), 20);
}

TEST_F(RenderTest, UnknownFontNamesFallBackToTheDefault) {
  EXPECT_EQ(fonts_.fileFor("No Such Font"), rt::FontRegistry::defaultFontFile());
  // A registered name whose file is absent: default too.
  EXPECT_EQ(fonts_.fileFor("DISTROB"), rt::FontRegistry::defaultFontFile());
  fs::create_directories(dir_ / "fonts");
  fs::copy_file(rt::FontRegistry::defaultFontFile(), dir_ / "fonts" / "face.ttf");
  EXPECT_EQ(fonts_.fileFor("DISTROB"), (dir_ / "fonts" / "face.ttf").string());
  EXPECT_NE(fonts_.font("Fat Freddie Contour", 12), nullptr);
}

// Texts measure with the fonts of the stage they are on: one registry's big
// face against another's small one, side by side.
TEST_F(RenderTest, EachStageMeasuresWithItsOwnFonts) {
  fs::create_directories(dir_ / "fonts");
  const std::string small = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  ASSERT_TRUE(fs::exists(small));
  rt::FontRegistry otherRegistry;
  otherRegistry.map("Coaster", small);
  rt::Stage other{480, 320};
  other.setTextMeasurer(std::make_shared<rt::FontCache>(otherRegistry));
  const std::string word = "WWWWiiii";
  auto here = rt::newText(&stage_.scenes(), word, 0, 0, "Coaster", 30);
  auto there = rt::newText(&other.scenes(), word, 0, 0, "Coaster", 30);
  EXPECT_NE(here->width(), there->width());
  // Moving a text to the other stage measures it again with that one's fonts.
  float before = here->width();
  other.scenes().insert(here);
  EXPECT_EQ(here->width(), there->width());
  EXPECT_NE(here->width(), before);
}

// Fading copies of small resized images (particles, coins) are cached by
// alpha step: each alpha still blends to within a step of the exact mix,
// and copies dropped after a long absence are made again, not reused.
TEST_F(RenderTest, FadingResizedImagesBlendAtTheirAlphaFrameAfterFrame) {
  writeStrip("PNG/white.png", {Rgb{255, 255, 255}}, 20, false);  // 20 x 20
  writeStrip("PNG/blue.png", {kBlue}, 20, false);
  auto bg = rt::newRect(&stage_.scenes(), 0, 0, 480, 320);
  bg->anchorX = bg->anchorY = 0;
  bg->fill = rt::Color::rgb(0, 0, 0.5f);
  std::vector<std::shared_ptr<rt::ImageRect>> dots;
  for (int i = 0; i < 10; ++i) {
    auto im = rt::newImageRect(&stage_.scenes(), "PNG/white.png", 10, 10);  // half size
    im->anchorX = im->anchorY = 0;
    im->x = 20.0f + float(i) * 40, im->y = 20;
    dots.push_back(im);
  }
  // Drawn only at the start and the end: its copies are dropped between.
  auto late = rt::newImageRect(&stage_.scenes(), "PNG/blue.png", 10, 10);
  late->anchorX = late->anchorY = 0;
  late->x = 20, late->y = 100;

  SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surf, nullptr);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
  ASSERT_NE(r, nullptr);
  auto pixel = [&](int x, int y) {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surf->pixels) + y * surf->pitch);
    Uint32 p = row[x];
    return Rgb{int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
  };
  {
    rt::Painter painter(r, dir_.string(), fonts_, &log_);
    late->alpha = 0.3f;
    for (int frame = 0; frame < 400; ++frame) {
      late->isVisible = frame == 0 || frame == 399;
      for (int i = 0; i < 10; ++i) dots[size_t(i)]->alpha = float((frame + i * 7) % 100) / 99.0f;
      painter.draw(stage_);
      if (frame % 37 != 0 && frame != 399) continue;
      for (int i = 0; i < 10; ++i) {
        const float a = dots[size_t(i)]->alpha;
        // White over (0, 0, 128) at alpha a.
        const Rgb want{int(std::lround(255 * a)), int(std::lround(255 * a)),
                       int(std::lround(255 * a + 128 * (1 - a)))};
        const Rgb got = pixel(25 + i * 40, 25);
        EXPECT_TRUE(near(got, want, 6)) << "frame " << frame << " alpha " << a << ": " << got.r
                                        << "," << got.g << "," << got.b;
      }
    }
    // Blue over (0, 0, 128) at 0.3, after its copies went.
    EXPECT_TRUE(near(pixel(25, 105), Rgb{0, 0, int(std::lround(255 * 0.3 + 128 * 0.7))}, 6));
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surf);
}

// Shrinking a text to its room with real glyph widths: the same size the
// point-at-a-time walk down chose (each size from the top, the first that
// fits, else the last above the floor), found with a few measures only.
TEST_F(RenderTest, ShrinkToSizeChoosesThePointAtATimeSizeWithFewMeasures) {
  struct Counting : rt::TextMeasurer {
    rt::FontCache& fonts;
    int calls = 0;
    explicit Counting(rt::FontCache& f) : fonts(f) {}
    rt::TextMetrics measure(const std::string& font, float size, const std::string& text,
                            float wrap) override {
      ++calls;
      return fonts.measure(font, size, text, wrap);
    }
  };
  auto counting = std::make_shared<Counting>(fonts_);
  rt::Stage stage{480, 320};
  stage.setTextMeasurer(counting);
  auto oneAtATime = [&](const std::string& text, float size, float room, float smallest) {
    auto t = rt::newText(&stage.scenes(), text, 0, 0, "DISTROB", size);
    for (float s = t->fontSize(); s - 1 >= smallest && t->width() > room; s -= 1)
      t->setFont(t->font(), s - 1);
    const float chosen = t->fontSize();
    stage.scenes().remove(t.get());
    return chosen;
  };
  struct Case {
    const char* text;
    float size, room, smallest;
  };
  const Case cases[] = {
      {"GOOGLE PLAY", 26, 62, 8},          // loses many points
      {"GOOGLE PLAY", 26, 62, 20},         // stops at the floor
      {"GOOGLE PLAY", 26, 400, 8},         // fits already
      {"LEADERBOARD", 26, 118, 8},         // loses a point or two
      {"START MATCH", 21.5f, 90, 10},      // sizes between whole points
      {"ACHIEVEMENT", 40, 1, 8},           // nothing fits: the floor
      {"ACHIEVEMENT", 40, 0, 8.5f},        // no room at all
      {"W", 60, 20, 1},                    // one wide letter, far to go
      {"Friends playing now: 12", 30, 150, 9},
      {"x", 9, 1, 8.2f},                   // no point to lose above the floor
  };
  for (const Case& c : cases) {
    const float want = oneAtATime(c.text, c.size, c.room, c.smallest);
    auto t = rt::newText(&stage.scenes(), c.text, 0, 0, "DISTROB", c.size);
    counting->calls = 0;
    rt::shrinkToSize(*t, c.room, c.smallest);
    EXPECT_FLOAT_EQ(t->fontSize(), want) << c.text << " at " << c.size << " in " << c.room;
    t->width();  // drawn at the size chosen: measured once more at most
    EXPECT_LE(counting->calls, 6) << c.text << " at " << c.size << " in " << c.room;
    stage.scenes().remove(t.get());
  }
}

// A painter that copies the part of the screen that stayed the same in one
// go must leave the pixels every draw would: frame after frame, as things
// move late in the drawing order and early in it, on an ARGB target and on
// ones without alpha (a window's), at the content's size and scaled, the
// long-lived painter's frame is byte for byte a fresh painter's (whose
// first frame draws everything).
TEST_F(RenderTest, StillPartCopiedAtOnceDrawsTheSamePixelsAsEveryDraw) {
  StillScene scene = buildStillScene();
  struct Target {
    SDL_PixelFormatEnum format;
    int w, h;
    bool stillCopied;  // whether the still part can land pixel for pixel
  };
  const Target targets[] = {
      {SDL_PIXELFORMAT_ARGB8888, 480, 320, true},
      {SDL_PIXELFORMAT_RGB888, 480, 320, true},
      {SDL_PIXELFORMAT_RGB888, 960, 640, true},   // a window at twice the size
      {SDL_PIXELFORMAT_RGB888, 960, 700, false},  // letterboxed: each draw rounds on its own
  };
  for (const Target& target : targets) {
    const std::string what = std::string(SDL_GetPixelFormatName(target.format)) + " " +
                             std::to_string(target.w) + "x" + std::to_string(target.h);
    SDL_Surface* kept = SDL_CreateRGBSurfaceWithFormat(0, target.w, target.h, 32, target.format);
    SDL_Surface* fresh = SDL_CreateRGBSurfaceWithFormat(0, target.w, target.h, 32, target.format);
    ASSERT_TRUE(kept && fresh);
    SDL_Renderer* keptR = SDL_CreateSoftwareRenderer(kept);
    ASSERT_NE(keptR, nullptr);
    SDL_RenderSetLogicalSize(keptR, 480, 320);
    size_t copiedAtOnce = 0;
    {
      rt::Painter painter(keptR, dir_.string(), fonts_, &log_);
      for (int frame = 0; frame < 40; ++frame) {
        scene.step(frame);
        painter.draw(stage_);
        SDL_RenderPresent(keptR);
        copiedAtOnce = std::max(copiedAtOnce, painter.stillDraws());
        SDL_Renderer* freshR = SDL_CreateSoftwareRenderer(fresh);
        ASSERT_NE(freshR, nullptr);
        SDL_RenderSetLogicalSize(freshR, 480, 320);
        {
          rt::Painter first(freshR, dir_.string(), fonts_, &log_);
          first.draw(stage_);
          SDL_RenderPresent(freshR);
          EXPECT_EQ(first.stillDraws(), 0u);
        }
        SDL_DestroyRenderer(freshR);
        int differ = 0;
        const Uint32 mask = target.format == SDL_PIXELFORMAT_RGB888 ? 0x00ffffffu : 0xffffffffu;
        for (int y = 0; y < target.h; ++y) {
          auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(kept->pixels) + y * kept->pitch);
          auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(fresh->pixels) + y * fresh->pitch);
          for (int x = 0; x < target.w; ++x) differ += (a[x] & mask) != (b[x] & mask);
        }
        EXPECT_EQ(differ, 0) << what << " frame " << frame;
      }
    }
    if (target.stillCopied)
      EXPECT_GE(copiedAtOnce, 12u) << what << ": the board's draws came in one copy";
    else
      EXPECT_EQ(copiedAtOnce, 0u) << what;
    SDL_DestroyRenderer(keptR);
    SDL_FreeSurface(kept);
    SDL_FreeSurface(fresh);
  }
}

// The same on the renderer a window gets (OpenGL under X), read back from
// the window: at twice the size and letterboxed. Needs a display.
TEST_F(RenderTest, StillPartCopiedAtOnceDrawsTheSamePixelsInAWindow) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the display's own libraries (GL driver, D-Bus) leak at exit";
#endif
  if (!std::getenv("DISPLAY") || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    GTEST_SKIP() << "no display for a window";
  StillScene scene = buildStillScene();
  for (const auto& [w, h] : {std::pair{960, 640}, std::pair{960, 700}}) {
    SDL_Window* win = SDL_CreateWindow("still", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr);
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    SDL_RendererInfo info{};
    if (!r || SDL_GetRendererInfo(r, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) {
      if (r) SDL_DestroyRenderer(r);
      SDL_DestroyWindow(win);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      GTEST_SKIP() << "no accelerated renderer";
    }
    SDL_RenderSetLogicalSize(r, 480, 320);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    std::vector<Uint32> kept(size_t(ow) * size_t(oh)), fresh(kept.size());
    size_t copiedAtOnce = 0;
    {
      rt::Painter painter(r, dir_.string(), fonts_, &log_);
      for (int frame = 0; frame < 40; ++frame) {
        scene.step(frame);
        painter.draw(stage_);
        copiedAtOnce = std::max(copiedAtOnce, painter.stillDraws());
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, kept.data(), ow * 4), 0);
        SDL_RenderPresent(r);
        {
          rt::Painter first(r, dir_.string(), fonts_, &log_);
          first.draw(stage_);
          ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, fresh.data(), ow * 4), 0);
          SDL_RenderPresent(r);
        }
        int differ = 0;
        for (size_t i = 0; i < kept.size(); ++i) differ += (kept[i] & 0xffffff) != (fresh[i] & 0xffffff);
        EXPECT_EQ(differ, 0) << info.name << " " << w << "x" << h << " frame " << frame;
      }
    }
    EXPECT_GE(copiedAtOnce, 12u) << info.name << " " << w << "x" << h;
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A half-see-through turned rect blends over what lies under it, also when
// it is the first rect drawn after the screen is cleared.
TEST_F(RenderTest, TurnedRectBlendsWhenItIsTheFirstRectDrawn) {
  writeStrip("PNG/red.png", {kRed}, 40, false);
  auto under = rt::newImageRect(&stage_.scenes(), "PNG/red.png", 200, 200);
  under->x = 240, under->y = 160;
  auto d = rt::newRect(&stage_.scenes(), 240, 160, 60, 60);
  d->fill = rt::Color::rgb(0, 0, 1, 0.5f);
  d->rotation = 45;
  shoot();
  EXPECT_PIXEL(240, 160, (Rgb{128, 0, 128}));
  EXPECT_PIXEL(150, 160, kRed);
}

}  // namespace
