// Word list load (kept as read, and as the table a list without its index
// gets) beside a plain read of the same file, lookups beside a plain set, and one frame of update plus software render of a busy screen
// beside a bare SDL replay of that frame's draws.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/desktop.h"
#include "platform/backends/render.h"
#include "platform/core/runtime.h"
#include "platform/core/wordset.h"

namespace {

const std::string kResources = TZ_BENCH_RESOURCES;
const std::string kWordList = kResources + "/wordlist.txt";

// The baseline: getline into a std::unordered_set<std::string>.
void baselineLoad(std::unordered_set<std::string>& set) {
  set.clear();
  std::ifstream in(kWordList);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) set.insert(line);
  }
}

std::vector<std::string> readWords() {
  std::unordered_set<std::string> set;
  baselineLoad(set);
  std::vector<std::string> v(set.begin(), set.end());
  std::sort(v.begin(), v.end());
  return v;
}

// Half present words, half absent ones (present words with "Q" or "XZ"
// added), shuffled.
std::vector<std::string> lookupMix() {
  std::vector<std::string> words = readWords(), mix;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<size_t> pick(0, words.empty() ? 0 : words.size() - 1);
  for (int i = 0; i < 4096 && !words.empty(); ++i) {
    std::string w = words[pick(rng)];
    if (i % 2) w += (i % 4 == 1) ? "Q" : "XZ";
    mix.push_back(w);
  }
  std::shuffle(mix.begin(), mix.end(), rng);
  return mix;
}

// The built list beside its index: kept as read.
void BM_WordListLoad_WordSet(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  rt::WordSet set;
  for (auto _ : state) {
    set.loadFile(kWordList);
    benchmark::DoNotOptimize(set.size());
  }
  if (!set.sortedLayout()) state.SkipWithError("the built list was not kept as read (no index?)");
  state.counters["words"] = double(set.size());
}
BENCHMARK(BM_WordListLoad_WordSet)->Unit(benchmark::kMillisecond);

// The same bytes with no index beside them (a list of the player's own):
// the hash table.
std::string tableCopy() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("tz_bench_words_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kWordList, dir / "wordlist.txt", std::filesystem::copy_options::overwrite_existing);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
    });
    return (dir / "wordlist.txt").string();
  }();
  return path;
}

void BM_WordListLoad_WordSetTable(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  const std::string path = tableCopy();
  rt::WordSet set;
  for (auto _ : state) {
    set.loadFile(path);
    benchmark::DoNotOptimize(set.size());
  }
  state.counters["words"] = double(set.size());
}
BENCHMARK(BM_WordListLoad_WordSetTable)->Unit(benchmark::kMillisecond);

// The floor a load is held to: the file read into memory, nothing else.
void BM_WordListPlainRead(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  std::string data;
  for (auto _ : state) {
    std::FILE* f = std::fopen(kWordList.c_str(), "rb");
    if (!f) return state.SkipWithError("wordlist.txt unreadable");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::string fresh;
    fresh.resize(static_cast<size_t>(size));
    const size_t got = std::fread(fresh.data(), 1, fresh.size(), f);
    std::fclose(f);
    data = std::move(fresh);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_WordListPlainRead)->Unit(benchmark::kMillisecond);

// The file read line by line (std::getline), nothing kept.
void BM_WordListPlainReadLines(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  size_t lines = 0;
  for (auto _ : state) {
    std::ifstream in(kWordList, std::ios::binary);
    std::string line;
    lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = double(lines);
}
BENCHMARK(BM_WordListPlainReadLines)->Unit(benchmark::kMillisecond);

void BM_WordListLoad_Baseline(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  std::unordered_set<std::string> set;
  for (auto _ : state) {
    baselineLoad(set);
    benchmark::DoNotOptimize(set.size());
  }
  state.counters["words"] = double(set.size());
}
BENCHMARK(BM_WordListLoad_Baseline)->Unit(benchmark::kMillisecond);

// Lookups in a word set loaded from `path`: the built list kept as read, or
// the same words in the table a list without its index gets.
void wordSetLookups(benchmark::State& state, const std::string& path) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  rt::WordSet set;
  set.loadFile(path);
  std::vector<std::string> mix = lookupMix();
  std::vector<std::string_view> views(mix.begin(), mix.end());
  size_t found = 0;
  for (auto _ : state) {
    for (std::string_view w : views) found += set.contains(w);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(views.size()));
}

void BM_WordLookup_WordSet(benchmark::State& state) { wordSetLookups(state, kWordList); }
BENCHMARK(BM_WordLookup_WordSet);

void BM_WordLookup_WordSetTable(benchmark::State& state) { wordSetLookups(state, tableCopy()); }
BENCHMARK(BM_WordLookup_WordSetTable);

void BM_WordLookup_Baseline(benchmark::State& state) {
  if (!std::filesystem::exists(kWordList)) return state.SkipWithError("no wordlist.txt built");
  std::unordered_set<std::string> set;
  baselineLoad(set);
  std::vector<std::string> mix = lookupMix();
  size_t found = 0;
  for (auto _ : state) {
    for (const std::string& w : mix) found += set.count(w);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mix.size()));
}
BENCHMARK(BM_WordLookup_Baseline);

// A board-like screen: background, 20 tiles with letters and gems, counters
// and labels, rects, up to 200 objects, and 20 emitters running.
void buildBusyScreen(rt::Runtime& rt) {
  rt::Group& layer = rt.stage().scenes();
  auto bg = rt::newImageRect(&rt.stage().background(), "PNG/bg_mountain.png", 570, 380);
  bg->x = 240, bg->y = 160;
  auto tiles = rt::newImageSheet("PNG/tile.png", 80, 60, 2, 80, 120);
  auto letters = rt::newImageSheet("PNG/letter.png", 40, 40, 27, 200, 240);
  auto gems = rt::newImageSheet("PNG/combo.png", 80, 60, 6, 160, 180);
  int made = 1;
  for (int i = 0; i < 20; ++i) {
    auto g = rt::newGroup(&layer);
    g->x = 60.0f + float(i % 5) * 90, g->y = 50.0f + float(i / 5) * 70;
    auto t = rt::newSprite(g.get(), tiles);
    t->setFrame(1 + i % 2);
    auto l = rt::newSprite(g.get(), letters);
    l->setFrame(1 + i % 27);
    auto c = rt::newSprite(g.get(), gems);
    c->setFrame(1 + i % 6);
    c->xScale = c->yScale = 0.4f, c->x = 25, c->y = -18;
    auto hit = rt::newHitRect(g.get(), 0, 0, 50, 50, true);
    (void)hit;
    made += 5;  // group, three sprites, hit shape
  }
  for (int i = 0; made < 200; ++i, ++made) {
    if (i % 3 == 0) {
      auto t = rt::newText(&layer, std::to_string(1000 + i * 37), 20.0f + float(i % 10) * 45,
                           300, "Coaster", 14);
      t->color = rt::Color::rgb(1, 0.9f, 0.2f);
      if (i % 2) t->gradientBottom = rt::Color::rgb(1, 0.4f, 0);
    } else if (i % 3 == 1) {
      auto r = rt::newRect(&layer, float(i * 7 % 480), float(i * 13 % 320), 20, 12);
      r->fill = rt::Color::rgb(0.1f, 0.2f, 0.6f, 0.5f);
      r->rotation = float(i * 11 % 90);
    } else {
      auto im = rt::newImageRect(&layer, "PNG/coin.png", 16, 16);
      im->x = float(i * 17 % 480), im->y = float(i * 29 % 320);
      im->alpha = 0.8f;
    }
  }
  rt::Particles& p = rt.particles();
  rt::ParticleProps star;
  star.image = "PNG/p_star.png";
  star.w = star.h = 12;
  star.lifeMs = 800;
  star.speed = 120, star.speedVariation = 40;
  star.directionSpread = 60;
  star.fadeOutSpeed = -1.2f;
  star.weight = 0.3f;
  star.colorStart = rt::Color::rgb(1, 0.9f, 0.4f);
  p.createType("star", star);
  for (int i = 0; i < 20; ++i) {
    std::string name = "burst" + std::to_string(i);
    p.createEmitter(name, 24.0f + float(i) * 22, 160, 0, true);
    p.attach(name, "star", 25, 1000);
    p.start(name);
  }
  p.startUpdate();
}

// The busy screen on a software renderer, warmed up: textures loaded and the
// emitters at their steady state.
struct BusyFrame {
  rt::Runtime rt;
  SDL_Surface* surf = nullptr;
  SDL_Renderer* r = nullptr;
  std::unique_ptr<rt::Painter> painter;

  static rt::RuntimeConfig config() {
    rt::RuntimeConfig cfg;
    cfg.resourceDir = kResources;
    cfg.documentsDir =
        (std::filesystem::temp_directory_path() / ("tz_bench_docs_" + std::to_string(::getpid())))
            .string();
    cfg.seed = 1;
    cfg.logEcho = false;
    return cfg;
  }
  BusyFrame() : rt(config(), rt::desktopParts()) {
    const std::string fontDir = std::string(kResources) + "/fonts/";
    rt.fonts().map("Coaster", fontDir + "coaster.ttf");
    rt.fonts().map("Distro-Bold", fontDir + "distrob.ttf");
    rt.fonts().map("DISTROB", fontDir + "distrob.ttf");
    rt.fonts().map("Fat Freddie Contour", fontDir + "fatfreddie.ttf");
    rt::FontCache& fonts = rt::installTextMeasurer(rt);
    buildBusyScreen(rt);
    surf = SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_ARGB8888);
    r = SDL_CreateSoftwareRenderer(surf);
    painter = std::make_unique<rt::Painter>(r, kResources, fonts, &rt.log());
    for (int i = 0; i < 90; ++i) frame();
  }
  ~BusyFrame() {
    painter.reset();
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surf);
  }
  void frame() {
    rt.advance(16);
    painter->draw(rt.stage());
    SDL_RenderPresent(r);
  }
};

// One frame: the runtime's update (timers, tweens, particles) and the
// painter's software render of the busy screen.
void BM_FrameUpdateAndSoftwareRender(benchmark::State& state) {
  BusyFrame f;
  for (auto _ : state) f.frame();
  state.counters["drawn"] = double(f.painter->drawnObjects());
  state.counters["particles"] = double(f.rt.particles().liveParticles());
}
BENCHMARK(BM_FrameUpdateAndSoftwareRender)->Unit(benchmark::kMillisecond);

// The floor the frame above is held to: the draws the painter made for one
// of its frames (the very textures it copied, its cached copies among
// them, where, with which modulation and blend), recorded and replayed one
// plain SDL call each, with no update and no painter in between.
void BM_FrameBareSdlReplay(benchmark::State& state) {
  BusyFrame f;
  std::vector<rt::Painter::DrawCall> calls;
  f.painter->recordDraws(&calls);
  f.frame();
  f.painter->recordDraws(nullptr);
  // The painter's pixels of that frame, to compare with the replay's.
  SDL_Surface* painted = SDL_ConvertSurfaceFormat(f.surf, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Renderer* r = f.r;
  const int quad[6] = {0, 1, 2, 0, 2, 3};
  for (auto _ : state) {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const rt::Painter::DrawCall& d : calls) {
      const SDL_FRect dst{d.x, d.y, d.w, d.h};
      const SDL_Rect src{d.srcX, d.srcY, d.srcW, d.srcH};
      const auto blend = static_cast<SDL_BlendMode>(d.blend);
      switch (d.kind) {
        case rt::Painter::DrawCall::Fill:
          SDL_SetRenderDrawBlendMode(r, blend);
          SDL_SetRenderDrawColor(r, d.r, d.g, d.b, d.a);
          SDL_RenderFillRectF(r, &dst);
          break;
        case rt::Painter::DrawCall::Copy:
        case rt::Painter::DrawCall::CopyEx:
          SDL_SetTextureBlendMode(d.tex, blend);
          SDL_SetTextureColorMod(d.tex, d.r, d.g, d.b);
          SDL_SetTextureAlphaMod(d.tex, d.a);
          if (d.kind == rt::Painter::DrawCall::CopyEx)
            SDL_RenderCopyExF(r, d.tex, d.hasSrc ? &src : nullptr, &dst, d.angle, nullptr,
                              static_cast<SDL_RendererFlip>(d.flip));
          else
            SDL_RenderCopyF(r, d.tex, d.hasSrc ? &src : nullptr, &dst);
          break;
        case rt::Painter::DrawCall::Geometry: {
          SDL_Vertex v[4];
          for (int i = 0; i < 4; ++i)
            v[i] = SDL_Vertex{{d.vx[i], d.vy[i]}, {d.r, d.g, d.b, d.a}, {d.tu[i], d.tv[i]}};
          if (d.tex) {
            SDL_SetTextureBlendMode(d.tex, blend);
            SDL_SetTextureColorMod(d.tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(d.tex, 255);
          } else {
            SDL_SetRenderDrawBlendMode(r, blend);
          }
          SDL_RenderGeometry(r, d.tex, v, 4, quad, 6);
          break;
        }
      }
    }
    SDL_RenderPresent(r);
  }
  state.counters["draws"] = double(calls.size());
  // How far the replay strays from the painter's own pixels (0 when the
  // painter drew just these draws): the mean difference per colour channel
  // (0..255) and the share of pixels off by more than 8.
  if (painted) {
    double sum = 0;
    size_t far = 0, n = 0;
    for (int y = 0; y < painted->h; ++y) {
      auto* a = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(painted->pixels) + y * painted->pitch);
      auto* b = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(f.surf->pixels) + y * f.surf->pitch);
      for (int x = 0; x < painted->w; ++x, ++n) {
        int worst = 0;
        for (int sh : {0, 8, 16}) {
          const int d = std::abs(int((a[x] >> sh) & 255) - int((b[x] >> sh) & 255));
          sum += d;
          worst = std::max(worst, d);
        }
        far += worst > 8;
      }
    }
    state.counters["meanChannelDiff"] = n ? sum / double(3 * n) : 0;
    state.counters["pixelsOffBy8"] = n ? double(far) / double(n) : 0;
    SDL_FreeSurface(painted);
  }
}
BENCHMARK(BM_FrameBareSdlReplay)->Unit(benchmark::kMillisecond);

}  // namespace
