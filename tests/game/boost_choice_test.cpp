/*
 * Drives the boost choice screen as a player would and checks what each way out of it leaves
 * behind. Tests build an app, put their values into its record and then call choiceScreen, whose
 * first callback counts the starts in plays. Taps follow, and the results are read from the
 * record, app->boost, the popup boxes and the names on the overlay stack. The record has to be
 * filled before choiceScreen runs, because SP decides whether an advert comes first and GLD is
 * shown on the screen. Loops over cases call TearDown themselves, so that each case gets an app of
 * its own.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/popup.h"
#include "store/shop.h"
#include "store/show_ads.h"
#include "store/top_spin.h"
#include "support/app_fixture.h"
#include "game/word_input.h"
#include "shell/app.h"

namespace {

using tz::StoreBuild;
using tztest::flagsFor;

// Compared character by character in questionUp, line breaks included, so a change of wording or
// wrapping in the game has to be made here too.
const char* const kNotEnough = "You don't have enough\ngems. Do you want to\nbuy some?";

class BoostChoiceTest : public tztest::HeadlessAppFixture {
 protected:
  // The default SP of 7 keeps the advert away, since it is no multiple of four, and 1000 gems pay
  // for each price tested here. The seed settles which boost is on show first.
  tz::TopSpin& open(int64_t sp = 7, int64_t gems = 1000,
                    tz::BuildFlags f = flagsFor(StoreBuild::Google), uint64_t seed = 9) {
    newApp(seed, f);
    // The lambda reads the member at the time of the probe, so a test may still change online
    // after open has returned.
    rt->probeOverride = [this] { return online; };
    app->data.SP = sp;
    app->data.GLD = gems;
    app->data.NTS = 0;
    app->module<tz::TopSpin>().choiceScreen([this] { ++plays; }, [this] { ++cancels; });
    return app->module<tz::TopSpin>();
  }
  tz::TopSpin& ts() { return app->module<tz::TopSpin>(); }
  // Steps forward until n is on show, going through the wrap where needed: from 4 to 2 it passes 5
  // and 1. The number must be 1 to 5, as the loop would not end for another one.
  void show(int n) {
    while (ts().boostShown != n) ts().nextBoost();
  }
  // The test of chooseGroup comes first because the group is null once the screen has closed. The
  // box and the gem group are asked separately, so a screen with only one of them hidden does not
  // count as visible.
  bool visible() const {
    return app->module<tz::TopSpin>().chooseGroup && app->module<tz::TopSpin>().chooseGroup->effectivelyVisible() &&
           app->module<tz::TopSpin>().boxGroup->effectivelyVisible() &&
           app->module<tz::TopSpin>().gemGroup->effectivelyVisible();
  }
  // The text is compared as well, because a different question in the same YesNo box must not pass
  // for this one.
  bool questionUp() const {
    return app->popup().YesNo.isShowing() && app->popup().YesNo.text->text() == kNotEnough;
  }

  bool online = false;  // no download leaves the test
  int plays = 0, cancels = 0;
};

TEST_F(BoostChoiceTest, TheArrowsWrapAndEverythingOfTheBoostChangesTogether) {
  open();
  // The first boost depends on the seed, so the test moves to a known one. Five is the last, which
  // makes the next tap the one that wraps to 1.
  show(5);
  EXPECT_EQ(ts().nameText->text(), "WILD");
  tap(ts().nextBtn);
  EXPECT_EQ(ts().boostShown, 1);
  EXPECT_EQ(ts().nameText->text(), "TOP 1%");
  EXPECT_EQ(ts().descText->text(), "Use the Top 1% standard tiles to\ncreate more words and win big!");
  EXPECT_EQ(ts().priceText->text(), "600");
  EXPECT_EQ(ts().bigIcon->frame(), 1);
  EXPECT_EQ(ts().smallIcon->frame(), 1);
  tap(ts().prevBtn);
  EXPECT_EQ(ts().boostShown, 5);
  EXPECT_EQ(ts().priceText->text(), "200");
  EXPECT_EQ(ts().bigIcon->frame(), 5);
  // Two steps back from 5 lead to 3, the boost the purchase below then has to pick up.
  tap(ts().prevBtn);
  tap(ts().prevBtn);
  EXPECT_EQ(ts().boostShown, 3);
  EXPECT_EQ(ts().nameText->text(), "DOUBLE");
  EXPECT_EQ(ts().smallIcon->frame(), 3);
  // PLAY with buys the boost on show.
  tap(ts().playWithBtn);
  EXPECT_EQ(tz::boostWord(app->boost), "double");
  // NTS takes the number of the boost on show, here 3 for the word "double".
  EXPECT_EQ(app->data.NTS, 3);
  EXPECT_EQ(plays, 1);
}

TEST_F(BoostChoiceTest, TheScreenShowsItsTextsAndTheGemCount) {
  open(7, 12345);
  for (const char* t : {"TRY THIS SPECIAL BOOST", "PLAY", "PLAY with      ", "Add Gems", "12,345"})
    EXPECT_TRUE(showsText(t)) << t;
  EXPECT_TRUE(ts().choiceOn);
}

TEST_F(BoostChoiceTest, PlayStartsWithoutABoost) {
  newApp(9, flagsFor(StoreBuild::Google));
  // A boost and a count left from before are planted here, so that the "-" and the 0 below prove
  // that PLAY ends with both cleared.
  app->boost = tz::Boost::Wild;
  app->data.SP = 7;
  app->data.NTS = 1;
  app->module<tz::TopSpin>().choiceScreen([this] { ++plays; }, [this] { ++cancels; });
  tap(ts().playBtn);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(tz::boostWord(app->boost), "-");
  EXPECT_EQ(app->data.NTS, 0);
  EXPECT_FALSE(ts().choiceOn);
  EXPECT_FALSE(ts().chooseGroup);
  EXPECT_FALSE(showsText("TRY THIS SPECIAL BOOST"));
}

TEST_F(BoostChoiceTest, PlayWithARuleBoostLeavesTheChargeToTheDeal) {
  struct Case {
    int n;
    const char* word;
  } cases[] = {{3, "double"}, {4, "two"}, {5, "wild"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The fixture object lives through the whole loop, so the app is taken down and plays set back
    // by hand for each case.
    TearDown();
    plays = 0;
    open(7, 1000);
    show(c.n);
    tap(ts().playWithBtn);
    EXPECT_EQ(plays, 1);
    EXPECT_EQ(tz::boostWord(app->boost), c.word);
    EXPECT_EQ(app->data.NTS, c.n);
    // The full 1000 gems are still there after the choice: for boosts 3, 4 and 5 the screen only
    // records the boost and starts.
    EXPECT_EQ(app->data.GLD, 1000);
    EXPECT_FALSE(ts().chooseGroup);
  }
}

TEST_F(BoostChoiceTest, ThePriceDecidesBetweenTheBoostAndTheQuestion) {
  // The cases sit on the edge of the price: exactly 600 gems are enough for boost 1, and 599 bring
  // up the question. The same holds for 400, 500 and 200 with boosts 2, 4 and 5.
  struct Case {
    int n;
    int64_t gems;
    bool question;
  } cases[] = {{1, 600, false}, {1, 599, true}, {2, 400, false}, {2, 399, true},
               {3, 299, true},  {4, 500, false}, {4, 499, true}, {5, 200, false},
               {5, 199, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.gems));
    TearDown();
    plays = 0;
    open(7, c.gems);
    show(c.n);
    tap(ts().playWithBtn);
    EXPECT_EQ(questionUp(), c.question);
    // No gems are gone at this point in any case, whether the question came, the download failed
    // or the game started.
    EXPECT_EQ(app->data.GLD, c.gems);
    if (c.question) {
      EXPECT_EQ(plays, 0);
      EXPECT_FALSE(visible());
      // The choice screen is hidden but keeps its entry below the question, which is what NO
      // returns to.
      EXPECT_EQ(rt->stage().overlayStack().names(), (std::vector<std::string>{"boostChoice", "popupYesNo"}));
      EXPECT_EQ(tz::boostWord(app->boost), "-");
      EXPECT_EQ(app->data.NTS, 0);
      // NO brings the screen back with the same boost.
      tap(app->popup().YesNo.no);
      EXPECT_FALSE(app->popup().YesNo.isShowing());
      EXPECT_TRUE(visible());
      EXPECT_EQ(ts().boostShown, c.n);
      EXPECT_EQ(rt->stage().overlayStack().names(), std::vector<std::string>{"boostChoice"});
    } else if (c.n <= 2) {
      // Offline: the download did not start, and said so.
      EXPECT_TRUE(app->popup().OK.isShowing());
      EXPECT_EQ(plays, 0);
    } else {
      EXPECT_EQ(plays, 1);
    }
  }
}

TEST_F(BoostChoiceTest, AddGemsOpensTheGemStoreAndItsCloseComesBack) {
  struct Case {
    bool iap;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.iap);
    TearDown();
    // The last flag turns purchases on or off. With them the button leads to the gem store,
    // without them to the editions page, and both must come back the same way.
    open(7, 100, flagsFor(StoreBuild::Google, tz::Edition::Standard, c.iap));
    show(2);
    tap(ts().addGemsBtn);
    EXPECT_TRUE(app->module<tz::Shop>().shopOpen);
    EXPECT_EQ(app->myIAP.buy, c.iap);
    ASSERT_TRUE(app->module<tz::Shop>().opener());
    EXPECT_EQ(app->module<tz::Shop>().opener()->from, tz::ShopOpener::From::TopSpin);
    ASSERT_TRUE(app->module<tz::Shop>().opener()->back);
    EXPECT_EQ(rt->stage().overlayStack().names(),
              (std::vector<std::string>{"boostChoice", c.iap ? "gem store" : "editions page"}));
    // choiceOn drops while the shop is up although the "boostChoice" entry stays on the stack, so
    // the two must not be taken for the same state.
    EXPECT_FALSE(ts().choiceOn);
    EXPECT_FALSE(visible());
    // The gem store's close runs the opener's step.
    app->data.GLD = 5250;
    ASSERT_TRUE(tap(find("shop close")));
    EXPECT_TRUE(visible());
    EXPECT_TRUE(ts().choiceOn);
    EXPECT_EQ(rt->stage().overlayStack().names(), std::vector<std::string>{"boostChoice"});
    // The record went from 100 to 5250 while the shop was open, so the count has to be read afresh
    // on return, while the boost on show stays the same.
    EXPECT_EQ(ts().gemText->text(), "5,250");
    EXPECT_EQ(ts().boostShown, 2);
  }
}

TEST_F(BoostChoiceTest, YesOfTheQuestionGoesToTheGemStore) {
  open(7, 10);
  show(4);
  tap(ts().playWithBtn);
  ASSERT_TRUE(questionUp());
  tap(app->popup().YesNo.yes);
  EXPECT_FALSE(app->popup().YesNo.isShowing());
  EXPECT_TRUE(app->module<tz::Shop>().shopOpen);
  EXPECT_EQ(rt->stage().overlayStack().names(), (std::vector<std::string>{"boostChoice", "gem store"}));
}

TEST_F(BoostChoiceTest, EveryFourthGameTheAdvertComesFirstAndLocksTheScreen) {
  // SP 8 and 12 divide by four and bring the advert, while 6, 7 and 9 do not. The last case has a
  // fitting SP of 8 but adverts switched off, and the switch wins.
  struct Case {
    int64_t sp;
    bool adsOn;
    bool advert;
  } cases[] = {{8, true, true},  {12, true, true}, {6, true, false},
               {7, true, false}, {9, true, false}, {8, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sp) + (c.adsOn ? " ads" : " no ads"));
    TearDown();
    plays = 0;
    newApp(9, flagsFor(StoreBuild::Google));
    rt->probeOverride = [] { return false; };  // a house advert
    app->isAdsOn = c.adsOn;
    app->data.SP = c.sp;
    app->data.GLD = 1000;
    ts().choiceScreen([this] { ++plays; }, nullptr);
    EXPECT_TRUE(ts().choiceOn);
    EXPECT_EQ(find("houseAdvert") != nullptr, c.advert);
    EXPECT_EQ(visible(), !c.advert);
    if (!c.advert) continue;
    // A press that reaches the locked controls does nothing.
    for (const auto& b : {ts().playBtn, ts().playWithBtn, ts().nextBtn, ts().addGemsBtn})
      b->onRelease(*b);
    // The handlers were called directly, past any hit test, so this shows that the lock is in the
    // handlers themselves and not only in the hidden view.
    EXPECT_EQ(plays, 0);
    EXPECT_FALSE(app->module<tz::Shop>().shopOpen);
    advance(1500);
    tap(find("advertClose"));
    EXPECT_TRUE(visible());
    tap(ts().playBtn);
    EXPECT_EQ(plays, 1);
  }
}

TEST_F(BoostChoiceTest, TheAdvertsEndChangesNothingOnceTheScreenWent) {
  newApp(9, flagsFor(StoreBuild::Google));
  rt->probeOverride = [] { return false; };
  app->data.SP = 8;
  ts().choiceScreen([this] { ++plays; }, nullptr);
  // The screen goes while the advert still covers it, so the advert's end finds no screen to
  // unlock and must not build one.
  ts().closeChoice();
  advance(1500);
  tap(find("advertClose"));
  EXPECT_FALSE(ts().chooseGroup);
  EXPECT_FALSE(ts().choiceOn);
  EXPECT_EQ(plays, 0);
  EXPECT_FALSE(showsText("TRY THIS SPECIAL BOOST"));
}

TEST_F(BoostChoiceTest, TheBoostOnShowIsDrawnFromAllFive) {
  std::set<int> seen;
  // Each seed gives one draw. The loop stops once all five boosts have been seen, and 60 seeds
  // bound it if one never turns up.
  for (uint64_t seed = 1; seed <= 60 && seen.size() < 5; ++seed) {
    TearDown();
    open(7, 1000, flagsFor(StoreBuild::Google), seed);
    seen.insert(ts().boostShown);
    EXPECT_EQ(ts().nameText->text(), tz::TopSpin::boostName(ts().boostShown));
  }
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
}

}  // namespace
