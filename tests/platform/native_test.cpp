/*
 * Exercises the runtime's native services: alerts, the activity indicator, mail and SMS drafts,
 * opening addresses, exit requests and reports of failed opens. The fixture tests drive a runtime
 * through its native interface or through touches, then check listener calls, overlay children,
 * recorded requests and the log. The later tests work without the fixture, because they need to
 * destroy a runtime early, call a static function or change the process's PATH. Where a failure is
 * reported from another thread, it is seen only after the runtime's loop is advanced.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "platform/desktop.h"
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
    // NaN marks "no such button", so a caller must check the result before tapping it.
    rt::Point p{NAN, NAN};
    // The walk goes front to back, so with two alerts up the button of the front one is found.
    rt::forEachFrontToBack(rt_.stage().overlays(), [&](rt::DisplayObject& o) {
      if (o.name == "alert button " + std::to_string(n)) {
        p = o.localToContent({0, 0});
        return false;  // found: stop
      }
      return true;
    });
    return p;
  }
  // Goes through the runtime's touch input rather than pressAlert, so whatever lies in front at
  // that point decides who gets the tap.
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

  // Buttons count from 1, so 2 is "OK", and the listener receives the same number.
  EXPECT_TRUE(native().pressAlert(2));
  EXPECT_EQ(got, std::vector<int>{2});
  EXPECT_TRUE(native().openAlerts().empty());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 0u);
  // With no alert open a press returns false and the listener stays silent, so got still holds the
  // single 2.
  EXPECT_FALSE(native().pressAlert(1));
  EXPECT_EQ(got, std::vector<int>{2});
}

TEST_F(NativeTest, TouchingADrawnButtonPressesIt) {
  std::vector<int> got;
  native().showAlert("Store", "Buy 15 gems?", {"Cancel", "Buy", "Restore"},
                     [&](int i) { got.push_back(i); });
  rt::Point p = buttonCentre(3);
  // An assert rather than an expect: without a real point the taps below would prove nothing.
  ASSERT_FALSE(std::isnan(p.x));
  tap(p);
  EXPECT_EQ(got, std::vector<int>{3});
  tap(p);  // the alert is gone: nothing more
  EXPECT_EQ(got, std::vector<int>{3});
}

TEST_F(NativeTest, TheAlertKeepsTouchesFromTheSceneBeneath) {
  int sceneTouches = 0;
  auto under = rt::newRect(&rt_.stage().scenes(), 240, 160, 480, 320);
  // The rect is centred on the 480 x 320 stage and covers all of it, so either tap below would hit
  // it if the alert let touches through. The comma expression counts the touch, then returns true
  // to claim it.
  under->setTouchListener([&](rt::TouchEvent&) { return ++sceneTouches, true; });
  int calls = 0;
  native().showAlert("Title", "Message", {"OK"}, [&](int) { ++calls; });
  tap({10, 10});    // on the dim cover
  tap({240, 160});  // on the panel
  EXPECT_EQ(sceneTouches, 0);
  // Only a button answers an alert: taps on the cover or panel neither call the listener nor close
  // it.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(native().openAlerts().size(), 1u);
}

TEST_F(NativeTest, CancelClosesWithoutCallingAndPressGoesToTheTopmost) {
  std::vector<std::string> got;
  int first = native().showAlert("A", "", {"OK"}, [&](int i) { got.push_back("A" + std::to_string(i)); });
  native().showAlert("B", "", {"Yes", "No"}, [&](int i) { got.push_back("B" + std::to_string(i)); });
  // B is on top and has two buttons, so 3 is refused and B stays open for the next press.
  EXPECT_FALSE(native().pressAlert(3)) << "no third button";
  EXPECT_TRUE(native().pressAlert(2));
  EXPECT_EQ(got, std::vector<std::string>{"B2"});
  native().cancelAlert(first);
  // Cancelling an id that is already gone does nothing.
  native().cancelAlert(first);
  EXPECT_EQ(got, std::vector<std::string>{"B2"});
  EXPECT_TRUE(native().openAlerts().empty());
  EXPECT_EQ(rt_.stage().overlays().numChildren(), 0u);
}

TEST_F(NativeTest, AListenerThatThrowsIsReportedAndTheAlertStillCloses) {
  native().showAlert("T", "M", {"OK"}, [](int) { throw std::runtime_error("boom"); });
  // The press still counts as handled: the listener's exception does not escape pressAlert, and
  // its text ends up in the runtime's errors.
  EXPECT_TRUE(native().pressAlert(1));
  EXPECT_TRUE(native().openAlerts().empty());
  ASSERT_FALSE(rt_.errors().empty());
  EXPECT_NE(rt_.errors().back().find("boom"), std::string::npos);
}

TEST_F(NativeTest, ActivityIndicatorComesAndGoes) {
  native().setActivityIndicator(true);
  // The indicator is a flag, not a counter: two calls with true add one overlay child, and a
  // single false removes it.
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
  // Inside a field, "&" must become %26 or it would start a new parameter. The newline turns into
  // %0A and "%" into %25, while the comma between recipients and the "@" stay as they are.
  EXPECT_EQ(opened[0],
            "mailto:help@vornwick.com,pat%20smith@x.org?subject=Tazzerin%20%26%20me"
            "&body=Line%201%0ALine%202%20100%25");
  // Spaces are dropped from the phone number but encoded in the body.
  EXPECT_EQ(opened[1], "sms:+15550100?body=Play%20Tazzerin%3F");
  ASSERT_EQ(native().mails().size(), 1u);
  // The recorded draft keeps the plain text; encoding applies only to the address handed to the
  // opener.
  EXPECT_EQ(native().mails()[0].subject, "Tazzerin & me");
  ASSERT_EQ(native().smses().size(), 1u);
}

TEST_F(NativeTest, OpenUrlPassesWebAndStoreAddressesOnly) {
  std::vector<std::string> opened;
  native().urlOpener = [&](const std::string& u) { opened.push_back(u); };
  native().openURL("https://vornwick.com/privacy");
  native().openURL("itms-apps://itunes.apple.com/app/id123");
  native().openURL("file:///etc/passwd");
  // The scheme is accepted elsewhere, but the raw space gets this address refused.
  native().openURL("https://x.com/a b");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://vornwick.com/privacy",
                                              "itms-apps://itunes.apple.com/app/id123"}));
  // Requests are recorded whether or not they are passed on: four asked for, two opened.
  EXPECT_EQ(native().urls().size(), 4u);
  EXPECT_TRUE(rt_.log().contains("file:///etc/passwd"));
}

TEST_F(NativeTest, HeadlessBackendRecordsOpenedAddresses) {
  native().openURL("https://vornwick.com");
  // No urlOpener is set here, so the address reaches the backend. The reference cast throws if the
  // backend is of another type, which fails the test.
  auto& backend = dynamic_cast<rt::HeadlessBackend&>(rt_.backend());
  EXPECT_EQ(backend.opened, std::vector<std::string>{"https://vornwick.com"});
}

TEST_F(NativeTest, ExitRequestEndsTheApp) {
  EXPECT_FALSE(rt_.quitRequested());
  native().requestExit();
  EXPECT_TRUE(rt_.quitRequested());
}

// An opener's report comes from its own thread; it reaches openFailed on
// the loop, once, and a report after the runtime is gone goes nowhere.
TEST(NativeOpenFailures, ReportsFromAnotherThreadReachTheLoop) {
  // Declared outside the block so that the reporter outlives the runtime it was made from.
  std::function<void(const std::string&)> late;
  const std::filesystem::path docs = tztest::freshTempDir("tz_native_late_");
  {
    rt::RuntimeConfig cfg;
    cfg.documentsDir = docs.string();
    cfg.logEcho = false;
    rt::Runtime r(cfg, rt::desktopParts());
    std::vector<std::string> seen;
    r.native().openFailed = [&](const std::string& url, const std::string& why) {
      seen.push_back(url + " | " + why);
    };
    auto report = r.native().failureReporter("https://a.example/x");
    // Joining first means the report has already been made when seen is checked, so an empty list
    // shows it is waiting for the loop.
    std::thread([&] { report("no program"); }).join();
    EXPECT_TRUE(seen.empty()) << "not inside the opener's thread";
    r.advance(20);
    EXPECT_EQ(seen, std::vector<std::string>{"https://a.example/x | no program"});
    r.advance(100);
    EXPECT_EQ(seen.size(), 1u);
    late = r.native().failureReporter("mailto:b@c.example");
  }
  late("too late");  // must not touch the runtime that went
  std::filesystem::remove_all(docs);
}

TEST(NativeOpenFailures, ShownAddressIsWhatAPlayerKnows) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"mailto:support@vornwick.example?subject=Hi&body=x", "support@vornwick.example"},
      {"mailto:a%2Bb@x.example,c@y.example?subject=s", "a+b@x.example, c@y.example"},
      {"mailto:?subject=Let%27s", ""},
      {"sms:+15550100?body=Play", "+15550100"},
      {"https://www.vornwick.example/privacy", "https://www.vornwick.example/privacy"},
      {"mailto:bad%zz@x.example", "bad%zz@x.example"},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::Native::shownAddress(c.url), c.shown) << c.url;
}

// The desktop opener with a stand-in xdg-open on the PATH: one that fails,
// one that opens, and none at all.
TEST(NativeOpenFailures, TheDesktopOpenerReportsWhatXdgOpenSays) {
  const std::filesystem::path bin = tztest::freshTempDir("tz_xdg_");
  std::filesystem::create_directories(bin);
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    const char* what;
    const char* script;  // nullptr: no xdg-open at all
    const char* says;    // "" when nothing is reported
  } cases[] = {
      {"nothing opens it", "#!/bin/sh\nexit 3\n", "status 3"},
      {"it opens", "#!/bin/sh\nexit 0\n", ""},
      {"no xdg-open", nullptr, "not installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's script, without which the last case would still find one.
    // Removing an absent file is no error.
    std::filesystem::remove(bin / "xdg-open");
    if (c.script) {
      // The temporary stream closes at the end of this statement, so the script is complete before
      // it is made executable and run.
      std::ofstream(bin / "xdg-open") << c.script;
      std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    ::setenv("PATH", bin.c_str(), 1);
    std::promise<std::string> said;
    auto heard = said.get_future();
    // Shared because the callback may be copied and a once_flag cannot be. It lets only the first
    // report set the promise, as a second set_value would throw.
    auto once = std::make_shared<std::once_flag>();
    rt::openWithDesktop("https://a.example/x", [&said, once](const std::string& why) {
      std::call_once(*once, [&] { said.set_value(why); });
    });
    ::setenv("PATH", oldPath.c_str(), 1);
    // A failure comes within moments; an open that works says nothing.
    const auto wait = std::chrono::milliseconds(std::string(c.says).empty() ? 300 : 10000);
    // The wait ends as soon as a report arrives, so 10 seconds is only a ceiling; the silent case
    // uses its full 300 ms.
    const bool reported = heard.wait_for(wait) == std::future_status::ready;
    EXPECT_EQ(reported, std::string(c.says) != "");
    // Calling get() without a report would block, so the text is read only when one came.
    if (reported) {
      EXPECT_NE(heard.get().find(c.says), std::string::npos);
    }
  }
  std::filesystem::remove_all(bin);
}

}  // namespace
