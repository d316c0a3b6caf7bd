// The game buttons and the ways out of the scene: MENU, the way back to a
// match lobby, the back key's exit and the posting of scores and
// achievements on the way out.
#pragma once

#include <string>

#include "game/game_part.h"

namespace tz {

class ChangeScene : public GamePart {
 public:
  explicit ChangeScene(GameVisit& visit);
  // A released game button, dispatched on its action.
  void onGameButton(GameButton& b);
  void menu();
  // The exit to the match lobby of the build.
  void matchmenu();
  void onBack();
  void GCPost();
  // The game buttons act no more.
  void leave() override;

 private:
  void clearExitFlags();
  void endGameQuestion();
  void leaveTo(const std::string& scene);
  void dropTips();
  void saveBeforeLeaving();
};

}  // namespace tz
