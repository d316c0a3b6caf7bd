/*
 * Simulates particles, each shown as an image in its emitter's group. Types hold the settings and
 * are attached to emitters with a rate and a time window; start, startOnce and stop only set
 * flags, and update() does the work, moving what is alive before it releases new particles. An
 * emitter made with removeWhenDone passes to finished_ when its run ends and stays there until its
 * last particle is gone. Particles point at their type's settings, so a type must outlive them.
 */
#include "platform/core/particles.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kGravity = 980;        // px/s^2 at weight 1
constexpr int64_t kMaxStepMs = 100;    // a stalled frame must not fling particles away
constexpr double kFirstOwed = 0.5;     // rounds a run's count: 10/s for 500 ms gives 5

float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

void Particles::createType(const std::string& name, const ParticleProps& p) {
  types_.emplace(name, p);  // an existing name keeps its settings
}

// Affects only particles released from now on, as each copies its start colour at birth.
void Particles::setTypeStartColor(const std::string& name, Color c) {
  auto it = types_.find(name);
  if (it != types_.end()) it->second.colorStart = c;
}

void Particles::createEmitter(const std::string& name, float x, float y, float rotation,
                              bool looping, Group* parent, bool removeWhenDone) {
  auto old = emitters_.find(name);
  if (old != emitters_.end()) {
    // A name stays taken while its emitter can still draw; one whose group
    // went with a purged scene is as good as gone and may be made again.
    if (old->second.group && !old->second.group->removed()) return;
    emitters_.erase(old);
  }
  Emitter e;
  e.x = x;
  e.y = y;
  e.rotation = rotation;
  e.looping = looping;
  e.removeWhenDone = removeWhenDone;
  e.group = newGroup(parent ? parent : &layer_);
  e.group->name = "particles:" + name;
  emitters_.emplace(name, std::move(e));
}

void Particles::attach(const std::string& emitter, const std::string& type, float ratePerSecond,
                       int64_t durationMs, int64_t delayMs) {
  auto it = emitters_.find(emitter);
  // Both the emitter and the type must exist already, and a type attaches only once: a later call
  // does not change its rate or times, though setRate can change the rate.
  if (it == emitters_.end() || !types_.count(type)) return;
  auto& list = it->second.attached;
  if (std::any_of(list.begin(), list.end(), [&](const Attachment& a) { return a.type == type; }))
    return;
  list.push_back({type, std::max(0.f, ratePerSecond), durationMs, std::max<int64_t>(0, delayMs)});
}

void Particles::start(const std::string& emitter) {
  auto it = emitters_.find(emitter);
  if (it == emitters_.end()) return;
  Emitter& e = it->second;
  // No clock is at hand here, so startPending leaves it to the next update to set the start time.
  // Calling this on a running emitter begins its run anew.
  e.running = true;
  e.startPending = true;
  e.elapsed = 0;
  for (auto& a : e.attached) a.owed = kFirstOwed;
}

// Asks for a single burst at the next update. The rate is then read as a count, so 12 releases 12
// particles at once, and delay and duration play no part.
void Particles::startOnce(const std::string& emitter) {
  auto it = emitters_.find(emitter);
  if (it == emitters_.end()) return;
  it->second.running = true;
  it->second.startPending = false;
  it->second.burstPending = true;
}

// Ends only the release of particles; those alive go on until they die. clear() removes them too.
void Particles::stop(const std::string& emitter) {
  auto it = emitters_.find(emitter);
  if (it == emitters_.end()) return;
  it->second.running = false;
  it->second.startPending = false;
  it->second.burstPending = false;
}

void Particles::clear(const std::string& emitter) {
  auto it = emitters_.find(emitter);
  if (it == emitters_.end()) return;
  stop(emitter);
  for (Particle& p : it->second.live)
    if (p.image) p.image->removeSelf();
  it->second.live.clear();
}

void Particles::setRate(const std::string& emitter, const std::string& type, float ratePerSecond) {
  auto it = emitters_.find(emitter);
  if (it == emitters_.end()) return;
  for (auto& a : it->second.attached)
    if (a.type == type) a.rate = std::max(0.f, ratePerSecond);
}

std::optional<Particles::EmitterView> Particles::emitter(const std::string& name) {
  auto it = emitters_.find(name);
  if (it == emitters_.end()) return std::nullopt;
  // The pointers lead into the emitter itself, so the caller moves it by writing through them.
  // They hold only while it stays in emitters_.
  return EmitterView{&it->second.x, &it->second.y, &it->second.rotation};
}

bool Particles::running(const std::string& emitter) const {
  auto it = emitters_.find(emitter);
  return it != emitters_.end() && it->second.running;
}

size_t Particles::liveParticles() const {
  size_t n = 0;
  for (const auto& [name, e] : emitters_) n += e.live.size();
  for (const auto& e : finished_) n += e.live.size();
  return n;
}

// True while update() still has something to do. An emitter that is running counts even when it
// has no particle alive.
bool Particles::moving() const {
  if (!updating_) return false;
  if (!finished_.empty()) return true;
  for (const auto& [name, e] : emitters_)
    if (e.running || e.startPending || e.burstPending || !e.live.empty()) return true;
  return false;
}

void Particles::cleanUp() {
  for (auto& [name, e] : emitters_) {
    if (e.group) e.group->removeSelf();
    e.live.clear();
  }
  for (auto& e : finished_)
    if (e.group) e.group->removeSelf();
  emitters_.clear();
  finished_.clear();
  types_.clear();
  updating_ = false;
  // With -1 the next update takes a step of 0 instead of measuring from before the clean-up.
  last_ = -1;
}

// The latest end among the attached windows, or -1 for endless as soon as one duration is 0 or
// less. Windows of 0 + 500 and 200 + 400 give 600; nothing attached gives 0.
int64_t Particles::runLength(const Emitter& e) {
  int64_t len = 0;
  for (const auto& a : e.attached) {
    if (a.duration <= 0) return -1;
    len = std::max(len, a.delay + a.duration);
  }
  return len;
}

void Particles::update(int64_t nowMs) {
  if (!updating_) return;
  // Limits movement only. After a gap of 250 ms particles move as if 100 had passed, while ages
  // and emission follow nowMs in full. A clock that went back gives a step of 0.
  int64_t step = last_ < 0 ? 0 : std::clamp<int64_t>(nowMs - last_, 0, kMaxStepMs);
  last_ = nowMs;
  float dt = float(step) / 1000.f;
  for (auto it = emitters_.begin(); it != emitters_.end();) {
    Emitter& e = it->second;
    // Moving comes before emission, so a new particle is first shown exactly where it was
    // released.
    if (!moveParticles(e, nowMs, dt)) {
      e.running = false;
      ++it;
      continue;
    }
    bool wasRunning = e.running;
    if (e.running) advanceEmission(e, nowMs);
    // Only a run that ended in this very update counts. An emitter halted by stop() stays under
    // its name even with removeWhenDone.
    if (wasRunning && !e.running && e.removeWhenDone) {
      finished_.push_back(std::move(e));
      it = emitters_.erase(it);
      continue;
    }
    ++it;
  }
  for (size_t i = 0; i < finished_.size();) {
    Emitter& e = finished_[i];
    if (!moveParticles(e, nowMs, dt) || e.live.empty()) {
      if (e.group) e.group->removeSelf();
      finished_.erase(finished_.begin() + long(i));
      continue;
    }
    ++i;
  }
}

void Particles::advanceEmission(Emitter& e, int64_t now) {
  if (e.burstPending) {
    e.burstPending = false;
    for (const auto& a : e.attached) {
      int n = int(std::lround(a.rate));
      for (int i = 0; i < n; ++i) emit(e, a.type, now);
    }
    e.running = false;
    return;
  }
  if (e.startPending) {
    e.startPending = false;
    e.startedAt = now;
    e.elapsed = 0;
    // A run with no time at all still releases its first particles.
  }
  int64_t target = now - e.startedAt;
  int64_t len = runLength(e);
  // Each pass handles one run, so a long gap can cover several. With runs of 500 ms and 1200 ms to
  // cover, a looping emitter fills 500, then 500, then 200 of the third.
  for (;;) {
    int64_t from = e.elapsed;
    int64_t to = (len >= 0) ? std::min(target, len) : target;
    for (auto& a : e.attached) {
      int64_t winStart = a.delay;
      // A duration of 0 or less leaves the window open for good.
      int64_t winEnd = a.duration <= 0 ? INT64_MAX : a.delay + a.duration;
      int64_t lo = std::max(from, winStart), hi = std::min(to, winEnd);
      bool opens = from <= winStart && winStart <= to;  // the window's first instant
      if (hi > lo || opens) {
        // Fractions are carried from frame to frame, or low rates would never release anything. At
        // 10 per second a 16 ms frame adds 0.16 to the initial 0.5, and the first particle comes
        // once 50 ms have passed.
        if (hi > lo) a.owed += double(a.rate) * double(hi - lo) / 1000.0;
        int n = int(std::floor(a.owed));
        a.owed -= n;
        for (int i = 0; i < n; ++i) emit(e, a.type, now);
      }
    }
    e.elapsed = to;
    if (len < 0 || target < len) break;
    // The run is over.
    if (!e.looping || len == 0) {
      e.running = false;
      break;
    }
    // The next run starts where the last one ended, not at `now`, so late frames do not shift the
    // rhythm.
    e.startedAt += len;
    target -= len;
    e.elapsed = 0;
    for (auto& a : e.attached) a.owed = kFirstOwed;
  }
}

void Particles::emit(Emitter& e, const std::string& type, int64_t now) {
  auto it = types_.find(type);
  if (it == types_.end()) return;
  const ParticleProps& p = it->second;
  Particle q{};
  q.type = &p;
  q.born = now;
  q.color = p.colorStart;
  float dir = (e.rotation + (frac() - 0.5f) * p.directionSpread) * kPi / 180.f;
  float speed = p.speed + frac() * p.speedVariation;
  // Angle 0 points up and 90 to the right, since y grows downwards; gravity therefore adds to vy.
  q.vx = std::sin(dir) * speed;
  q.vy = -std::cos(dir) * speed;
  q.x = e.x;
  q.y = e.y;
  if (p.emitRadius > 0) {
    // The square root spreads start points evenly over the disc when frac() is uniform; a plain
    // factor would crowd them at the centre.
    float r = p.emitRadius * std::sqrt(frac());
    float a = frac() * 2 * kPi;
    q.x += std::cos(a) * r;
    q.y += std::sin(a) * r;
  }
  q.alpha = std::clamp(p.alphaStart + frac() * p.alphaVariation, 0.f, 1.f);
  q.scale = p.scaleStart + frac() * p.scaleVariation;
  q.rotation = p.randomRotation ? frac() * p.rotationStart : p.rotationStart;
  if (!p.ignoreEmitterRotation) q.rotation += e.rotation;
  // Reverses the sine and cosine above to get the angle of flight, and replaces the rotation set
  // before. At speed 0 there is no direction, so that rotation stays.
  if (p.alignToMotion && speed != 0) q.rotation = std::atan2(q.vx, -q.vy) * 180.f / kPi;
  q.image = newImageRect(e.group.get(), p.image, p.w, p.h);
  q.image->tint = q.color;
  q.image->x = q.x;
  q.image->y = q.y;
  q.image->alpha = q.alpha;
  q.image->xScale = q.image->yScale = q.scale;
  q.image->rotation = q.rotation;
  e.live.push_back(std::move(q));
}

// Returns false only when the group is gone, which tells update() to stop the emitter or drop it
// from finished_.
bool Particles::moveParticles(Emitter& e, int64_t now, float dt) {
  if (!e.group || e.group->removed()) {
    // Its parent went (a purged scene): nothing left to draw into.
    e.live.clear();
    return false;
  }
  // An idle emitter has nothing to move: no walk up its parents either.
  if (e.live.empty()) return true;
  // The group's frame in content terms, once per frame rather than per particle.
  const Transform2D w = contentTransform(*e.group);
  // The group's origin and its two axes in content units: a particle at (x, y) lies at o + ex * x
  // + ey * y.
  const Point o{w.e, w.f}, ex{w.a, w.b}, ey{w.c, w.d};
  // Moves one particle on by a step, copies its state to the image and returns true if it should
  // go.
  auto dead = [&](Particle& q) {
    const ParticleProps& p = *q.type;
    int64_t age = now - q.born;
    if (age >= p.lifeMs) return true;
    if (dt > 0) {
      if (p.speedChange != 0) {
        // The exponential makes the result independent of the frame rate: two steps of 50 ms slow
        // a particle as much as one of 100. A speedChange of -1 leaves about 37% of the speed
        // after a second.
        float k = std::exp(p.speedChange * dt);
        q.vx *= k;
        q.vy *= k;
      }
      q.vy += kGravity * p.weight * dt;
      q.x += q.vx * dt;
      q.y += q.vy * dt;
      // Fading in is possible until the delay has passed, then fading out takes over. The sign of
      // fadeOutSpeed does not matter: 2 and -2 both take alpha from 1 to 0 in half a second.
      if (age < p.fadeOutDelayMs || p.fadeOutSpeed == 0) {
        if (p.fadeInSpeed > 0 && q.alpha < 1) q.alpha = std::min(1.f, q.alpha + p.fadeInSpeed * dt);
      } else {
        q.alpha -= std::fabs(p.fadeOutSpeed) * dt;
        if (q.alpha <= 0) return true;
      }
      q.scale += p.scaleInSpeed * dt;
      // A scaleMax of 0 means no upper limit.
      if (p.scaleMax > 0 && q.scale > p.scaleMax) q.scale = p.scaleMax;
      if (q.scale < 0) q.scale = 0;
      if (p.alignToMotion) {
        if (q.vx != 0 || q.vy != 0) q.rotation = std::atan2(q.vx, -q.vy) * 180.f / kPi;
      } else {
        q.rotation += p.rotationSpeed * dt;
      }
    }
    auto& img = *q.image;
    if (img.removed()) return true;
    img.x = q.x;
    img.y = q.y;
    img.alpha = q.alpha;
    img.xScale = img.yScale = q.scale;
    img.rotation = q.rotation;
    // Worked out afresh from the birth colour and the age, so no error builds up. Red going from
    // 0.2 to 1 is 0.6 halfway through a 2 s life; a colorChange of -0.1 per second then makes it
    // 0.5.
    if (p.colorEnd || p.colorChange != Color{0, 0, 0, 0}) {
      float t = std::clamp(float(age) / float(std::max<int64_t>(1, p.lifeMs)), 0.f, 1.f);
      Color c = q.color;
      if (p.colorEnd)
        c = {lerp(c.r, p.colorEnd->r, t), lerp(c.g, p.colorEnd->g, t), lerp(c.b, p.colorEnd->b, t),
             lerp(c.a, p.colorEnd->a, t)};
      float s = float(age) / 1000.f;
      img.tint = {std::clamp(c.r + p.colorChange.r * s, 0.f, 1.f),
                  std::clamp(c.g + p.colorChange.g * s, 0.f, 1.f),
                  std::clamp(c.b + p.colorChange.b * s, 0.f, 1.f),
                  std::clamp(c.a + p.colorChange.a * s, 0.f, 1.f)};
    }
    if (p.killOutsideScreen) {
      Point c{o.x + ex.x * q.x + ey.x * q.y, o.y + ex.y * q.x + ey.y * q.y};
      // The longer side at the current scale, so an image of 20 by 10 at scale 2 must be more than
      // 40 past an edge before it is dropped.
      float margin = std::max(p.w, p.h) * std::fabs(q.scale);
      if (c.x < -margin || c.y < -margin || c.x > sw_ + margin || c.y > sh_ + margin) return true;
    }
    return false;
  };
  auto& live = e.live;
  // Survivors are shifted down over the dead in one pass, which keeps their order; the resize then
  // cuts off the leftover tail.
  size_t keep = 0;
  for (size_t i = 0; i < live.size(); ++i) {
    if (dead(live[i])) {
      live[i].image->removeSelf();
    } else {
      if (keep != i) live[keep] = std::move(live[i]);
      ++keep;
    }
  }
  live.resize(keep);
  return true;
}

}  // namespace rt
