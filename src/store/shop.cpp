/*
 * Builds the gem store and the editions page as one overlay panel, and turns presses on it into
 * purchases, coin trades and scene changes. create() and noIAP() drop the old panel and fill a new
 * panel_; purchase steps hold that panel weakly, since a request can outlive it. A purchase is a
 * PurchaseMember filled with steps and sent through purchase() to the shared Purchases module,
 * which runs the step for each outcome; the steps refresh the view and add no gems themselves.
 * Closing cancels the panel's owner, which drops the steps still waiting. The last part hands a
 * bought S to the game's board, or holds it until a solo board is ready.
 */
#include "store/shop.h"

#include <sstream>

#include "shell/popup.h"
#include "store/purchase_requests.h"
#include "store/shop_offers.h"
#include "store/transactions.h"

namespace tz {

namespace {

constexpr float kPanelW = 450, kPanelH = 310;
// Pack slots: gems, product, place (column -1 left / 1 right, row -1 upper / 1 lower).
struct Slot {
  int64_t gems;
  int product;
  int col, row;
};
// Entry 0 is a filler, so that slots are numbered 1 to 4 as in the loops and in the Panel arrays.
// Slot 1, for example, is 250000 gems, product 3, drawn at cx + 100, cy + 45.
constexpr Slot kSlots[5] = {{0, 0, 0, 0},
                            {250000, 3, 1, 1},
                            {50000, 5, -1, 1},
                            {15000, 2, 1, -1},
                            {5000, 4, -1, -1}};

constexpr const char* kNotConnectedBox =
    "It appears that you are\nnot connected to the\nInternet at this time.\nPlease try again later.";
constexpr const char* kStoreDownBox =
    "It appears that the store\nis not available at this\ntime. Please try again\nlater.";

// Prices come in the store's own text: count letters, not bytes.
size_t letters(const std::string& s) {
  // In UTF-8 each byte after a character's first has the form 10xxxxxx, and those are skipped:
  // "€4.99" is 7 bytes but counts as 5 letters.
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// The state of one open panel, for either page. The editions page builds no packs, so there the
// pack, price and action arrays stay empty and code that walks them must test for null.
struct Shop::Panel {
  rt::OwnerId owner = 0;
  uint64_t entry = 0;  // its entry on the overlay stack, gone once it starts to close
  bool editions = false;
  bool closing = false;
  float cx = 0, cy = 0, closeX = 0, closeY = 0;
  rt::GroupPtr group;
  rt::SheetPtr circleSheet, tradeSheet, adsSheet, cardSheet;
  rt::ButtonPtr close;
  std::shared_ptr<rt::Text> balance;
  rt::ButtonPtr pack[5];
  std::shared_ptr<rt::Text> price[5];
  // Kept beside the drawn text because activate() compares it with "BUY" to tell whether the store
  // gave a price.
  std::string priceText[5];
  // What a press on each pack does now. activate() and deactivate() swap these while the buttons
  // stay as they were built.
  std::function<void()> action[5];
  rt::ButtonPtr tradeButton, adsButton;
  std::shared_ptr<rt::ImageRect> coin;
  std::shared_ptr<rt::Text> tradeLabel, adsLabel;
};

Shop::Shop(App& app) : app_(app), offers_(std::make_unique<ShopOffers>(app, *this)) {}

// Defaulted here and not inline, because unique_ptr needs the complete ShopOffers type to delete
// it.
Shop::~Shop() = default;

// Coins asked for 100 gems. The Pro test comes first, so a build with both flags pays 50000 when
// the store build makes Pro trades cheaper; a Pro build without that falls through to the later
// rates.
int64_t Shop::tradeRate() const {
  const BuildFlags& f = app_.flags;
  if (f.isPro && app_.storeBuild.proTradesCheaper()) return 50000;
  if (f.isDeluxe) return 12500;
  return 250000;
}

// The price of product n as the panel shows it.
std::string Shop::priceOf(int n) const {
  const StorePolicy::Prices prices = app_.storeBuild.prices();
  // A localized price longer than 7 letters gives way to the bare number, which carries no
  // currency sign: "US$ 4.99" has 8 letters, so a price of 4.99 is shown as "4.99".
  auto pick = [](const std::string& localized, const std::string& plain) {
    return localized.empty() || letters(localized) > 7 ? plain : localized;
  };
  if (prices == StorePolicy::Prices::List) {
    if (const rt::StoreProduct* p = listedProduct(app_, n)) {
      std::ostringstream os;
      os << p->price;
      return pick(p->localizedPrice, os.str());
    }
  } else if (prices == StorePolicy::Prices::ByNumber &&
             static_cast<size_t>(n) <= app_.myIAP.kindleProducts.size()) {
    // Products are numbered from 1 and the list from 0: product 3 is entry 2.
    const json& k = app_.myIAP.kindleProducts[static_cast<size_t>(n - 1)];
    // Presence and type are tested before each read, because get() throws on a value of the wrong
    // type and operator[] on a const object needs the key to exist.
    if (k.is_object() && k.contains("productIdentifier")) {
      std::string localized =
          k.contains("localizedPrice") && k["localizedPrice"].is_string() ? k["localizedPrice"].get<std::string>() : "";
      std::ostringstream os;
      if (k.contains("price") && k["price"].is_number()) os << k["price"].get<double>();
      return pick(localized, os.str());
    }
  }
  // Also the mark for "no price known": in a build that lists its prices, activate() does not arm
  // a pack that shows it.
  return "BUY";
}

// ------------------------------------------------------------ building

void Shop::buildFrame(Panel& p, bool editions) {
  App& app = app_;
  rt::Stage& st = app.rt.stage();
  p.cx = st.contentWidth() / 2;
  p.cy = st.contentHeight() / 2;
  p.group = rt::newGroup(&st.overlays());
  p.group->name = editions ? "editions page" : "gem store";
  p.group->toFront();
  // Takes every touch on the panel so nothing beneath reacts.
  auto catcher = rt::newHitRect(p.group.get(), p.cx, p.cy, kPanelW, kPanelH);
  catcher->setTouchListener([](rt::TouchEvent&) { return true; });
  auto bg = rt::newImageRect(p.group.get(), "PNG/darkblue400x290.png", kPanelW, kPanelH);
  bg->x = p.cx;
  bg->y = p.cy;
  bg->alpha = 0.5f;

  p.circleSheet = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 7, 150, 150);
  p.closeX = p.cx + kPanelW / 2 - 32;
  p.closeY = p.cy - kPanelH / 2 + 30;
  p.close = rt::newButton(p.group.get(), rt::sheetLook(p.circleSheet, 50, 50, 1, 4), p.closeX, p.closeY,
                          [this](rt::Button&) { closeButton(); });
  p.close->name = "shop close";
  // The back key over the panel goes back to its opener; from the store
  // scene, to the menu.
  p.entry = st.overlayStack().push({.name = p.group->name,
                                    .back =
                                        [this] {
                                          if (opener_ && opener_->from != ShopOpener::From::Menu)
                                            closeToOpener();
                                          else
                                            goBackNow();
                                        },
                                    .view = p.group});
  auto icon = rt::newSprite(p.group.get(), p.circleSheet);
  icon->setSize(50, 50);
  icon->setFrame(3);
  icon->x = p.closeX;
  icon->y = p.closeY;

  auto title = rt::newImageRect(p.group.get(), "PNG/store_title.png", editions ? 192 : 160,
                                editions ? 48 : 40);
  if (editions) title->xScale = title->yScale = 0.75f;
  title->x = p.cx - kPanelW / 2 + 20 + 80;
  title->y = p.closeY;

  // Made empty at x 0; showBalance() gives it its text and place. With anchorX 1 its x is the
  // right edge, so longer numbers grow to the left, away from the close button.
  p.balance = rt::newText(p.group.get(), "", 0, p.closeY, app.myFont.name[3], app.myFont.size + 8);
  p.balance->anchorX = 1;
  p.balance->name = "shop balance";
}

void Shop::buildPacks(Panel& p) {
  App& app = app_;
  for (int s = 1; s <= 4; ++s) {
    const Slot& slot = kSlots[s];
    const float x = p.cx + 100.f * float(slot.col);
    const float y = slot.row < 0 ? p.cy - 55 : p.cy + 45;
    auto gem = rt::newImageRect(p.group.get(), "PNG/gem.png", 110, 80);
    gem->x = x;
    gem->y = y;
    rt::ButtonLook look;
    look.upFile = look.overFile = "PNG/transparent.png";
    look.width = 110;
    look.height = 80;
    // This first action lasts only on the simulator, where activate() and deactivate() return
    // before they touch the actions. On a device showLoading() replaces it while the store is
    // still being built.
    p.action[s] = [this] {
      app_.rt.native().setActivityIndicator(false);
      notAvailableBox(nullptr);
    };
    // The panel holds the button and the button holds this callback, so a strong pointer here
    // would keep the panel alive for good.
    std::weak_ptr<Panel> weak = panel_;
    p.pack[s] = rt::newButton(p.group.get(), look, x, y, [weak, s](rt::Button&) {
      auto q = weak.lock();
      if (q && !q->closing && q->action[s]) {
        auto act = q->action[s];  // the action may replace itself
        act();
      }
    });
    p.pack[s]->name = "shop pack " + std::to_string(s);
    auto label = rt::newText(p.group.get(), formatCommas(slot.gems) + " gems", x, y + 50,
                             app.myFont.name[3], app.myFont.size + 8);
    label->name = "shop pack label " + std::to_string(s);
    p.priceText[s] = app.storeBuild.prices() == StorePolicy::Prices::None ? "BUY" : priceOf(slot.product);
    const std::string& pr = p.priceText[s];
    // Short prices get the larger text: "$4.99" by its sign, "€4.99" by its 5 letters. "4,99 €"
    // has 6 letters and no leading dollar sign, so it takes the smaller size.
    const bool big = pr.rfind("$", 0) == 0 || pr == "BUY" || letters(pr) < 6;
    p.price[s] = rt::newText(p.group.get(), pr, x, y, big ? app.myFont.name[3] : "",
                             app.myFont.size + (big ? 10 : 6));
    p.price[s]->name = "shop price " + std::to_string(s);
    p.price[s]->embossed = true;  // readable over the gems
    fitWidth(*p.price[s], 110);
  }
}

void Shop::buildTradeRow(Panel& p, float y) {
  App& app = app_;
  p.tradeSheet = rt::newImageSheet("PNG/btnBlue280x40.png", 280, 40, 2, 280, 80);
  p.tradeButton = rt::newButton(p.group.get(), rt::sheetLook(p.tradeSheet, 280, 40), p.cx, y,
                                [this](rt::Button&) { trade(); });
  p.tradeButton->name = "shop trade";
  p.coin = rt::newImageRect(p.group.get(), "PNG/coins.png", 28, 28);
  p.coin->y = y;
  p.tradeLabel = rt::newText(p.group.get(),
                             "Trade " + formatCommas(tradeRate()) + " coins for 100 gems.", 0, y,
                             app.myFont.name[3], app.myFont.size + 5);
  p.tradeLabel->anchorX = 0;
  // The label starts 35 from the button's left edge, so a room of 240 ends it at 275 of 280.
  fitWidth(*p.tradeLabel, 280 - 40);
  p.tradeLabel->name = "shop trade label";
  placeTradeRow(p, 0);
}

// Moves the button, coin and label together. The button is 280 wide, so x - 140 is its left edge,
// and the coin and label are measured from there.
void Shop::placeTradeRow(Panel& p, float dx) {
  const float x = p.cx + dx;
  p.tradeButton->x = x;
  p.coin->x = x - 140 + 19;
  p.tradeLabel->x = x - 140 + 35;
}

// Needs buildTradeRow() to have run, since it moves that row aside. The ads button covers cx - 217
// to cx - 97; a centred trade button would begin at cx - 140 and lie over it, while shifted by 60
// it begins at cx - 80.
void Shop::buildTurnOffAds(Panel& p) {
  App& app = app_;
  const float y = p.cy + 128;
  p.adsSheet = rt::newImageSheet("PNG/btnBlue120x40.png", 120, 40, 2, 120, 80);
  std::weak_ptr<Panel> weak = panel_;
  p.adsButton = rt::newButton(
      p.group.get(), rt::sheetLook(p.adsSheet, 120, 40), p.cx - kPanelW / 2 + 68, y,
      [this, weak](rt::Button&) {
        auto p = weak.lock();
        if (!p || p != panel_ || p->closing) return;
        takeBuySound();
        removeAdsFor(p->owner, false, [this, weak] {
          auto q = weak.lock();
          // removeAdsFor() runs this step after a refusal and after the "not available" box as
          // well, so ADP decides whether the button goes and the trade row returns to the centre.
          if (!q || q != panel_ || q->closing || app_.data.ADP != 1) return;
          if (q->adsButton) q->adsButton->removeSelf();
          if (q->adsLabel) q->adsLabel->removeSelf();
          q->adsButton.reset();
          q->adsLabel.reset();
          placeTradeRow(*q, 0);
        });
      });
  p.adsButton->name = "shop turn off ads";
  p.adsLabel = rt::newText(p.group.get(), "Turn Off Ads", p.adsButton->x, y, app.myFont.name[3],
                           app.myFont.size + 5);
  placeTradeRow(p, 60);
}

void Shop::closeButton() {
  if (opener_ && opener_->from != ShopOpener::From::Menu)
    closeToOpener();
  else
    closeMenu();
}

// Removes the panel at once, without a fade, to make room for another. Cancelling the owner also
// ends the wait of its purchase requests, so they no longer make Purchases busy for the new panel.
void Shop::dropPanel() {
  if (!panel_) return;
  app_.rt.stage().overlayStack().pop(panel_->entry);
  app_.rt.cancelOwner(panel_->owner);
  if (panel_->group) panel_->group->removeSelf();
  panel_.reset();
}

void Shop::create(ShopOpener opener) {
  App& app = app_;
  opener_ = std::move(opener);
  dropPanel();
  shopOpen = true;
  app.myIAP.buy = true;
  // panel_ must be set before the build calls, because buildPacks() and buildTurnOffAds() take
  // their weak pointers from it.
  panel_ = std::make_shared<Panel>();
  Panel& p = *panel_;
  p.owner = app.rt.newOwner();
  buildFrame(p, false);
  buildPacks(p);
  buildTradeRow(p, p.cy + 128);
  if (app.data.ADP == 0) buildTurnOffAds(p);
  updateGem();
  // Start from the loading state: prices invisible and, on a device, every pack answering with the
  // store-down box. hideLoading() ends it below.
  showLoading();
  takeBuySound();
  if (app.myDevice.isSimulator) return;  // prices hidden, packs say "not available"
  // Both branches end in hideLoading(). With a price list still empty the packs were labelled
  // "BUY", so activate() leaves them on the store-down box that showLoading() set.
  if (app.storeBuild.prices() == StorePolicy::Prices::List && !app.myIAP.validProducts.empty()) {
    deactivate();
    unpackValidProducts();
  } else {
    hideLoading();
  }
}

void Shop::unpackValidProducts() {
  if (app_.myIAP.buy) hideLoading();
}

void Shop::showLoading() {
  if (!panel_) return;
  for (int s = 1; s <= 4; ++s)
    if (panel_->price[s]) panel_->price[s]->alpha = 0;
  deactivate();
}

void Shop::hideLoading() {
  if (!panel_) return;
  for (int s = 1; s <= 4; ++s)
    if (panel_->price[s]) panel_->price[s]->alpha = 1;
  activate();
}

void Shop::activate() {
  App& app = app_;
  app.rt.native().setActivityIndicator(false);
  if (!panel_ || app.myDevice.isSimulator) return;
  Panel& p = *panel_;
  const bool online = app.myDevice.networkConnection && app.myDevice.networkConnection();
  // The connection is looked at once for all packs, and each keeps the action chosen here until
  // activate() or deactivate() runs again.
  for (int s = 1; s <= 4; ++s) {
    if (!online) {
      p.action[s] = [&app] { app.popup().OK.show(260, 190, kNotConnectedBox); };
    } else if (app.storeBuild.prices() == StorePolicy::Prices::List) {
      // No else on purpose to note: a pack without a listed price keeps the action it had, which
      // after showLoading() is the store-down box.
      if (p.priceText[s] != "BUY") p.action[s] = [this, s] { startPack(s); };
    } else {
      p.action[s] = [this, s] { startPack(s); };
    }
  }
}

void Shop::deactivate() {
  App& app = app_;
  if (!panel_ || app.myDevice.isSimulator) return;
  for (int s = 1; s <= 4; ++s)
    panel_->action[s] = [&app] { app.popup().OK.show(260, 190, kStoreDownBox); };
}

void Shop::updateGem() {
  showBalance();
  app_.saveData();
}

void Shop::showBalance() {
  App& app = app_;
  if (panel_ && panel_->balance) {
    Panel& p = *panel_;
    const int64_t gems = app.data.GLD;
    p.balance->setText("My Gems: " + formatCommas(gems));
    // The gap to the close button narrows as the number grows: 950 gems end 50 left of its centre,
    // 9,500 end 45 left and 12,000 end 40 left.
    p.balance->x = p.closeX - (gems < 1000 ? 50.f : gems < 10000 ? 45.f : 40.f);
    p.balance->y = p.closeY;
  }
}

// ------------------------------------------------------------ the packs

void Shop::startPack(int slot) {
  App& app = app_;
  std::shared_ptr<Panel> p = panel_;
  if (!p) return;
  // The busy step stays unset, so a press while another request is in flight does nothing. The
  // other steps hold the panel weakly, because Purchases may keep the request after the panel has
  // closed.
  PurchaseMember m;
  m.product = kSlots[slot].product;
  // Purchases::complete() first shows an outcome 1000 + 3000 ms after the request. An answer at
  // 2500 ms shows at 4000, one at 4500 shows at 7000, and the clean-up follows 1000 ms later.
  m.period = 3000;
  std::weak_ptr<Panel> weak = p;
  m.hide = [weak, slot] {
    if (auto q = weak.lock(); q && q->price[slot]) q->price[slot]->alpha = 0;
  };
  // Bought and refused share this step: the clean-up reads the balance again, and that alone shows
  // the difference. The timer belongs to the panel's owner, so closing the panel cancels it.
  auto later = [this, &app, weak, slot] {
    auto q = weak.lock();
    if (!q) return;
    app.rt.after(1000, [this, weak, slot] { packCleanUp(slot, weak.lock()); }, q->owner);
  };
  m.yes = later;
  m.refused = later;
  m.unavailable = [this, weak, slot] {
    packCleanUp(slot, weak.lock());
    notAvailableBox(nullptr);
  };
  purchase(std::move(m), p->owner);
}

// Brings the price back and refreshes the balance, but only on the panel that asked: one that was
// replaced or is fading out is left alone.
void Shop::packCleanUp(int slot, const std::shared_ptr<Panel>& p) {
  if (!p || p != panel_ || p->closing) return;
  updateGem();
  if (p->price[slot]) p->price[slot]->alpha = 1;
}

// ------------------------------------------------------------ the trade

void Shop::trade() {
  App& app = app_;
  const int64_t rate = tradeRate();
  if (app.data.CN < rate) {
    app.popup().OK.show(220, 150, "Sorry, you don't have enough coins to trade.");
    return;
  }
  app.popup().YesNo.show(260, 200,
                         "Do you want to trade your " + formatCommas(rate) + " coins for 100 gems?",
                         1, [this] { tradeNow(); });
}

void Shop::tradeNow() {
  App& app = app_;
  const int64_t rate = tradeRate();
  app.popup().closeYesNo();
  // Looked at again: a second YES must not take coins the player no longer has.
  if (app.data.CN < rate) return;
  // With 60000 coins at a rate of 50000 the first YES leaves 10000 and adds 100 gems; a second one
  // stops at the test above. Both amounts change before updateGem() saves, so the trade is saved
  // whole.
  app.data.CN = app.data.CN - rate;
  app.data.GLD = app.data.GLD + 100;
  updateGem();
}

// ------------------------------------------------------- the editions page

void Shop::noIAP(ShopOpener opener) {
  App& app = app_;
  opener_ = std::move(opener);
  dropPanel();
  shopOpen = true;
  panel_ = std::make_shared<Panel>();
  Panel& p = *panel_;
  p.owner = app.rt.newOwner();
  p.editions = true;
  buildFrame(p, true);
  const BuildFlags& f = app.flags;
  const std::string f3 = app.myFont.name[3];
  const int base = app.myFont.size;
  const char* heading = f.isDeluxe ? "Fathomlark Deluxe" : f.isPro ? "Upgrade Fathomlark" : "Buy Fathomlark";
  auto head = rt::newText(p.group.get(), heading, p.cx, p.cy - 88, f3, base + 18);
  head->name = "editions heading";

  if (f.isDeluxe) {
    rt::newText(p.group.get(), "You are playing the", p.cx, p.cy - 35, f3, base + 14);
    rt::newText(p.group.get(), "Deluxe version!", p.cx, p.cy - 5, f3, base + 14);
    rt::newText(p.group.get(), "You now earn gems 20x faster.", p.cx, p.cy + 35, f3, base + 5);
  } else {
    p.cardSheet = nullptr;
    struct Card {
      float dx;
      const char* word;
      std::vector<const char*> lines;
      bool opensStore;
    };
    std::vector<Card> cards;
    if (f.isPro) {
      cards = {{-80, "Pro", {"You own", "this version!"}, false},
               {80, "Deluxe", {"Earn gems", "4x faster"}, true}};
    } else {
      cards = {{-80, "Pro", {"Earn gems", "5x faster", "No Ads"}, true},
               {80, "Deluxe", {"Earn gems", "20x faster", "No Ads"}, true}};
    }
    for (const Card& c : cards) {
      const float x = p.cx + c.dx, y = p.cy + 12;
      rt::ButtonLook look;
      look.upFile = look.overFile = "PNG/blue82x132.png";
      look.width = 130;
      look.height = 160;
      // Copied by value, because the cards vector is gone by the time the button is pressed.
      const bool opens = c.opensStore;
      auto card = rt::newButton(p.group.get(), look, x, y, [&app, opens](rt::Button&) {
        if (opens) app.rt.native().openURL("amzn://apps/android?p=com.vornwick.fathomlark");
      });
      card->alpha = 0.5f;
      card->name = std::string("editions card ") + c.word;
      auto gem = rt::newImageRect(p.group.get(), "PNG/gem.png", 88, 64);
      gem->x = x;
      gem->y = y - 42;
      rt::newText(p.group.get(), c.word, x, y - 42, f3, base + 8);
      float ly = y + 12;
      for (const char* line : c.lines) {
        auto t = rt::newText(p.group.get(), line, x - 52, ly, f3, base + 8);
        t->anchorX = 0;
        ly += 20;
      }
    }
  }
  buildTradeRow(p, p.cy + 128);
  updateGem();
}

// ------------------------------------------------------------ closing

void Shop::closeGems() {
  App& app = app_;
  if (!shopOpen || !panel_ || panel_->closing) return;
  app.saveData();
  std::shared_ptr<Panel> p = panel_;
  // Set before the 200 ms fade, during which the panel is still on screen: pack and ads presses,
  // clean-ups and a second closeGems() all test it and do nothing.
  p->closing = true;
  // Off the stack as the fade starts: the next back press reaches what is below.
  app.rt.stage().overlayStack().pop(p->entry);
  p->entry = 0;
  // The panel's requests stop looking once it closes; their outcomes still
  // reach the store's listener, which grants and saves.
  app.rt.cancelOwner(p->owner);
  rt::Tween t;
  t.time = 200;
  t.alpha = 0;
  // The callback holds the panel strongly, so its objects live until the fade ends. shopOpen stays
  // true until then, unless another panel has taken over, which then keeps it true.
  t.onComplete = [this, p](rt::DisplayObject&) {
    if (p->group) p->group->removeSelf();
    // A panel opened during the fade is not this one: it stays.
    if (panel_ == p) {
      panel_.reset();
      shopOpen = false;
    }
  };
  app.rt.to(p->group, std::move(t));
}

void Shop::closeMenu() {
  App& app = app_;
  if (app.flags.isIAP) app.myIAP.buy = false;
  closeGems();
  app.saveData();
  app.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
  opener_.reset();
}

void Shop::closeToOpener() {
  App& app = app_;
  if (app.flags.isIAP) app.myIAP.buy = false;
  // Run from a copy, so the step stays alive even if opener_ changes while it runs. It comes
  // before closeGems(), so the opener is back before the fade starts.
  Step back = opener_ ? opener_->back : nullptr;
  runStep(back);
  closeGems();
  app.saveData();
  opener_.reset();
}

// The back key's way to the menu. It does what closeMenu() does, except that the opener is dropped
// before the fade and not after the scene change.
void Shop::goBackNow() {
  App& app = app_;
  if (app.flags.isIAP) app.myIAP.buy = false;
  opener_.reset();
  closeGems();
  app.saveData();
  app.rt.scenes().gotoScene("menu", rt::SceneEffect::CrossFade, 400);
}

// ------------------------------------------------------------ the offers

void Shop::offerSpecial(Step resumeTimer, rt::GroupPtr hides) {
  offers_->open(ShopOffers::kSpecial, std::move(resumeTimer), nullptr, std::move(hides));
}
void Shop::offerSwap(Step resumeTimer, rt::GroupPtr hides) {
  offers_->open(ShopOffers::kSwap, std::move(resumeTimer), nullptr, std::move(hides));
}
void Shop::offerSymbol(Step resumeTimer, rt::GroupPtr hides) {
  offers_->open(ShopOffers::kSymbol, std::move(resumeTimer), nullptr, std::move(hides));
}
void Shop::offerVowel(Step resumeTimer, rt::GroupPtr hides) {
  offers_->open(ShopOffers::kVowel, std::move(resumeTimer), nullptr, std::move(hides));
}
// The one offer that passes a step for the bought tile; the others pass null in its place.
void Shop::offerTileS(Step resumeTimer, Step tileS, rt::GroupPtr hides) {
  offers_->open(ShopOffers::kTile, std::move(resumeTimer), std::move(tileS), std::move(hides));
}
void Shop::closeSaleNow() { offers_->close(ShopOffers::kSpecial); }
void Shop::swapCloseNow() { offers_->close(ShopOffers::kSwap); }
void Shop::symbolCloseNow() { offers_->close(ShopOffers::kSymbol); }
void Shop::vowelCloseNow() { offers_->close(ShopOffers::kVowel); }
void Shop::tileCloseNow() { offers_->close(ShopOffers::kTile); }
bool Shop::specialOpen() const { return offers_->isOpen(ShopOffers::kSpecial); }
bool Shop::swapOpen() const { return offers_->isOpen(ShopOffers::kSwap); }
bool Shop::symbolOpen() const { return offers_->isOpen(ShopOffers::kSymbol); }
bool Shop::vowelOpen() const { return offers_->isOpen(ShopOffers::kVowel); }
bool Shop::tileOpen() const { return offers_->isOpen(ShopOffers::kTile); }

// ------------------------------------------------------------ requests

void Shop::takeBuySound() {
  buySound_ = nullptr;
  if (!app_.data.SFX) return;
  auto it = app_.sceneState.sounds.find("buyAudio");
  if (it != app_.sceneState.sounds.end()) buySound_ = it->second;
}

void Shop::notAvailableBox(Step onClose) {
  app_.popup().OK.show(240, 160, kStoreNotAvailableText, std::move(onClose));
}

void Shop::purchase(PurchaseMember m, rt::OwnerId owner) {
  m.sound = buySound_;
  app_.module<Purchases>().purchase(std::move(m), owner);
}

// The hour: one request at a time; a new one ends the wait of an older one.
void Shop::buy60Min(Step next) {
  App& app = app_;
  app.rt.native().setActivityIndicator(true);
  takeBuySound();
  // Cancelling the old owner makes the earlier request stop waiting, so it cannot send the new one
  // to the busy step. A request of another view still can.
  dropHour();
  hourOwner_ = app.rt.newOwner();
  // The caller's step runs once, whichever outcome comes.
  auto once = std::make_shared<Step>(std::move(next));
  // The step is moved out and cleared before it runs, so a call made from inside it finds nothing
  // left to run. All the outcome steps share the one pointer, and with it the one chance.
  auto runNext = [once] {
    Step s = std::move(*once);
    *once = nullptr;
    runStep(s);
  };
  auto showBuy = [&app, runNext] {
    app.myIAP.buy = false;
    app.myIAP.bought60min = false;
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  // bought60min ends as true after a purchase, false after a refusal and empty when nothing was
  // asked. Each step sets it before runNext(), so the caller's step can read the result.
  PurchaseMember m;
  m.product = 11;
  m.period = 1000;
  m.busy = [&app, runNext] {
    app.myIAP.bought60min.reset();
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  m.yes = [&app, runNext] {
    app.myIAP.buy = false;
    app.myIAP.bought60min = true;
    runNext();
    app.rt.native().setActivityIndicator(false);
  };
  m.refused = [&app, showBuy] {
    app.myIAP.bought60min.reset();
    showBuy();
  };
  m.unavailable = [this, &app, runNext] {
    app.myIAP.bought60min.reset();
    app.myIAP.buy = false;
    // Here the caller's step waits for the box to close. The activity indicator is already off,
    // since Purchases turns it off before it runs this step.
    notAvailableBox(runNext);
  };
  purchase(std::move(m), hourOwner_);
}

void Shop::dropHour() {
  if (hourOwner_) app_.rt.cancelOwner(hourOwner_);
  hourOwner_ = 0;
}

// ---------------------------------------------------------- ad removal

void Shop::removeAds(const std::string& /*deviceKind*/, bool notifyCancel, Step onDone) {
  // An owner of its own, for callers without a store panel. A new call ends the wait of the one
  // before, whose onDone is then not run by a later answer.
  if (adsOwner_) app_.rt.cancelOwner(adsOwner_);
  adsOwner_ = app_.rt.newOwner();
  takeBuySound();
  removeAdsFor(adsOwner_, notifyCancel, std::move(onDone));
}

void Shop::dropAds() {
  if (adsOwner_) app_.rt.cancelOwner(adsOwner_);
  adsOwner_ = 0;
}

namespace {
constexpr const char* kAdsCancelText =
    "Your transaction was\ncancelled. Visit the\nstore to remove ads.";
}

void Shop::removeAdsFor(rt::OwnerId owner, bool notifyCancel, Step onDone) {
  App& app = app_;
  app.rt.native().setActivityIndicator(true);
  PurchaseMember m;
  m.product = 1;
  m.period = 1000;
  // With notifyCancel the box carries onDone as its closing step; without it a busy store ends the
  // call silently and onDone does not run.
  m.busy = [&app, notifyCancel, onDone] {
    if (notifyCancel) app.popup().OK.show(240, 160, kAdsCancelText, onDone);
    app.rt.native().setActivityIndicator(false);
  };
  m.yes = [&app, onDone] {
    app.rt.native().setActivityIndicator(false);
    runStep(onDone);
  };
  // Unlike the busy step, onDone runs at once here and the box, if wanted, comes after it with no
  // closing step.
  m.refused = [&app, notifyCancel, onDone] {
    app.myIAP.buy = false;
    runStep(onDone);
    app.rt.native().setActivityIndicator(false);
    if (notifyCancel) app.popup().OK.show(240, 160, kAdsCancelText);
  };
  m.unavailable = [this, onDone] { notAvailableBox(onDone); };
  purchase(std::move(m), owner);
}

// ------------------------------------------------------- the game scene

void Shop::linkGame(GameLink link) { link_ = std::make_unique<GameLink>(std::move(link)); }

void Shop::unlinkGame() {
  link_.reset();
  tileOffered_ = false;  // its pick went with the visit; the S is still owed
}

const GameLink* Shop::gameLink() const { return link_.get(); }

namespace {
// The game scene is current and shows a solo board. Without a link only the
// scene is checked.
bool canPlaceTile(App& app, const GameLink* link) {
  if (app.rt.scenes().current() != "game") return false;
  if (!link) return true;
  // A link without a boardReady test counts as not ready.
  return link->boardReady && link->boardReady();
}
}  // namespace

void Shop::placeTile(Step tileS) {
  // The caller's own step goes first; without one the linked game's step is used, but only when
  // its board can take the tile now.
  if (!tileS && link_ && canPlaceTile(app_, link_.get())) tileS = link_->placeS;
  if (tileS && !tileOffered_ && canPlaceTile(app_, link_.get())) {
    waitingTile_ = nullptr;
    // Set before the step runs, because the step may itself report the S placed or not offered,
    // and setting it afterwards would undo that.
    tileOffered_ = true;
    tileS();
    return;
  }
  app_.log("store: the bought S waits for the next solo board");
  if (tileS) waitingTile_ = std::move(tileS);
}

bool Shop::tileWaiting() const {
  // waitingTile_ lasts only for this run, while the owed count is read from disk, so an S bought
  // in an earlier run is still offered. While one pick is open no second is started.
  return !tileOffered_ && (waitingTile_ || app_.module<Purchases>().kept().owedS() > 0);
}

bool Shop::placeWaitingTile() {
  if (!tileWaiting() || !canPlaceTile(app_, link_.get())) return false;
  Step s = waitingTile_ ? std::move(waitingTile_) : (link_ ? link_->placeS : nullptr);
  if (!s) return false;
  // A moved-from std::function may still hold something, so it is cleared explicitly.
  waitingTile_ = nullptr;
  tileOffered_ = true;
  s();
  return true;
}

// The owed count is left alone, so the S can be offered again.
void Shop::tileNotOffered() { tileOffered_ = false; }

void Shop::tilePlaced() {
  tileOffered_ = false;
  KeptTransactions& kept = app_.module<Purchases>().kept();
  if (kept.owedS() == 0) return;  // an S no purchase owed (a test's, say)
  // The debt falls only once the tile is on the board, not when it is offered. With two owed, one
  // remains and tileWaiting() is true again for the next.
  kept.addOwedS(-1);
  if (!kept.save()) app_.log(std::string(KeptTransactions::kFile) + ": save failed");
}

}  // namespace tz
