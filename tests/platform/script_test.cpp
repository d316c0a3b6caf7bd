/*
 * Runs short text scripts through rt::ScriptDriver on a runtime built from the desktop parts, then
 * checks the returned status, the printed text and what happened to the stage, the clock and the
 * services. The fixture gives a test its own temp folder and runtime, and run() wraps a string in
 * a stream for a driver. Status 0 means the script came to its end or to quit; 2 means a line was
 * refused and nothing after it ran. Tests that loop over bad lines build a new driver and streams
 * per case, because the fixture's out_ and err_ keep growing through a test.
 */
#include "platform/desktop.h"
#include "platform/backends/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/backends/render.h"
#include "platform/core/runtime.h"
#include "platform/standins/phone_services.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tztest::freshTempDir("tz_script_");
    fs::create_directories(dir_ / "docs");
    rt::RuntimeConfig cfg;
    cfg.documentsDir = (dir_ / "docs").string();
    cfg.resourceDir = dir_.string();
    cfg.seed = 7;
    cfg.logEcho = false;
    rt_ = std::make_unique<rt::Runtime>(cfg, rt::desktopParts());
    rt::installTextMeasurer(*rt_);
  }
  void TearDown() override {
    // The runtime goes before its folder, so nothing still uses the documents folder when it is
    // deleted.
    rt_.reset();
    fs::remove_all(dir_);
  }
  int run(const std::string& script, rt::ScriptDriver* driver = nullptr) {
    std::istringstream in(script);
    // A driver passed in writes to its own streams, so out_ and err_ stay as they were.
    if (driver) return driver->run(in);
    rt::ScriptDriver d(*rt_, out_, err_);
    return d.run(in);
  }

  fs::path dir_;
  std::unique_ptr<rt::Runtime> rt_;
  // Not cleared between run() calls: after a second run() they hold the output of both.
  std::ostringstream out_, err_;
};

TEST_F(ScriptTest, TapsAButtonAndListsVisibleTexts) {
  rt::ButtonLook look;
  look.upFile = "PNG/up.png";
  look.overFile = "PNG/down.png";
  look.width = 100, look.height = 40;
  look.label = "PLAY";
  look.font = "Coaster";
  look.fontSize = 16;
  int released = 0;
  rt::newButton(&rt_->stage().scenes(), look, 240, 160, [&](rt::Button&) { ++released; });
  // Holds a quote, a backslash and a line break, the three characters the listing has to escape.
  rt::newText(&rt_->stage().scenes(), "say \"hi\"\\\nbye", 100, 50, "Coaster", 12);
  // Fully transparent, so it counts as not visible; the text in the hidden group below is left out
  // because of its parent.
  rt::newText(&rt_->stage().scenes(), "faded", 10, 10, "Coaster", 12)->alpha = 0;
  auto hiddenGroup = rt::newGroup(&rt_->stage().scenes());
  hiddenGroup->isVisible = false;
  rt::newText(hiddenGroup.get(), "hidden", 10, 10, "Coaster", 12);

  // One script covers a comment, an empty line, leading blanks and a CRLF line end; a stray
  // carriage return must not become part of the number 160.
  EXPECT_EQ(run("# a comment\n\n  tap 240 160\r\nadvance 100\ntexts\n"), 0) << err_.str();
  EXPECT_EQ(released, 1);
  std::string out = out_.str();
  EXPECT_NE(out.find("TEXT 240 160 \"PLAY\"\n"), std::string::npos) << out;
  // Without the C++ escapes this reads "say \"hi\"\\\nbye", with a backslash and the letter n for
  // the line break, so a text of two lines still takes one line of output.
  EXPECT_NE(out.find("TEXT 100 50 \"say \\\"hi\\\"\\\\\\nbye\"\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("faded"), std::string::npos);
  EXPECT_EQ(out.find("hidden"), std::string::npos);
}

TEST_F(ScriptTest, TextsReportTheAnchorPointInContentCoordinates) {
  auto g = rt::newGroup(&rt_->stage().overlays());
  g->x = 100, g->y = 40;
  // The reported point passes through the group: 100 + 2 * 10 = 120 and 40 + 2 * 5 = 50.
  g->xScale = g->yScale = 2;
  auto t = rt::newText(g.get(), "LEFT", 10, 5, "Coaster", 12);
  t->anchorX = 0, t->anchorY = 0;
  auto half = rt::newGroup(&rt_->stage().scenes());
  // Half transparent still counts as visible, unlike alpha 0.
  half->alpha = 0.5f;
  rt::newText(half.get(), "HALF", 300, 200, "Coaster", 12);
  EXPECT_EQ(run("texts\n"), 0);
  // The whole output is compared, so the order counts too: scenes are listed before overlays,
  // although the overlay text was made first.
  EXPECT_EQ(out_.str(), "TEXT 300 200 \"HALF\"\nTEXT 120 50 \"LEFT\"\n");
}

TEST_F(ScriptTest, DragSendsMovedEventsAlongThePath) {
  // Three targets in a row; the finger crosses all of them.
  std::vector<std::vector<std::string>> seen(3);
  for (int i = 0; i < 3; ++i) {
    // The targets are 80 wide and 100 apart, which leaves a gap of 20 between neighbours.
    auto r = rt::newRect(&rt_->stage().scenes(), 100.0f + 100 * i, 160, 80, 80);
    // The index is captured by value because the listener outlives this turn of the loop; seen is
    // shared by reference.
    r->setTouchListener([&seen, i](rt::TouchEvent& e) {
      seen[i].push_back(rt::touchPhaseWord(e.phase));
      return true;
    });
  }
  int64_t before = rt_->now();
  EXPECT_EQ(run("drag 100 160 300 160 300 170\n"), 0) << err_.str();
  EXPECT_EQ(seen[0].front(), "began");
  // The two points after the start would give two moves in all, so more than two on each target
  // shows that the driver fills in steps between the points.
  for (int i = 0; i < 3; ++i)
    EXPECT_GT(std::count(seen[i].begin(), seen[i].end(), "moved"), 2) << "target " << i;
  EXPECT_EQ(seen[2].back(), "ended");
  EXPECT_GT(rt_->now(), before);  // frames pass between the moves
}

TEST_F(ScriptTest, BadLinesStopWithStatusTwoAndNameTheLine) {
  // Pairs of a script line and a part of the message it must give.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"frobnicate 3", "unknown command 'frobnicate'"},
      {"advance soon", "not a whole number"},
      {"advance -5", "negative"},
      {"tap 10", "usage: tap X Y"},
      {"touch sideways 1 2", "PHASE 'sideways'"},
      {"touch iCancelled 1 2", "PHASE 'iCancelled'"},  // the program's own, not a finger's
      {"touch began 1 two", "Y 'two' is not a number"},
      {"drag 1 2", "two or more points"},
      {"drag 1 2 3 4 5", "two or more points"},
      {"key back sideways", "PHASE 'sideways'"},
      {"alert 1", "no alert is open"},
      {"signin maybe", "'maybe'"},
      {"push-token", "usage: push-token TOKEN"},
  };
  for (const auto& [line, message] : cases) {
    std::ostringstream out, err;
    rt::ScriptDriver d(*rt_, out, err);
    std::istringstream in("advance 1\n# fine so far\n" + line + "\nquit\n");
    EXPECT_EQ(d.run(in), 2) << line;
    EXPECT_NE(err.str().find("line 3"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(message), std::string::npos) << line << " -> " << err.str();
  }
}

TEST_F(ScriptTest, StopsAtQuitAndRunsNothingAfterAnError) {
  int64_t t0 = rt_->now();
  EXPECT_EQ(run("advance 100\nquit\nadvance 5000\n"), 0);
  // The line after quit would add 5000 and break this bound.
  EXPECT_LT(rt_->now() - t0, 1000);
  t0 = rt_->now();
  EXPECT_EQ(run("bogus\nadvance 5000\n"), 2);
  EXPECT_EQ(rt_->now(), t0);
}

TEST_F(ScriptTest, AnswersAlertsAndInjectsServiceEvents) {
  // -1 stands for no answer yet; buttons are numbered from 1.
  int pressed = -1;
  rt_->native().showAlert("Title", "Message", {"Yes", "No"}, [&](int b) { pressed = b; });
  std::vector<std::string> push;
  rt_->push().setListener([&](const rt::ServiceEvent& e) {
    push.push_back(e.type + ":" + e.data.dump());
  });
  // A refused answer leaves the alert open, which the next run relies on when it presses button 2.
  EXPECT_EQ(run("alert 3\n"), 2);  // only two buttons
  EXPECT_NE(err_.str().find("buttons 1 to 2"), std::string::npos) << err_.str();
  EXPECT_EQ(pressed, -1);
  // The two blanks inside the push message must survive, so the text has to be taken from the line
  // as it stands and not joined again from split words.
  EXPECT_EQ(run("alert 2\npush-token abc123\npush-message You have  a turn\nsignin signedIn\n"), 0)
      << err_.str();
  EXPECT_EQ(pressed, 2);
  ASSERT_EQ(push.size(), 2u);
  EXPECT_NE(push[0].find("abc123"), std::string::npos);
  EXPECT_NE(push[1].find("You have  a turn"), std::string::npos);
  EXPECT_TRUE(rt_->gameNetwork().isConnected());
}

TEST_F(ScriptTest, LaterCodeAddsCommandsAndScreenshotsAreWritten) {
  std::ostringstream out, err;
  rt::ScriptDriver d(*rt_, out, err);
  std::vector<std::string> got;
  d.addCommand("store-event", [&](rt::ScriptDriver&, const rt::ScriptLine& l) {
    // The count check comes first because it ends the line when an argument is missing, before
    // args[1] is read. The command's own name is not among the args.
    rt::ScriptDriver::expectArgs(l, 2, "store-event STATE PRODUCT");
    got.push_back(l.args[0] + "/" + l.args[1]);
  });
  rt::newRect(&rt_->stage().scenes(), 240, 160, 50, 50)->fill = rt::Color::rgb(1, 0, 0);
  // The blank in the file name checks that the path is the whole rest of the line.
  std::string png = (dir_ / "shot one.png").string();
  std::istringstream in("store-event purchased gem5\nscreenshot " + png + "\n");
  EXPECT_EQ(d.run(in), 0) << err.str();
  EXPECT_EQ(got, std::vector<std::string>{"purchased/gem5"});
  EXPECT_TRUE(fs::exists(png));

  std::istringstream bad("store-event purchased\n");
  rt::ScriptDriver d2(*rt_, out, err);
  d2.addCommand("store-event", [](rt::ScriptDriver&, const rt::ScriptLine& l) {
    rt::ScriptDriver::expectArgs(l, 2, "store-event STATE PRODUCT");
  });
  EXPECT_EQ(d2.run(bad), 2);
  EXPECT_NE(err.str().find("line 1: store-event: usage"), std::string::npos) << err.str();
}

TEST_F(ScriptTest, UnwritableScreenshotIsAnError) {
  // An existing folder can't be opened for writing as a file, which gives one of the failing paths
  // below.
  fs::create_directories(dir_ / "folder");
  // /dev/full takes the open but fails every write; /proc/version is read-only.
  for (std::string path : {(dir_ / "no" / "such" / "dir" / "x.png").string(), (dir_ / "folder").string(),
                           std::string("/dev/full"), std::string("/proc/version")}) {
    std::ostringstream out, err;
    rt::ScriptDriver d(*rt_, out, err);
    std::istringstream in("screenshot " + path + "\n");
    EXPECT_EQ(d.run(in), 2) << path;
    EXPECT_NE(err.str().find("line 1: screenshot: could not write '" + path + "'"), std::string::npos)
        << err.str();
  }
  // A failed screenshot must not leave newly made parent folders behind.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(ScriptTest, NumbersOutOfBoundsStopTheScriptBeforeTheyRun) {
  // 9223372036854775807 still fits 64 bits and fails on the day limit, while 99999999999999999999
  // does not fit and fails as a number. The long drag keeps its points in range, but its six legs
  // of 4000 add up to 24000, over the 20000 allowed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"advance 9223372036854775807", "more than a day"},
      {"advance 86400001", "more than a day"},
      {"advance 99999999999999999999", "not a whole number"},
      {"drag 0 0 0 10000000", "Y '10000000' is outside -4096 to 4096"},
      {"drag 0 0 0 1e38", "Y '1e38' is outside"},
      {"drag 0 0 1e39 0", "X '1e39' is outside"},
      {"drag 0 0 0 nan", "not a number"},
      {"drag 0 0 0 inf", "not a number"},
      {"drag 0 0 4000 0 0 0 4000 0 0 0 4000 0 0 0", "more than 20000"},
      {"tap -4097 0", "X '-4097' is outside"},
      {"touch began 0 5000", "Y '5000' is outside"},
      // The store's delays are bounded as advance is: past a day the timer
      // would overflow the clock.
      {"store outcome gem15 approve at 9223372036854775807", "more than a day"},
      {"store outcome gem15 approve at 86400001", "more than a day"},
      {"store refund gem250 at 9223372036854775000", "more than a day"},
      {"store revoke gem250 at -1", "must not be negative"},
      {"store list after 9223372036854775807", "more than a day"},
      {"store list after -5", "must not be negative"},
      // Decimal only, wherever a number is read.
      {"tap 0x10 10", "X '0x10' is not a number"},
      {"touch began 5 0X1p4", "Y '0X1p4' is not a number"},
      {"drag 0 0 0x20 0", "X '0x20' is not a number"},
      {"advance 0x10", "MS '0x10' is not a whole number"},
      {"store list after 0x10", "MS '0x10' is not a whole number"},
      {"store outcome gem15 approve at 0x10", "MS '0x10' is not a whole number"},
      {"tap ++5 10", "X '++5' is not a number"},
      {"advance 1.5", "not a whole number"},
  };
  int touches = 0;
  auto pad = rt::newRect(&rt_->stage().scenes(), 0, 0, 10000, 10000);  // catches every touch
  pad->setTouchListener([&](rt::TouchEvent&) {
    ++touches;
    return true;
  });
  for (const auto& [line, message] : cases) {
    std::ostringstream out, err;
    rt::ScriptDriver d(*rt_, out, err);
    const int64_t t0 = rt_->now();
    // The refused line stands between a comment and an advance, so an unchanged clock shows that
    // neither it nor the line after it ran.
    std::istringstream in("# bounds\n" + line + "\nadvance 10\n");
    EXPECT_EQ(d.run(in), 2) << line;
    EXPECT_EQ(rt_->now(), t0) << line;
    EXPECT_NE(err.str().find("script line 2: "), std::string::npos) << err.str();
    EXPECT_NE(err.str().find(message), std::string::npos) << line << " -> " << err.str();
  }
  // The refused drags have a good first point, so a driver that checked points while moving would
  // already have sent a touch here.
  EXPECT_EQ(touches, 0);
  EXPECT_TRUE(rt_->store().calls().empty());
  // Up to the bounds, lines run.
  EXPECT_EQ(run("drag -4096 0 4096 0 -4096 0\ntap 4096 -4096\nadvance 1000\ntap +5 1e2\n"), 0)
      << err_.str();
  EXPECT_GT(touches, 0);
  const size_t timers = rt_->timers().count();
  // 86400000 ms is exactly one day, and the limit itself is accepted. Setting the list delay
  // starts no timer, so the refund accounts for the one added.
  EXPECT_EQ(run("store list after 86400000\nstore refund gem250 at 86400000\n"), 0) << err_.str();
  EXPECT_EQ(rt_->timers().count(), timers + 1) << "the take-back waits for its day";
}

TEST_F(ScriptTest, EchoPrintsItsTextAfterTheLinesBefore) {
  EXPECT_EQ(run("advance 250\necho step 1\necho   two words\n"), 0) << err_.str();
  // Blanks before the text are dropped, and the blank inside it stays.
  EXPECT_EQ(out_.str(), "step 1\ntwo words\n");
  // The clock of a new runtime starts at 0, so the time can be compared exactly.
  EXPECT_EQ(rt_->now(), 250);
}

}  // namespace
