#include "game/get_tiles.h"

#include <cmath>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/show_message.h"
#include "game/solo_game.h"
#include "game/touch_group.h"
#include "shell/app.h"

namespace tz {

using nlohmann::json;
using getTiles::Board;

GetTiles::GetTiles(GameVisit& visit) : GamePart(visit) {
  g.events.boardWanted.on(OnBoardWanted::Deal, [this] { setupTiles(); });
}

MatchSetRecord& GetTiles::newAppleMatch() {
  getTiles::resetAppleSet(g.matchSet);
  getTiles::dealMatch(g.matchSet, app.rt.random());
  return g.matchSet;
}

MatchSetRecord& GetTiles::newGoogleMatch() {
  getTiles::resetGoogleSet(g.matchSet);
  getTiles::dealMatch(g.matchSet, app.rt.random());
  return g.matchSet;
}

void GetTiles::putBoard(const std::vector<int>& letters, const std::vector<int>& gems) {
  for (int i = 1; i <= kTileCount && size_t(i) <= letters.size() && size_t(i) <= gems.size(); ++i) {
    g.board.setLetter(i, letters[size_t(i - 1)]);
    g.board.setCombo(i, gems[size_t(i - 1)]);
  }
}

void GetTiles::startBoard() {
  g.soloGame.removeIntro();
  g.touchGroup.endTouchNow();
  g.spinGroup.spinBoard();
  g.showMessage.updateCoins();
  g.showMessage.updateDots();
  setClock();
  g.soloGame.clockIntro(IntroClock::Solo);
}

void GetTiles::setClock() {
  g.tileSet.MMT = 120;
  g.tileSet.MT = 120;
  g.soloGame.setTime(120);
}

void GetTiles::showBoardAndButtons() {
  g.localGroup.setAlpha(1);
  if (g.board.tileGroup()) g.board.tileGroup()->alpha = 1;
  for (GameButton* b : g.btn.all())
    if (b->button) b->button->alpha = 1;
  for (auto& icon : {g.gfx.spin, g.gfx.powerUp, g.gfx.showStats, g.gfx.menu})
    if (icon) icon->alpha = 1;
}

// The new game is counted: SP becomes the next whole number.
void GetTiles::countGame() {
  double sp = app.data.SP;
  if (sp < 1) sp = 0;
  app.data.SP = sp + 1;
}

// Charges the boost chosen for this board; returns the wild gem's tile (0: none).
int GetTiles::chargeBoost() {
  PlayerRecord& data = app.data;
  rt::Random& rnd = app.rt.random();
  // The balance may have fallen since the boost was picked: no boost then,
  // and no balance below 0.
  auto charge = [&](int nts) {
    const int64_t gems = TopSpin::boostPrice(nts);
    if (data.GLD < gems) {
      data.NTS = 0;
      return false;
    }
    data.NTS = nts;
    data.GLD = data.GLD - gems;
    return true;
  };
  int wildTile = 0;
  switch (app.boost) {
    case Boost::Double:
      charge(3);
      break;
    case Boost::Pair:
      charge(4);
      break;
    case Boost::Wild:
      if (charge(5)) {
        const int row = int(rnd.range(1, 2));
        wildTile = row == 1 ? int(rnd.range(7, 9)) : int(rnd.range(12, 14));
      }
      break;
    case Boost::None:
      break;
  }
  app.boost = Boost::None;
  return wildTile;
}

// Every tile unlit, unselected, hidden.
void GetTiles::clearTiles() {
  for (int i = 1; i <= kTileCount; ++i) {
    const Tile& t = g.board.tile(i);
    if (t.tile) t.tile->setFrame(1);
    g.board.select(i, false);
    if (t.combo) t.combo->alpha = 0;
    if (t.letter) t.letter->alpha = 0;
  }
}

void GetTiles::dealRandom(int wildTile) {
  TileSetRecord& ts = g.tileSet;
  Board b = getTiles::dealTiles(app.rt.random(), vowelSet_, wildTile);
  ts.CLTT = ts.CLTTN = getTiles::toList(b.letters);
  ts.CCB = ts.CCBN = getTiles::toList(b.gems);
  ts.MPO = 0;
  putBoard(ts.CLTT, ts.CCB);
}

// A TOP boost plays the downloaded board once; without one, the saved board.
void GetTiles::dealTopBoard() {
  TileSetRecord& ts = g.tileSet;
  rt::LoadResult r = app.rt.storage().load("newSet.json");
  if (r.ok() && getTiles::usableTopBoard(r.value)) {
    from_json(json{{"CLTT", r.value["CLTT"]}, {"CCB", r.value["CCB"]}}, ts);
    ts.CLTTN = ts.CLTT;
    ts.CCBN = ts.CCB;
    int64_t mpo = 0;
    auto it = r.value.find("MPO");
    ts.MPO = it != r.value.end() && readCoins(*it, mpo) ? mpo : 0;
  } else {
    app.rt.log().line(r.ok() ? "newSet.json holds no usable top board: playing the saved board"
                             : "newSet.json missing: playing the saved board");
  }
  putBoard(ts.CLTT, ts.CCB);
  // Used once: consumed in the step that deals it, so it lands with the deal.
  if (!app.rt.storage().save("newSet.json", getTiles::consumedTopBoard()))
    app.rt.log().line("newSet.json: could not write the consumed board");
}

// The first six games play fixed boards, unboosted.
void GetTiles::dealFixed() {
  TileSetRecord& ts = g.tileSet;
  const int64_t SP = int64_t(app.data.SP);
  const Board& b = getTiles::fixedBoard(int(app.rt.random().range(3 * SP - 2, 3 * SP)));
  ts.CLTT = ts.CLTTN = getTiles::toList(b.letters);
  ts.CCB = ts.CCBN = getTiles::toList(b.gems);
  ts.MPO = 0;
  app.data.NTS = 0;
  app.data.SV = false;
  putBoard(ts.CLTT, ts.CCB);
}

void GetTiles::promptThenStart() {
  const Step start = [this] { startBoard(); };
  switch (getTiles::startPrompt(app.data.SP, app.data.NTS, app.data.GF2)) {
    case getTiles::StartPrompt::Boost:
      g.showMessage.boost(start);
      break;
    case getTiles::StartPrompt::Review:
      g.showMessage.reviewRequest(start);
      break;
    case getTiles::StartPrompt::Board:
      start();
      break;
  }
}

void GetTiles::setupTiles() {
  PlayerRecord& data = app.data;
  g.soloGame.removeIntro();
  data.SP = std::floor(data.SP);
  showBoardAndButtons();
  g.events.boardDealing.emit();
  for (auto& grp : {g.gfx.coinsGroup, g.gfx.payoutGroup, g.gfx.dotGroup})
    if (grp) grp->alpha = 1;
  g.btn.powerUp.isActive = true;
  g.userStats.setTileReady(true);
  g.coins.setPayout(0);
  countGame();
  const int64_t SP = int64_t(data.SP);
  data.PO = json::array({0, 0, 0});
  data.POM = json::array({0, 0, 0});
  g.word.newBoard();
  g.wordInput.forgetTrace();
  const int wildTile = chargeBoost();
  const BoardKind kind = boardKind(data.NTS);
  clearTiles();
  if (!isTopBoard(kind))
    dealRandom(kind == BoardKind::Wild ? wildTile : 0);
  else if (SP > 6)
    dealTopBoard();
  data.SV = true;
  if (SP < 7) dealFixed();
  g.run.special = true;
  // The new board is on disk with its own clock before any prompt shows (a
  // rating request may send the player away for good), in one step with the
  // record that counted it and paid its boost.
  setClock();
  g.events.boardDealt.emit();  // the board saved, with its clock
  app.saveData();
  promptThenStart();
  app.module<ShowAds>().nextActionNone();
}

}  // namespace tz
