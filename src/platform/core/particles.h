// Particle effects: named types from property sets, named emitters, types
// attached to emitters at a rate for a duration after a delay.
// Names are unique: creating what exists leaves what exists; operations on a
// missing name do nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/display.h"

namespace rt {


// Speeds in px/s; directions in degrees, 0 straight up, 90 to the right,
// the spread centred on the emitter's rotation; times in ms.
struct ParticleProps {
  std::string image;
  float w = 10, h = 10;
  int64_t lifeMs = 1000;
  float speed = 0, speedVariation = 0;  // start speed plus a random extra up to the variation
  float speedChange = 0;                // share of the speed gained per s (-0.5: loses half a second)
  float directionSpread = 0;            // degrees around the emitter's direction
  float alphaStart = 1, alphaVariation = 0;
  float fadeInSpeed = 0;                // alpha per s, up to 1, until the fade-out begins
  float fadeOutSpeed = 0;               // alpha lost per s (sign ignored) after the delay
  int64_t fadeOutDelayMs = 0;
  float scaleStart = 1, scaleVariation = 0;
  float scaleInSpeed = 0, scaleMax = 0;  // 0: no largest scale
  float weight = 0;                      // downward pull of 980 * weight px/s^2
  float rotationStart = 0;
  bool randomRotation = false;           // random start rotation up to rotationStart
  float rotationSpeed = 0;               // degrees/s
  bool alignToMotion = false;
  float emitRadius = 0;                  // emitted from a circle of this radius
  bool killOutsideScreen = true;
  bool ignoreEmitterRotation = true;     // the particle's own turn ignores the emitter's
  Color colorStart = {1, 1, 1, 1};
  std::optional<Color> colorEnd;         // tint at the end of life (none: colorStart throughout)
  Color colorChange = {0, 0, 0, 0};      // added to the tint per s (after colorEnd), kept in [0, 1]
};

struct Particle {
  float x, y, vx, vy, alpha, scale, rotation;
  int64_t born;
  Color color;                // tint at birth
  const ParticleProps* type;  // lives as long as the particle (both go in cleanUp)
  std::shared_ptr<ImageRect> image;
};

// Particles are image rects in their emitter's group, so the renderer draws
// them with everything else; they go at the end of their life or when they
// leave the screen. Motion draws from a generator of its own, so effects never
// shift the game's random sequence (and the app's generator may be replaced).
class Particles {
 public:
  Particles(Group& defaultLayer, float screenW, float screenH)
      : layer_(defaultLayer), sw_(screenW), sh_(screenH) {}
  void createType(const std::string& name, const ParticleProps& p);
  bool hasType(const std::string& name) const { return types_.count(name) > 0; }
  void setTypeStartColor(const std::string& name, Color c);
  // Emitters point straight up at rotation 0 (degrees, clockwise). Its
  // particles live in a group of its own inserted into parent (default: the
  // layer given at construction); x, y are in that parent's frame. With
  // removeWhenDone a run that ends (not looping) deletes the emitter's name;
  // its particles in flight fly on. An emitter whose parent was removed no
  // longer holds its name.
  void createEmitter(const std::string& name, float x, float y, float rotation, bool looping,
                     Group* parent = nullptr, bool removeWhenDone = false);
  bool hasEmitter(const std::string& name) const { return emitters_.count(name) > 0; }
  void attach(const std::string& emitter, const std::string& type, float ratePerSecond,
              int64_t durationMs, int64_t delayMs = 0);
  // Runs from the next frame: each attached type emits at its rate for its
  // duration after its delay; a running one starts afresh.
  void start(const std::string& emitter);
  // One burst on the next frame: each attached type releases its rate's number
  // of particles at once; then the emitter stops.
  void startOnce(const std::string& emitter);
  void stop(const std::string& emitter);  // particles in flight fly on
  // Stops the emitter and takes its particles in flight off the screen.
  void clear(const std::string& emitter);
  void setRate(const std::string& emitter, const std::string& type, float ratePerSecond);
  struct EmitterView {
    float* x;
    float* y;
    float* rotation;
  };
  // Fetch an emitter to move it; nullopt when missing. The pointers hold until
  // the emitter is deleted (cleanUp, or its own removal when done).
  std::optional<EmitterView> emitter(const std::string& name);
  bool running(const std::string& emitter) const;
  size_t liveParticles() const;
  void startUpdate() {
    if (!updating_) last_ = -1;
    updating_ = true;
  }
  void stopUpdate() { updating_ = false; }
  bool updating() const { return updating_; }
  // True while an update would move or emit something.
  bool moving() const;
  void cleanUp();  // deletes every particle, type and emitter, stops the update
  // One frame of motion (when updating).
  void update(int64_t nowMs);

 private:
  struct Attachment {
    std::string type;
    float rate;
    int64_t duration, delay;  // duration <= 0: as long as the emitter runs
    double owed = 0;          // particles due but not yet emitted
  };
  struct Emitter {
    float x, y, rotation;
    bool looping;
    bool running = false;
    bool startPending = false;  // start() asked; the run begins on the next frame
    bool burstPending = false;  // startOnce() asked
    bool removeWhenDone = false;
    int64_t startedAt = 0;
    int64_t elapsed = 0;        // ms into the current run
    std::vector<Attachment> attached;
    GroupPtr group;
    std::vector<Particle> live;
  };
  void emit(Emitter& e, const std::string& type, int64_t now);
  void advanceEmission(Emitter& e, int64_t now);
  // False when the particles' group is gone (nothing left to draw into).
  bool moveParticles(Emitter& e, int64_t now, float dt);
  static int64_t runLength(const Emitter& e);  // -1: endless
  float frac() { return std::uniform_real_distribution<float>(0.f, 1.f)(eng_); }
  Group& layer_;
  float sw_, sh_;
  std::map<std::string, ParticleProps> types_;
  std::map<std::string, Emitter> emitters_;
  std::vector<Emitter> finished_;  // deleted emitters whose particles still fly
  bool updating_ = false;
  int64_t last_ = -1;
  std::minstd_rand eng_{20260101};
};

}  // namespace rt
