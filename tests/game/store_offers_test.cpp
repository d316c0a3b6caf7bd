// The five purchase offers as the game scene opens them: a view to hide, a
// step that resumes its clock and, for the "S", a step that places it.
#include "store_fixture.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

// Opens each of the shop's five purchase offers over a fresh view and follows it to its close by
// NO THANKS, the back key, a store outcome or a lost connection. open hands the shop a step that
// raises resumes, so that counter tells whether the game was given back its clock, and how often,
// while the view's alpha tells whether the game is hidden. Store answers are scripted before YES
// is tapped, and the clock is then advanced to the offer's looks at the outcome, the first 2000 ms
// after the tap.
class OfferTest : public tztest::StoreFixture {
 protected:
  // The order matters: isOpen and product use the value as an index into their arrays, so a new
  // offer needs its entry at the same position in both.
  enum Which { Special, Swap, Symbol, Vowel, Tile };
  rt::GroupPtr view;
  int resumes = 0;

  // Each call replaces view with a new group. A test that needs the earlier one must copy the
  // pointer first, as the back key test does. placeS is handed on for Tile alone.
  void open(Which w, tz::Step placeS = nullptr) {
    view = rt::newGroup(&rt->stage().scenes());
    rt::newRect(view.get(), 240, 160, 100, 100);
    auto resume = [this] { ++resumes; };
    tz::Shop& s = shop();
    switch (w) {
      case Special: s.offerSpecial(resume, view); break;
      case Swap: s.offerSwap(resume, view); break;
      case Symbol: s.offerSymbol(resume, view); break;
      case Vowel: s.offerVowel(resume, view); break;
      case Tile: s.offerTileS(resume, std::move(placeS), view); break;
    }
  }
  bool isOpen(Which w) {
    tz::Shop& s = shop();
    bool flags[] = {s.specialOpen(), s.swapOpen(), s.symbolOpen(), s.vowelOpen(), s.tileOpen()};
    return flags[w];
  }
  static int product(Which w) {
    const int p[] = {6, 8, 9, 10, 7};
    return p[w];
  }
};

TEST_F(OfferTest, EachOfferShowsItsProductAndClosesOnNoThanks) {
  struct Case {
    Which which;
    std::vector<std::string> texts;
  } cases[] = {
      {Special, {"SPECIAL SALE", "Get 50,000 gems!", "50% OFF", "Only $6.99", "YES", "NO THANKS"}},
      {Swap, {"BUY POWERUP", "Use Swap Powerup Forever", "Permanent\n Powerup!", "Only $8.99"}},
      {Symbol, {"BUY POWERUP", "Use Gemstone Powerup Forever", "Only $9.99"}},
      {Vowel, {"BUY POWERUP", "Use Vowel Powerup Forever", "Only $10.99"}},
      {Tile, {"SPECIAL OFFER", "Change any letter to an \"S\"", "Place \"S\" now!", "Only $7.99!"}},
  };
  startStore(StoreBuild::Apple);
  for (const auto& c : cases) {
    // One app serves all five cases, so the count starts again for each offer.
    resumes = 0;
    open(c.which);
    EXPECT_TRUE(isOpen(c.which));
    EXPECT_EQ(view->alpha, 0) << "the game view hides";
    EXPECT_TRUE(app->myIAP.buy);
    for (const auto& t : c.texts) EXPECT_TRUE(showsText(t)) << t;
    // A touch beside the panel reaches nothing beneath.
    EXPECT_TRUE(tapAt(20, 20));
    EXPECT_TRUE(isOpen(c.which));
    ASSERT_TRUE(tap(find("offer no")));
    EXPECT_FALSE(isOpen(c.which));
    EXPECT_EQ(view->alpha, 1);
    EXPECT_EQ(resumes, 1);
    // One reference is the fixture's own view member, which leaves one for the stage group it was
    // made in. A copy still held by the closed offer would make it 3.
    EXPECT_EQ(view.use_count(), 2) << "the closed offer keeps no hold on the view";
    EXPECT_FALSE(find("offer yes"));
    EXPECT_FALSE(showsText(c.texts[0]));
  }
  // All five closes with none open change nothing.
  tz::Shop& s = shop();
  // The last case left resumes at 1. A close that ran a finished offer's step again would make it
  // 2.
  s.closeSaleNow();
  s.swapCloseNow();
  s.symbolCloseNow();
  s.vowelCloseNow();
  s.tileCloseNow();
  EXPECT_EQ(resumes, 1);
  noErrors();
}

// An offer is up exactly while its entry is on the stack: a second open
// while it is up changes nothing, the back key closes it once, and it opens
// again afterwards.
TEST_F(OfferTest, TheBackKeyClosesAnOfferOnceAndItOpensAgain) {
  startStore(StoreBuild::Apple);
  // Counts the stack's entries by name, so an entry of another kind does not disturb the result.
  auto offers = [this] {
    int n = 0;
    for (const auto& name : rt->stage().overlayStack().names()) n += name == "offer";
    return n;
  };
  for (Which w : {Special, Swap, Symbol, Vowel, Tile}) {
    SCOPED_TRACE(int(w));
    resumes = 0;
    open(w);
    // The second open puts a new group into view, so the hidden one is kept here to check that it
    // comes back.
    rt::GroupPtr first = view;
    open(w);
    EXPECT_EQ(view->alpha, 1) << "the second open hides nothing";
    EXPECT_EQ(first->alpha, 0);
    EXPECT_EQ(offers(), 1);
    // The scene's back key asks the stack first.
    EXPECT_TRUE(rt->stage().overlayStack().back());
    EXPECT_FALSE(isOpen(w));
    EXPECT_EQ(offers(), 0);
    EXPECT_EQ(first->alpha, 1);
    // Both opens passed a step that raises the same counter, so 1 shows that the refused open's
    // step was dropped and not queued behind the first.
    EXPECT_EQ(resumes, 1) << "only the open that showed it resumes";
    EXPECT_FALSE(rt->stage().overlayStack().back()) << "a closed offer takes no back key";
    EXPECT_EQ(resumes, 1);
    open(w);
    EXPECT_TRUE(isOpen(w));
    EXPECT_EQ(view->alpha, 0);
    ASSERT_TRUE(tap(find("offer no")));
    EXPECT_FALSE(isOpen(w));
    // One from the back key and one from NO THANKS; the refused open in between added nothing.
    EXPECT_EQ(resumes, 2);
  }
  noErrors();
}

TEST_F(OfferTest, PriceLinesByBuild) {
  startStore(StoreBuild::Google);
  open(Special);
  // The Google build names no price in its offers: the sale reads "Great Deal" and the powerup's
  // line is a single space.
  EXPECT_TRUE(showsText("Great Deal"));
  shop().closeSaleNow();
  open(Swap);
  EXPECT_TRUE(showsText(" "));
  EXPECT_FALSE(showsText("Only $8.99"));
  shop().swapCloseNow();

  // An Apple price not in dollars is drawn smaller.
  TearDown();
  // startStore is not used here because the product list has to be changed after the app is made
  // and before start reads it.
  writeDoc("data.json", R"({"SP": 10})");
  makeApp(flagsFor(StoreBuild::Apple));
  auto list = catalogue();
  // The list counts from 0 and products from 1, so entry 5 is product 6, the one the special sale
  // sells.
  list[5].localizedPrice = "4,99 €";
  rt->store().catalogue = list;
  start(1500);
  open(Special);
  // The size check sits inside the walk and would pass unnoticed if no text matched; found makes a
  // missing price line fail the test.
  bool found = false;
  rt::forEachFrontToBack(rt->stage().root(), [&](rt::DisplayObject& o) {
    if (auto* t = dynamic_cast<rt::Text*>(&o); t && t->text() == "Only 4,99 €") {
      found = true;
      EXPECT_EQ(t->fontSize(), app->myFont.size + 6);
    }
    return true;
  });
  EXPECT_TRUE(found);
}

TEST_F(OfferTest, SaleBoughtClosesTheOfferAt2000) {
  startStore(StoreBuild::Google, R"({"SP": 40, "GLD": 100})");
  open(Special);
  // The answer comes at 500 ms and is granted at once: 100 + 50,000 = 50,100 gems. The offer
  // itself looks first at 2000, so it is still open after 500 + 1499 = 1999 ms.
  rt->store().scriptOutcome(tz::productId(6), Outcome::Approve, 500);
  ASSERT_TRUE(tap(find("offer yes")));
  EXPECT_TRUE(rt->native().activityIndicator());
  EXPECT_EQ(find("offer yes")->alpha, 0) << "only the store's own screen is seen";
  advance(500);
  EXPECT_EQ(savedGems(), 50100);
  dismissAlerts();
  advance(1499);
  EXPECT_TRUE(isOpen(Special));
  advance(1);
  EXPECT_FALSE(isOpen(Special));
  EXPECT_EQ(view->alpha, 1);
  EXPECT_EQ(resumes, 1);
  EXPECT_FALSE(rt->native().activityIndicator());
}

TEST_F(OfferTest, OutcomeAt2100IsSeenAt3000) {
  startStore(StoreBuild::Google);
  open(Vowel);
  // The look at 2000 ms comes 100 ms too early for this answer, so the offer stays up until the
  // next look, 1000 ms later.
  rt->store().scriptOutcome(tz::productId(10), Outcome::Approve, 2100);
  ASSERT_TRUE(tap(find("offer yes")));
  advance(2999);
  EXPECT_TRUE(isOpen(Vowel));
  // The powerup is saved when the store answers, not when the offer looks, so the record is
  // already right while the offer still waits.
  EXPECT_EQ(readDoc("data.json")["VWP"], true);
  advance(1);
  EXPECT_FALSE(isOpen(Vowel));
}

TEST_F(OfferTest, FailedTileShowsTheFailureViewAndATapCloses) {
  startStore(StoreBuild::Google);
  int placed = 0;
  open(Tile, [&] { ++placed; });
  rt->store().scriptOutcome(tz::productId(7), Outcome::Fail, 100);
  ASSERT_TRUE(tap(find("offer yes")));
  advance(2000);
  dismissAlerts();
  EXPECT_TRUE(isOpen(Tile));
  for (const char* t : {"Cancelled or Failed", "Sorry, no tile.", "Try again next time.", "OK"})
    EXPECT_TRUE(showsText(t)) << t;
  EXPECT_FALSE(showsText("NO THANKS"));
  EXPECT_FALSE(app->myIAP.buy);
  EXPECT_FALSE(busy());
  EXPECT_FALSE(rt->native().activityIndicator());
  // The failure view still covers the game, so the clock must not resume until the tap that closes
  // it.
  EXPECT_EQ(resumes, 0);
  tapAt(30, 300);  // anywhere
  EXPECT_FALSE(isOpen(Tile));
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(placed, 0);
}

TEST_F(OfferTest, PowerupFailureViewRedLines) {
  startStore(StoreBuild::Google);
  open(Swap);
  rt->store().scriptOutcome(tz::productId(8), Outcome::Cancel);
  ASSERT_TRUE(tap(find("offer yes")));
  advance(2000);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "Cancelled");
  dismissAlerts();
  for (const char* t : {"Cancelled or Failed", "Sorry, no purchase.", "Try again next time."})
    EXPECT_TRUE(showsText(t)) << t;
  EXPECT_EQ(readDoc("data.json")["SWP"], false);
  // The failure view's OK answers to the same object name as YES did, so the tap here closes the
  // offer instead of sending another request.
  ASSERT_TRUE(tap(find("offer yes")));  // now "OK"
  EXPECT_FALSE(isOpen(Swap));
  EXPECT_EQ(resumes, 1);
}

TEST_F(OfferTest, YesStaysInactiveWhileAnotherProductIsInFlight) {
  startStore(StoreBuild::Google);
  // The request is in flight before the offer opens, so YES is inactive from the start: the tap
  // lands but brings no failure view. The next test reverses the order.
  inFlight(3);
  open(Symbol);
  ASSERT_TRUE(tap(find("offer yes")));
  EXPECT_EQ(purchases(), 1) << "only the one in flight";
  EXPECT_TRUE(isOpen(Symbol));
  EXPECT_FALSE(showsText("Cancelled or Failed"));
  ASSERT_TRUE(tap(find("offer no")));
  EXPECT_FALSE(isOpen(Symbol));
}

TEST_F(OfferTest, BusyAtYesShowsTheFailureView) {
  startStore(StoreBuild::Google);
  open(Symbol);
  // The offer opened while the store was free, so YES is active. The request is refused as busy at
  // the tap, and that refusal is what shows the failure view.
  inFlight(3);  // another request began meanwhile
  ASSERT_TRUE(tap(find("offer yes")));
  EXPECT_EQ(purchases(), 1) << "only the one in flight";
  EXPECT_TRUE(showsText("Cancelled or Failed"));
  EXPECT_FALSE(rt->native().activityIndicator());
}

TEST_F(OfferTest, StoreNotAvailableClosesTheOfferWithTheBox) {
  startStore(StoreBuild::Google);
  open(Special);
  // The connection goes after the offer has opened, so it is the tap on YES that finds the store
  // missing. The offer stays beneath the box and closes with it.
  online = false;
  ASSERT_TRUE(tap(find("offer yes")));
  ASSERT_TRUE(app->popup().OK.isShowing());
  EXPECT_EQ(app->popup().OK.text->text(), "Store is not available\nat this time. Please\ntry again later.");
  EXPECT_FALSE(busy());
  EXPECT_TRUE(isOpen(Special));
  tapAt(240, 160);
  EXPECT_FALSE(isOpen(Special));
  EXPECT_EQ(resumes, 1);
}

TEST_F(OfferTest, ClosedWhileWaitingALateOutcomeTouchesNothing) {
  startStore(StoreBuild::Google);
  int placed = 0;
  open(Tile, [&] { ++placed; });
  // Answers well after the offer has closed. The grant must still be kept, but neither the place
  // step nor a second resume may run from the closed offer, so placed stays 0 and tileWaiting
  // holds the S instead.
  rt->store().scriptOutcome(tz::productId(7), Outcome::Approve, 3000);
  ASSERT_TRUE(tap(find("offer yes")));
  shop().tileCloseNow();  // the back key
  EXPECT_EQ(resumes, 1);
  EXPECT_FALSE(busy()) << "the closed offer's request blocks nothing";
  advance(6000);
  EXPECT_FALSE(isOpen(Tile));
  EXPECT_EQ(resumes, 1);
  // The late answer is still the player's: the S waits for a solo board.
  dismissAlerts();
  EXPECT_EQ(placed, 0);
  EXPECT_TRUE(shop().tileWaiting());
  noErrors();
}

}  // namespace
