// The base of every part of the game scene: the visit it belongs to, the
// app, the part's own enter and leave, and the small timer, tween and sound
// helpers every part uses. Timers and tweens made here run on the visit's
// owner, so leaving the scene stops them.
#pragma once

#include <cstdint>
#include <functional>

#include "game/view.h"

namespace tz {

class App;
class GameVisit;

class GamePart {
 public:
  explicit GamePart(GameVisit& visit);
  GamePart(const GamePart&) = delete;
  GamePart& operator=(const GamePart&) = delete;
  virtual ~GamePart() = default;

  // The scene's enter event. A visit is built fresh for every visit, so a
  // part starts from its member defaults; here it reads what it keeps of
  // the player record.
  virtual void enter() {}
  // The scene's exit event: what the part still shows or runs goes, without
  // its close steps, and its listeners come off.
  virtual void leave() {}

 protected:

  void after(int64_t ms, std::function<void()> fn);
  void tween(const rt::ObjectPtr& o, rt::Tween t);
  void fadeTo(const rt::ObjectPtr& o, float from, float to, int64_t ms);
  void play(const rt::SoundHandle& s, int channel = 0, int loops = 0);

  GameVisit& g;
  App& app;
};

}  // namespace tz
