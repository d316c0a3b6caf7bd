// The settings file: numbers that are cast are checked first, and a file
// nested too deep counts as bad, like any other unreadable file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/app.h"
#include "support/temp_dir.h"

namespace {

tz::Settings loadText(const std::string& text, rt::Log& log) {
  const auto path = tztest::freshTempDir("tz_settings_").string() + ".json";
  std::ofstream(path) << text;
  tz::Settings s = tz::Settings::load(path, &log);
  std::filesystem::remove(path);
  return s;
}

TEST(SettingsNumbers, ProbePortMustBeAWholePort) {
  struct Case {
    const char* value;
    int port;
  } cases[] = {
      {"8080", 8080}, {"1", 1},     {"65535", 65535}, {"1e300", 0}, {"-1e300", 0}, {"0", 0},
      {"65536", 0},   {"8.5", 0},   {"-3", 0},        {"\"443\"", 0}, {"true", 0},  {"null", 0},
  };
  for (const auto& c : cases) {
    rt::Log log;
    log.echo = false;
    tz::Settings s = loadText(std::string("{\"probePort\": ") + c.value + ", \"probeHost\": \"h\"}", log);
    EXPECT_EQ(s.probePort, c.port) << c.value;
    EXPECT_EQ(s.probeHost, "h") << c.value;  // the rest of the file still counts
    EXPECT_EQ(log.contains("probePort"), c.port == tz::Settings{}.probePort) << c.value;
  }
}

TEST(SettingsNumbers, DeeplyNestedFileLeavesTheDefaults) {
  rt::Log log;
  log.echo = false;
  tz::Settings s = loadText("{\"dataURL\": \"http://x/\", \"advertAppIds\": " + std::string(100000, '[') +
                                std::string(100000, ']') + "}",
                            log);
  EXPECT_EQ(s.dataURL, tz::Settings{}.dataURL);
  EXPECT_TRUE(log.contains("not a JSON object"));
}

}  // namespace
