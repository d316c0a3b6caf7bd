#include "game/solo_save.h"

#include <algorithm>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "store/shop.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz {

using nlohmann::json;

// A match's word is saved with the match, unless its gems turn first.
SoloSave::SoloSave(GameVisit& visit) : GamePart(visit) {
  g.events.boardDealt.on(OnBoardDealt::Save, [this] { saveTileSet(); });
  g.events.wordAccepted.on(OnWordAccepted::Save, [this](const WordAccepted& a) {
    if (!a.inMatch || a.gemsTurning) saveTileSet();
  });
}

void SoloSave::loadTileSet() {
  // A save that failed left the player's board in memory only: the file is
  // older and would give back used words and spent seconds.
  if (g.run.tileSetUnsaved) {
    app.log("tileSet.json: the last save failed; the board in memory is kept");
    return;
  }
  g.tileSet = TileSetRecord{};
  rt::LoadResult r = app.rt.storage().load("tileSet.json");
  if (!r.ok()) {
    app.rt.log().line(r.status == rt::LoadStatus::Missing
                          ? "tileSet.json missing: starting from a new board"
                          : "tileSet.json unreadable (" + r.error + "): starting from a new board");
    return;
  }
  if (!r.value.is_object() ||
      !validBoard(r.value.value("CLTT", json()), r.value.value("CCB", json()))) {
    app.rt.log().line("tileSet.json holds no sound board: starting from a new board");
    return;
  }
  from_json(r.value, g.tileSet);
  // The board as dealt feeds the top-list reports; keep it sound too.
  if (!validBoard(g.tileSet.CLTTN, g.tileSet.CCBN)) {
    g.tileSet.CLTTN = g.tileSet.CLTT;
    g.tileSet.CCBN = g.tileSet.CCB;
  }
}

void SoloSave::saveTileSet() {
  // A board not dealt or resumed in this visit has nothing of its own to save.
  if (!g.word.initTiles() || !g.userStats.tileReady()) return;
  TileSetRecord& r = g.tileSet;
  r.CPO = g.coins.currentPayout();
  r.CMSG = g.showMessage.savedLine();
  r.CWC = g.word.validCount();
  r.CWT = g.word.usedWords();
  r.CGS = true;
  r.CLTT = g.board.letterList();
  r.CCB = g.board.gemList();
  r.MT = g.soloGame.time();
  g.run.saveTileSet(app);
}

// The used words are a copy of the record's, never more than it counts.
void SoloSave::resumeCounters() {
  TileSetRecord& r = g.tileSet;
  g.coins.setPayout(r.CPO);
  const size_t n = size_t(std::clamp<int64_t>(r.CWC, 0, int64_t(r.CWT.size())));
  g.word.resume(r.CWC, {r.CWT.begin(), r.CWT.begin() + ptrdiff_t(n)});
}

// The board; an unsound one is never put on the tiles.
void SoloSave::resumeBoard() {
  TileSetRecord& r = g.tileSet;
  const bool sound = validBoard(r.CLTT, r.CCB);
  if (!sound) app.log("tileSet.json: unsound board at resume; tiles left as they are");
  for (int i = 1; i <= kTileCount; ++i) {
    const Tile& t = g.board.tile(i);
    if (t.tile) t.tile->setFrame(1);
    g.board.select(i, false);
    if (sound) {
      g.board.setLetter(i, r.CLTT[i - 1]);
      g.board.setCombo(i, r.CCB[i - 1]);
    }
  }
}

void SoloSave::resumeTileSet() {
  g.touchGroup.endTouchNow();
  resumeCounters();
  resumeBoard();
  g.btn.powerUp.isActive = true;
  g.events.boardPutBack.emit();
  fadeTo(g.gfx.coinsGroup, 0, 1, 1500);
  fadeTo(g.gfx.payoutGroup, 0, 1, 1500);
  fadeTo(g.gfx.dotGroup, 0, 1, 1500);
  g.showMessage.putBackLine(g.tileSet.CMSG);
  g.wordInput.forgetTrace();
  // A board with coins on it fades in; an untouched one spins in again.
  if (g.coins.currentPayout() > 0) {
    for (int i = 1; i <= kTileCount; ++i) {
      fadeTo(g.board.tile(i).combo, 0, 0.85f, 1500);
      fadeTo(g.board.tile(i).letter, 0, 1, 1500);
    }
  } else {
    g.run.special = true;
    g.spinGroup.spinBoard();
  }
  g.soloGame.setTime(g.tileSet.MT);
  g.soloGame.clockIntro(IntroClock::Solo);
}

}  // namespace tz
