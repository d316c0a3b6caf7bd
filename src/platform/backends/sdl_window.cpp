#include "platform/backends/sdl_window.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "platform/backends/headless.h"
#include "platform/backends/render.h"
#include "platform/core/runtime.h"

namespace rt {

namespace {

struct MixSound : SoundData {
  Mix_Chunk* chunk = nullptr;
  ~MixSound() override {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

// Plays through SDL_mixer. Streams are decoded whole into chunks as well, so
// every sound sits on a numbered channel and stop(channel) means one thing.
// Muted (or without an audio device) it still hands out handles for files
// that exist, so the game behaves the same, silently.
class MixerSink : public AudioSink {
 public:
  explicit MixerSink(bool mute) {
    if (mute) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      SDL_Log("audio off: %s", SDL_GetError());
      return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
      SDL_Log("audio off: %s", Mix_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    Mix_AllocateChannels(channels_);
    open_ = true;
  }
  ~MixerSink() override {
    if (!open_) return;
    // Sounds still held by the game free their chunks later, so the device
    // stays open until the process ends.
    Mix_HaltChannel(-1);
  }
  std::shared_ptr<SoundData> load(const std::string& fullPath, bool /*stream*/) override {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fullPath, ec)) return nullptr;
    auto d = std::make_shared<MixSound>();
    d->path = fullPath;
    if (open_) {
      d->chunk = Mix_LoadWAV(fullPath.c_str());
      if (!d->chunk) SDL_Log("sound %s: %s", fullPath.c_str(), Mix_GetError());
    }
    return d;
  }

  int play(const Sound& s, int channel, int loops) override {
    auto* d = dynamic_cast<MixSound*>(s.data.get());
    if (!open_ || !d || !d->chunk) return channel;
    if (channel >= channels_) {
      channels_ = channel + 1;
      Mix_AllocateChannels(channels_);
    }
    int used = Mix_PlayChannel(channel > 0 ? channel : -1, d->chunk, loops < 0 ? -1 : loops);
    return used < 0 ? channel : used;
  }

  void stop(int channel) override {
    if (!open_) return;
    if (channel <= 0)
      Mix_HaltChannel(-1);
    else if (channel < channels_)
      Mix_HaltChannel(channel);
  }

  void setVolume(float v) override {
    if (open_) Mix_MasterVolume(static_cast<int>(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
  }

 private:
  bool open_ = false;
  int channels_ = 32;
};

std::optional<KeyName> keyNameFor(const SDL_Keysym& k) {
  switch (k.scancode) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: return KeyName::Back;
    case SDL_SCANCODE_KP_PLUS:
    case SDL_SCANCODE_VOLUMEUP: return KeyName::VolumeUp;
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_VOLUMEDOWN: return KeyName::VolumeDown;
    default: break;
  }
  // '+' sits on the '=' key of most layouts.
  if (k.sym == SDLK_PLUS || k.sym == SDLK_EQUALS) return KeyName::VolumeUp;
  if (k.sym == SDLK_MINUS) return KeyName::VolumeDown;
  return std::nullopt;
}

}  // namespace

struct SdlWindowBackend::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<MixerSink> sink;
  std::shared_ptr<TextMeasurer> fontsKeep;
  std::unique_ptr<Painter> painter;
  int contentW, contentH;
  bool pressed = false;
  float lastX = 0, lastY = 0;
};

SdlWindowBackend::SdlWindowBackend(int contentW, int contentH, bool mute)
    : impl_(std::make_unique<Impl>()) {
  impl_->contentW = contentW, impl_->contentH = contentH;
  // Dragging out of the window ends in a "cancelled" touch: the mouse stays
  // captured while a button is held so that motion is seen.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // no antialiasing
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("SDL video: ") + SDL_GetError());
  impl_->window = SDL_CreateWindow("Tazzerin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   contentW * 2, contentH * 2,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!impl_->window) throw std::runtime_error(std::string("SDL window: ") + SDL_GetError());
  impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
  if (!impl_->renderer) impl_->renderer = SDL_CreateRenderer(impl_->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl_->renderer) {
    SDL_DestroyWindow(impl_->window);
    throw std::runtime_error(std::string("SDL renderer: ") + SDL_GetError());
  }
  SDL_RenderSetLogicalSize(impl_->renderer, contentW, contentH);  // letterboxed, centred
  impl_->sink = std::make_unique<MixerSink>(mute);
}

SdlWindowBackend::~SdlWindowBackend() {
  impl_->painter.reset();
  if (impl_->renderer) SDL_DestroyRenderer(impl_->renderer);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  // The sink's chunks may still be held by sounds of a runtime that outlives
  // us in odd orders; halting is enough, the device closes with the process.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

AudioSink& SdlWindowBackend::audioSink() { return *impl_->sink; }

void SdlWindowBackend::openExternal(const std::string& url, OpenFailed failed) {
  // SDL_OpenURL reports success even when no program is there to open it.
  openWithDesktop(url, std::move(failed));
}

void SdlWindowBackend::present(Runtime& rt) {
  if (!impl_->painter) {
    FontCache& fonts = installTextMeasurer(rt);
    impl_->fontsKeep = rt.stage().textMeasurerPtr();  // outlives the painter
    impl_->painter = std::make_unique<Painter>(impl_->renderer, rt.config().resourceDir, fonts,
                                               &rt.log());
  }
  impl_->painter->draw(rt.stage());
  SDL_RenderPresent(impl_->renderer);
}

void SdlWindowBackend::wake() {
  // SDL_PushEvent is safe from any thread; pollInput skips the event.
  SDL_Event ev{};
  ev.type = SDL_USEREVENT;
  SDL_PushEvent(&ev);
}

void SdlWindowBackend::waitInput(int64_t ms) {
  // Leaves the event queued for pollInput.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp<int64_t>(ms, 0, 24 * 60 * 60 * 1000)));
}

bool SdlWindowBackend::pollInput(Runtime& rt) {
  Impl& w = *impl_;
  // While a button is held SDL captures the mouse, so motion outside the
  // window still arrives (in content coordinates); map it back to tell.
  auto outsideWindow = [&w](float x, float y) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_RenderLogicalToWindow(w.renderer, x, y, &wx, &wy);
    SDL_GetWindowSize(w.window, &ww, &wh);
    return wx < 0 || wy < 0 || wx >= ww || wy >= wh;
  };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: return false;
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT && !w.pressed) {
          w.pressed = true;
          w.lastX = float(ev.button.x), w.lastY = float(ev.button.y);
          rt.touch(TouchPhase::Began, w.lastX, w.lastY);
        }
        break;
      case SDL_MOUSEMOTION:
        if (w.pressed) {
          if (outsideWindow(float(ev.motion.x), float(ev.motion.y))) {
            // The finger left the screen: the touch is lost, not ended.
            w.pressed = false;
            rt.touch(TouchPhase::Cancelled, w.lastX, w.lastY);
            break;
          }
          w.lastX = float(ev.motion.x), w.lastY = float(ev.motion.y);
          rt.touch(TouchPhase::Moved, w.lastX, w.lastY);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT && w.pressed) {
          w.pressed = false;
          rt.touch(TouchPhase::Ended, float(ev.button.x), float(ev.button.y));
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (ev.key.repeat) break;
        if (auto name = keyNameFor(ev.key.keysym))
          rt.key(*name, ev.type == SDL_KEYDOWN ? KeyPhase::Down : KeyPhase::Up);
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_LEAVE:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (w.pressed) {
              w.pressed = false;
              rt.touch(TouchPhase::Cancelled, w.lastX, w.lastY);
            }
            break;
          case SDL_WINDOWEVENT_MINIMIZED: rt.systemEvent("applicationSuspend"); break;
          case SDL_WINDOWEVENT_RESTORED:
            rt.systemEvent("applicationResume");
            rt.stage().markDirty();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED: rt.stage().markDirty(); break;
          case SDL_WINDOWEVENT_CLOSE: return false;
          default: break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (w.painter) w.painter->targetsLost();
        rt.stage().markDirty();
        break;
      default: break;
    }
  }
  return true;
}

}  // namespace rt
