#include "game/game_scene.h"

#include "extras/tips.h"
#include "match/stats.h"
#include "store/shop.h"
#include "store/top_spin.h"
#include "game/game_board.h"
#include "game/get_tiles.h"
#include "game/score_fx.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/solo_save.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

GameScene::~GameScene() = default;

void GameScene::create(rt::Group& view) {
  visit_ = std::make_unique<GameVisit>(app_, app_.module<GameRunState>(), owner());
  visit_->board.createGameBoard(view);
}

// What the app keeps for the scene starts clear.
void GameScene::enterApp() {
  app_.rt.particles().startUpdate();
}

// Sound handles, all empty while sound effects are off.
void GameScene::takeSounds() {
  const bool sfx = app_.data.SFX;
  auto take = [&](const char* name) -> rt::SoundHandle {
    if (!sfx) return nullptr;
    auto it = app_.sceneState.sounds.find(name);
    return it == app_.sceneState.sounds.end() ? nullptr : it->second;
  };
  Sounds& s = visit_->sounds;
  s.goodWordAudio = take("goodWordAudio");
  s.usedWordAudio = take("usedWordAudio");
  s.badWordAudio = take("badWordAudio");
  s.spinAudio = take("spinAudio");
  s.comboAudio = take("comboAudio");
  s.bonusAudio = take("bonusAudio");
  s.multiAudio = take("multiAudio");
  s.treasureAudio = take("treasureAudio");
  s.poAudio = take("poAudio");
  s.buyAudio = take("buyAudio");
  s.starAudio = take("starAudio");
  s.tingAudio = take("tingAudio");
  s.boostAudio = take("boostAudio");
  s.fireworksAudio = take("fireworksAudio");
  s.lossAudio = take("lossAudio");
  s.tadaAudio = take("tadaAudio");
  s.bigAudio = take("bigAudio");
}

// The blocker, then the buttons and their icons over it; the board's
// listeners on; the outer zones on top.
void GameScene::wireInput() {
  GameVisit& g = *visit_;
  g.raiseButtons();
  if (g.gfx.blockTouch)
    g.gfx.blockTouch->setTouchListener(
        [&g](rt::TouchEvent& e) { return g.touchGroup.blockTouch(e); });
  g.wordInput.attach();
  for (int k = 1; k <= 4; ++k)
    if (g.board.outerZone(k).rect) g.board.outerZone(k).rect->toFront();
}

// A saved solo board comes back, behind the prompt its game asks for.
void GameScene::resumeSolo() {
  GameVisit& g = *visit_;
  PlayerRecord& data = app_.data;
  g.txt.noBackKey = false;
  if (data.SP < 1) {
    data.SP = 0;
    g.showMessage.help([&g] { g.soloSave.resumeTileSet(); });
  } else {
    g.scoreFx.pcCreate();
    const Step resume = [&g] { g.soloSave.resumeTileSet(); };
    switch (getTiles::startPrompt(data.SP, data.NTS, data.GF2)) {
      case getTiles::StartPrompt::Boost:
        g.showMessage.boost(nullptr);
        break;
      case getTiles::StartPrompt::Review:
        g.showMessage.reviewRequest(resume);
        break;
      case getTiles::StartPrompt::Board:
        resume();
        break;
    }
  }
  g.word.markDealt();
}

// No saved board: the help pages, then a new board.
void GameScene::firstSoloGame() {
  GameVisit& g = *visit_;
  g.txt.noBackKey = false;
  g.txt.helpAtStart = true;
  App& app = app_;
  g.showMessage.help([&app, &g] {
    g.txt.backKeyTapped = false;
    if (app.data.SP < 1) app.data.SP = 0;
    g.getTiles.setupTiles();
    if (g.gfx.messageGroup) g.gfx.messageGroup->alpha = 1;
    for (GameButton* b : g.btn.all()) b->isActive = false;
  });
}

void GameScene::enterPlay() {
  GameVisit& g = *visit_;
  if (app_.storeBuild.hasMatches() && app_.myMatch.isMatch) {
    g.matchGame.enterMatch();
  } else if (g.tileSet.CGS && validBoard(g.tileSet.CLTT, g.tileSet.CCB)) {
    resumeSolo();
  } else {
    firstSoloGame();
  }
}

// What the store reads and writes of the live solo board.
void GameScene::linkStore() {
  GameVisit& g = *visit_;
  GameLink link;
  link.readTimes = [&g](int64_t& left, int64_t& given) {
    if (g.hasLeft() || g.matchGame.isOn || !g.word.initTiles()) return false;
    left = g.soloGame.time();
    given = g.tileSet.MMT;
    return true;
  };
  link.writeTimes = [&g, &app = app_](int64_t left, int64_t given) {
    if (g.hasLeft()) return;
    g.soloGame.setTime(left);
    g.tileSet.MT = left;
    g.tileSet.MMT = given;
    g.run.saveTileSet(app);
  };
  link.boardReady = [&g] { return !g.hasLeft() && g.userStats.tileReady(); };
  link.placeS = PowerUp::tileSStep(app_);
  app_.module<Shop>().linkGame(std::move(link));
}

void GameScene::enter() {
  enterApp();
  visit_->enterParts();
  takeSounds();
  wireInput();
  linkStore();
  enterPlay();
  if (app_.flags.isAndroid && app_.rt.gameNetwork().isConnected()) app_.GNInit = true;
}

void GameScene::exit() {
  GameVisit& g = *visit_;
  // Clocks and the match room stop, listeners come off, and whatever a part
  // still shows goes without its close steps.
  g.leaveParts();
  // Nothing of this visit may tick on after it.
  g.leave();
  app_.module<Shop>().unlinkGame();
  app_.module<Shop>().dropHour();  // a late hour is still granted, into the file
  if (app_.module<Shop>().shopOpen) app_.module<Shop>().closeGems();
  app_.rt.cancelOwner(owner());
  // The tutorial sits above every scene; it goes with this one.
  if (app_.module<Tips>().isOpen()) app_.module<Tips>().removeTips();
  app_.rt.particles().cleanUp();
  // Also when nothing is up: a download still waiting is dropped.
  app_.module<TopSpin>().closeChoice();
}

// The visit and every handle it holds go with the view.
void GameScene::destroy() { visit_.reset(); }

GameVisit* currentGameVisit(App& app) {
  auto* s = dynamic_cast<GameScene*>(app.rt.scenes().currentScene());
  return s ? s->visit() : nullptr;
}

void registerGameScene(App& app) {
  app.rt.scenes().define("game", [&app] { return std::make_unique<GameScene>(app); });
}

}  // namespace tz
