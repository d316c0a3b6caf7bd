// The game scene "game": makes a visit (GameVisit) and builds the board on
// create, resets the visit and picks the way into play on enter, undoes the
// wiring on exit, and drops the visit on destroy.
#pragma once

#include <memory>

#include "scene/game_visit.h"
#include "platform/core/scenes.h"

namespace tz {

class GameScene : public rt::Scene {
 public:
  explicit GameScene(App& app) : app_(app) {}
  ~GameScene() override;
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;
  void didExit() override {}
  void destroy() override;

  // The visit, from create to destroy (null outside).
  GameVisit* visit() { return visit_.get(); }

 private:
  void resetVisit();
  void takeSounds();
  void wireInput();
  void enterPlay();
  void resumeSolo();
  void firstSoloGame();
  void linkStore();
  App& app_;
  std::unique_ptr<GameVisit> visit_;
};

// The visit of the game scene on screen, or null.
GameVisit* currentGameVisit(App& app);

}  // namespace tz
