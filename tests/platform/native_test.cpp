#include <gtest/gtest.h>

#include "platform/backends/headless.h"
#include "platform/core/runtime.h"
#include "support/temp_dir.h"

namespace {

class NativeTest : public tztest::TempRuntimeTest {
 protected:
  NativeTest() : TempRuntimeTest("tz_native_") {}
  rt::Native& native() { return rt_.native(); }
  // The content point at the centre of an alert's button n.
  rt::Point buttonCentre(int n) {
    rt::Point p{NAN, NAN};
    rt::forEachFrontToBack(rt_.stage().overlays(), [&](rt::DisplayObject& o) {
      if (o.name == "alert button " + std::to_string(n)) {
        p = o.localToContent({0, 0});
        return false;  // found: stop
      }
      return true;
    });
    return p;
  }
  void tap(rt::Point p) {
    rt_.touch("began", p.x, p.y);
    rt_.touch("ended", p.x, p.y);
  }

};

TEST_F(NativeTest, PressingAButtonClosesTheAlertAndCallsTheListenerOnce) {
  std::vector<int> got;
  int id = native().showAlert("Thank you!", "Your purchase was successful.", {"Later", "OK"},
                              [&](int i) { got.push_back(i); });
  auto open = native().openAlerts();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, id);
  EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"Later", "OK"}));
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 1u);

  EXPECT_TRUE(native().pressAlert(2));
  EXPECT_EQ(got, std::vector<int>{2});
  EXPECT_TRUE(native().openAlerts().empty());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 0u);
  EXPECT_FALSE(native().pressAlert(1));
  EXPECT_EQ(got, std::vector<int>{2});
}

TEST_F(NativeTest, TouchingADrawnButtonPressesIt) {
  std::vector<int> got;
  native().showAlert("Store", "Buy 15 gems?", {"Cancel", "Buy", "Restore"},
                     [&](int i) { got.push_back(i); });
  rt::Point p = buttonCentre(3);
  ASSERT_FALSE(std::isnan(p.x));
  tap(p);
  EXPECT_EQ(got, std::vector<int>{3});
  tap(p);  // the alert is gone: nothing more
  EXPECT_EQ(got, std::vector<int>{3});
}

TEST_F(NativeTest, TheAlertKeepsTouchesFromTheSceneBeneath) {
  int sceneTouches = 0;
  auto under = rt::newRect(&rt_.stage().scenes(), 240, 160, 480, 320);
  under->setTouchListener([&](rt::TouchEvent&) { return ++sceneTouches, true; });
  int calls = 0;
  native().showAlert("Title", "Message", {"OK"}, [&](int) { ++calls; });
  tap({10, 10});    // on the dim cover
  tap({240, 160});  // on the panel
  EXPECT_EQ(sceneTouches, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(native().openAlerts().size(), 1u);
}

TEST_F(NativeTest, CancelClosesWithoutCallingAndPressGoesToTheTopmost) {
  std::vector<std::string> got;
  int first = native().showAlert("A", "", {"OK"}, [&](int i) { got.push_back("A" + std::to_string(i)); });
  native().showAlert("B", "", {"Yes", "No"}, [&](int i) { got.push_back("B" + std::to_string(i)); });
  EXPECT_FALSE(native().pressAlert(3)) << "no third button";
  EXPECT_TRUE(native().pressAlert(2));
  EXPECT_EQ(got, std::vector<std::string>{"B2"});
  native().cancelAlert(first);
  native().cancelAlert(first);
  EXPECT_EQ(got, std::vector<std::string>{"B2"});
  EXPECT_TRUE(native().openAlerts().empty());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 0u);
}

TEST_F(NativeTest, AListenerThatThrowsIsReportedAndTheAlertStillCloses) {
  native().showAlert("T", "M", {"OK"}, [](int) { throw std::runtime_error("boom"); });
  EXPECT_TRUE(native().pressAlert(1));
  EXPECT_TRUE(native().openAlerts().empty());
  ASSERT_FALSE(rt_.errors().empty());
  EXPECT_NE(rt_.errors().back().find("boom"), std::string::npos);
}

TEST_F(NativeTest, ActivityIndicatorComesAndGoes) {
  native().setActivityIndicator(true);
  native().setActivityIndicator(true);
  EXPECT_TRUE(native().activityIndicator());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 1u);
  native().setActivityIndicator(false);
  EXPECT_FALSE(native().activityIndicator());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 0u);
}

TEST_F(NativeTest, DraftsAreRecordedAndOpenedAsEncodedAddresses) {
  std::vector<std::string> opened;
  native().urlOpener = [&](const std::string& u) { opened.push_back(u); };
  rt::MailDraft m;
  m.to = {"help@vornwick.com", "pat smith@x.org"};
  m.subject = "Tazzerin & me";
  m.body = "Line 1\nLine 2 100%";
  native().showMail(m);
  rt::SmsDraft s;
  s.to = {"+1 555 0100"};
  s.body = "Play Tazzerin?";
  native().showSms(s);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0],
            "mailto:help@vornwick.com,pat%20smith@x.org?subject=Tazzerin%20%26%20me"
            "&body=Line%201%0ALine%202%20100%25");
  EXPECT_EQ(opened[1], "sms:+15550100?body=Play%20Tazzerin%3F");
  ASSERT_EQ(native().mails().size(), 1u);
  EXPECT_EQ(native().mails()[0].subject, "Tazzerin & me");
  ASSERT_EQ(native().smses().size(), 1u);
}

TEST_F(NativeTest, OpenUrlPassesWebAndStoreAddressesOnly) {
  std::vector<std::string> opened;
  native().urlOpener = [&](const std::string& u) { opened.push_back(u); };
  native().openURL("https://vornwick.com/privacy");
  native().openURL("itms-apps://itunes.apple.com/app/id123");
  native().openURL("file:///etc/passwd");
  native().openURL("https://x.com/a b");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://vornwick.com/privacy",
                                              "itms-apps://itunes.apple.com/app/id123"}));
  EXPECT_EQ(native().urls().size(), 4u);
  EXPECT_TRUE(rt_.log().contains("file:///etc/passwd"));
}

TEST_F(NativeTest, HeadlessBackendRecordsOpenedAddresses) {
  native().openURL("https://vornwick.com");
  auto& backend = dynamic_cast<rt::HeadlessBackend&>(rt_.backend());
  EXPECT_EQ(backend.opened, std::vector<std::string>{"https://vornwick.com"});
}

TEST_F(NativeTest, ExitRequestEndsTheApp) {
  EXPECT_FALSE(rt_.quitRequested());
  native().requestExit();
  EXPECT_TRUE(rt_.quitRequested());
}

}  // namespace
