/*
 * Puts one of five purchase offers over the screen, sends YES to the shop's purchase procedure and
 * ends in a failure view or a close. open() fills the offer's slot in offers_ and lays out its
 * numbered elements; buyNow() gives the request callbacks that lead back to close() or failed(),
 * and failed() rewrites the same elements in place. The element numbers are therefore shared by
 * the layouts, the two button index functions and failed(), and must change together. close() is
 * the one way out: it takes the panel down, shows the caller's group again and then runs the
 * resume step.
 */
#include "store/shop_offers.h"

#include <algorithm>

#include "store/purchase_requests.h"
#include "store/transactions.h"

namespace tz {

namespace {

using W = ShopOffers::Which;
using enum ShopOffers::Which;
// Indexed by Which, so the order is that of the enum and not of the numbers: kTile, the last
// offer, asks for product 7.
constexpr int kProduct[5] = {6, 8, 9, 10, 7};
// Indexed by Which as well, but only 1 to 3 are valid: slot 0 is a filler and kTile (4) would read
// past the end, so layoutPower must not be called for it.
constexpr const char* kPowerName[4] = {"", "Swap", "Gemstone", "Vowel"};
constexpr const char* kPowerImage[4] = {"", "PNG/po_swap.png", "PNG/po_symbol.png",
                                        "PNG/po_vowel.png"};

const rt::Color kDarkBlue = rt::Color::rgb(0.05f, 0.1f, 0.45f);
const rt::Color kGreen = rt::Color::rgb(0.1f, 0.55f, 0.15f);
const rt::Color kRed = rt::Color::rgb(0.85f, 0.1f, 0.1f);
const rt::Color kTitle = rt::Color::rgb(0.35f, 0.f, 0.35f);

// Where the YES and NO THANKS buttons sit in each panel.
int yesIndex(int which) { return which == kSpecial ? 9 : 7; }
// failed() hides this slot and turns the YES slot into OK, so both numbers must match the slots
// the layouts fill.
int noIndex(int which) { return which == kSpecial ? 10 : 8; }

// The pieces an offer panel is made of, all in the offer's group around the
// screen's centre.
struct OfferLayout {
  rt::Group* g;
  rt::SheetPtr sheet;  // YES / NO
  std::string font;
  int base;
  float cx, cy, screenW, screenH;

  std::shared_ptr<rt::Text> text(const std::string& s, float x, float y, int offset, rt::Color c,
                                 float room = 280) const {
    auto t = rt::newText(g, s, x, y, font, float(base + offset));
    t->color = c;
    t->align = rt::TextAlign::Center;
    fitWidth(*t, room);
    return t;
  }
  rt::ButtonPtr button(const std::string& label, int offset, float x, float y,
                       std::function<void(rt::Button&)> onRelease) const {
    rt::ButtonLook l = rt::sheetLook(sheet, 80, 30);
    l.label = label;
    l.font = font;
    l.fontSize = float(base + offset);
    l.emboss = true;
    return rt::newButton(g, l, x, y, std::move(onRelease));
  }
  // Touches anywhere else stop here.
  rt::ButtonPtr catcher() const {
    rt::ButtonLook l;
    l.upFile = l.overFile = "PNG/transparent.png";
    // At least 480 by 360, so a 320 wide screen gets a 480 wide catcher while a 568 wide one gets
    // 568. The empty handler stays until failed() swaps in one that closes the offer.
    l.width = std::max(480.f, screenW);
    l.height = std::max(360.f, screenH);
    auto b = rt::newButton(g, l, cx, cy, [](rt::Button&) {});
    b->name = "offer catcher";
    return b;
  }
  rt::ObjectPtr box() const {
    auto b = rt::newImageRect(g, "PNG/helpBox310x230.png", 310, 260);
    b->x = cx;
    b->y = cy;
    b->alpha = 0.85f;
    return b;
  }
  rt::ObjectPtr image(const std::string& file, float w, float h, float x, float y) const {
    auto i = rt::newImageRect(g, file, w, h);
    i->x = x;
    i->y = y;
    return i;
  }
};

// What each panel says; an empty price is a build with no price list.
struct OfferTexts {
  std::string price;
  int priceOffset;
  std::function<void(rt::Button&)> yes, no;
};

void layoutSpecial(const OfferLayout& L, const OfferTexts& t, std::vector<rt::ObjectPtr>& e) {
  const float cx = L.cx, cy = L.cy;
  // failed() later writes into texts 5, 7 and 8 and hides picture 6. It finds them by number and
  // skips a slot of the wrong type without a word, so a moved element shows up only as a missing
  // message.
  e[1] = L.catcher();
  e[2] = L.box();
  e[3] = L.text("SPECIAL SALE", cx + 20, cy - 106, 10, kTitle);
  e[4] = L.image("PNG/sales.png", 120, 120, cx - 150, cy - 120);
  e[5] = L.text("Get 50,000 gems!", cx + 15, cy - 70, 16, kDarkBlue);
  e[6] = L.image("PNG/gem.png", 110, 80, cx - 70, cy);
  e[7] = L.text("50% OFF", cx + 70, cy - 15, 22, kGreen, 150);
  e[8] = L.text(t.price.empty() ? "Great Deal" : "Only " + t.price, cx + 70, cy + 25,
                t.price.empty() ? 6 : t.priceOffset, kRed, 150);
  e[9] = L.button("YES", 6, cx + 70, cy + 90, t.yes);
  e[10] = L.button("NO THANKS", 2, cx - 70, cy + 90, t.no);
}

void layoutTile(const OfferLayout& L, const OfferTexts& t, std::vector<rt::ObjectPtr>& e) {
  const float cx = L.cx, cy = L.cy;
  e[1] = L.catcher();
  e[2] = L.box();
  e[3] = L.text("Change any letter to an \"S\"", cx, cy - 65, 12, kDarkBlue);
  e[4] = L.image("PNG/tileS.png", 80, 60, cx - 85, cy + 5);
  e[5] = L.text("Place \"S\" now!", cx + 50, cy - 10, 14, kGreen, 160);
  // Without a price a single space still makes a text here, which failed() needs for its last
  // line.
  e[6] = L.text(t.price.empty() ? " " : "Only " + t.price + "!", cx + 50, cy + 25,
                t.price.empty() ? 6 : t.priceOffset, kRed, 160);
  e[7] = L.button("YES", 6, cx + 70, cy + 90, t.yes);
  e[8] = L.button("NO THANKS", 2, cx - 70, cy + 90, t.no);
  // The title takes slot 9, the last one: open() sizes this offer for nine elements, so a tenth
  // would be written past the end.
  e[9] = L.text("SPECIAL OFFER", cx, cy - 106, 10, kTitle);
}

// Swap, Gemstone or Vowel for good.
void layoutPower(const OfferLayout& L, int which, const OfferTexts& t,
                 std::vector<rt::ObjectPtr>& e) {
  const float cx = L.cx, cy = L.cy;
  e[1] = L.catcher();
  e[2] = L.box();
  e[3] = L.text("BUY POWERUP", cx + 20, cy - 106, 10, kTitle);
  e[4] = L.text(std::string("Use ") + kPowerName[which] + " Powerup Forever", cx + 10, cy - 68,
                11, kDarkBlue, 270);
  auto second = L.text("Permanent\n Powerup!", cx + 60, cy - 5, 12, kGreen);
  second->setWrapBox(200, 100);
  e[5] = second;
  e[6] = L.text(t.price.empty() ? " " : "Only " + t.price, cx + 60, cy + 40,
                t.price.empty() ? 6 : t.priceOffset, kRed, 160);
  e[7] = L.button("YES", 6, cx + 70, cy + 90, t.yes);
  e[8] = L.button("NO THANKS", 2, cx - 70, cy + 90, t.no);
  e[9] = L.image(kPowerImage[which], 80, 80, cx - 75, cy + 5);
  e[10] = L.image("PNG/sales.png", 120, 120, cx - 150, cy - 120);
}

}  // namespace

bool ShopOffers::isOpen(int which) const {
  const uint64_t entry = offers_[which].entry;
  return entry != 0 && app_.rt.stage().overlayStack().contains(entry);
}

void ShopOffers::open(int which, Step resumeTimer, Step tileS, rt::GroupPtr hides) {
  App& app = app_;
  if (isOpen(which)) return;
  if (hides) hides->alpha = 0;

  Offer& o = offers_[which];
  o.hides = std::move(hides);
  o.resumeTimer = std::move(resumeTimer);
  o.tileS = std::move(tileS);
  o.failed = false;
  o.yesActive = false;
  // A new owner for each showing, so the cancel in close() reaches this showing's request and no
  // later one.
  o.owner = app.rt.newOwner();
  o.sheet = rt::newImageSheet("PNG/btnYesNo.png", 80, 45, 2, 80, 90);
  rt::Stage& st = app.rt.stage();
  o.group = rt::newGroup(&st.overlays());
  o.group->name = "offer";
  o.group->toFront();
  // The back key over an offer runs that offer's close.
  o.entry = st.overlayStack().push({.name = "offer", .back = [this, which] { close(which); }, .view = o.group});
  const int count = which == kTile ? 9 : 10;
  o.element.assign(static_cast<size_t>(count + 1), nullptr);
  const OfferLayout layout{o.group.get(),         o.sheet,
                           app.myFont.name[3],    app.myFont.size,
                           st.contentWidth() / 2, st.contentHeight() / 2,
                           st.contentWidth(),     st.contentHeight()};

  // The price only where the loaded list gives one (Apple builds).
  std::string price;
  if (app.storeBuild.prices() == StorePolicy::Prices::List && listedProduct(app, kProduct[which])) price = listedPrice(app, kProduct[which]);
  // The rfind call tests for a leading "$": "$4.99" is set at offset 10, "4.99 USD" or no price at
  // 6.
  const OfferTexts texts{price, price.rfind("$", 0) == 0 ? 10 : 6,
                         [this, which](rt::Button&) { buyNow(which); },
                         [this, which](rt::Button&) { close(which); }};
  auto& e = o.element;
  if (which == kSpecial)
    layoutSpecial(layout, texts, e);
  else if (which == kTile)
    layoutTile(layout, texts, e);
  else
    layoutPower(layout, which, texts, e);
  e[static_cast<size_t>(yesIndex(which))]->name = "offer yes";
  e[static_cast<size_t>(noIndex(which))]->name = "offer no";

  app.myIAP.buy = true;
  shop_.takeBuySound();
  // Decided once, at opening: in a build without purchases, or while another request runs, YES
  // does nothing for this showing, and NO THANKS or the back key leads on.
  if (app.flags.isIAP) o.yesActive = !app.module<Purchases>().busy();
}

void ShopOffers::buyNow(int which) {
  App& app = app_;
  Offer& o = offers_[which];
  if (!isOpen(which) || !o.yesActive || o.failed) return;
  app.rt.native().setActivityIndicator(true);
  PurchaseMember m;
  m.product = kProduct[which];
  m.period = 1000;
  // Copied, not moved: close() clears the slot's step, and the request may still have an "S" to
  // place after that.
  m.placeS = o.tileS;
  m.busy = [this, which] { failed(which); };
  // Only the alpha changes, so the offer stays open and failed() can bring the same elements back.
  m.hide = [this, which] {
    Offer& of = offers_[which];
    for (size_t i = 1; i < of.element.size(); ++i)
      if (of.element[i]) of.element[i]->alpha = 0;
  };
  m.yes = [this, which] { close(which); };
  m.refused = [this, &app, which] {
    app.myIAP.buy = false;
    failed(which);
  };
  m.unavailable = [this, which] { shop_.notAvailableBox([this, which] { close(which); }); };
  shop_.purchase(std::move(m), o.owner);
}

void ShopOffers::failed(int which) {
  App& app = app_;
  // Switched off before the check, so a failure that arrives after the offer closed still stops
  // the indicator.
  app.rt.native().setActivityIndicator(false);
  if (!isOpen(which)) return;
  Offer& o = offers_[which];
  o.failed = true;
  auto& e = o.element;
  auto setText = [&](size_t i, const std::string& s, std::optional<rt::Color> c = std::nullopt) {
    if (auto t = std::dynamic_pointer_cast<rt::Text>(e[i])) {
      t->setText(s);
      t->x = app.rt.stage().contentWidth() / 2;
      fitWidth(*t, 280);
      if (c) t->color = *c;
    }
  };
  size_t hideA = 0, hideB = static_cast<size_t>(noIndex(which));
  if (which == kSpecial) {
    setText(5, "Cancelled or Failed");
    setText(7, "Sorry, no gems.");
    setText(8, "Try again next time.");
    hideA = 6;
  } else if (which == kTile) {
    setText(3, "Cancelled or Failed");
    setText(5, "Sorry, no tile.");
    setText(6, "Try again next time.");
    hideA = 4;
  } else {
    setText(4, "Cancelled or Failed", kRed);
    setText(5, "Sorry, no purchase.", kRed);
    setText(6, "Try again next time.");
    hideA = 9;
  }
  // Undoes the hiding done while the request ran. All but the picture and NO THANKS go to full
  // alpha, the box included, which started at 0.85.
  for (size_t i = 1; i < e.size(); ++i)
    if (e[i]) e[i]->alpha = (i == hideA || i == hideB) ? 0 : 1;
  auto closeIt = [this, which](rt::Button&) { close(which); };
  if (auto yes = std::dynamic_pointer_cast<rt::Button>(e[static_cast<size_t>(yesIndex(which))])) {
    yes->setLabel("OK");
    yes->x = app.rt.stage().contentWidth() / 2;
    yes->onRelease = closeIt;
  }
  if (auto catcher = std::dynamic_pointer_cast<rt::Button>(e[1])) catcher->onRelease = closeIt;
}

void ShopOffers::close(int which) {
  App& app = app_;
  if (!isOpen(which)) return;
  Offer& o = offers_[which];
  o.yesActive = false;
  // Popped and zeroed first: from here isOpen() is false, so a nested close() returns at once and
  // the resume step can't run twice.
  app.rt.stage().overlayStack().pop(o.entry);
  o.entry = 0;
  // Its poll ends with it.
  app.rt.cancelOwner(o.owner);
  // Closing may come from the offer's own button: keep it all until that returns.
  app.rt.post([keepElements = o.element, keepGroup = o.group] {});
  for (size_t i = o.element.size(); i-- > 1;) {
    if (o.element[i]) o.element[i]->removeSelf();
    o.element[i].reset();
  }
  o.element.clear();
  if (o.group) o.group->removeSelf();
  o.group.reset();
  o.sheet.reset();
  rt::GroupPtr hidden = std::move(o.hides);
  o.hides.reset();
  if (hidden) hidden->alpha = 1;
  // Taken out of the slot and run after the panel is gone, so a step that opens this offer again
  // finds the slot empty, and the rest of this close doesn't undo it.
  Step resume = std::move(o.resumeTimer);
  o.resumeTimer = nullptr;
  o.tileS = nullptr;
  runStep(resume);
  app.rt.native().setActivityIndicator(false);
}

}  // namespace tz
