// The runtime: one object per app (two apps can run side by side in a test).
// It owns the clock, the loop, the display stage and every service. Every
// callback runs behind one guard: an exception is reported to the error
// listener and the loop goes on.
#pragma once

#include <cstdint>
#include <atomic>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/audio.h"
#include "platform/core/backend.h"
#include "platform/core/button.h"
#include "platform/core/connection_probe.h"
#include "platform/core/display.h"
#include "platform/core/fonts.h"
#include "platform/core/http.h"
#include "platform/core/native.h"
#include "platform/core/particles.h"
#include "platform/core/scenes.h"
#include "platform/core/stage.h"
#include "platform/core/storage.h"
#include "platform/core/timers.h"
#include "platform/core/transitions.h"
#include "platform/core/util.h"

namespace rt {

// The phone services (push, the game network, the store, the adverts): a set
// the core holds but does not know. The program hands the runtime its parts
// (platform/desktop.h: the stand-ins and a backend), so the core links
// neither.
class Runtime;
struct PhoneServices;
using ServicesMaker = std::function<std::shared_ptr<PhoneServices>(Runtime&)>;
struct RuntimeParts {
  std::unique_ptr<Backend> backend;  // what shows the runtime; required
  ServicesMaker services;            // made once the runtime is built; empty: none
};

struct KeyEvent {
  KeyName keyName = KeyName::Other;
  KeyPhase phase = KeyPhase::Down;
};
using KeyListener = std::function<bool(const KeyEvent&)>;

struct SystemEvent {
  std::string type;  // "applicationStart", "applicationSuspend", "applicationResume", "applicationExit"
};

struct RuntimeConfig {
  std::string documentsDir;  // empty: defaultDocumentsDir()
  std::string resourceDir;
  float contentWidth = 480, contentHeight = 320;
  uint64_t seed = 0;       // 0: from the clock
  bool logEcho = true;     // log lines also go to stderr
  std::string environment = "device";  // or "simulator"
  std::string model = "Desktop";
  int pixelHeight = 640;
};

class Runtime {
 public:
  // backend may be null: a headless backend is made.
  // Throws std::invalid_argument without a backend.
  Runtime(RuntimeConfig cfg, RuntimeParts parts);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  const RuntimeConfig& config() const { return cfg_; }

  // --- clock and loop
  int64_t now() const { return now_; }
  // Moves the clock on by ms, running everything due in time order: timers at
  // their due time, and at every frame (60 a second) transitions, sprite
  // sequences, frame listeners, particles and network replies.
  void advance(int64_t ms);
  // The clock time at which advance next has work: the next frame while
  // anything moves (tweens, playing sprites, frame listeners, particles in
  // flight or being emitted, replies, posted calls), else the next timer;
  // -1 when nothing is due.
  int64_t nextWake();
  // Runs fn through the guard (exceptions reported, not thrown).
  void guard(const std::function<void()>& fn);
  bool inHandler() const { return depth_ > 0; }
  // Runs fn after the current handler returns (at once when in none).
  void post(std::function<void()> fn);
  void runPosted();
  // Posts fn from any thread and wakes the loop's wait: it runs on the
  // runtime's thread at the next runPosted (every advance runs one).
  void postFromThread(std::function<void()> fn);
  int addFrameListener(std::function<void(int64_t now)> fn);
  // A listener that only looks for work (a socket's waiting lines): it runs
  // with every frame like the others but keeps no frame coming, so a still
  // screen lets the loop sleep; then it runs every kIdlePollMs.
  int addPollListener(std::function<void(int64_t now)> fn);
  static constexpr int64_t kIdlePollMs = 50;
  // Removes a frame or poll listener.
  void removeFrameListener(int id);
  // Error listener: told the message of every exception a handler threw.
  void setErrorListener(std::function<bool(const std::string&)> l) { errorListener_ = std::move(l); }
  const std::vector<std::string>& errors() const { return errors_; }

  // --- input
  // A touch at content coordinates; returns true when something took it.
  bool touch(TouchPhase phase, float x, float y, int id = 0);
  // The same from a phase's word ("began", ...); an unknown word is logged and ignored.
  bool touch(const std::string& phase, float x, float y, int id = 0);
  // True while the finger `id` is down: it began and has not ended.
  bool touchDown(int id) const { return touchStarts_.count(id) > 0; }
  // A touch kept from earlier, dispatched now as a fresh one would be; the
  // fingers' starts stay as they are (the finger may still be down).
  bool replayTouch(TouchEvent e);
  // Sends an event of the program's own phase to one object, synchronously.
  bool dispatchTouch(DisplayObject& target, TouchEvent e);
  bool key(KeyName keyName, KeyPhase phase);
  // The same from words ("back", "down"): an unknown name is KeyName::Other,
  // an unknown phase is logged and ignored.
  bool key(const std::string& keyName, const std::string& phase);
  int addKeyListener(KeyListener l);
  void removeKeyListener(int id);
  void addSystemListener(std::function<void(const SystemEvent&)> l);
  // Told on the loop when saves start failing and when they work again
  // (see Storage::setTroubleListener).
  int addWriteTroubleListener(std::function<void(const Storage::WriteTrouble&)> l);
  void removeWriteTroubleListener(int id);
  void systemEvent(const std::string& type);

  // --- objects and services
  Stage& stage() { return stage_; }
  // The font names texts use, mapped to files (the game registers its own).
  FontRegistry& fonts() { return fonts_; }
  Timers& timers() { return timers_; }
  Transitions& transitions() { return transitions_; }
  Scenes& scenes() { return *scenes_; }
  Audio& audio() { return *audio_; }
  Storage& storage() { return *storage_; }
  Http& http() { return *http_; }
  Native& native() { return *native_; }
  Particles& particles() { return *particles_; }
  Random& random() { return *random_; }
  void setRandom(std::unique_ptr<Random> r);
  Log& log() { return log_; }
  // The phone services, members of PhoneServices: a caller includes the
  // header that defines the set (the template only defers the lookup to it).
  template <class S = PhoneServices> auto& push() { return *services<S>().push; }
  template <class S = PhoneServices> auto& gameNetwork() { return *services<S>().gameNetwork; }
  template <class S = PhoneServices> auto& store() { return *services<S>().store; }
  template <class S = PhoneServices> auto& ads() { return *services<S>().ads; }
  Backend& backend() { return *backend_; }
  OwnerId newOwner() { return nextOwner_++; }
  // Cancels every timer and transition of an owner.
  void cancelOwner(OwnerId o);

  // Convenience: one-shot timer and tween.
  TimerId after(int64_t ms, std::function<void()> fn, OwnerId owner = 0) {
    return timers_.after(ms, std::move(fn), owner);
  }
  TransitionId to(const ObjectPtr& obj, Tween t) { return transitions_.to(obj, std::move(t)); }

  // TCP probe target, and whether to fake it (tests). The answer comes from
  // the last background probe (see ConnectionProbe), never a wait of its own.
  std::string probeHost = "example.com";
  int probePort = 80;
  std::function<bool()> probeOverride;
  bool networkConnection();
  ConnectionProbe& connectionProbe() { return probe_; }

  bool quitRequested() const { return native_->exitRequested(); }
  bool isSimulator() const { return cfg_.environment == "simulator"; }

 private:
  template <class S> S& services() { return static_cast<S&>(*services_); }
  void stepTo(int64_t t);
  static std::unique_ptr<Backend> required(std::unique_ptr<Backend> b);
  // Offers a touch to the stage's listeners, each call guarded.
  bool deliver(TouchEvent& e);
  RuntimeConfig cfg_;
  std::unique_ptr<Backend> backend_;
  int64_t now_ = 0;
  int64_t nextFrame_ = 0;
  int64_t frameCount_ = 0;
  int depth_ = 0;
  FontRegistry fonts_;  // before the stage: its measurer reads the registry
  Stage stage_;
  Timers timers_;
  Transitions transitions_;
  Log log_;
  std::unique_ptr<Random> random_;
  std::map<int, Point> touchStarts_;
  std::unique_ptr<Scenes> scenes_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<Native> native_;
  std::unique_ptr<Particles> particles_;
  std::shared_ptr<PhoneServices> services_;
  ConnectionProbe probe_;
  std::vector<std::function<void()>> posted_;
  std::mutex threadPostedMutex_;
  std::vector<std::function<void()>> threadPosted_;
  std::atomic<bool> threadPostedAny_{false};
  std::vector<std::pair<int, std::function<void(int64_t)>>> frameListeners_;
  std::vector<int> pollListenerIds_;  // among frameListeners_: they move nothing
  std::vector<std::pair<int, KeyListener>> keyListeners_;
  std::vector<std::function<void(const SystemEvent&)>> systemListeners_;
  std::vector<std::pair<int, std::function<void(const Storage::WriteTrouble&)>>> troubleListeners_;
  std::function<bool(const std::string&)> errorListener_;
  std::vector<std::string> errors_;
  int nextListenerId_ = 1;
  OwnerId nextOwner_ = 1;
};

}  // namespace rt
