// What each store build answers: one row per build, so a build whose answer
// changes shows in its own row.
#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/store_policy.h"

namespace {

using tz::StoreBuild;
using tz::StorePolicy;

// Rows are filled by position, so a field added or moved in Row must be added or moved in all
// three rows. Eight bools stand side by side, and two of them swapped would still compile.
TEST(StorePolicyTest, EachBuildAnswersItsOwnWay) {
  struct Row {
    StoreBuild store;
    StorePolicy::Network network;
    StorePolicy::Matches matches;
    const char* lobby;
    bool signIn, backKey, quitIcon, sms, proGems, proTrade, otherAudio, fullFonts;
    const char* sound;
    // Only Apple's answer depends on the model; Google and Kindle give one kind for both.
    const char* device;   // of an "iPad3,1" and an "iPhone5,2"
    const char* device2;
    const char* advertKey;
    bool endsAtView;
    const char* push;     // the push script, standard and Pro
    const char* pushPro;
    const char* page;     // of Apple id "123" and package "com.x.y"
    const char* rate;
  } rows[] = {
      {StoreBuild::Apple, StorePolicy::Network::GameCenter, StorePolicy::Matches::TurnBased, "matchGC",
       false, false, false, true, true, false, true, true, "SND/aacTap.aac", "iPad", "iPhone", "apple",
       false, "saveAppleDevice.php", "saveAppleDevicePro.php", "itms-apps://itunes.apple.com/app/id123",
       "itms-apps://itunes.apple.com/app/id123?action=write-review"},
      {StoreBuild::Google, StorePolicy::Network::GooglePlay, StorePolicy::Matches::Realtime, "matchGPGS",
       true, true, true, false, false, true, false, false, "SND/oggTap.ogg", "android", "android",
       "google", true, "saveAndroidDevice.php", "saveAndroidDevice.php", "market://details?id=com.x.y",
       "market://details?id=com.x.y"},
      {StoreBuild::Kindle, StorePolicy::Network::None, StorePolicy::Matches::None, "", false, true, true,
       true, false, true, false, false, "SND/oggTap.ogg", "kindle", "kindle", "", false, "", "",
       "amzn://apps/android?p=com.x.y", "amzn://apps/android?p=com.x.y&showAll=1"},
  };
  for (const Row& r : rows) {
    const StorePolicy p(r.store);
    // Prints the store's number with a failure, since the checks below are the same lines for each
    // row.
    SCOPED_TRACE(static_cast<int>(r.store));
    EXPECT_EQ(p.network(), r.network);
    EXPECT_EQ(p.matches(), r.matches);
    EXPECT_EQ(p.hasMatches(), r.matches != StorePolicy::Matches::None);
    EXPECT_EQ(p.matchLobby(), r.lobby);
    // These three answers share one column: they are true together for Google and false together
    // elsewhere.
    EXPECT_EQ(p.signInPanel(), r.signIn);
    EXPECT_EQ(p.statsSubMenu(), r.signIn);
    EXPECT_EQ(p.postsScoresLive(), r.signIn);
    EXPECT_EQ(p.hasBackKey(), r.backKey);
    EXPECT_EQ(p.quitIcon(), r.quitIcon);
    EXPECT_EQ(p.sharesBySms(), r.sms);
    EXPECT_EQ(p.proStartsWithGems(), r.proGems);
    EXPECT_EQ(p.proTradesCheaper(), r.proTrade);
    EXPECT_EQ(p.asksOtherAudio(), r.otherAudio);
    EXPECT_EQ(p.fullFontNames(), r.fullFonts);
    EXPECT_EQ(p.soundFile("Tap"), r.sound);
    EXPECT_EQ(p.deviceKind("iPad3,1"), r.device);
    EXPECT_EQ(p.deviceKind("iPhone5,2"), r.device2);
    EXPECT_EQ(p.videoAdvertKey(), r.advertKey);
    // An empty key means no video adverts, so Kindle's "" must give false. hasPush follows the
    // push script in the same way.
    EXPECT_EQ(p.videoAdverts(), *r.advertKey != '\0');
    EXPECT_EQ(p.videoEndsAtView(), r.endsAtView);
    EXPECT_EQ(p.pushTokenScript(false), r.push);
    // Only Apple has a separate script for Pro. Google repeats its standard one and Kindle has
    // none in either edition.
    EXPECT_EQ(p.pushTokenScript(true), r.pushPro);
    EXPECT_EQ(p.hasPush(), *r.push != '\0');
    // Both ids are passed to every store, and the expected links show which is used: the first for
    // Apple, the package for the others.
    EXPECT_EQ(p.storePage("123", "com.x.y"), r.page);
    EXPECT_EQ(p.ratePage("123", "com.x.y"), r.rate);
  }
}

// A store with no id for the product links nowhere: Apple needs the Apple
// id, the others the package.
TEST(StorePolicyTest, AMissingStoreIdLinksNowhere) {
  // The id of the other kind is filled in, so a link built from the wrong argument would not come
  // out empty.
  EXPECT_EQ(StorePolicy(StoreBuild::Apple).storePage("", "com.x.y"), "");
  EXPECT_EQ(StorePolicy(StoreBuild::Apple).ratePage("", "com.x.y"), "");
  for (StoreBuild s : {StoreBuild::Google, StoreBuild::Kindle}) {
    EXPECT_EQ(StorePolicy(s).storePage("123", ""), "");
    EXPECT_EQ(StorePolicy(s).ratePage("123", ""), "");
  }
}

// The app's policy is the one of its build flags.
TEST(StorePolicyTest, TheFlagsNameThePolicysStore) {
  for (StoreBuild s : {StoreBuild::Apple, StoreBuild::Google, StoreBuild::Kindle}) {
    const tz::BuildFlags f = tz::BuildFlags::make(s, tz::Edition::Standard, true, false);
    EXPECT_EQ(f.store(), s);
    // The flags and the policy each work this out for themselves and must agree: true for Google
    // and Kindle, false for Apple.
    EXPECT_EQ(StorePolicy(f.store()).hasBackKey(), f.isAndroid);
  }
}

}  // namespace
