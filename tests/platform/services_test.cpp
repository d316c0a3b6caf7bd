#include <gtest/gtest.h>

#include "platform/core/runtime.h"
#include "platform/standins/phone_services.h"
#include "support/temp_dir.h"

namespace {

// The listeners append to one shared events_ vector in order of arrival, so tests tell events
// apart by position, name or type.
class ServicesTest : public tztest::TempRuntimeTest {
 protected:
  ServicesTest() : TempRuntimeTest("tz_services_") {}
  // Runs fn as a handler would, then lets the runtime step on.
  void inHandler(const std::function<void()>& fn) {
    // The order matters: fn must return before the runtime steps, since answers are held until
    // then. Advancing by 0 delivers them without asking for any time to pass.
    rt_.guard(fn);
    rt_.advance(0);
  }
  std::vector<rt::ServiceEvent> events_;
  rt::ServiceListener listen() {
    return [this](const rt::ServiceEvent& e) { events_.push_back(e); };
  }
};

TEST_F(ServicesTest, AnswersArriveAfterTheAskingHandlerReturns) {
  auto& gn = rt_.gameNetwork();
  // Starts at a value that the vector's size would not have, so the 0 expected below proves that
  // the handler ran to its end.
  size_t seenInside = 99;
  inHandler([&] {
    gn.init("google", listen());
    gn.login(true, listen());
    seenInside = events_.size();
  });
  EXPECT_EQ(seenInside, 0u);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].name, "init");
  EXPECT_FALSE(events_[0].isError);
  EXPECT_EQ(events_[1].name, "login");
  EXPECT_EQ(events_[1].data["playerID"], "P-LOCAL-1");
  EXPECT_TRUE(gn.isConnected());
  EXPECT_TRUE(gn.called("init"));
  EXPECT_TRUE(gn.called("login"));
}

TEST_F(ServicesTest, ScriptedGameNetworkWaitsForTheTest) {
  auto& gn = rt_.gameNetwork();
  // Requests now stay pending until answerPending is called, which lets the test choose when each
  // answer comes and what it holds.
  gn.autoAnswer = false;
  gn.loginSucceeds = false;
  inHandler([&] {
    gn.init("gamecenter", listen());
    gn.request("loadScores", {{"leaderboard", "grp.com.tazzerin.wins"}}, listen());
    gn.show("leaderboards", nullptr, listen());
  });
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(gn.pendingCount(), 3u);
  rt::ServiceEvent answer;
  answer.data = {{"ok", true}};
  inHandler([&] { EXPECT_TRUE(gn.answerPending(answer)); });
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].name, "init") << "the oldest request is answered first, under its own name";
  // Calls are kept in the order made and stay listed after an answer, so index 1 is still the
  // loadScores request.
  EXPECT_EQ(gn.calls()[1].params["leaderboard"], "grp.com.tazzerin.wins");
  rt::ServiceEvent later;
  later.name = "loadScores";
  inHandler([&] { gn.injectInitEvent(later); });
  EXPECT_EQ(events_.back().name, "loadScores");
  // Sign-in state can change without an answer to any login request, and the signedOut case below
  // reverses it.
  inHandler([&] { gn.injectSignIn("signedIn"); });
  EXPECT_TRUE(gn.isConnected());
  inHandler([&] { gn.injectSignIn("signedOut"); });
  EXPECT_FALSE(gn.isConnected());
}

TEST_F(ServicesTest, StoreListsKnownProductsAndReportsInjectedTransactions) {
  auto& store = rt_.store();
  store.catalogue = {{"com.vornwick.tazzerin.gem5", "5 Gems", "A few gems", "$0.99", 0.99}};
  inHandler([&] {
    store.init("google", listen());
    store.loadProducts({"com.vornwick.tazzerin.gem5", "com.vornwick.tazzerin.nothing"}, listen());
    store.purchase("com.vornwick.tazzerin.gem5");
  });
  // Three calls give one event, the product list. The purchase is only recorded; its outcome comes
  // when the test injects a transaction.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].data["products"].size(), 1u);
  EXPECT_EQ(events_[0].data["products"][0]["localizedPrice"], "$0.99");
  // An unknown product does not fail the request: it is listed here while the known one is still
  // returned.
  EXPECT_EQ(events_[0].data["invalidProducts"], nlohmann::json::array({"com.vornwick.tazzerin.nothing"}));
  EXPECT_TRUE(store.called("purchase"));
  EXPECT_TRUE(store.started());
  // The state "failed" is what marks the event as an error, and the extra fields are merged into
  // its transaction object.
  inHandler([&] { store.injectTransaction("failed", "com.vornwick.tazzerin.gem5", {{"errorType", 7}}); });
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_TRUE(events_[1].isError);
  EXPECT_EQ(events_[1].data["transaction"]["state"], "failed");
  EXPECT_EQ(events_[1].data["transaction"]["errorType"], 7);

  // With loading switched off, even a product in the catalogue gets an error answer.
  store.canLoad = false;
  inHandler([&] { store.loadProducts({"com.vornwick.tazzerin.gem5"}, listen()); });
  EXPECT_TRUE(events_.back().isError);
}

TEST_F(ServicesTest, PushAndAdsEventsGoToTheirListeners) {
  rt_.push().setListener(listen());
  rt_.push().injectToken("abc123");
  rt_.push().injectMessage("You have a turn", {{"matchID", "M1"}});
  EXPECT_TRUE(events_.empty()) << "not inside the injecting call, even outside a handler";
  // One step delivers both waiting events, in the order they were injected.
  rt_.advance(0);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].type, "remoteRegistration");
  EXPECT_EQ(events_[0].data["token"], "abc123");
  EXPECT_EQ(events_[1].data["alert"], "You have a turn");
  EXPECT_EQ(events_[1].data["custom"]["matchID"], "M1");

  auto& ads = rt_.ads();
  ads.init("vungle", "app-1", listen());
  ads.show("interstitial");
  ads.injectEvent("adEnd");
  rt_.advance(0);
  // Index 0 is the init call, so the show call is at 1.
  EXPECT_EQ(ads.calls()[1].params["adType"], "interstitial");
  // Only the last event is checked, so anything init or show may report first does not matter
  // here.
  EXPECT_EQ(events_.back().type, "adEnd");
}

}  // namespace
