/*
 * Sells and plays out the power-ups of a game visit: a panel of five cards, a help card, picks
 * that change the tiles a player touches, and flips that mirror the whole board. A tapped card
 * goes through startPowerup, which checks and charges; then the panel closes and either armPick
 * hands tile touches to pickTouch or startFlip animates copies of the board. An S tile owed by the
 * store enters through tileS and shares the pick code without a charge. pick_ and the flip's
 * overlay entry tell what is under way and block a second start. The clock is resumed here only
 * when awardCount is 0.
 */
#include "game/power_up.h"

#include <algorithm>

#include "game/game_visit.h"
#include "game/game_scene.h"
#include "shell/popup.h"
#include "store/shop.h"
#include "game/coins.h"
#include "game/combo.h"
#include "game/game_board.h"
#include "game/help_box.h"
#include "game/word_input.h"
#include "game/end_game.h"
#include "game/show_message.h"
#include "game/touch_group.h"
#include "game/match_game.h"
#include "shell/app.h"

namespace tz {

namespace {

constexpr const char* kSpinFirst = "Please spin before\nyou use powerup.";
constexpr const char* kNoGems = "You don't have enough gems. Do you want to get some?";
constexpr const char* kNoCoins = "You don't have enough coins.";
constexpr const char* kLimit =
    "You are not allowed to use this powerup more than three times per spin.";

// Left to right on the panel.
constexpr PowerId kCardOrder[5] = {PowerId::TopFlip, PowerId::SideFlip, PowerId::Vowels,
                                   PowerId::Swap, PowerId::Gemstone};

rt::Color gold() { return rt::Color::rgb(1, 0.84f, 0); }
rt::Color green() { return rt::Color::rgb(0.3f, 1, 0.3f); }

// Each gem power-up has its own flag in the player record; for the two flips no clause matches, so
// they are never owned and are always paid for.
bool owned(const PlayerRecord& d, PowerId id) {
  return (id == PowerId::Swap && d.SWP) || (id == PowerId::Vowels && d.VWP) ||
         (id == PowerId::Gemstone && d.SMP);
}

// The round button of the circle sheet (the close and "?" buttons).
rt::ButtonLook circleLook(const GameVisit& g) {
  rt::ButtonLook look;
  look.sheet = g.gfx.circleSheet;
  look.upFrame = 1;
  look.overFrame = 4;
  look.width = look.height = 50;
  return look;
}

// Frame 1 is used beside coin amounts and frame 2 beside gem amounts. Without the sheet no icon is
// drawn and the amount stands alone.
void currencyIcon(const GameVisit& g, rt::Group* grp, int frame, float x, float y) {
  if (!g.gfx.coinGemSheet) return;
  auto s = rt::newSprite(grp, g.gfx.coinGemSheet, g.gfx.coinGemData);
  s->setFrame(frame);
  s->x = x;
  s->y = y;
}

}  // namespace

// ---------------------------------------------------------------- power

int64_t Power::cost(PowerId id) {
  // Gem prices for the first three, coin prices for the flips: both flips break out of the switch
  // and share the 100 at the end.
  switch (id) {
    case PowerId::Swap: return 50;
    case PowerId::Vowels:
    case PowerId::Gemstone: return 25;
    case PowerId::TopFlip:
    case PowerId::SideFlip: break;
  }
  return 100;
}

const char* Power::label(PowerId id) {
  static const char* names[6] = {"", "Swap", "Vowels", "Gemstone", "Top Flip", "Side Flip"};
  // The id is clamped to 1..5, so a stray value gets the nearest real name and the empty entry at
  // index 0 is never returned.
  return names[std::clamp(int(id), 1, 5)];
}

const char* Power::helpText(PowerId id) {
  static const char* texts[6] = {
      "",
      "This swaps the positions of two tiles. You may use it three times per game.",
      "This changes a letter to a vowel of your choice. You may use it as many times as you "
      "wish.",
      "This changes a gemstone to that of your choice. You may use it as many times as you "
      "wish.",
      "This flips the tiles top to bottom. You may use it as many times as you wish.",
      "This flips the tiles right to left. You may use it as many times as you wish."};
  return texts[std::clamp(int(id), 1, 5)];
}

bool Power::helpOpen() const { return app.rt.stage().overlayStack().contains(entry_); }

// Puts up the help card for one power-up and keeps onClose for closeNow. A card that is already up
// is removed first without running its callback, which is then overwritten by the new one.
void Power::help(PowerId which, Step onClose) {
  // The same number picks the title image and the icon frame, so po_name1 to po_name5 and frames 1
  // to 5 must stay in the order of the ids.
  const int id = std::clamp(int(which), 1, 5);
  removeNow();
  onClose_ = std::move(onClose);
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* parent = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  card_ = rt::newGroup(parent);
  card_->name = "power help";
  // A solid backing inside the card's rounded frame: the see-through card
  // alone let the panel's prices ghost through its text.
  auto solid = rt::newRect(card_.get(), W / 2, H / 2, 310 - 12, 230 - 12);
  solid->fill = rt::Color::rgb(234 / 255.f, 241 / 255.f, 253 / 255.f);
  solid->name = "power help backing";
  auto back = rt::newImageRect(card_.get(), "PNG/helpBox310x230.png", 310, 230);
  back->x = W / 2;
  back->y = H / 2;
  back->alpha = 0.85f;
  auto title = rt::newImageRect(card_.get(), "PNG/po_name" + std::to_string(id) + ".png", 210, 60);
  title->name = "power help title";
  title->x = W / 2;
  title->y = H / 2 - 55;
  if (g.gfx.powerSheet) {
    auto icon = rt::newSprite(card_.get(), g.gfx.powerSheet, g.gfx.powerData);
    icon->setFrame(id);
    icon->x = W / 2 - 110;
    icon->y = H / 2 + 45;
  }
  auto text = rt::newText(card_.get(), helpText(which), 0, 0, app.myFont.name[3],
                          float(app.myFont.size + 2));
  text->anchorX = 0;
  text->anchorY = 0;
  text->x = W / 2 - 70;
  text->y = H / 2 - 5;
  text->setWrapBox(180, 100);
  text->color = rt::Color::rgb(0.45f, 0.1f, 0.6f);
  // An invisible 480 by 360 button lies over the card, so a tap on the card or well outside its
  // 310 by 230 frame closes it.
  rt::ButtonLook look;
  look.upFile = look.overFile = "PNG/transparent.png";
  look.width = 480;
  look.height = 360;
  auto b = rt::newButton(card_.get(), look, W / 2, H / 2, [this](rt::Button&) { closeNow(); });
  b->name = "power help close";
  card_->toFront();
  entry_ = app.rt.stage().overlayStack().push(
      {.name = "power help", .back = g.hold([this] { closeNow(); }), .view = card_,
       .owner = g.owner});
}

// Takes the card down without calling onClose_. PowerUp::close and leave rely on this, because the
// callback would fade in panel groups that are being dropped.
void Power::removeNow() {
  app.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  dropObject(card_);
}

void Power::closeNow() {
  removeNow();
  // The callback is moved out and the member cleared before the call, so a callback that opens
  // help again can store a new onClose_ without it being wiped afterwards.
  Step back = std::move(onClose_);
  onClose_ = nullptr;
  if (back) back();
}

// ---------------------------------------------------------------- the panel

int64_t& PowerUp::useCounter(PowerId id) {
  PowerupCounts& c = g.matchGame.isOn ? app.data.POM : app.data.PO;
  return c[size_t(std::clamp(int(id), 1, 3) - 1)];
}

void PowerUp::show() {
  // ready stays true from here until close, also while the store is up in place of the panel, so
  // the panel can't be opened twice and the award count is raised once per opening.
  if (ready || g.hasLeft()) return;
  g.pauseClock();
  g.touchGroup.awardStarted();
  g.touchGroup.hideAll();
  // The coin total has to be in the record before createNow, since both the balance text and
  // decideAction read CN.
  app.data.CN = g.coins.total();
  createNow();
  ready = true;
  // The panel's entry stays while the gem store opened from it is up: the
  // store's close builds the panel again.
  panelEntry_ = app.rt.stage().overlayStack().push(
      {.name = "powerUp panel", .back = g.hold([this] { close(); }), .owner = g.owner});
  // createNow has already called this, but on a first opening the entry did not exist yet, so the
  // groups are attached to it now.
  setPanelView();
}

// Taps reach the panel's groups, whichever build of them is up.
void PowerUp::setPanelView() {
  // Rebuilding the panel makes new groups, and the entry must be pointed at them or it would keep
  // naming the dropped ones. Before the entry is pushed nothing is found and nothing happens.
  if (rt::OverlayEntry* e = app.rt.stage().overlayStack().find(panelEntry_)) {
    e->view = group;
    e->letThrough = {coins, gems};
  }
}

// Builds the panel from the current balances, dropping any earlier build first. It serves the
// first opening and the return from the store, where newly bought gems can turn a NoGems card into
// a usable one.
void PowerUp::createNow() {
  if (g.hasLeft()) return;
  removeCreated();
  rt::Group* parent = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  group = rt::newGroup(parent);
  group->name = "powerUp panel";
  coins = rt::newGroup(parent);
  gems = rt::newGroup(parent);
  createFrame();
  createBalances();
  // The cards and what each does, from the balances of this moment.
  for (int k = 0; k < 5; ++k) createCard(k);
  for (auto& grp : {group, coins, gems}) grp->toFront();
  setPanelView();
}

// The touch catcher, the panel's back, its title and the close button.
void PowerUp::createFrame() {
  const float W = g.screen.W, H = g.screen.H;
  const float cx = W / 2, cy = H / 2;
  // The panel takes every touch, so nothing beneath it reacts.
  auto catcher = rt::newHitRect(group.get(), cx, cy, W, H);
  catcher->setTouchListener([](rt::TouchEvent&) { return true; });
  auto back = rt::newImageRect(group.get(), "PNG/darkblue400x290.png", 450, 290);
  back->x = cx;
  back->y = cy;
  back->alpha = 0.5f;
  auto title = rt::newImageRect(group.get(), "PNG/po_title.png", 160, 40);
  // The panel image is 450 by 290, so 225 and 145 are its half sizes: the title sits 95 right of
  // the left edge and 28 below the top.
  title->x = cx - 225 + 95;
  title->y = cy - 145 + 28;
  if (g.gfx.circleSheet) {
    auto closeB = rt::newButton(group.get(), circleLook(g), cx + 225 - 32, cy - 145 + 30,
                                [this](rt::Button&) { close(); });
    closeB->name = "powerUp close";
    closeB->alpha = 0.85f;
    auto icon = rt::newSprite(group.get(), g.gfx.circleSheet);
    icon->setSize(50, 50);
    icon->setFrame(3);
    icon->x = closeB->x;
    icon->y = closeB->y;
  }
}

// The balances and "Add Gems".
void PowerUp::createBalances() {
  const float cx = g.screen.W / 2, lineY = g.screen.H / 2 + 115;
  const std::string f3 = app.myFont.name[3];
  const float base = float(app.myFont.size);
  currencyIcon(g, coins.get(), 1, cx - 200, lineY);
  auto coinText =
      rt::newText(coins.get(), formatCommas(app.data.CN), cx - 182, lineY, f3, base + 6);
  coinText->anchorX = 0;
  coinText->color = gold();
  coinText->name = "powerUp coins";
  currencyIcon(g, gems.get(), 2, cx - 40, lineY);
  auto gemText = rt::newText(gems.get(), formatCommas(app.data.GLD), cx - 22, lineY, f3, base + 6);
  gemText->anchorX = 0;
  gemText->color = green();
  gemText->name = "powerUp gems";
  rt::ButtonLook addLook;
  addLook.upFile = addLook.overFile = "PNG/btnBlue120x40.png";
  addLook.width = 120;
  addLook.height = 40;
  auto add = rt::newButton(gems.get(), addLook, cx + 160, lineY, [this](rt::Button&) { getNow(); });
  add->xScale = add->yScale = 0.8f;
  add->alpha = 0.5f;
  add->name = "powerUp add gems";
  rt::newText(gems.get(), "Add Gems", cx + 160, lineY, f3, base + 4);
}

// The tests run in order and a later one overrides an earlier one. With Swap used three times, not
// owned and 40 gems left, the result is NoGems; with 60 gems, or when it is owned, it stays Limit.
PowerUp::CardAction PowerUp::decideAction(PowerId id) {
  const PlayerRecord& d = app.data;
  CardAction a = CardAction::Start;
  if (id == PowerId::Swap && useCounter(PowerId::Swap) >= 3) a = CardAction::Limit;
  if (Power::paidInGems(id) && !owned(d, id) && d.GLD < Power::cost(id)) a = CardAction::NoGems;
  if (!Power::paidInGems(id) && d.CN < Power::cost(id)) a = CardAction::NoCoins;
  return a;
}

// Card k from the left: its name, icon button, price (or FREE) and "?".
void PowerUp::createCard(int k) {
  const PowerId id = kCardOrder[k];
  // Cards stand 85 apart around the middle: k = 0 lands at W/2 - 170, k = 2 at W/2 and k = 4 at
  // W/2 + 170.
  const float x = g.screen.W / 2 + float(k - 2) * 85, y = g.screen.H / 2 - 5;
  const std::string f3 = app.myFont.name[3];
  const float base = float(app.myFont.size);
  // The decision is stored per power-up id, not per card position, because tapCard looks it up by
  // id. It holds for this build of the panel.
  const CardAction a = action_[size_t(id)] = decideAction(id);

  auto card = rt::newImageRect(group.get(), "PNG/blue82x132.png", 82, 132);
  card->x = x;
  card->y = y;
  card->alpha = a == CardAction::Limit ? 0.5f : 0.6f;
  card->name = std::string("power card ") + Power::label(id);
  auto label = rt::newText(group.get(), Power::label(id), x, y - 52, f3, base + 1);
  label->name = std::string("power label ") + Power::label(id);
  if (g.gfx.powerSheet) {
    rt::ButtonLook look;
    look.sheet = g.gfx.powerSheet;
    // The id is also the frame number in the power sheet, as on the help card.
    look.upFrame = look.overFrame = int(id);
    look.width = look.height = 60;
    auto b = rt::newButton(group.get(), look, x, y - 10, [this, id](rt::Button&) { tapCard(id); });
    b->name = std::string("power ") + Power::label(id);
  }
  if (owned(app.data, id)) {
    auto t = rt::newText(group.get(), "FREE", x, y + 32, f3, base + 4);
    t->color = green();
    t->name = std::string("power cost ") + Power::label(id);
  } else {
    currencyIcon(g, group.get(), Power::paidInGems(id) ? 2 : 1, x - 16, y + 32);
    auto t =
        rt::newText(group.get(), std::to_string(Power::cost(id)), x + 2, y + 32, f3, base + 4);
    t->anchorX = 0;
    t->color = Power::paidInGems(id) ? green() : gold();
    t->name = std::string("power cost ") + Power::label(id);
  }
  if (g.gfx.circleSheet) {
    auto q = rt::newButton(group.get(), circleLook(g), x, y + 80,
                           [this, id](rt::Button&) { showHelp(id); });
    q->xScale = q->yScale = 0.6f;
    q->name = std::string("power help ") + Power::label(id);
    rt::newText(group.get(), "?", x, y + 80, f3, base + 6);
  }
}

void PowerUp::removeCreated() {
  dropObject(group);
  dropObject(coins);
  dropObject(gems);
}

// Takes the panel down and gives the game back its buttons, tiles and clock. It is used for a
// plain close and as a step of starting a power-up, so a flip pushes its overlay entry before
// calling it and a pick is armed straight after it.
void PowerUp::close() {
  if (!ready) return;
  app.rt.stage().overlayStack().pop(panelEntry_);
  panelEntry_ = 0;
  removeCreated();
  // removeNow and not closeNow: the help card's callback acts on the panel groups, which were
  // dropped one line up.
  power.removeNow();
  g.coins.reloadTotal();
  g.showMessage.updateCoins();
  g.touchGroup.awardEnded();
  if (!g.userStats.tileReady()) {
    g.raiseButtons();
    if (g.board.outerZone(2).rect) g.board.outerZone(2).rect->toFront();
  }
  g.touchGroup.showAll();
  if (g.matchGame.isOn) g.matchGame.showTime();
  g.touchGroup.endTouchNow();
  // The delay lets the caller finish first: 10 ms later a pick started by swap, vowel or symbol is
  // already in pick_, and the checks below can tell a plain close from a running power-up.
  after(10, [this] {
    // After a plain close the panel's own award has ended. When a power-up was started,
    // startPowerup counted one more before close, so that award still keeps the clock stopped.
    if (g.touchGroup.awardCount() == 0) g.resumeClock();
    // A flip keeps input off until it has finished.
    if (flipping()) return;
    g.touchGroup.resumeTouchNow();
    // A pick leaves the game buttons to its strip until it finishes.
    if (pick_ != Pick::None)
      for (GameButton* b : g.btn.all()) b->isActive = false;
  });
  ready = false;
}

void PowerUp::showHelp(PowerId id) {
  // The panel is made invisible, not dropped, while the help card is up; the callback brings the
  // same groups back, so no balance or card decision is worked out again.
  for (auto& grp : {group, coins, gems}) setAlpha(grp, 0);
  power.help(id, g.hold([this] {
    for (auto& grp : {group, coins, gems}) setAlpha(grp, 1);
  }));
}

// Swaps the panel for the gem store. ready and the panel's overlay entry are left alone, and the
// store's way back is createNow, which rebuilds the groups under that same entry.
bool PowerUp::getNow() {
  app.popup().closeYesNo();
  removeCreated();
  const ShopOpener opener{.from = ShopOpener::From::Game, .back = g.hold([this] { createNow(); })};
  if (app.flags.isIAP) {
    app.module<Shop>().create(opener);
    app.myIAP.buy = true;
  } else {
    app.module<Shop>().noIAP(opener);
  }
  return true;
}

// Tells the player that the three uses are spent. Reached from a card marked Limit and again from
// charge.
void PowerUp::donothing3() { g.helpBox.show(230, 180, kLimit); }

void PowerUp::notEnoughGems() {
  app.popup().YesNo.show(260, 200, kNoGems, 1, g.hold([this] { getNow(); }),
                         g.hold([this] { app.popup().closeYesNo(); }));
}

void PowerUp::notEnoughCoins() { app.popup().OK.show(200, 140, kNoCoins); }

// Acts on the decision stored when the card was built. That only selects the message or the start;
// charge tests the balance and the limit anew before taking anything.
void PowerUp::tapCard(PowerId id) {
  if (!ready) return;
  switch (action_[size_t(id)]) {
    case CardAction::Limit: donothing3(); return;
    case CardAction::NoGems: notEnoughGems(); return;
    case CardAction::NoCoins: notEnoughCoins(); return;
    case CardAction::Start: break;
  }
  switch (id) {
    case PowerId::Swap: swap(); break;
    case PowerId::Vowels: vowel(); break;
    case PowerId::Gemstone: symbol(); break;
    case PowerId::TopFlip: flipV(); break;
    case PowerId::SideFlip: flipH(); break;
  }
}

// ---------------------------------------------------------------- start

bool PowerUp::charge(PowerId id) {
  PlayerRecord& d = app.data;
  if (Power::paidInGems(id)) {
    // Owners pay nothing, yet their uses are counted too, so the limit of three holds for an owned
    // Swap as well.
    if (id == PowerId::Swap && useCounter(PowerId::Swap) >= 3) {
      donothing3();
      return false;
    }
    // The balance is looked at again as it is taken: never below 0.
    if (!owned(d, id)) {
      if (d.GLD < Power::cost(id)) {
        notEnoughGems();
        return false;
      }
      d.GLD -= Power::cost(id);
      // Remembered so that cancelPick can give back exactly what was taken. With 60 gems a Swap
      // leaves 10 and stores 50; cancelling makes it 60 again. An owned power-up stores 0, so
      // cancelling it can't create gems.
      gemsPaid_ = Power::cost(id);
    } else {
      gemsPaid_ = 0;
    }
    ++useCounter(id);
    return true;
  }
  if (d.CN < Power::cost(id)) {
    notEnoughCoins();
    return false;
  }
  // Coins are not recorded for a refund, because a flip can't be taken back once it has started.
  d.CN -= Power::cost(id);
  g.coins.reloadTotal();
  return true;
}

// The common gate for all five. The charge comes last among the tests, so a refusal for a running
// pick, a running flip or an unspun board costs nothing.
bool PowerUp::startPowerup(PowerId id) {
  if (!ready || pick_ != Pick::None || flipping()) return false;
  if (!g.userStats.tileReady()) {
    g.helpBox.show(220, 170, kSpinFirst);
    return false;
  }
  if (!charge(id)) return false;
  // This award belongs to the power-up and must be raised before the caller closes the panel: the
  // count goes from the panel's one to two, and close brings it back to one instead of 0.
  g.touchGroup.awardStarted();
  return true;
}

void PowerUp::swap() {
  if (!startPowerup(PowerId::Swap)) return;
  g.txt.swapOpen = true;
  // The panel goes first, because close brings the buttons and tiles back, and armPick then
  // switches the buttons off and takes over the tile listeners. The other order would undo part of
  // the pick.
  close();
  armPick(Pick::Swap);
}

void PowerUp::vowel() {
  if (!startPowerup(PowerId::Vowels)) return;
  g.txt.vowelOpen = true;
  close();
  armPick(Pick::Vowel);
}

void PowerUp::symbol() {
  if (!startPowerup(PowerId::Gemstone)) return;
  g.txt.symbolOpen = true;
  close();
  armPick(Pick::Symbol);
}

// ---------------------------------------------------------------- picks

void PowerUp::placeStrip(const std::string& text, float w, float h) {
  instruction_ = text;
  instrW_ = w;
  instrH_ = h;
  dropObject(strip_);
  rt::ButtonLook look;
  look.upFile = look.overFile = "PNG/transparent.png";
  look.width = 60;
  look.height = 360;
  rt::Group* view = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  strip_ = rt::newButton(view, look, g.screen.W / 2 + 208, g.screen.H / 2,
                         [this](rt::Button&) { showInstruction(); });
  strip_->name = "powerUp strip";
  strip_->toFront();
  showInstruction();
}

void PowerUp::showInstruction() {
  // Over a gem-paid pick the back key takes the pick back, also from its box.
  Step back = pickEntry_ ? g.hold([this] { cancelPick(); }) : nullptr;
  g.helpBox.show(instrW_, instrH_, instruction_, std::move(back));
}

// Drops the help card and gives up the way back from a pick. Nothing is refunded: what was charged
// stays charged.
void PowerUp::leave() {
  power.removeNow();
  commitPick();
}

// Makes a paid pick final. With pickEntry_ at 0, cancelPick returns at its first test, so no
// refund can follow a tile change. Calling it with no entry up is part of normal use, as armPick
// and endPick do.
void PowerUp::commitPick() {
  app.rt.stage().overlayStack().pop(pickEntry_);
  pickEntry_ = 0;
}

// Undoes a gem-paid pick that is not yet final: gems and use count go back, the marked tile goes
// plain and the game gets its input again. An S tile can't be cancelled, as nothing was charged
// for it here.
void PowerUp::cancelPick() {
  if (!pickEntry_ || pick_ == Pick::None || pick_ == Pick::S) return;
  // Read from pick_ before endPick resets it to None.
  const PowerId id = pick_ == Pick::Swap ? PowerId::Swap : pick_ == Pick::Vowel ? PowerId::Vowels
                                                                                  : PowerId::Gemstone;
  commitPick();
  app.data.GLD += gemsPaid_;
  gemsPaid_ = 0;
  // The use is handed back with the gems, so a cancelled Swap doesn't count towards the three. The
  // test keeps the counter from going below 0.
  if (int64_t& uses = useCounter(id); uses > 0) --uses;
  if (first_) litTile(first_, false);
  first_ = 0;
  endPick();
  app.saveData();
  g.touchGroup.resumeTouchNow();
  g.touchGroup.awardEnded();
  if (g.touchGroup.awardCount() == 0) g.resumeClock();
}

// Starts a pick: the game buttons go off and the tiles' touch listeners are replaced by pickTouch.
// They stay replaced until wordInput.attach, called when the pick ends.
void PowerUp::armPick(Pick p) {
  pick_ = p;
  first_ = 0;
  sTaken_ = false;
  for (GameButton* b : g.btn.all()) b->isActive = false;
  for (int i = 1; i <= kTileCount; ++i) {
    g.board.select(i, false);
    if (auto& r = g.board.touchZone().core[i].rect)
      r->setTouchListener([this, i](rt::TouchEvent& e) { return pickTouch(i, e); });
  }
  // Any entry left from before is removed first, as pickEntry_ can hold just one.
  commitPick();
  if (p != Pick::S)
    pickEntry_ = app.rt.stage().overlayStack().push(
        {.name = "powerUp pick",
         .back = g.hold([this] { cancelPick(); }),
         .blocksInput = false,  // the board's tiles take the pick
         .owner = g.owner});
  // The strip must come after the push above: showInstruction looks at pickEntry_ to decide
  // whether the back key in the box cancels the pick.
  switch (p) {
    case Pick::Swap: placeStrip("Select two tiles\nyou want to swap.", 210, 170); break;
    case Pick::S: placeStrip("Select a tile you\nwant to change\nthe letter to S.", 200, 170); break;
    default: placeStrip("Select a tile you\nwant to change.", 200, 170); break;
  }
}

void PowerUp::litTile(int tile, bool lit) {
  // Callers may pass 0 for no tile; that is ignored here.
  if (!isTile(tile)) return;
  if (g.board.tile(tile).tile) g.board.tile(tile).tile->setFrame(lit ? 2 : 1);
  g.board.select(tile, lit);
}

void PowerUp::tileS() {
  if (pick_ == Pick::S) return;  // one S on offer at a time; the store owes the rest
  // While the panel, another pick or a flip is on, the call repeats itself every 500 ms until the
  // board is free. Leaving the visit ends the repetition.
  if (g.hasLeft() || pick_ != Pick::None || flipping() || ready) {
    // Not now: the store keeps it for the next ready board.
    if (!g.hasLeft()) after(500, [this] { tileS(); });
    return;
  }
  if (!g.userStats.tileReady()) return;
  g.matchGame.dropIndicator();
  if (g.gfx.blockTouch) g.gfx.blockTouch->toBack();
  armPick(Pick::S);
}

Step PowerUp::tileSStep(App& app) {
  // The step holds the app and looks up the visit when it runs, because the visit that is current
  // then can be another one than when the step was made.
  return [&app] {
    if (GameVisit* v = currentGameVisit(app); v && !v->hasLeft() && v->userStats.tileReady())
      v->powerUp.tileS();
    else if (app.module<Shop>().tileNotOffered(); app.rt.scenes().current() != "game" || app.module<Shop>().gameLink())
      app.module<Shop>().placeTile(tileSStep(app));  // waits for a ready board
    else
      // The scene is between visits: the store would run it at once, so
      // look again shortly instead of handing it straight back.
      app.rt.after(200, [&app] { app.module<Shop>().placeTile(tileSStep(app)); });
  };
}

// Takes the touches of a tile during a pick. It returns true in every case, so the touch counts as
// handled even when it changes nothing.
bool PowerUp::pickTouch(int i, rt::TouchEvent& e) {
  if (pick_ == Pick::None || !isTile(i)) return true;
  const bool ended = e.phase == rt::TouchPhase::Ended;
  if (pick_ == Pick::S) {
    // The letter changes as soon as the finger goes down, and sTaken_ stops a second finger from
    // changing another tile for the same S.
    if (!sTaken_ && e.phase == rt::TouchPhase::Began) {
      sTaken_ = true;
      first_ = i;
      g.board.setLetter(i, 20);
    } else if (sTaken_ && (ended || e.phase == rt::TouchPhase::Cancelled) && first_ > 0) {
      // The tile used is the one changed at the start, not the one this event came from. A
      // cancelled touch finishes too, since the letter is already on the board. Clearing first_
      // keeps a further end event from finishing twice.
      const int t = first_;
      first_ = 0;
      for (int k = 1; k <= kTileCount; ++k)
        if (auto& r = g.board.touchZone().core[k].rect) r->clearTouchListener();
      after(100, [this, t] { finishS(t); });
    }
    return true;
  }
  // The paid picks act when the finger is lifted; the start and the moves of a touch are
  // swallowed.
  if (!ended) return true;
  if (pick_ == Pick::Swap) {
    // The first tap marks a tile, and a tap on another tile starts the swap. Tapping the marked
    // tile again does nothing, so it stays chosen.
    if (first_ == 0) {
      first_ = i;
      litTile(i, true);
    } else if (i != first_) {
      litTile(i, true);
      for (int k = 1; k <= kTileCount; ++k)
        if (auto& r = g.board.touchZone().core[k].rect) r->clearTouchListener();
      swapCross(first_, i);
    }
    return true;
  }
  // Vowels and Gemstone: one tile, then the choice box.
  first_ = i;
  litTile(i, true);
  // No tile listens from here on, so a quick second tap can't change first_ before the choice box
  // is up.
  for (int k = 1; k <= kTileCount; ++k)
    if (auto& r = g.board.touchZone().core[k].rect) r->clearTouchListener();
  after(100, [this, i] { openChoice(i); });
  return true;
}

void PowerUp::openChoice(int tile) {
  g.touchGroup.endTouchNow();
  const float W = g.screen.W, H = g.screen.H;
  rt::Group* view = g.localGroup.group ? g.localGroup.group.get() : &app.rt.stage().overlays();
  choice_ = rt::newGroup(view);
  choice_->name = "powerUp choice";
  auto back = rt::newImageRect(choice_.get(), "PNG/helpBox310x230.png", 310, 230);
  back->x = W / 2;
  back->y = H / 2;
  auto title = rt::newText(choice_.get(), "Pick a New Tile", W / 2, H / 2 - 85, app.myFont.name[3],
                           float(app.myFont.size + 8));
  title->color = rt::Color::rgb(0, 0, 0.49f);
  const bool vowels = pick_ == Pick::Vowel;
  // For a vowel the five choices keep the tile's own gem as background, since only the letter will
  // change.
  const int gem = g.board.tile(tile).comboFrame;
  for (int n = 1; n <= 5; ++n) {
    // Three choices above and two below: n = 1, 2, 3 at -85, 0 and +85 from the middle, n = 4 and
    // 5 at -42.5 and +42.5.
    const float x = n <= 3 ? W / 2 + float(n - 2) * 85 : W / 2 + (n == 4 ? -42.5f : 42.5f);
    const float y = n <= 3 ? H / 2 - 30 : H / 2 + 40;
    if (g.gfx.tileSheet) {
      auto bg = rt::newSprite(choice_.get(), g.gfx.tileSheet, g.gfx.tileData);
      bg->setFrame(1);
      bg->x = x;
      bg->y = y;
    }
    if (g.gfx.comboSheet[6]) {
      auto s = rt::newSprite(choice_.get(), g.gfx.comboSheet[6], g.gfx.comboData);
      s->setFrame(vowels ? gem : n);
      s->alpha = vowels ? 0.85f : 1.f;
      s->x = x;
      s->y = y;
    }
    if (vowels && g.gfx.letterSheet) {
      auto l = rt::newSprite(choice_.get(), g.gfx.letterSheet, g.gfx.letterData);
      l->setFrame(n);
      l->x = x;
      l->y = y;
    }
    auto hit = rt::newHitRect(choice_.get(), x, y, 80, 60);
    hit->name = "choice " + std::to_string(n);
    // n is the letter frame or the gem frame shown in that place, and choose writes the same
    // number to the board.
    hit->setTouchListener([this, n](rt::TouchEvent& e) {
      if (e.phase == rt::TouchPhase::Ended) choose(n);
      return true;
    });
  }
  choice_->toFront();
}

void PowerUp::choose(int value) {
  // The box is dropped only 100 ms later by endPick, so alpha 0 serves as the mark that a choice
  // was made and a second tap is ignored.
  if (!choice_ || first_ < 1 || choice_->alpha == 0) return;
  // The pick becomes final before the tile is written; otherwise the back key could refund gems
  // for a change that stays.
  commitPick();
  choice_->alpha = 0;
  if (pick_ == Pick::Vowel) {
    g.board.setLetter(first_, value);
  } else {
    g.board.setCombo(first_, value);
    play(g.sounds.poAudio);
  }
  after(100, [this] { finishPick(); });
}

// Listeners back, strip and box gone, the flag off.
void PowerUp::endPick() {
  commitPick();
  dropObject(choice_);
  dropObject(strip_);
  g.helpBox.close();
  g.wordInput.attach();
  g.txt.swapOpen = g.txt.vowelOpen = g.txt.symbolOpen = false;
  pick_ = Pick::None;
}

void PowerUp::finishPick() {
  // The kind of pick is copied because endPick sets pick_ to None, and the animation below still
  // has to tell a vowel from a gemstone.
  const int tile = first_;
  const Pick p = pick_;
  g.saveBoard();
  app.saveData();
  endPick();
  // Ends the award that startPowerup raised.
  g.touchGroup.awardEnded();
  const Tile& t = g.board.tile(tile);
  if (p == Pick::Vowel) {
    play(g.sounds.poAudio);
    rt::Tween grow;
    grow.time = 100;
    grow.xScale = grow.yScale = 1.5f;
    grow.onComplete = [this](rt::DisplayObject& o) {
      rt::Tween back;
      back.time = 250;
      back.xScale = back.yScale = 1.f;
      back.onComplete = [this](rt::DisplayObject&) { g.touchGroup.resumeTouchNow(); };
      tween(o.self(), back);
    };
    tween(t.letter, grow);
    // The letter grows for 100 ms and shrinks for 250, so at 360 the tween is just over when the
    // mark goes and the clock may run. The gem takes 100 + 200 ms and is followed at 310.
    after(360, [this, tile] {
      litTile(tile, false);
      if (g.touchGroup.awardCount() == 0) g.resumeClock();
    });
  } else {
    setAlpha(t.combo, 1);
    rt::Tween grow;
    grow.time = 100;
    grow.xScale = grow.yScale = 1.2f;
    grow.onComplete = [this, tile](rt::DisplayObject& o) {
      rt::Tween back;
      back.time = 200;
      back.xScale = back.yScale = 1.f;
      back.alpha = 0.85f;
      back.onComplete = [this, tile](rt::DisplayObject&) {
        litTile(tile, false);
        g.touchGroup.resumeTouchNow();
      };
      tween(o.self(), back);
    };
    tween(t.combo, grow);
    after(310, [this] {
      if (g.touchGroup.awardCount() == 0) g.resumeClock();
    });
  }
}

// A lit copy of a tile: background, gem at full alpha, letter.
static rt::GroupPtr tileCopy(GameVisit& g, rt::Group* parent, int i, float x, float y, bool lit,
                             float gemAlpha) {
  // The copy takes the gem and letter frames the tile has now. Callers make their copies before
  // they write to the board, so the copies go on showing the old layout while the tiles already
  // hold the new one.
  auto c = rt::newGroup(parent);
  c->x = x;
  c->y = y;
  if (g.gfx.tileSheet) {
    auto bg = rt::newSprite(c.get(), g.gfx.tileSheet, g.gfx.tileData);
    bg->setFrame(lit ? 2 : 1);
  }
  if (g.gfx.comboSheet[6]) {
    auto s = rt::newSprite(c.get(), g.gfx.comboSheet[6], g.gfx.comboData);
    s->setFrame(g.board.tile(i).comboFrame);
    s->alpha = gemAlpha;
  }
  if (g.gfx.letterSheet) {
    auto l = rt::newSprite(c.get(), g.gfx.letterSheet, g.gfx.letterData);
    l->setFrame(g.board.tile(i).letterFrame);
  }
  return c;
}

// Exchanges letter and gem of two tiles. The board is rewritten at once with both tiles invisible,
// while lit copies of the old faces glide across; the real tiles appear when the copies arrive.
void PowerUp::swapCross(int a, int b) {
  commitPick();
  play(g.sounds.poAudio);
  rt::Group* parent = g.board.tileGroup() ? g.board.tileGroup()->parent() : nullptr;
  const float ox = g.board.tileGroup() ? float(g.board.tileGroup()->x) : 0, oy = g.board.tileGroup() ? float(g.board.tileGroup()->y) : 0;
  copies_.clear();
  if (parent) {
    copies_.push_back(tileCopy(g, parent, a, ox + tileCenterX(a), oy + tileCenterY(a), true, 1));
    copies_.push_back(tileCopy(g, parent, b, ox + tileCenterX(b), oy + tileCenterY(b), true, 1));
  }
  // The opacities of tile 1 are read before the board is dimmed and later restored to all tiles,
  // which takes the board to be evenly opaque at this point.
  const float t1 = g.board.tile(1).tile ? float(g.board.tile(1).tile->alpha) : 1.f;
  const float c1 = g.board.tile(1).combo ? float(g.board.tile(1).combo->alpha) : 0.85f;
  const float l1 = g.board.tile(1).letter ? float(g.board.tile(1).letter->alpha) : 1.f;
  for (int i = 1; i <= kTileCount; ++i)
    for (auto* s : {&g.board.tile(i).tile, &g.board.tile(i).combo, &g.board.tile(i).letter})
      setAlpha(*s, (i == a || i == b) ? 0.f : 0.45f);
  const Tile& A = g.board.tile(a);
  const Tile& B = g.board.tile(b);
  // Tile a's values are put aside because the next two calls overwrite them before b is written.
  const int la = A.letterFrame, ca = A.comboFrame;
  g.board.setLetter(a, B.letterFrame);
  g.board.setCombo(a, B.comboFrame);
  g.board.setLetter(b, la);
  g.board.setCombo(b, ca);
  auto crossed = [this, t1, c1, l1] {
    for (int i = 1; i <= kTileCount; ++i) {
      litTile(i, false);
      setAlpha(g.board.tile(i).tile, t1);
      setAlpha(g.board.tile(i).combo, c1);
      setAlpha(g.board.tile(i).letter, l1);
    }
    g.wordInput.attach();
    for (size_t k = 0; k < copies_.size(); ++k) {
      rt::Tween f;
      f.time = 500;
      f.alpha = 0;
      // One copy carries the callback, so saving, clean-up and awardEnded run once although two
      // copies fade.
      if (k == 0) f.onComplete = [this](rt::DisplayObject&) {
          g.saveBoard();
          app.saveData();
          for (auto& c : copies_) dropObject(c);
          copies_.clear();
          endPick();
          g.touchGroup.resumeTouchNow();
          g.touchGroup.awardEnded();
          after(10, [this] {
            if (g.touchGroup.awardCount() == 0) g.resumeClock();
          });
        };
      tween(copies_[k], f);
    }
  };
  if (copies_.size() < 2) {
    crossed();
    return;
  }
  for (int k = 0; k < 2; ++k) {
    // Copy 0 shows a and travels to b's place, copy 1 the other way. Both take 750 ms, and only
    // the first reports the arrival.
    const int to = k == 0 ? b : a;
    rt::Tween m;
    m.time = 750;
    m.x = ox + tileCenterX(to);
    m.y = oy + tileCenterY(to);
    if (k == 0) m.onComplete = [crossed](rt::DisplayObject&) { crossed(); };
    tween(copies_[size_t(k)], m);
  }
}

void PowerUp::finishS(int tile) {
  // The board with its S and the one less owed land together.
  g.saveBoard();
  app.saveData();
  app.module<Shop>().tilePlaced();
  g.wordInput.attach();
  g.board.select(tile, false);
  // Must be cleared before the store is asked for the next tile below, as tileS returns at once
  // while pick_ is S.
  pick_ = Pick::None;
  g.helpBox.close();
  play(g.sounds.poAudio);
  rt::Group* parent = g.board.tileGroup() ? g.board.tileGroup()->parent() : nullptr;
  if (parent) {
    auto over = tileCopy(g, parent, tile, float(g.board.tileGroup()->x) + tileCenterX(tile),
                         float(g.board.tileGroup()->y) + tileCenterY(tile), true, 1);
    copies_.push_back(over);
    rt::Tween grow;
    grow.time = 300;
    grow.xScale = grow.yScale = 1.2f;
    grow.onComplete = [this](rt::DisplayObject& o) {
      rt::Tween fade;
      fade.time = 200;
      fade.delay = 150;
      fade.alpha = 0;
      fade.xScale = fade.yScale = 1.f;
      fade.onComplete = [this](rt::DisplayObject&) {
        for (auto& c : copies_) dropObject(c);
        copies_.clear();
        dropObject(strip_);
      };
      tween(o.self(), fade);
    };
    tween(over, grow);
  } else {
    dropObject(strip_);
  }
  // Input returns after 360 ms although the copy is visible until 300 + 150 + 200 = 650 ms; the
  // strip goes with the copy.
  after(360, [this] {
    g.touchGroup.resumeTouchNow();
    // Like every other restart: only when nothing else is counted.
    if (g.touchGroup.awardCount() == 0) g.resumeClock();
    app.module<Shop>().placeWaitingTile();  // a second S bought meanwhile
  });
}

// ---------------------------------------------------------------- flips

bool PowerUp::flipping() const { return app.rt.stage().overlayStack().contains(flipEntry_); }

void PowerUp::flipV() { startFlip(true); }
void PowerUp::flipH() { startFlip(false); }

void PowerUp::startFlip(bool vertical) {
  if (!startPowerup(vertical ? PowerId::TopFlip : PowerId::SideFlip)) return;
  flipVertical_ = vertical;
  // Nothing below takes a tap until the flip has finished; the back key waits too.
  flipEntry_ = app.rt.stage().overlayStack().push(
      {.name = "powerUp flip", .back = nullptr, .owner = g.owner});
  close();
  g.touchGroup.endTouchNow();
  rt::Group* parent = g.board.tileGroup() ? g.board.tileGroup()->parent() : nullptr;
  copies_.clear();
  if (parent) {
    const int lines = vertical ? 4 : 5;
    for (int n = 1; n <= lines; ++n) {
      auto line = rt::newGroup(parent);
      line->x = float(g.board.tileGroup()->x);
      line->y = float(g.board.tileGroup()->y);
      for (int k = 1; k <= (vertical ? 5 : 4); ++k) {
        // Top to bottom, a copy is a row of five: n = 2, k = 3 gives tile 8. Side to side, it is a
        // column of four: n = 2, k = 3 gives tile 12.
        const int i = vertical ? (n - 1) * 5 + k : (k - 1) * 5 + n;
        tileCopy(g, line.get(), i, tileCenterX(i), tileCenterY(i), false, 0.85f);
      }
      copies_.push_back(line);
    }
  }
  // The copies now stand in for the real tiles, which are rewritten below while they can't be
  // seen.
  setAlpha(g.board.tileGroup(), 0);
  // Mirrored from a copy, so no tile reads a place already written.
  ByTile<std::pair<int, int>> was{};
  for (int i = 1; i <= kTileCount; ++i) was[i] = {g.board.tile(i).letterFrame, g.board.tile(i).comboFrame};
  for (int i = 1; i <= kTileCount; ++i) {
    const int r = (i - 1) / 5, c = (i - 1) % 5;
    // Tile 1 takes from 16 in a top flip and from 5 in a side flip. Tile 8, row 1 and column 2
    // counted from 0, takes from 13 in a top flip and from itself in a side flip.
    const int from = vertical ? (3 - r) * 5 + c + 1 : r * 5 + (4 - c) + 1;
    g.board.setLetter(i, was[from].first);
    g.board.setCombo(i, was[from].second);
  }
  after(500, [this] { flipTiles(); });
}

void PowerUp::flipTiles() {
  play(g.sounds.poAudio);
  const size_t n = copies_.size();
  // With no copies there is nothing to move, so the flip goes straight to its end and input comes
  // back.
  if (n == 0) {
    finishFlip();
    return;
  }
  const float step = flipVertical_ ? 62.f : 82.f;
  // Stacking: the slow pair over the fast pair.
  if (flipVertical_) {
    copies_[3]->toFront();
    copies_[0]->toFront();
  } else {
    // The last one raised ends on top, so column 0 passes over column 4, and both pass over the
    // inner pair.
    for (size_t k : {3u, 1u, 4u, 0u}) copies_[k]->toFront();
  }
  const float base = flipVertical_ ? float(g.board.tileGroup()->y) : float(g.board.tileGroup()->x);
  auto arrived = [this](rt::DisplayObject&) {
    for (auto& c : copies_) {
      rt::Tween f;
      f.time = 50;
      // 100 ms of waiting and 50 of fading match the 150 ms in which the real tiles appear, so
      // finishFlip drops copies that are already invisible.
      f.delay = 100;
      f.alpha = 0;
      tween(c, f);
    }
    rt::Tween in;
    in.time = 150;
    in.alpha = 1;
    in.onComplete = [this](rt::DisplayObject&) { finishFlip(); };
    tween(g.board.tileGroup(), in);
  };
  for (size_t k = 0; k < n; ++k) {
    // Line k goes to the mirrored place. Of four rows, row 0 moves 3 * 62 = 186 down and row 1
    // moves 62; of five columns, column 0 moves 4 * 82 = 328 right.
    const size_t to = n - 1 - k;
    if (to == k) continue;  // the middle column stays
    const bool slow = k == 0 || k == n - 1;
    rt::Tween m;
    m.time = slow ? 1000 : 500;
    m.delay = slow ? 250 : 0;
    const float target = base + float(int(to) - int(k)) * step;
    if (flipVertical_)
      m.y = target;
    else
      m.x = target;
    // The outer lines arrive last, at 250 + 1000 ms against 500 for the inner ones, so the end of
    // one outer line means that all have arrived.
    if (k == n - 1) m.onComplete = arrived;
    tween(copies_[k], m);
  }
}

void PowerUp::finishFlip() {
  g.saveBoard();
  app.saveData();
  for (auto& c : copies_) dropObject(c);
  copies_.clear();
  setAlpha(g.board.tileGroup(), 1);
  // The entry goes before input is resumed; from here flipping() is false and another power-up may
  // start.
  app.rt.stage().overlayStack().pop(flipEntry_);
  flipEntry_ = 0;
  g.touchGroup.resumeTouchNow();
  g.touchGroup.awardEnded();
  // The clock is looked at a little after awardEnded, and it stays stopped if something else is
  // still counted.
  after(10, [this] {
    if (g.touchGroup.awardCount() == 0) g.resumeClock();
  });
}

}  // namespace tz
