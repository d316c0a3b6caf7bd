/*
 * Checks the text helpers in tz::validateStr by calling them on literal inputs, with no app or
 * shared state, so the tests can run in any order. The searching helpers take patterns in Lua's
 * style, where "%" introduces a class such as "%d" or escapes a character, so a literal dot has to
 * be written "%.". The others judge or reshape whole texts. Tables hold the cases where one rule
 * is tried on many inputs, and a failing row prints its input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/validate_str.h"

namespace vs = tz::validateStr;

namespace {

using Opt = std::optional<std::string>;

struct CutCase {
  std::string text, pattern;
  // An empty side comes back as nullopt, just as when the pattern is not found: "=value" and
  // "keyvalue" both have no left part.
  Opt left, right;
};

TEST(ValidateStr, CutsAtTheFirstMatchAndGivesNothingForEmptyParts) {
  const CutCase cases[] = {
      {"key=value", "=", "key", "value"},
      {"=value", "=", std::nullopt, "value"},
      {"key=", "=", "key", std::nullopt},
      {"keyvalue", "=", std::nullopt, std::nullopt},
      {"a=b=c", "=", "a", "b=c"},
      {"alias Bob", "alias ", std::nullopt, "Bob"},
      {"opscore 1200", " ", "opscore", "1200"},
      {"me@host.com", "@", "me", "host.com"},
      {"x1y22z", "%d+", "x", "y22z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vs::strLeft(c.text, c.pattern), c.left) << c.text << " / " << c.pattern;
    EXPECT_EQ(vs::strRight(c.text, c.pattern), c.right) << c.text << " / " << c.pattern;
  }
}

TEST(ValidateStr, StrLeftBackCutsAtTheLastMatch) {
  EXPECT_EQ(vs::strLeftBack("a.b.c", "%."), Opt("a.b"));
  EXPECT_EQ(vs::strLeftBack("mail.host.co.uk", "%."), Opt("mail.host.co"));
  // The last dot is also the first character, so the part before it is empty and there is no
  // result.
  EXPECT_EQ(vs::strLeftBack(".abc", "%."), std::nullopt);
  EXPECT_EQ(vs::strLeftBack("abc", "%."), std::nullopt);
  // "." alone is the any-character pattern: the last character is cut.
  EXPECT_EQ(vs::strLeftBack("abc", "."), Opt("ab"));
}

TEST(ValidateStr, PrefixSuffixAndCount) {
  EXPECT_TRUE(vs::startsWith("gameover 120", "gameover"));
  EXPECT_FALSE(vs::startsWith("xgameover", "gameover"));
  EXPECT_TRUE(vs::startsWith("abc", "%a"));
  EXPECT_TRUE(vs::endsWith("file.json", "json"));
  EXPECT_FALSE(vs::endsWith("json.file", "json"));
  EXPECT_EQ(vs::count("a@b@c", "@"), 2);
  EXPECT_EQ(vs::count("aaaa", "aa"), 2);  // no overlaps
  EXPECT_EQ(vs::count("abc", "x"), 0);
  // A run of digits is taken whole as one match: 1, 22 and 333.
  EXPECT_EQ(vs::count("a1b22c333", "%d+"), 3);
}

TEST(ValidateStr, MalformedPatternMatchesNothing) {
  // A lone "%" has nothing to escape and "[b" opens a set that is not closed. Both must give no
  // match, even though the texts hold those very characters.
  EXPECT_FALSE(vs::find("abc%", "%").has_value());
  EXPECT_FALSE(vs::find("a[b", "[b").has_value());
  EXPECT_EQ(vs::count("abc", "["), 0);
}

struct EmailCase {
  const char* text;
  bool ok;
};

TEST(ValidateStr, EmailRules) {
  const std::string longLocal(65, 'a');
  const std::string maxLocal(64, 'a');
  const EmailCase cases[] = {
      {"ann@example.com", true},
      {"ann.lee@name-part.ab", true},
      {"a+b_c@mail.example.org", true},
      {"ann@@example.com", false},
      {"ann@ex@ample.com", false},
      {"ann lee@example.com", false},
      {"ann@exa mple.com", false},
      {"ann..lee@example.com", false},
      {".ann@example.com", false},
      {"ann.@example.com", false},
      {"ann@example.c", false},  // one-letter last label
      {"ann@example", false},
      {"@example.com", false},
      {"ann@", false},
      {"an;n@example.com", false},
      {"ann@exa(mple.com", false},
      {"ann@-example.com", false},
      {"ann@example..com", false},
      {"ann@example_.com", false},
      {"ann@ex.ample.com", true},
  };
  for (const auto& c : cases) EXPECT_EQ(vs::isEmail(c.text), c.ok) << c.text;
  EXPECT_FALSE(vs::isEmail(longLocal + "@example.com"));
  EXPECT_TRUE(vs::isEmail(maxLocal + "@example.com"));
  // The domain alone has 254 characters, while the one-letter local part is far below its limit of
  // 64, so the refusal has to come from the domain or the total length.
  EXPECT_FALSE(vs::isEmail("a@" + std::string(250, 'b') + ".com"));
}

TEST(ValidateStr, UserNamesPasswordsAndEntries) {
  const struct {
    const char* text;
    bool ok;
  } names[] = {{"abcd", false}, {"abcde", true}, {"abc_de", false}, {"Abc12345", true},
               {"aaaaaaaaaaaaaaaaaaaaa", false}, {"aaaaaaaaaaaaaaaaaaaa", true}};
  // Both functions must agree on each row: five letters pass and four do not, an underscore is
  // refused, and the two long runs of "a" lie just past the upper limit and right on it.
  for (const auto& n : names) {
    EXPECT_EQ(vs::userName(n.text), n.ok) << n.text;
    EXPECT_EQ(vs::password(n.text), n.ok) << n.text;
  }
  EXPECT_TRUE(vs::checkCharsUser(""));
  EXPECT_FALSE(vs::checkCharsUser("a b"));
  EXPECT_EQ(vs::checkUserEntry("a"), std::optional<bool>(true));
  EXPECT_EQ(vs::checkUserEntry("  "), std::optional<bool>(true));
  // Compare with a filled optional here: testing the optional itself asks only whether it holds a
  // value, so an answer of false would count as true.
  EXPECT_EQ(vs::checkUserEntry("!!"), std::optional<bool>(false));
  EXPECT_EQ(vs::checkUserEntry("^^"), std::nullopt);
  EXPECT_EQ(vs::checkUserEntry(""), std::nullopt);
  EXPECT_TRUE(vs::checkText("|"));
  EXPECT_TRUE(vs::checkText("?"));
  EXPECT_FALSE(vs::checkText(""));
  EXPECT_FALSE(vs::checkText("\x01\x7f"));
}

TEST(ValidateStr, TrimCapitalsAndNames) {
  EXPECT_EQ(vs::trim("  a b  "), "a b");
  EXPECT_EQ(vs::trim("\t\n x \r\f"), "x");
  EXPECT_EQ(vs::trim("   "), "");
  // The first letter is raised, not the first character, so a leading digit is passed over.
  EXPECT_EQ(vs::upperFirst("1abc"), "1Abc");
  EXPECT_EQ(vs::upperFirst("abc"), "Abc");
  EXPECT_EQ(vs::upperFirst("123"), "123");
  EXPECT_EQ(vs::stripName("Ann-Marie O'Neil!"), "Ann-Marie ONeil");
  // Each accented letter is two bytes in UTF-8, and both bytes must go, or half a character would
  // be left behind.
  EXPECT_EQ(vs::stripName("J\xc3\xa9r\xc3\xb4me"), "Jrme");
  EXPECT_EQ(vs::capitalize("hello world 2"), "HELLO WORLD 2");
  EXPECT_EQ(vs::capitalize("abcabc", 1, 2), "ABcABc");  // every match of "ab"
  // Positions count from 1, and without an end the range runs to the last character: "ello"
  // becomes "ELLO".
  EXPECT_EQ(vs::capitalize("hello", 2), "hELLO");
  EXPECT_EQ(vs::capitalize("", 1), "");
}

}  // namespace
