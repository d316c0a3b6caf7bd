// The game scene "game": makes a visit (GameVisit) and builds the board on
// create (every visit: the scene left is purged, so each visit starts from
// the parts' member defaults), lets every part read the player record and
// picks the way into play on enter, has every part leave on exit, and drops
// the visit on destroy.
#pragma once

#include <memory>

#include "game/game_visit.h"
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
  void enterApp();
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
// Registers the game scene "game" with the scene manager.
void registerGameScene(App& app);

}  // namespace tz
