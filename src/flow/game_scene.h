// The game scene "game": builds the board on create, resets the state of a
// visit and picks the way into play on enter, and lets go of everything on
// exit.
#pragma once

#include "board/game.h"
#include "platform/scenes.h"

namespace tz {

class GameScene : public rt::Scene {
 public:
  explicit GameScene(App& app) : app_(app) {}
  void create(rt::Group& view) override;
  void enter() override;
  void exit() override;
  void didExit() override {}
  void destroy() override {}

 private:
  App& app_;
};

// Fills every step of the scene's tables (board, words and flow).
void initGameModules(App& app, GameModules& g);

}  // namespace tz
