// The new-high-score notice of the module topSpin: "Congratulations!", the
// payout, five firework bursts and OK, armed with the last burst. TopSpin's
// showHighScore and closeCongrats call here; its objects and the bursts'
// timers die with it.
#pragma once

#include <random>
#include <string>

#include <cstdint>

#include "store/top_spin.h"

namespace tz {

class HighScoreNotice {
 public:
  explicit HighScoreNotice(App& app) : app_(app) {}
  // Opens the notice (one at a time); OK removes it and runs onOK, the back
  // key removes it and runs onBack.
  void show(int64_t score, Step onOK, Step onBack);
  // Removes it without running onOK.
  void close();
  bool isOpen() const;

 private:
  struct Shown {
    rt::GroupPtr group;
    rt::SheetPtr sheet;
    rt::ButtonPtr ok;
    std::shared_ptr<rt::Text> okLabel;
    rt::OwnerId owner = 0;
    rt::OwnerId sceneOwner = 0;  // the owner of the scene it was opened over (0: none)
    rt::SoundHandle sound;
    Step onOK;
    bool okActive = false;
    int burstsFired = 0;
    uint64_t entry = 0;  // its entry on the overlay stack
  };
  void buildMessage(Shown& n, int64_t score);
  void addOK(const std::shared_ptr<Shown>& n);
  void placeFireworks(Shown& n);
  void burst(const std::weak_ptr<Shown>& weak, int k);
  App& app_;
  std::shared_ptr<Shown> notice_;
};

// Burst k (1..5) fires this many ms after the notice opens.
inline constexpr int64_t kBurstAt[6] = {0, 0, 100, 400, 650, 1000};

// The fireworks' looks, shared with the match winner's fireworks.
namespace fireworks {
struct Burst {
  float dx, dy;
};
// Burst k's offset from the screen centre.
inline constexpr Burst kBursts[6] = {{0, 0}, {-170, -120}, {160, 30}, {120, -100}, {-120, 50}, {-40, -50}};
rt::ParticleProps starsAndSmoke();
rt::ParticleProps explosion();
rt::Color brightColor(std::minstd_rand& eng);
std::string emitterName(int k);
}  // namespace fireworks

}  // namespace tz
