// The gem store panel, its scene, the coin trade and the editions page.
#include "store_fixture.h"
#include "game/coins.h"
#include "shell/app.h"

namespace {

using tz::Edition;
using tz::StoreBuild;
using tztest::flagsFor;

// Opens the gem store, either as the menu's own scene or by create as the game would, and checks
// it through the names of its display objects, the pop-up boxes and the saved record. The tests
// follow the price texts of each build, the trade of coins for gems, ad removal, and the ways
// control returns to the opener while the panel fades. Builds without purchases get the editions
// page in the panel's place. Many tests loop over cases and call TearDown by hand, so that each
// case starts a new app on its own record.
class PanelTest : public tztest::StoreFixture {
 protected:
  // Null when nothing has the name or the object is not a text. The tests use this where they need
  // the font or position, and textOf where the words are enough.
  std::shared_ptr<rt::Text> text(const std::string& name) {
    return std::dynamic_pointer_cast<rt::Text>(find(name));
  }
  // An empty result stands for both no box and a box without text, so a comparison with the
  // expected words fails in either case instead of reading through null.
  std::string boxText() {
    return app->popup().OK.isShowing() && app->popup().OK.text ? app->popup().OK.text->text() : "";
  }
};

TEST_F(PanelTest, StoreOnTheMenuOpensFourPacksWithTheirPrices) {
  startStore(StoreBuild::Apple, R"({"SP": 3, "GLD": 1234})");
  ASSERT_EQ(rt->scenes().current(), "menu");
  openStoreScene();
  EXPECT_EQ(rt->scenes().current(), "menu_store");
  EXPECT_TRUE(shop().shopOpen);
  EXPECT_TRUE(app->myIAP.buy);
  EXPECT_EQ(textOf("shop balance"), "My Gems: 1,234");
  // Slots count from 1, so entry 0 is a filler. Slots 1 to 4 sell products 3, 5, 2 and 4, which is
  // why the prices do not follow the slot order: slot 3 shows product 2's $2.99.
  const char* labels[] = {"", "250,000 gems", "50,000 gems", "15,000 gems", "5,000 gems"};
  // Slot 1 is product 3, whose list entry has no localized price.
  const char* prices[] = {"", "2.97", "$5.99", "$2.99", "$4.99"};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(textOf("shop pack label " + std::to_string(s)), labels[s]);
    EXPECT_EQ(textOf("shop price " + std::to_string(s)), prices[s]);
    EXPECT_EQ(find("shop price " + std::to_string(s))->alpha, 1);
  }
  EXPECT_TRUE(showsText("Turn Off Ads"));
  EXPECT_TRUE(showsText("Trade 250,000 coins for 100 gems."));
  // The close button leads back to the menu.
  ASSERT_TRUE(tap(find("shop close")));
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(shop().shopOpen);
  EXPECT_FALSE(app->myIAP.buy);
  EXPECT_FALSE(shop().opener());
}

TEST_F(PanelTest, PriceTextsAndTheirFonts) {
  // Length has to be counted in characters, not UTF-8 bytes: "12,99 €" and "12,99 EUR" are both 9
  // bytes long, yet the first is shown as it comes and the second gives way to the plain price.
  struct Case {
    const char* localized;
    double price;
    const char* shown;
    bool gameFont;
  } cases[] = {{"$4.99", 4.99, "$4.99", true},
               {"4,99 €", 4.99, "4,99 €", false},       // 6 characters, no "$"
               {"12,99 €", 12.99, "12,99 €", false},    // 7: as it comes
               {"12,99 EUR", 12.99, "12.99", true},     // 8: the plain price
               {"", 3, "3", true}};
  for (const auto& c : cases) {
    TearDown();
    writeDoc("data.json", R"({"SP": 3})");
    makeApp(flagsFor(StoreBuild::Apple));
    auto list = catalogue();
    // Entry 3 is product 4, as the list counts from 0. The list is changed before start, since the
    // app takes in the products as it starts up.
    list[3].localizedPrice = c.localized;  // product 4, slot 4
    list[3].price = c.price;
    rt->store().catalogue = list;
    start(1500);
    openStoreScene();
    auto t = text("shop price 4");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->text(), c.shown) << c.localized;
    EXPECT_EQ(t->font() == app->myFont.name[3], c.gameFont) << c.localized;
    // The game font is drawn at 20 and the one used for prices without "$" at 16, so font and size
    // have to change together.
    EXPECT_EQ(t->fontSize(), c.gameFont ? 20 : 16) << c.localized;
  }
}

TEST_F(PanelTest, GooglePacksReadBuyAndAreArmed) {
  startStore(StoreBuild::Google);
  openStoreScene();
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(textOf("shop price " + std::to_string(s)), "BUY");
  // The request is left unanswered, so the test sees just that the tap sent it.
  rt->store().scriptOutcome(tz::productId(4), Outcome::None);
  ASSERT_TRUE(tap(find("shop pack 4")));
  EXPECT_EQ(purchases(), 1);
}

TEST_F(PanelTest, PacksSayWhyTheyCannotBuy) {
  // Apple without a product list: "BUY" and the store-down box.
  writeDoc("data.json", R"({"SP": 3})");
  makeApp(flagsFor(StoreBuild::Apple));
  // Has to be set between makeApp and start, because the list is asked for during start-up;
  // startStore leaves no room for that.
  rt->store().answersProductList = false;
  start(1500);
  openStoreScene();
  EXPECT_EQ(textOf("shop price 1"), "BUY");
  ASSERT_TRUE(tap(find("shop pack 1")));
  EXPECT_EQ(boxText(), "It appears that the store\nis not available at this\ntime. Please try again\nlater.");
  app->popup().closeOK();
  EXPECT_EQ(purchases(), 0);

  // No connection when the panel opens: the not-connected box.
  TearDown();
  startStore(StoreBuild::Google);
  // The app started online and has its list; the connection is gone by the time the panel opens,
  // which gives another box than a missing product list does.
  online = false;
  openStoreScene();
  ASSERT_TRUE(tap(find("shop pack 2")));
  EXPECT_EQ(boxText(),
            "It appears that you are\nnot connected to the\nInternet at this time.\nPlease try again later.");

  // The simulator: prices hidden, "Store is not available".
  TearDown();
  writeDoc("data.json", R"({"SP": 3})");
  makeApp(flagsFor(StoreBuild::Google), {}, [](rt::RuntimeConfig& c) { c.environment = "simulator"; });
  start(1500);
  openStoreScene();
  // The price is hidden, but the pack still takes the tap and explains itself in a box.
  EXPECT_EQ(find("shop price 1")->alpha, 0);
  ASSERT_TRUE(tap(find("shop pack 1")));
  EXPECT_EQ(boxText(), "Store is not available\nat this time. Please\ntry again later.");
}

TEST_F(PanelTest, BalanceSitsLeftOfTheCloseButtonBySize) {
  // The cases sit on both sides of each step: the gap is 50 below 1,000 gems, 45 from there to
  // 9,999, and 40 from 10,000 on.
  struct Case {
    int gems;
    float gap;
  } cases[] = {{999, 50}, {1000, 45}, {9999, 45}, {10000, 40}};
  for (const auto& c : cases) {
    TearDown();
    // The joined string is a temporary that lives until the end of this statement, long enough for
    // startStore to write the record from its characters.
    startStore(StoreBuild::Google, ("{\"SP\": 3, \"GLD\": " + std::to_string(c.gems) + "}").c_str());
    openStoreScene();
    auto balance = text("shop balance");
    auto close = find("shop close");
    ASSERT_TRUE(balance && close);
    // With anchorX at 1, x is the text's right edge, so the gap below is measured from the end of
    // the number and not from its middle.
    EXPECT_EQ(balance->anchorX, 1);
    EXPECT_FLOAT_EQ(close->x - balance->x, c.gap) << c.gems;
    EXPECT_FLOAT_EQ(balance->y, close->y);
  }
}

TEST_F(PanelTest, TradeAtTheEditionsRate) {
  // Holding exactly the rate is enough, and one coin less is refused. The Pro rate of 50,000
  // applies to the Google build; the Apple Pro build keeps 250,000, so the same 50,000 coins do
  // not trade there.
  struct Case {
    tz::BuildFlags flags;
    int64_t coins;
    int64_t rate;
    bool trades;
  } cases[] = {
      {flagsFor(StoreBuild::Google), 250000, 250000, true},
      {flagsFor(StoreBuild::Google), 249999, 250000, false},
      {flagsFor(StoreBuild::Google, Edition::Pro), 50000, 50000, true},
      {flagsFor(StoreBuild::Apple, Edition::Pro), 50000, 250000, false},
      {flagsFor(StoreBuild::Kindle, Edition::Deluxe), 12500, 12500, true},
  };
  for (const auto& c : cases) {
    TearDown();
    std::string rec = "{\"SP\": 3, \"GLD\": 7, \"CN\": " + std::to_string(c.coins) + "}";
    startStore(c.flags, rec.c_str());
    openStoreScene();
    // The rate is spelled out by hand for the three values in the table. Another rate would fall
    // through to "12,500", so a new case needs its own branch.
    const std::string rate = c.rate == 250000 ? "250,000" : c.rate == 50000 ? "50,000" : "12,500";
    EXPECT_EQ(textOf("shop trade label"), "Trade " + rate + " coins for 100 gems.");
    ASSERT_TRUE(tap(find("shop trade")));
    if (!c.trades) {
      EXPECT_EQ(boxText(), "Sorry, you don't have enough coins to trade.");
      // A refused trade must leave the saved coins as they were and ask no question, so the rest
      // of the round is skipped.
      EXPECT_EQ(readDoc("data.json")["CN"], c.coins);
      continue;
    }
    ASSERT_TRUE(app->popup().YesNo.isShowing());
    EXPECT_EQ(app->popup().YesNo.text->text(), "Do you want to trade your " + rate + " coins for 100 gems?");
    ASSERT_TRUE(tap(app->popup().YesNo.yes));
    EXPECT_FALSE(app->popup().YesNo.isShowing());
    nlohmann::json d = readDoc("data.json");
    // Each trading case starts with exactly the rate, so 0 coins are left, and the 7 gems become
    // 107.
    EXPECT_EQ(d["CN"], c.coins - c.rate);
    EXPECT_EQ(d["GLD"], 107);
    EXPECT_EQ(textOf("shop balance"), "My Gems: 107");
  }
}

TEST_F(PanelTest, TradeLooksAtTheCoinsAgainAtYes) {
  startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 0, "CN": 250000})");
  openStoreScene();
  ASSERT_TRUE(tap(find("shop trade")));
  ASSERT_TRUE(app->popup().YesNo.isShowing());
  // Lowers the coins in memory while the question is open. If YES relied on the check made when
  // the question was asked, the trade would leave 100 - 250,000 = -249,900 coins.
  app->data.CN = 100;  // spent meanwhile
  ASSERT_TRUE(tap(app->popup().YesNo.yes));
  EXPECT_EQ(app->data.CN, 100);
  EXPECT_EQ(app->data.GLD, 0);
}

TEST_F(PanelTest, TurnOffAdsBuysAdRemovalAndLeaves) {
  startStore(StoreBuild::Google);
  openStoreScene();
  const float cx = rt->stage().contentWidth() / 2;
  // The trade button shares its row with "Turn Off Ads" and sits 60 right of the centre. Once that
  // button goes, the trade button moves to the centre.
  EXPECT_FLOAT_EQ(find("shop trade")->x, cx + 60);
  // Cancelled: the button stays.
  rt->store().scriptOutcome(tz::productId(1), Outcome::Cancel, 100);
  ASSERT_TRUE(tap(find("shop turn off ads")));
  advance(2000);
  EXPECT_TRUE(find("shop turn off ads"));
  dismissAlerts();
  // The store panel's buy was ended by the refusal; a new visit asks again.
  tap(find("shop close"));
  advance(600);
  openStoreScene();
  // Scripted anew for the second visit, as the first script answered with a cancel. The answer
  // comes at 100 ms, but the panel redraws at its first look, 2000 ms after the tap.
  rt->store().scriptOutcome(tz::productId(1), Outcome::Approve, 100);
  ASSERT_TRUE(tap(find("shop turn off ads")));
  advance(2000);
  EXPECT_FALSE(find("shop turn off ads"));
  EXPECT_FALSE(showsText("Turn Off Ads"));
  EXPECT_FLOAT_EQ(find("shop trade")->x, cx);
  EXPECT_EQ(readDoc("data.json")["ADP"], 1);

  // Ads already off: no button and a centred row.
  tap(find("shop close"));
  advance(600);
  dismissAlerts();
  openStoreScene();
  EXPECT_FALSE(find("shop turn off ads"));
  EXPECT_FLOAT_EQ(find("shop trade")->x, cx);
}

TEST_F(PanelTest, OpenersGetControlBack) {
  startStore(StoreBuild::Google);
  int back = 0;
  // Stays -1 if the step never runs or finds no panel, so neither can pass for a visible one.
  float alphaAtBack = -1;
  shop().create({.from = tz::ShopOpener::From::Game, .back = [&] {
                   ++back;
                   auto g = find("gem store");
                   alphaAtBack = g ? g->alpha : -1;
                 }});
  // Set by hand so that the check below shows the close clearing it.
  app->myIAP.buy = true;
  ASSERT_TRUE(tap(find("shop close")));
  EXPECT_EQ(back, 1);
  EXPECT_EQ(alphaAtBack, 1) << "the opener's step runs while the panel is fully shown";
  EXPECT_FALSE(app->myIAP.buy);
  EXPECT_FALSE(shop().opener());
  EXPECT_TRUE(shop().shopOpen) << "fading";
  // The fade takes up to 200 ms, and shopOpen stays true until the panel is removed. The opener's
  // step and the clearing of buy and opener do not wait for it.
  advance(200);
  EXPECT_FALSE(shop().shopOpen);
  EXPECT_FALSE(find("gem store"));
  EXPECT_EQ(rt->scenes().current(), "menu");
}

TEST_F(PanelTest, APanelReopenedDuringTheFadeStays) {
  startStore(StoreBuild::Google);
  shop().create({.from = tz::ShopOpener::From::Game});
  shop().closeGems();
  // Halfway through the 200 ms fade. The second create must cancel the removal still to come, or
  // the advance(300) below would run past it and take away the reopened panel.
  advance(100);
  shop().create({.from = tz::ShopOpener::From::Game});
  advance(300);
  EXPECT_TRUE(shop().shopOpen);
  ASSERT_TRUE(find("gem store"));
  EXPECT_EQ(find("gem store")->alpha, 1);
  EXPECT_TRUE(showsText("5,000 gems"));
}

TEST_F(PanelTest, BackKeyInTheStoreSceneReturnsToTheMenu) {
  startStore(StoreBuild::Google);
  openStoreScene();
  ASSERT_TRUE(shop().opener());
  EXPECT_EQ(shop().opener()->from, tz::ShopOpener::From::Menu);
  EXPECT_TRUE(key("volumeUp"));  // swallowed
  EXPECT_EQ(rt->scenes().current(), "menu_store");
  key("back", "up");  // only the press acts: a key's release would close twice
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu_store");
  key("back");
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(shop().opener());
  EXPECT_FALSE(app->myIAP.buy);
  EXPECT_FALSE(shop().shopOpen);
  noErrors();
}

// The purchase sheet lies over the store: the back key cancels it first and
// the store stays; the next press leaves the store for the menu.
TEST_F(PanelTest, BackClosesThePurchaseSheetBeforeTheStoreBehindIt) {
  startStore(StoreBuild::Google);
  openStoreScene();
  ASSERT_TRUE(tap(find("shop turn off ads")));
  ASSERT_TRUE(rt->store().sheetOpen());
  key("back");
  advance(600);
  EXPECT_FALSE(rt->store().sheetOpen());
  EXPECT_FALSE(find("purchase sheet"));
  EXPECT_TRUE(shop().shopOpen);
  EXPECT_TRUE(find("shop close"));
  EXPECT_EQ(rt->scenes().current(), "menu_store");
  dismissAlerts();
  key("back");
  advance(600);
  EXPECT_EQ(rt->scenes().current(), "menu");
  EXPECT_FALSE(shop().shopOpen);
  EXPECT_FALSE(find("gem store"));
}

TEST_F(PanelTest, EditionsPageWithoutPurchases) {
  struct Case {
    Edition edition;
    const char* heading;
    std::vector<std::string> texts;
    int storeCards;  // cards that open the store page
  } cases[] = {
      {Edition::Standard, "Buy Fathomlark", {"Pro", "Deluxe", "5x faster", "20x faster", "No Ads"}, 2},
      {Edition::Pro, "Upgrade Fathomlark", {"You own", "this version!", "4x faster"}, 1},
      {Edition::Deluxe, "Fathomlark Deluxe",
       {"You are playing the", "Deluxe version!", "You now earn gems 20x faster."}, 0},
  };
  for (const auto& c : cases) {
    TearDown();
    startStore(flagsFor(StoreBuild::Kindle, c.edition, false), R"({"SP": 3, "GLD": 5})");
    openStoreScene();
    EXPECT_TRUE(shop().shopOpen);
    EXPECT_EQ(textOf("editions heading"), c.heading);
    for (const auto& t : c.texts) EXPECT_TRUE(showsText(t)) << t;
    EXPECT_FALSE(showsText("5,000 gems"));
    EXPECT_FALSE(showsText("Turn Off Ads"));
    EXPECT_TRUE(showsText("My Gems: 5"));
    // Both cards are tapped in every edition and the results of tap are left unchecked; the number
    // of links opened decides. Standard offers two editions to buy, Pro one, and Deluxe none.
    for (const char* card : {"Pro", "Deluxe"}) tap(find(std::string("editions card ") + card));
    EXPECT_EQ(static_cast<int>(rt->native().urls().size()), c.storeCards);
    for (const auto& u : rt->native().urls()) EXPECT_EQ(u, "amzn://apps/android?p=com.vornwick.fathomlark");
    // The panel with packs sets this flag when the menu opens it; the editions page must leave it
    // alone.
    EXPECT_FALSE(app->myIAP.buy);
  }
}

// The panels' texts shrink to 70% of their size rounded down (a 21-point
// text may reach 14), where the screens' shrinkToWidth stops at 15.
TEST(PanelTextFit, ShrinksToSeventyPercentRoundedDown) {
  struct Case {
    float size, room, want;
  };
  // The floor for 21 points is 21 × 0.7 = 14.7, rounded down to 14, and for 20 points it is 14, so
  // a room of 10 stops there. A room of 100 is met on the way at 16, and one of 130 already holds
  // the text at 20, so its size is unchanged.
  for (const Case c : {Case{21, 10, 14}, Case{20, 10, 14}, Case{20, 100, 16}, Case{20, 130, 20}}) {
    rt::Text t("ABCDEFGHIJ", "font", c.size);
    tz::fitWidth(t, c.room);
    EXPECT_FLOAT_EQ(t.fontSize(), c.want) << c.size << " points in " << c.room;
  }
}

}  // namespace
