/*
 * Ties the parts of the app together and runs every callback on one thread and one clock.
 * advance() moves now_ from one due moment to the next and fires transitions, timers, posted
 * functions and frames in a fixed order; input and system events come in between through touch,
 * key and systemEvent. Handlers run inside guard, which catches what they throw and counts depth_;
 * while that is above 0, posted functions wait, and runPosted drains them after the outermost
 * handler. Other threads enter through postFromThread.
 */
#include "platform/core/runtime.h"

#include <chrono>
#include <exception>
#include <stdexcept>


namespace rt {

namespace {
// A handler is a step of the storage too: the saves it makes land together.
struct DepthGuard {
  int& d;
  Storage* s;
  DepthGuard(int& depth, const std::unique_ptr<Storage>& storage) : d(depth), s(storage.get()) {
    ++d;
    if (s) s->beginStep();
  }
  ~DepthGuard() {
    if (s) s->endStep();
    --d;
  }
};

// Rounds up from the frame's index, so 60 frames last exactly 1000 ms: frames 1, 2 and 3 fall at
// 17, 34 and 50. Adding a rounded step each time would drift.
int64_t frameTime(int64_t index) { return (index * 1000 + 59) / 60; }

// Only what shows: a hidden sequence picks up its frame by the clock when shown.
bool anySpritePlaying(const DisplayObject& o) {
  if (!o.isVisible || o.alpha <= 0) return false;
  if (o.kind() == ObjectKind::Sprite) return static_cast<const Sprite&>(o).isPlaying();
  if (o.kind() == ObjectKind::Group || o.kind() == ObjectKind::Button) {
    for (const ObjectPtr& c : static_cast<const Group&>(o).children())
      if (c && anySpritePlaying(*c)) return true;
  }
  return false;
}

// Sprite updates only move frames on, never change the tree: a plain walk
// without copying each group's children.
void updateSprites(DisplayObject& o, int64_t now) {
  if (o.kind() == ObjectKind::Sprite) {
    static_cast<Sprite&>(o).update(now);
  } else if (o.kind() == ObjectKind::Group || o.kind() == ObjectKind::Button) {
    for (const ObjectPtr& c : static_cast<Group&>(o).children())
      if (c) updateSprites(*c, now);
  }
}
}  // namespace

std::unique_ptr<Backend> Runtime::required(std::unique_ptr<Backend> b) {
  // Checked while the members are being built, before the constructor's body takes the audio sink
  // from the backend.
  if (!b) throw std::invalid_argument("a runtime needs a backend");
  return b;
}

Runtime::Runtime(RuntimeConfig cfg, RuntimeParts parts)
    : cfg_(std::move(cfg)),
      backend_(required(std::move(parts.backend))),
      stage_(cfg_.contentWidth, cfg_.contentHeight) {
  log_.echo = cfg_.logEcho;
  random_ = std::make_unique<Random>();
  uint64_t seed = cfg_.seed;
  if (seed == 0)
    seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  random_->seed(seed);
  scenes_ = std::make_unique<Scenes>(*this);
  audio_ = std::make_unique<Audio>(cfg_.resourceDir, &backend_->audioSink());
  // Audio and Http get a pointer to now_, so they follow the clock that advance() moves, not the
  // system's.
  audio_->setClock(&now_);
  storage_ = std::make_unique<Storage>(
      cfg_.documentsDir.empty() ? defaultDocumentsDir() : cfg_.documentsDir, cfg_.resourceDir);
  // A save that fails (or works again) is told on the loop, never on the writer's thread.
  storage_->setTroubleListener([this](const Storage::WriteTrouble& t) {
    postFromThread([this, t] {
      auto ls = troubleListeners_;
      for (auto& [id, l] : ls) l(t);
    });
  });
  http_ = std::make_unique<Http>();
  http_->setClock(&now_);
  native_ = std::make_unique<Native>(*this);
  native_->urlOpener = [this](const std::string& url) {
    backend_->openExternal(url, native_->failureReporter(url));
  };
  particles_ = std::make_unique<Particles>(stage_.effects(), cfg_.contentWidth,
                                           cfg_.contentHeight);
  // Last, because the factory gets this runtime and may use any part made above.
  if (parts.services) services_ = parts.services(*this);
}

Runtime::~Runtime() {
  // The storage's last writes may fail after the loop is gone: no one is told.
  storage_->setTroubleListener(nullptr);
  // Services may hold callbacks into objects that go first.
  timers_.cancelAll();
  transitions_.cancelAll();
  // A game-network client unhooks its frame listener as it goes: the
  // services go before the listeners themselves.
  services_.reset();
}

void Runtime::setRandom(std::unique_ptr<Random> r) {
  if (r) random_ = std::move(r);
}

void Runtime::guard(const std::function<void()>& fn) {
  DepthGuard d(depth_, storage_);
  std::string err;
  try {
    fn();
    return;
  } catch (const std::exception& e) {
    err = e.what();
  } catch (...) {
    err = "unknown error";
  }
  // `d` is still in scope here, so whatever the error listener posts is queued too. If that
  // listener throws, its error is dropped and the first one is logged as unhandled.
  errors_.push_back(err);
  bool handled = false;
  if (errorListener_) {
    try {
      handled = errorListener_(err);
    } catch (...) {
    }
  }
  if (!handled) log_.line("runtime error: " + err);
}

void Runtime::post(std::function<void()> fn) {
  if (!fn) return;
  // Called from inside a handler, fn waits until that handler is done; called from outside, it has
  // run by the time this returns.
  if (depth_ > 0) {
    posted_.push_back(std::move(fn));
  } else {
    guard(fn);
    runPosted();
  }
}

void Runtime::postFromThread(std::function<void()> fn) {
  if (!fn) return;
  {
    std::lock_guard<std::mutex> lock(threadPostedMutex_);
    threadPosted_.push_back(std::move(fn));
    // Set under the lock together with the push, so runPosted can test the flag without locking
    // and never clears it over a function it has not taken.
    threadPostedAny_.store(true);
  }
  if (backend_) backend_->wake();
}

void Runtime::runPosted() {
  if (depth_ > 0) return;
  if (threadPostedAny_.load()) {
    std::vector<std::function<void()>> from;
    {
      std::lock_guard<std::mutex> lock(threadPostedMutex_);
      from.swap(threadPosted_);
      threadPostedAny_.store(false);
    }
    for (auto& fn : from) posted_.push_back(std::move(fn));
  }
  while (!posted_.empty()) {
    // Taken off the queue before it runs, as it may post more and so move the vector's contents.
    // What it posts runs in this same loop.
    auto fn = std::move(posted_.front());
    posted_.erase(posted_.begin());
    guard(fn);
  }
}

int Runtime::addFrameListener(std::function<void(int64_t)> fn) {
  int id = nextListenerId_++;
  frameListeners_.emplace_back(id, std::move(fn));
  return id;
}

int Runtime::addPollListener(std::function<void(int64_t)> fn) {
  int id = addFrameListener(std::move(fn));
  // The id stands in both lists. nextWake compares their sizes to see whether any listener needs
  // every frame, so removal has to clear both.
  pollListenerIds_.push_back(id);
  return id;
}

void Runtime::removeFrameListener(int id) {
  std::erase_if(frameListeners_, [&](auto& p) { return p.first == id; });
  std::erase(pollListenerIds_, id);
}

void Runtime::cancelOwner(OwnerId o) {
  timers_.cancelOwner(o);
  transitions_.cancelOwner(o);
  stage_.overlayStack().popOwner(o);
}

// From 0, with the next frame at 17 and a timer at 20, advance(30) stops at 17, 20 and 30, so each
// callback sees the time it was due. A negative ms counts as 0.
void Runtime::advance(int64_t ms) {
  const int64_t target = now_ + std::max<int64_t>(0, ms);
  auto g = [this](const std::function<void()>& fn) { guard(fn); };
  for (;;) {
    int64_t next = target;
    int64_t due = timers_.nextDue();
    if (due >= 0 && due < next) next = due;
    if (nextFrame_ < next) next = nextFrame_;
    // An overdue timer must not turn the clock back.
    if (next < now_) next = now_;
    now_ = next;
    timers_.setNow(now_);
    transitions_.setNow(now_);
    transitions_.update(now_, g);
    timers_.fireDue(g);
    runPosted();
    if (now_ >= nextFrame_) {
      ++frameCount_;
      nextFrame_ = frameTime(frameCount_);
      updateSprites(stage_.root(), now_);
      // A copy, since listeners may add or remove listeners; one removed during this frame still
      // gets its call.
      auto listeners = frameListeners_;
      // Not a structured binding: clang before 16 cannot capture one.
      for (auto& entry : listeners) guard([&] { entry.second(now_); });
      if (particles_->updating()) guard([&] { particles_->update(now_); });
      http_->poll(g);
      runPosted();
    }
    if (now_ >= target) {
      // Timers that handlers set for this very moment still fire before the call ends.
      int64_t d = timers_.nextDue();
      if (d < 0 || d > now_) break;
    }
  }
}

// Returns the time of the next work on this clock, now_ if some is waiting, or -1 if only input
// can bring any. Whatever moves needs the next frame; poll listeners alone are content with one
// look each kIdlePollMs.
int64_t Runtime::nextWake() {
  if (!posted_.empty() || threadPostedAny_.load()) return now_;
  bool moving = transitions_.count() > 0 || frameListeners_.size() > pollListenerIds_.size() ||
                particles_->moving() || http_->pending() > 0 || anySpritePlaying(stage_.root());
  int64_t due = timers_.nextDue();
  if (!moving && !pollListenerIds_.empty()) {
    int64_t poll = std::max(nextFrame_, now_ + kIdlePollMs);
    if (due < 0 || poll < due) due = poll;
  }
  if (moving && (due < 0 || nextFrame_ < due)) return std::max(nextFrame_, now_);
  return due < 0 ? -1 : std::max(due, now_);
}

bool Runtime::touch(const std::string& phase, float x, float y, int id) {
  auto p = touchPhaseFromWord(phase);
  if (!p) {
    log_.line("touch: unknown phase '" + phase + "'");
    return false;
  }
  return touch(*p, x, y, id);
}

bool Runtime::touch(TouchPhase phase, float x, float y, int id) {
  TouchEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  e.id = id;
  // Kept per touch id, so later phases of the same finger carry its starting point. The entry is
  // erased only after delivery, so the last phase has it too.
  if (phase == TouchPhase::Began) touchStarts_[id] = {x, y};
  auto st = touchStarts_.find(id);
  if (st != touchStarts_.end()) {
    e.xStart = st->second.x;
    e.yStart = st->second.y;
  }
  bool handled = false;
  {
    // Holds depth_ up over the whole delivery: functions posted by several listeners wait until
    // the touch is done, and their saves form one storage step. The block must end before
    // runPosted, which returns at once while depth_ is above 0.
    DepthGuard d(depth_, storage_);
    handled = deliver(e);
  }
  if (touchFinished(phase)) touchStarts_.erase(id);
  runPosted();
  return handled;
}

bool Runtime::deliver(TouchEvent& e) {
  return stage_.dispatchTouch(e, [this](DisplayObject& o, TouchEvent& ev) {
    // A listener that throws leaves r false, so the touch counts as not handled by that object.
    bool r = false;
    guard([&] { r = o.deliverTouch(ev); });
    return r;
  });
}

bool Runtime::replayTouch(TouchEvent e) {
  // Clears the target left from an earlier delivery. The start point stays as given, and
  // touchStarts_ is not touched.
  e.target = nullptr;
  bool handled = false;
  {
    DepthGuard d(depth_, storage_);
    handled = deliver(e);
  }
  runPosted();
  return handled;
}

bool Runtime::dispatchTouch(DisplayObject& target, TouchEvent e) {
  e.stage = &stage_;
  bool r = false;
  // Goes straight to the target, without the stage's search for the object under the point.
  guard([&] { r = target.deliverTouch(e); });
  runPosted();
  return r;
}

bool Runtime::key(const std::string& keyName, const std::string& phase) {
  auto p = keyPhaseFromWord(phase);
  if (!p) {
    log_.line("key: unknown phase '" + phase + "'");
    return false;
  }
  return key(keyNameFromWord(keyName), *p);
}

bool Runtime::key(KeyName keyName, KeyPhase phase) {
  KeyEvent e{keyName, phase};
  bool handled = false;
  auto listeners = keyListeners_;
  // The newest listener is asked first, and the first to return true ends the walk; one that
  // throws counts as not handling the key.
  for (auto it = listeners.rbegin(); it != listeners.rend() && !handled; ++it)
    guard([&] { handled = it->second(e); });
  runPosted();
  return handled;
}

int Runtime::addKeyListener(KeyListener l) {
  int id = nextListenerId_++;
  keyListeners_.emplace_back(id, std::move(l));
  return id;
}

void Runtime::removeKeyListener(int id) {
  std::erase_if(keyListeners_, [&](auto& p) { return p.first == id; });
}

int Runtime::addWriteTroubleListener(std::function<void(const Storage::WriteTrouble&)> l) {
  int id = nextListenerId_++;
  troubleListeners_.emplace_back(id, std::move(l));
  return id;
}

void Runtime::removeWriteTroubleListener(int id) {
  std::erase_if(troubleListeners_, [&](auto& p) { return p.first == id; });
}

void Runtime::addSystemListener(std::function<void(const SystemEvent&)> l) {
  systemListeners_.push_back(std::move(l));
}

void Runtime::systemEvent(const std::string& type) {
  SystemEvent e{type};
  auto ls = systemListeners_;
  for (auto& l : ls) guard([&] { l(e); });
  runPosted();
  // A suspended app may be ended without another word: its saves go to disk now.
  if (type == "applicationSuspend" || type == "applicationExit") storage_->flush();
}

bool Runtime::networkConnection() {
  // When set, the override answers alone and no probe is made.
  if (probeOverride) return probeOverride();
  return probe_.connected(probeHost, probePort);
}

}  // namespace rt
