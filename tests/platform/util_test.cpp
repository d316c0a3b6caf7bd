/*
 * Pins down the encoding, random number and log helpers by calling them directly, without a
 * runtime or files. The random tests use a fixed seed or a scripted list, so their numbers can be
 * repeated.
 */
#include "platform/core/util.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Base64, MatchesTheStandardTableBothWays) {
  struct Case {
    std::string plain, coded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
               {"\xff\xfe\xfd", "//79"}, {std::string("\0\x01", 2), "AAE="}};
  for (const auto& c : cases) {
    EXPECT_EQ(rt::base64Encode(c.plain), c.coded) << c.coded;
    EXPECT_EQ(rt::base64Decode(c.coded), c.plain) << c.coded;
  }
}

TEST(Base64, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // The lengths leave 2, 0 and 1 bytes after the last full group of three, so one, no and two
  // padding signs are each covered.
  for (size_t len : {size_t(254), size_t(255), size_t(256)}) {
    std::string part = all.substr(0, len);
    EXPECT_EQ(rt::base64Decode(rt::base64Encode(part)), part);
  }
}

TEST(Base64, DecodeSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(rt::base64Decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(rt::base64Decode(" Zm 9v*"), "foo");
  EXPECT_EQ(rt::base64Decode("Zg==trailing"), "f");  // padding ends the data
}

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(rt::percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(rt::percentEncode("a b&c=d/e?f+g#"), "a%20b%26c%3Dd%2Fe%3Ff%2Bg%23");
  // Works on bytes, not characters: the two UTF-8 bytes of one letter become two escapes, in
  // upper-case hex.
  EXPECT_EQ(rt::percentEncode("\xc3\xa9\n"), "%C3%A9%0A");
  EXPECT_EQ(rt::percentEncode(""), "");
}

TEST(RandomNumbers, RangeIncludesBothEndsAndNothingElse) {
  rt::Random r;
  r.seed(42);
  std::set<int64_t> seen;
  // With 2000 draws from four values, a value that never turns up means a wrong range and not bad
  // luck.
  for (int i = 0; i < 2000; ++i) {
    int64_t v = r.range(1, 4);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 4);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int64_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.range(7, 7), 7);
  // With the ends the wrong way round, the first argument is returned.
  EXPECT_EQ(r.range(9, 3), 9);
  EXPECT_EQ(r.range(-3, -3), -3);
}

TEST(RandomNumbers, FractionStaysBelowOneAndSeedRepeats) {
  rt::Random a, b;
  a.seed(7);
  b.seed(7);
  for (int i = 0; i < 1000; ++i) {
    double f = a.fraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
    ASSERT_EQ(f, b.fraction());
  }
  // Both generators have made the same thousand calls by now, so they must still be in step.
  EXPECT_EQ(a.range(0, 1000000), b.range(0, 1000000));
}

TEST(ScriptedRandom, ReplaysItsListsInOrderThenFallsBack) {
  rt::ScriptedRandom s;
  // The last range value and the last two fractions are out of bounds on purpose: 99 comes out as
  // 5 for range(1, 5), 1.0 as something below 1, and -0.5 as 0.
  s.ranges = {3, 1, 99};
  s.fractions = {0.25, 1.0, -0.5};
  EXPECT_EQ(s.range(1, 5), 3);
  EXPECT_DOUBLE_EQ(s.fraction(), 0.25);
  EXPECT_EQ(s.range(1, 5), 1);
  EXPECT_EQ(s.range(1, 5), 5);   // kept inside the asked range
  EXPECT_LT(s.fraction(), 1.0);  // a fraction is never 1
  EXPECT_EQ(s.fraction(), 0.0);
  // Both lists are used up after three calls each, so these values come from the fallback and need
  // only keep the bounds.
  for (int i = 0; i < 100; ++i) {
    int64_t v = s.range(10, 12);
    ASSERT_GE(v, 10);
    ASSERT_LE(v, 12);
    double f = s.fraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
}

TEST(LogLines, KeepsLinesOnlyWhenEnabled) {
  rt::Log log;
  log.echo = false;
  log.line("loaded data.json");
  EXPECT_TRUE(log.contains("data.json"));
  EXPECT_FALSE(log.contains("tileSet"));
  log.enabled = false;
  log.line("secret");
  // Turning the log off stops new lines but keeps the one already there.
  EXPECT_EQ(log.lines().size(), 1u);
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
