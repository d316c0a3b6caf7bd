/*
 * Counts down a solo board's clock and decides what happens when it reaches zero. showOver is the
 * junction: after a bought hour the board goes on, with seconds left the player is asked, and
 * otherwise the extend screen opens or the game ends. The seconds left live in time_ and are
 * copied to MT of the board's record, while MMT sums up the time granted by extensions. While
 * extendOn is set, steps given to runOrPark wait in a queue, and they run after an extension or a
 * bought hour has brought the board back. The clock's intro animation, which ends by starting the
 * solo or the match clock, is here too.
 */
#include "game/solo_game.h"

#include <vector>

#include "game/game_visit.h"
#include "game/game_events.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "game/coins.h"
#include "game/game_board.h"
#include "game/show_award.h"
#include "game/spin.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/key_handler.h"
#include "game/power_up.h"
#include "game/show_message.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

const char* kStoreUnavailable = "Store is not available\nat this time. Please\ntry again later.";

}  // namespace

SoloGame::SoloGame(GameVisit& visit) : GamePart(visit) {
  g.events.boardDealing.on(OnBoardDealing::Parked, [this] { dropParked(); });
  // Outside a match the clock stands while the statistics are shown, and the seconds left are
  // written to the record and to disk. A match is left alone.
  g.events.statsShown.on(OnStatsShown::Clock, [this](const StatsShown& s) {
    if (s.inMatch) return;
    pauseTimer();
    g.tileSet.MT = time();
    g.run.saveTileSet(app);
  });
  g.events.wordAccepted.on(OnWordAccepted::Offers, [this](const WordAccepted& a) {
    if (!a.inMatch) promptsAndOffers(a.count);
  });
}

// The prompts and the S-tile offer after a valid word (solo games only).
void SoloGame::promptsAndOffers(int64_t n) {
  const bool gf1 = app.data.GF1;
  const int64_t t = time();
  // The gift needs GF1 unset, at least 17 words, fewer than 1000 gems and more than 60 seconds
  // left. With 45 seconds at word 17 nothing is given, but GF1 stays unset and word 18 tries
  // again. The return also skips the S-tile offer, so the two cannot meet on one word.
  if (!gf1 && n >= 17 && n != 20 && n != 25 && n != 30 && app.data.GLD < 1000) {
    if (t > 60) g.showMessage.giftPowerup();
    return;
  }
  if ((n == 89 || n == 189) && gf1) {
    if (t > 60) g.showMessage.tryPowerup();
    return;
  }
  // True at 98, 198, 298, 398, 498 and 598. At 698 the upper limit stops it.
  const bool offerCount = n % 100 == 98 && n >= 98 && n <= 598;
  // The network probe blocks, so it is tested last.
  if (offerCount && t > 60 && app.flags.isIAP && !app.myIAP.validProducts.empty() &&
      app.myDevice.networkConnection && app.myDevice.networkConnection()) {
    // The clock stands while the offer is open, and the callback passed to the shop starts it
    // again.
    pauseTimer();
    app.module<Shop>().offerTileS(g.hold([this] { resumeTimer(); }), PowerUp::tileSStep(app),
                          g.localGroup.group);
  }
}

// An empty step is ignored. Others run at once, or wait in order of arrival while the extend
// screen, or the store opened in its place, is up.
void SoloGame::runOrPark(Step s) {
  if (!s) return;
  if (extendOn)
    nextAction_.push_back(std::move(s));
  else
    s();
}

void SoloGame::runParked() {
  // The queue is emptied before the first step runs. A step that parks another one then adds to
  // the fresh queue and not to the one being walked.
  std::deque<Step> q;
  q.swap(nextAction_);
  for (auto& s : q)
    if (s) s();
}

// Does not look for a timer that is already running. Two of them would take two seconds off per
// second, and the id of the first would be lost, so a restart cancels first.
void SoloGame::startTimer() {
  if (g.hasLeft()) return;
  timerOn_ = true;
  checkTime = app.rt.timers().start(1000, [this](const rt::TimerEvent&) { checkNow(); }, 0, g.owner);
}

// Zeroing the id makes a repeated call harmless.
void SoloGame::cancelTimer() {
  timerOn_ = false;
  if (checkTime) app.rt.timers().cancel(checkTime);
  checkTime = 0;
}

// The timer itself keeps firing. checkNow then neither counts nor ends the game, it only redraws
// the digits.
void SoloGame::pauseTimer() { timerOn_ = false; }

// Lifts a pause and no more. After cancelTimer there is no timer left to tick, and startTimer is
// needed. The text is made opaque because showTime skips a faded one.
void SoloGame::resumeTimer() {
  if (timerOn_) return;
  timerOn_ = true;
  if (g.txt.timeLeft) g.txt.timeLeft->alpha = 1;
}

void SoloGame::checkNow() {
  // The end comes one tick after zero is shown: from 2 the ticks give 1, then 0, and the third one
  // ends the game. The last second is thus played in full.
  if (time_ > 0 && timerOn_) {
    --time_;
  } else if (timerOn_) {
    // Switched off before showOver, and the zero is saved first, since showOver reads the record
    // back from the file.
    timerOn_ = false;
    time_ = 0;
    g.tileSet.MT = 0;
    g.run.saveTileSet(app);
    if (app.rt.scenes().current() == "game") showOver();
  }
  // showOver may have changed time_ from the record, so the digits are drawn after it.
  showTime();
}

void SoloGame::showTime() {
  const TextPtr& t = g.txt.timeLeft;
  // A text that is faded or fading is not rewritten, nor is one on a scene that the back key is
  // already leaving.
  if (!t || t->alpha < 0.999f || g.txt.onBackCalled) return;
  t->setText(clockText(time_));
  t->anchorX = 1;  // right end inside the payout strip
  t->x = g.screen.W / 2 + 229;
}

// The board back in play after the end question's NO or a bought hour.
void SoloGame::resumeAfterQuestion() {
  app.popup().closeYesNo();
  if (g.gfx.dotGroup) g.gfx.dotGroup->alpha = 1;
  g.touchGroup.showAll();
  // A clock that still ticks is replaced, not doubled.
  cancelTimer();
  startTimer();
  showTime();  // the new time at once, not a second later
}

// The file may hold seconds that the store's hour added; a record whose
// last save failed is newer than the file and stays.
void SoloGame::reloadRecord() {
  if (g.run.tileSetUnsaved) return;
  rt::LoadResult r = app.rt.storage().load("tileSet.json");
  if (r.ok() && r.value.is_object()) {
    // The file is read into a separate record, so one that fails the board check leaves the record
    // in memory untouched.
    TileSetRecord fresh;
    from_json(r.value, fresh);
    if (validBoard(fresh.CLTT, fresh.CCB))
      g.tileSet = fresh;
    else
      app.log("tileSet.json: unsound board on reload; the record in memory is kept");
  } else {
    app.log("tileSet.json: not readable at the end of the clock; the record in memory is kept");
  }
}

// Clears what a trace cut off by the clock leaves on screen. Only hiding is done here:
// resumeAfterQuestion makes the dots visible again if play goes on.
void SoloGame::clearTraceEffects() {
  if (g.board.liner()) g.board.liner()->alpha = 0;
  if (g.gfx.dotGroup) g.gfx.dotGroup->alpha = 0;
  g.showAward.stopTraceSound(true);
  auto& parts = app.rt.particles();
  for (int i = 1; i <= kTileCount; ++i) {
    if (g.txt.numX[i]) g.txt.numX[i]->alpha = 0;
    if (g.gfx.numX[i]) g.gfx.numX[i]->alpha = 0;
    // Tiles count from 1, and the emitter's name carries the number, so tile 7 has "STAR_7". A
    // tile without an emitter is passed over.
    const std::string e = "STAR_" + std::to_string(i);
    if (parts.hasEmitter(e)) {
      parts.stop(e);
      parts.setRate(e, "Twinkle", 38);
    }
  }
}

void SoloGame::showOver() {
  const bool iap = app.flags.isIAP;
  // Reached from the clock, and from the store when it closes. The clock is stopped first so that
  // no tick arrives while a question or the screen is up.
  cancelTimer();
  if (iap) app.module<Shop>().dropHour();
  reloadRecord();
  // Taken after the reload, because a bought hour reaches the game through the file. This value
  // decides between asking and the extend screen.
  time_ = g.tileSet.MT;
  if (g.showMessage.giftOn()) g.showMessage.closeGift();
  g.showMessage.dropTry();
  clearTraceEffects();
  g.touchGroup.hideAll();
  // bought60min has three states: unset when no purchase is in play, false from the moment buyHour
  // starts one, and true when it went through. Only the last skips the question.
  if (iap && app.myIAP.bought60min == true) {
    after(10, [this] {
      app.myIAP.bought60min.reset();
      resumeAfterQuestion();
      // Parked steps come last, when the board is back and the clock is running.
      runParked();
    });
  } else if (time_ > 0) {
    // With time left, YES ends the game for good and NO puts the board back in play with a new
    // timer.
    app.popup().YesNo.show(260, 200, "Are you sure you want to end this game?", 1,
                           g.hold([this] { endNow(); }), g.hold([this] { resumeAfterQuestion(); }));
  } else if (iap) {
    app.myIAP.bought60min.reset();
    createScreen();
  } else if (g.tileSet.MMT < 2100) {
    // Without purchases the extensions have a limit: at an MMT of 1800 the screen still opens, at
    // 2100 the game ends. With purchases the branch before this one opens it at any total.
    createScreen();
  } else {
    g.wordInput.dropTrace();
    endNow();
  }
}

void SoloGame::endNow() {
  g.showAward.stopTraceSound(true);
  app.popup().closeYesNo();
  // With the text gone, showTime returns at its null check should a tick or redraw still come.
  dropObject(g.txt.timeLeft);
  g.userStats.endGame(true);
}

void SoloGame::leave() {
  cancelTimer();
  dropScreen();
}

// Goes from the last made to the first, and drops the group after the elements inside it. The
// three extendNow objects belong to the invitation's cover, which lies outside that group. The
// stack entry and extendOn are not touched.
void SoloGame::dropScreen() {
  for (size_t k = elements_.size(); k-- > 0;) dropObject(elements_[k]);
  elements_.clear();
  for (rt::ObjectPtr* o : {&extendNow1, &extendNow2, &extendNow3}) dropObject(*o);
  dropObject(extendGroup);
}

// Does not run the parked steps. extend does that after the board is back, and after NO THANKS
// they are not run.
void SoloGame::removeExtend() {
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  dropScreen();
  g.wordInput.dropTrace();
  extendOn = false;
}

// Every way to more time ends the same: clock on, board back, parked steps run.
void SoloGame::extend(int64_t seconds, bool saveData) {
  // Example: a board at zero with an MMT of 180 takes the 3 minutes. time_ and MT become 180 and
  // MMT becomes 360, which moves the next screen to the offers for more than 300 seconds.
  time_ += seconds;
  g.tileSet.MT = time_;
  g.tileSet.MMT += seconds;
  g.run.saveTileSet(app);
  // Asked for when coins or gems were charged, so that the charge is saved with the time it
  // bought. The invitation's reward costs nothing and passes false.
  if (saveData) app.saveData();
  removeExtend();
  startTimer();
  g.touchGroup.showAll();
  showTime();
  runParked();
}

// The extend screen below is still up, so declining returns to its offers.
void SoloGame::closeQuestion() { app.popup().closeYesNo(); }

void SoloGame::notEnoughGems() {
  if (app.flags.isIAP) app.myIAP.bought60min.reset();
  app.popup().YesNo.show(260, 200, "You don't have enough gems. Do you want to get some?", 1,
                         g.hold([this] { getNow(); }), g.hold([this] { closeQuestion(); }));
}

// The gem store in place of the extend screen; its close brings the screen
// back.
void SoloGame::getNow() {
  app.popup().closeYesNo();
  if (app.flags.isIAP) app.myIAP.bought60min.reset();
  removeExtend();
  // removeExtend has just cleared the flag. It is set again so that steps arriving while the store
  // is open are parked and do not run on a board without a clock.
  extendOn = true;
  // Closing the store runs showOver again, which decides afresh. With no time on the record this
  // brings back the offers, now tested against the new balance.
  const ShopOpener opener{.from = ShopOpener::From::Game, .back = g.hold([this] { showOver(); })};
  if (app.flags.isIAP) {
    app.module<Shop>().create(opener);
    app.myIAP.buy = true;
  } else {
    app.module<Shop>().noIAP(opener);
  }
}

void SoloGame::buyHour() {
  // Tested before anything is removed, so after the message the player is still on the extend
  // screen.
  if (!app.myDevice.networkConnection || !app.myDevice.networkConnection() ||
      app.myDevice.isSimulator) {
    app.popup().OK.show(240, 160, kStoreUnavailable);
    return;
  }
  showInvite = false;
  removeExtend();
  app.myIAP.bought60min = false;
  app.myIAP.buy = true;
  app.module<Shop>().buy60Min(g.hold([this] { showOver(); }));
}

void SoloGame::inviteReward() {
  app.rt.native().setActivityIndicator(false);
  showInvite = false;
  extend(300, false);
}

void SoloGame::invite(bool sms) {
  if (!app.myDevice.networkConnection || !app.myDevice.networkConnection()) {
    app.popup().OK.show(260, 190, kNotConnectedText);
    return;
  }
  if (app.myDevice.isSimulator) {
    app.popup().OK.show(230, 180, kSimulatorOnlyText);
    return;
  }
  app.rt.native().setActivityIndicator(true);
  // Hidden and not removed, because extend takes the whole screen down later through removeExtend.
  if (extendGroup) extendGroup->alpha = 0;
  const std::string intro =
      "I found this really interesting game called Tazzerin: " + app.settings.productWebAddress;
  if (sms) {
    rt::SmsDraft d;
    d.body = intro + "  Let me know what you think!";
    app.rt.native().showSms(d);
  } else {
    rt::MailDraft m;
    m.subject = "Let's play Tazzerin!";
    m.body = intro + "\n\nLet me know what you think!";
    app.rt.native().showMail(m);
  }
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* view = g.localGroup.group.get();
  auto back = rt::newImageRect(view, "PNG/darkblue320x140.png", 320, 140);
  back->x = W / 2;
  back->y = H / 2;
  back->alpha = 0.45f;
  extendNow1 = back;
  auto text = rt::newText(view, "", W / 2, H / 2, app.myFont.name[1], float(app.myFont.size + 12));
  text->name = "extendNow2";
  extendNow2 = text;
  rt::ButtonLook look;
  look.upFile = look.overFile = "PNG/transparent.png";
  look.width = 480;
  look.height = 360;
  auto tap = rt::newButton(view, look, W / 2, H / 2, [this](rt::Button&) { inviteReward(); });
  tap->name = "extendNow3";
  extendNow3 = tap;
  // The cover's objects are children of the scene's view and not of the extend group, which is the
  // entry's view. They have to be named here to get the taps.
  if (rt::OverlayEntry* e = app.rt.stage().overlayStack().find(entry_))
    e->letThrough = {back, text, tap};
  // A tap within the five seconds has already dropped the text. The cast then gives null and the
  // callback ends, the indicator having been turned off by inviteReward.
  after(5000, [this] {
    auto t = std::dynamic_pointer_cast<rt::Text>(extendNow2);
    if (!t || t->removed()) return;
    t->setText("TAP TO CONTINUE");
    app.rt.native().setActivityIndicator(false);
  });
}

// The button is added to elements_ here, so callers keep only the texts and icons they lay over
// it.
rt::ButtonPtr SoloGame::sheetButton(rt::Group* parent, const rt::SheetPtr& sheet, float w, float h,
                                    float x, float y, std::function<void()> onRelease) {
  rt::ButtonLook look;
  look.sheet = sheet;
  look.upFrame = 1;
  look.overFrame = 2;
  look.width = w;
  look.height = h;
  look.label = "";
  look.font = app.myFont.name[3];
  look.fontSize = float(app.myFont.size + 10);
  auto b = rt::newButton(parent, look, x, y, [f = std::move(onRelease)](rt::Button&) {
    if (f) f();
  });
  elements_.push_back(b);
  return b;
}

// The offers for a board granted `m` seconds in all. One balance is tested
// and charged for the coin offer: the counter's.
std::vector<SoloGame::Offer> SoloGame::offersFor(int64_t m) const {
  const bool iap = app.flags.isIAP;
  if (m <= 180) {
    // At a total of 180 seconds, 5000 coins or more bring the coin price, and 4999 bring the price
    // of 15 gems.
    if (g.coins.total() >= 5000) return {{"3 minutes", Price::Coins, 5000, 180}};
    return {{"3 minutes", Price::Gems, 15, 180}};
  }
  if (iap) {
    // With purchases, a total of 300 gives three offers, 600 gives two, and from 2100 only the
    // hour is left. The hour has amount and seconds of 0 because the store charges for it and
    // supplies the time.
    if (m <= 300)
      return {{"5 min", Price::Gems, 25, 300},
              {"30 min", Price::Gems, 150, 1800},
              {"60 min", Price::Hour, 0, 0}};
    if (m < 2100) return {{"5 min", Price::Gems, 25, 300}, {"60 min", Price::Hour, 0, 0}};
    return {{"60 minutes", Price::Hour, 0, 0}};
  }
  if (m <= 300) return {{"5 min", Price::Gems, 25, 300}, {"30 min", Price::Gems, 150, 1800}};
  return {{"5 min", Price::Gems, 25, 300}};
}

void SoloGame::takeOffer(const Offer& o) {
  switch (o.price) {
    case Price::Coins:
      if (!g.coins.spend(o.amount)) return;  // the balance fell since the build
      showInvite = false;
      // The new balance must be in the saved data before extend runs, since extend does the
      // saving.
      app.data.CN = g.coins.total();
      if (g.txt.coins) g.txt.coins->setText(formatCommas(g.coins.total()));
      extend(o.seconds, true);
      break;
    case Price::Gems:
      // With 20 gems and a price of 25 nothing is charged. The question about getting gems comes
      // up over the screen, which stays.
      if (app.data.GLD < o.amount) {
        notEnoughGems();
        return;
      }
      showInvite = false;
      app.data.GLD = app.data.GLD - o.amount;
      extend(o.seconds, true);
      break;
    case Price::Hour:
      buyHour();
      break;
  }
}

void SoloGame::addOfferButton(rt::Group* grp, const Offer& o, float x, float y) {
  const std::string font = app.myFont.name[3];
  const int base = app.myFont.size;
  auto keep = [this](const rt::ObjectPtr& e) { elements_.push_back(e); };
  // The offer is captured by value, because the vector it comes from ends with createScreen while
  // the button lives on.
  auto b = sheetButton(grp, g.gfx.btnSheet3, 100, 65, x, y, [this, o] { takeOffer(o); });
  b->name = "offer:" + o.label;
  // The labels keep inside the 100 wide face.
  constexpr float room = 100 - 16;
  auto label = rt::newText(grp, o.label, x, y - 14, font, float(base + 10));
  rt::shrinkToWidth(*label, room);
  keep(label);
  // The hour shows "Buy Now" in place of an amount, as its price is not known here.
  if (o.price == Price::Hour) {
    auto t = rt::newText(grp, "Buy Now", x, y + 14, font, float(base + 8));
    t->color = rt::Color::rgb(1, 1, 0);
    rt::shrinkToWidth(*t, room);
    keep(t);
    return;
  }
  const bool coin = o.price == Price::Coins;
  auto icon = rt::newSprite(grp, g.gfx.coinGemSheet, g.gfx.coinGemData);
  icon->setFrame(coin ? 1 : 2);
  icon->x = x - 28;
  icon->y = y + 14;
  keep(icon);
  auto t = rt::newText(grp, formatCommas(o.amount), x + 10, y + 14, font, float(base + 8));
  t->color = coin ? rt::Color::rgb(1, 1, 0) : rt::Color::rgb(0, 1, 0);
  keep(t);
}

void SoloGame::addInviteButton(rt::Group* grp, float x, float y) {
  const std::string font = app.myFont.name[3];
  const int base = app.myFont.size;
  // Drawn once when the button is built and then captured, so the caption and the action agree. 1
  // to 25 means email, 26 to 50 means SMS.
  const bool sms = app.rt.random().range(1, 50) > 25;
  auto b = sheetButton(grp, g.gfx.btnSheet4, 185, 65, x, y, [this, sms] { invite(sms); });
  b->name = "invite";
  elements_.push_back(rt::newText(grp, "5 min", x, y - 14, font, float(base + 10)));
  auto t = rt::newText(grp, sms ? "Invite Friends by SMS" : "Invite Friends by Email", x, y + 14,
                       font, float(base + 4));
  t->color = rt::Color::rgb(1, 1, 0);
  elements_.push_back(t);
}

void SoloGame::addNoThanks(rt::Group* grp, float x, float y) {
  rt::ButtonLook look;
  look.sheet = g.gfx.btnSheet2;
  look.upFrame = 1;
  look.overFrame = 2;
  look.width = 120;
  look.height = 40;
  look.label = "NO THANKS";
  look.font = app.myFont.name[3];
  look.fontSize = float(app.myFont.size + 6);
  // Any purchase state is cleared before the game ends, so that it cannot be taken for the next
  // board's.
  auto no = rt::newButton(grp, look, x, y, [this](rt::Button&) {
    showInvite = false;
    if (app.flags.isIAP) {
      app.module<Shop>().dropHour();
      app.myIAP.bought60min.reset();
    }
    removeExtend();
    endNow();
  });
  no->name = "NO THANKS";
  elements_.push_back(no);
}

void SoloGame::createScreen() {
  extendOn = true;
  const float W = g.screen.W, H = g.screen.H;
  const std::string font = app.myFont.name[3];
  elements_.clear();

  auto grp = rt::newGroup(g.localGroup.group.get());
  grp->name = "extendGroup";
  extendGroup = grp;
  // Over the hidden board; the back key leaves the game as with nothing open.
  app.rt.stage().overlayStack().pop(entry_);
  // The back key leaves the game, while a dismissal by the stack only takes the screen down. An
  // entry from an earlier build was popped just before, so the stack holds this one once.
  entry_ = app.rt.stage().overlayStack().push({.name = "extendGroup",
                                                .back = g.hold([this] { g.keyHandler.leaveGame(); }),
                                                .view = grp,
                                                .owner = g.owner,
                                                .dismiss = g.hold([this] { removeExtend(); })});
  auto box = rt::newImageRect(grp.get(), "PNG/darkblue400x290.png", 380, 270);
  box->x = W / 2;
  box->y = H / 2;
  box->alpha = 0.5f;
  elements_.push_back(box);
  auto title = rt::newImageRect(grp.get(), "PNG/gameOver2.png", 180, 60);
  title->x = W / 2;
  title->y = H / 2 - 100;
  elements_.push_back(title);
  elements_.push_back(rt::newText(grp.get(), "Extend game by...", W / 2, H / 2 - 58, font,
                                  float(app.myFont.size + 14)));

  const int64_t m = g.tileSet.MMT;
  // With an SP of 14 and a total of 300 the invitation is turned on. It stays on for later screens
  // until an extension is paid for, the reward is collected, the hour is started or the player
  // declines.
  if (int64_t(app.data.SP) % 7 == 0 && m == 300) showInvite = true;
  const std::vector<Offer> offers = offersFor(m);
  const bool invitable = showInvite && m > 180 && m < 2100;
  // This needs a single offer, which for totals between 181 and 2099 occurs only without purchases
  // and past 300 seconds. The invitation then stands beside it in the row.
  const bool inviteOnRow = invitable && offers.size() == 1;

  // The 100 wide buttons do not touch: three of them stand 115 apart and leave gaps of 15.
  const float rowY = H / 2 + 12;
  std::vector<float> xs;
  if (inviteOnRow)
    xs = {W / 2 + 100};
  else if (offers.size() == 1)
    xs = {W / 2};
  else if (offers.size() == 2)
    xs = {W / 2 - 60, W / 2 + 60};
  else
    xs = {W / 2 - 115, W / 2, W / 2 + 115};
  for (size_t k = 0; k < offers.size(); ++k) addOfferButton(grp.get(), offers[k], xs[k], rowY);

  float noX = W / 2;
  const float bottomY = H / 2 + 100;
  if (invitable) {
    const float ix = inviteOnRow ? W / 2 - 60 : W / 2 - 75;
    const float iy = inviteOnRow ? rowY : bottomY - 5;
    // With W = 480 the 185 wide invitation spans about 72 to 258, so NO THANKS moves from the
    // centre to 345, where it covers 285 to 405.
    if (!inviteOnRow) noX = W / 2 + 105;
    addInviteButton(grp.get(), ix, iy);
  }
  addNoThanks(grp.get(), noX, bottomY);
}

// ---------------------------------------------------------------- clock intro

void SoloGame::removeIntro() {
  // Also called before a new intro is built, so a box or digits left from an earlier one do not
  // stay behind.
  dropObject(timeBack);
  dropObject(timeLimit);
}

// The digits have reached the small clock: the clock starts, input follows.
void SoloGame::introDone(bool match, bool turnBased) {
  removeIntro();
  // A turn-based match counts on its own clock, so a solo timer still running is stopped.
  if (turnBased) cancelTimer();
  g.touchGroup.holdAtLeast(200);
  after(100, [this, match] {
    // The extend screen may have come up during the short wait. The clock must not start under it,
    // nor input return.
    if (extendOn) return;
    if (g.txt.timeLeft) g.txt.timeLeft->alpha = 1;
    if (match)
      g.matchGame.startTimer();
    else
      startTimer();
    g.touchGroup.resumeTouchNow();
    g.touchGroup.startBlock();
    g.spinGroup.endSpin();
    // A bought "S" that arrived while no board was ready.
    if (!match) app.module<Shop>().placeWaitingTile();
  });
}

void SoloGame::clockIntro(IntroClock clock) {
  const bool match = clock != IntroClock::Solo;
  const bool turnBased = clock == IntroClock::TurnBased;
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* view = g.localGroup.group.get();
  const std::string font = app.myFont.name[3];

  // A new clock text, written by its clock.
  dropObject(g.txt.timeLeft);
  // Its right end stays inside the payout strip (which ends 234 right of
  // the centre), however wide the digits run.
  g.txt.timeLeft =
      rt::newText(view, "", W / 2 + 229, H / 2 - 141, font, float(app.myFont.size + 10));
  g.txt.timeLeft->anchorX = 1;
  g.txt.timeLeft->name = "timeLeft";
  if (match)
    g.matchGame.showTime();
  else
    showTime();

  // The big digits over their box.
  const int64_t t = match ? g.matchGame.time().value_or(0) : time_;
  // The digits were read just above: a match without a time shows as 0.
  removeIntro();
  auto box = rt::newImageRect(view, "PNG/darkblue320x140.png", 320, turnBased ? 130 : 140);
  box->x = W / 2 - 30;
  box->y = 180;
  box->alpha = 0.45f;
  box->name = "timeBack";
  timeBack = box;
  timeLimit = rt::newText(view, clockText(t, turnBased), box->x, box->y, font,
                          float(app.myFont.size + 100));
  timeLimit->name = "timeLimit";

  // The box goes, the digits fly to the small clock.
  rt::Tween fade;
  // After a full second on screen the box vanishes almost at once, at the moment the digits start
  // to fly.
  fade.time = 10;
  fade.delay = 1000;
  fade.alpha = 0;
  tween(timeBack, fade);

  rt::Tween fly;
  // The flight ends at 1000 + 1500 = 2500 ms, and introDone waits another 100 before it gives
  // input back. The hold of 2600 below matches that sum, so changing a delay here means changing
  // it there.
  fly.time = 1500;
  fly.delay = 1000;
  fly.x = W / 2 + 175;
  fly.y = 19;
  fly.xScale = 0.25f;
  fly.yScale = 0.25f;
  fly.alpha = 0.3f;
  fly.onComplete = [this, match, turnBased](rt::DisplayObject&) { introDone(match, turnBased); };
  tween(timeLimit, fly);

  // Input stays off for the whole intro.
  g.touchGroup.holdAtLeast(2600);
  g.touchGroup.startBlock();
}

}  // namespace tz
