/*
 * Checks how rt::parseOptions turns a list of argument strings into a result with ok, error and
 * options, and that the usage text names the flags. The cases cover a full set of options, an
 * empty list, help and version, refused input and a repeated option. No program name is passed:
 * the first string is already read as an argument.
 */
#include "platform/cli.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(CliTest, AcceptsEveryOption) {
  // Values are given in both spellings, as the next argument and after an equals sign, so one call
  // covers both paths. The lone dash after --script has to be read as its value, not as another
  // option.
  auto r = rt::parseOptions({"--documents", "/tmp/d", "--resources=/tmp/r", "--seed", "42",
                             "--store", "kindle", "--edition=deluxe", "--no-purchases", "--mute",
                             "--settings", "s.json", "--headless", "--script", "-",
                             "--no-adverts", "--debug-log"});
  ASSERT_TRUE(r.ok) << r.error;
  const auto& o = r.options;
  EXPECT_EQ(o.documentsDir, "/tmp/d");
  EXPECT_EQ(o.resourceDir, "/tmp/r");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.store, "kindle");
  EXPECT_EQ(o.edition, "deluxe");
  EXPECT_TRUE(o.noPurchases);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.settingsFile, "s.json");
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.script, "-");
  EXPECT_TRUE(o.noAdverts);
  EXPECT_TRUE(o.debugLog);
  EXPECT_FALSE(o.help);
}

TEST(CliTest, DefaultsWhenNothingIsGiven) {
  auto r = rt::parseOptions({});
  ASSERT_TRUE(r.ok);
  // Seed, store and script are optionals, so "not given" stays distinct from a real value such as
  // seed 0.
  EXPECT_FALSE(r.options.seed.has_value());
  EXPECT_FALSE(r.options.store.has_value());
  EXPECT_FALSE(r.options.script.has_value());
  EXPECT_FALSE(r.options.headless);
  EXPECT_TRUE(r.options.documentsDir.empty());
  EXPECT_FALSE(r.options.noAdverts);
  EXPECT_FALSE(r.options.debugLog);
}

TEST(CliTest, HelpAndVersion) {
  EXPECT_TRUE(rt::parseOptions({"--help"}).options.help);
  EXPECT_TRUE(rt::parseOptions({"-h"}).options.help);
  EXPECT_TRUE(rt::parseOptions({"--version"}).options.version);
  std::string u = rt::usageText("tazzerin");
  for (const char* flag : {"--help", "--version", "--documents", "--resources", "--seed", "--store",
                           "--edition", "--no-purchases", "--mute", "--settings", "--headless",
                           "--script", "--no-adverts", "--debug-log"})
    EXPECT_NE(u.find(flag), std::string::npos) << flag;
}

TEST(CliTest, RejectsBadArgumentsWithAClearMessage) {
  // Each text is only a fragment searched for in the error. A number too large to hold gets the
  // same message as 12abc.
  const std::vector<std::pair<Args, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"extra"}, "unknown option 'extra'"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "12abc"}, "not a whole number"},
      {{"--seed", "-1"}, "not a whole number"},
      {{"--seed", "99999999999999999999999"}, "not a whole number"},
      {{"--store", "steam"}, "not one of apple, google, kindle"},
      {{"--edition", "gold"}, "not one of standard, pro, deluxe"},
      {{"--documents"}, "--documents needs a value"},
      {{"--script="}, "non-empty"},
      {{"--mute=yes"}, "takes no value"},
      {{"--no-adverts=1"}, "takes no value"},
      {{"--store", "apple", "--edition"}, "--edition needs a value"},
  };
  for (const auto& [args, message] : cases) {
    auto r = rt::parseOptions(args);
    // The failure text reads args[0], so a case needs at least one argument.
    EXPECT_FALSE(r.ok) << args[0];
    EXPECT_NE(r.error.find(message), std::string::npos) << args[0] << " -> " << r.error;
  }
}

TEST(CliTest, LaterValuesWin) {
  auto r = rt::parseOptions({"--store", "apple", "--store", "google"});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.options.store, "google");
}

}  // namespace
