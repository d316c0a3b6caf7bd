/*
 * Tests and cuts text with a small backtracking matcher, and checks account entries and e-mail
 * addresses. find runs a Matcher from one start after another and returns the first hit; the
 * prefix, suffix, cutting and counting functions are built on it, and the e-mail test on some of
 * those. capitalize drives a Matcher itself. A bad pattern sets a flag that stays set, so callers
 * test it before they use a result. The functions share no state, and lengths and positions count
 * bytes.
 */
#include "shell/validate_str.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tz::validateStr {

namespace {

// A small backtracking matcher for the pattern language (no captures).
class Matcher {
 public:
  // Keeps bare pointers into both strings, so they must outlive the matcher and stay unchanged
  // while it runs.
  Matcher(const std::string& text, const std::string& pat)
      : s0_(text.data()), se_(text.data() + text.size()), p0_(pat.data()),
        pe_(pat.data() + pat.size()) {}

  // End of a match of the pattern from p starting at s, or null.
  const char* match(const char* s, const char* p) {
    // Plain characters advance in matchLoop without recursion; only repeats come back through
    // here. Past 200 nested calls the whole search is given up as bad, which bounds the stack.
    if (++depth_ > kMaxDepth) {
      bad_ = true;
      --depth_;
      return nullptr;
    }
    const char* r = matchLoop(s, p);
    --depth_;
    return r;
  }
  bool bad() const { return bad_; }
  const char* textBegin() const { return s0_; }
  const char* textEnd() const { return se_; }
  const char* patBegin() const { return p0_; }
  const char* patEnd() const { return pe_; }

 private:
  static constexpr int kMaxDepth = 200;

  static bool matchClass(unsigned char c, unsigned char cl) {
    bool res;
    switch (std::tolower(cl)) {
      case 'a': res = std::isalpha(c); break;
      case 'c': res = std::iscntrl(c); break;
      case 'd': res = std::isdigit(c); break;
      case 'l': res = std::islower(c); break;
      case 'p': res = std::ispunct(c); break;
      case 's': res = std::isspace(c); break;
      case 'u': res = std::isupper(c); break;
      case 'w': res = std::isalnum(c); break;
      case 'x': res = std::isxdigit(c); break;
      default: return cl == c;
    }
    // An upper-case class letter turns the answer round: %D accepts 'x' because isdigit is false.
    // A character that names no class has already returned above as a literal, so "%." is only a
    // dot.
    if (std::isupper(cl)) res = !res;
    return res;
  }

  // One past the end of the single-character class at p; null when malformed.
  const char* classEnd(const char* p) {
    if (*p == '%') {
      if (p + 1 >= pe_) return fail();
      return p + 2;
    }
    if (*p == '[') {
      ++p;
      if (p < pe_ && *p == '^') ++p;
      // The body takes one character before the first test for ']', so "[]]" is a set that holds
      // ']'. At the end of the pattern the loop goes round once more, and the check at its top
      // reports the unclosed set.
      do {
        if (p >= pe_) return fail();
        if (*(p++) == '%' && p < pe_) ++p;
      } while (p >= pe_ || *p != ']');
      return p + 1;
    }
    return p + 1;
  }

  const char* fail() {
    bad_ = true;
    return nullptr;
  }

  static bool matchBracket(unsigned char c, const char* p, const char* ec) {
    bool sig = true;
    if (p[1] == '^') {
      sig = false;
      ++p;
    }
    while (++p < ec) {
      if (*p == '%') {
        ++p;
        if (matchClass(c, static_cast<unsigned char>(*p))) return sig;
      } else if (p[1] == '-' && p + 2 < ec) {
        // A '-' makes a range only when another character follows it inside the set: "[a-f]"
        // accepts 'c', while in "[a-]" both 'a' and '-' stand for themselves.
        p += 2;
        if (static_cast<unsigned char>(p[-2]) <= c && c <= static_cast<unsigned char>(*p))
          return sig;
      } else if (static_cast<unsigned char>(*p) == c) {
        return sig;
      }
    }
    return !sig;
  }

  bool single(const char* s, const char* p, const char* ep) const {
    // The end of the text fits no item, not even '.', and that is what stops the counting loop in
    // maxExpand.
    if (s >= se_) return false;
    unsigned char c = static_cast<unsigned char>(*s);
    switch (*p) {
      case '.': return true;
      case '%': return matchClass(c, static_cast<unsigned char>(p[1]));
      case '[': return matchBracket(c, p, ep - 1);
      default: return static_cast<unsigned char>(*p) == c;
    }
  }

  // Greedy repeat: counts how many characters fit, then gives them back one by one until the rest
  // of the pattern matches. For "%d*5" on "155", i starts at 3, the rest fails there, and it fits
  // at 2.
  const char* maxExpand(const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (single(s + i, p, ep)) ++i;
    while (i >= 0) {
      if (const char* r = match(s + i, ep + 1)) return r;
      // Without this test a bad pattern would look like a plain mismatch and be tried again at
      // every shorter length.
      if (bad_) return nullptr;
      --i;
    }
    return nullptr;
  }

  // Lazy repeat: tries the rest first and takes one more character only when that fails, so "a-b"
  // on "aab" tries zero, one and then two.
  const char* minExpand(const char* s, const char* p, const char* ep) {
    for (;;) {
      if (const char* r = match(s, ep + 1)) return r;
      if (bad_) return nullptr;
      if (single(s, p, ep)) ++s;
      else return nullptr;
    }
  }

  const char* matchLoop(const char* s, const char* p) {
    for (;;) {
      if (p == pe_) return s;
      // '$' is an anchor only as the last character of the pattern; anywhere else it is a literal.
      if (*p == '$' && p + 1 == pe_) return s == se_ ? s : nullptr;
      const char* ep = classEnd(p);
      if (!ep) return nullptr;
      const bool rep = ep < pe_ && (*ep == '*' || *ep == '?' || *ep == '-' || *ep == '+');
      if (!single(s, p, ep)) {
        // No occurrence is enough for *, ? and -, so the item is skipped and the same text
        // position meets the next item.
        if (rep && *ep != '+') {
          p = ep + 1;
          continue;
        }
        return nullptr;
      }
      if (rep) {
        switch (*ep) {
          case '?':
            if (const char* r = match(s + 1, ep + 1)) return r;
            if (bad_) return nullptr;
            p = ep + 1;
            continue;
          // The first character has just matched, so + goes on as * from the one after it.
          case '+': return maxExpand(s + 1, p, ep);
          case '*': return maxExpand(s, p, ep);
          default: return minExpand(s, p, ep);
        }
      }
      ++s;
      p = ep;
    }
  }

  const char *s0_, *se_, *p0_, *pe_;
  int depth_ = 0;
  bool bad_ = false;
};

bool anyOf(const std::string& text, const char* set) {
  return text.find_first_of(set) != std::string::npos;
}

// strchr also finds the terminator of the set, so a zero byte has to be ruled out separately.
bool isWhite(unsigned char c) { return std::strchr(" \t\n\r\v\f", c) != nullptr && c != 0; }

// Lua-style sub with 1-based, possibly negative positions.
std::string sub(const std::string& s, int i, int j) {
  const int n = static_cast<int>(s.size());
  // For "hello", -3 and -1 become 3 and 5 and give "llo". A start before the text is clamped to 1,
  // and an end before the start gives an empty string.
  if (i < 0) i = std::max(n + i + 1, 1);
  else if (i == 0) i = 1;
  if (j < 0) j = n + j + 1;
  else if (j > n) j = n;
  if (i > j) return "";
  return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::optional<Match> find(const std::string& text, const std::string& pattern, size_t from) {
  if (from > text.size()) return std::nullopt;
  Matcher m(text, pattern);
  const char* p = m.patBegin();
  const bool anchor = !pattern.empty() && *p == '^';
  // The matcher knows no '^' outside sets, so it is skipped here and the loop below runs once. The
  // anchor holds at `from`, not at the start of the text.
  if (anchor) ++p;
  const char* s = m.textBegin() + from;
  do {
    // The end of the text is tried as a start too, so a pattern that can match nothing, such as
    // "x*", is found even in an empty text.
    const char* e = m.match(s, p);
    if (m.bad()) return std::nullopt;
    if (e) return Match{static_cast<size_t>(s - m.textBegin()), static_cast<size_t>(e - s)};
    ++s;
  } while (s <= m.textEnd() && !anchor);
  return std::nullopt;
}

bool startsWith(const std::string& text, const std::string& pattern) {
  auto m = find(text, pattern);
  if (!m) return false;
  if (m->pos == 0) return true;
  // The first match may start later while another one starts at 0.
  return find(text, "^" + pattern).has_value();
}

bool endsWith(const std::string& text, const std::string& pattern) {
  // Starts are tried from the left until a match reaches the end: for "a1b22" and "%d+" the 1
  // fails and "22" fits.
  return find(text, pattern + "$").has_value();
}

std::optional<std::string> strLeft(const std::string& text, const std::string& pattern) {
  auto m = find(text, pattern);
  if (!m || m->pos == 0) return std::nullopt;
  return text.substr(0, m->pos);
}

std::optional<std::string> strLeftBack(const std::string& text, const std::string& pattern) {
  // Looks at ever longer endings, so the last match decides: for "a.b.com" and "%." the ending
  // ".com" is the first hit and "a.b" remains.
  for (size_t k = 1; k <= text.size(); ++k) {
    const size_t cut = text.size() - k;
    if (find(text.substr(cut), pattern)) {
      if (cut == 0) return std::nullopt;
      return text.substr(0, cut);
    }
  }
  return std::nullopt;
}

std::optional<std::string> strRight(const std::string& text, const std::string& pattern) {
  auto m = find(text, pattern);
  if (!m) return std::nullopt;
  const size_t end = m->pos + m->len;
  if (end >= text.size()) return std::nullopt;
  return text.substr(end);
}

int count(const std::string& text, const std::string& pattern) {
  int n = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    auto m = find(text, pattern, pos);
    if (!m) break;
    ++n;
    // Matches don't overlap: "aa" counts twice in "aaaa". An empty match still moves on by one, or
    // the loop would never end.
    pos = m->pos + std::max<size_t>(m->len, 1);
  }
  return n;
}

bool isEmail(const std::string& text) {
  // 1
  if (std::count(text.begin(), text.end(), '@') != 1 || text.size() > 254) return false;
  if (std::any_of(text.begin(), text.end(), [](char c) { return isWhite(c); })) return false;
  // 2
  auto local = strLeft(text, "@");
  auto domain = strRight(text, "@");
  // Past this line both parts hold at least one character, which front() and back() below need.
  if (!local || !domain) return false;
  // 3
  if (anyOf(*local, ":;,'<>[]")) return false;
  // 4
  const bool hasOk = std::any_of(local->begin(), local->end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::strchr("!#$%&'*+-/=?^_{}~`|", c) != nullptr;
  });
  if (!hasOk || local->size() > 64) return false;
  // 5
  if (local->front() == '.' || local->back() == '.' || local->find("..") != std::string::npos)
    return false;
  // 6
  if (anyOf(*domain, ";,'[]^{}~()|")) return false;
  // 7
  if (!find(*domain, "[%w%-_]+%.%a%a+$") || domain->size() > 253) return false;
  // 8
  auto base = strLeftBack(*domain, "%.");
  // The last dot decides: "mail.example.org" leaves "mail.example", and the tests below look at
  // that without its ending.
  if (!base) return false;
  const char f = base->front(), b = base->back();
  if (std::strchr("_-.", f) || std::strchr("_-.", b) || base->find("..") != std::string::npos)
    return false;
  return true;
}

std::optional<bool> checkUserEntry(const std::string& text) {
  bool other = false;
  for (unsigned char c : text) {
    // The first letter, digit or white space settles it, so "^?a" is true. Without one, "^?" is
    // false and "^^" gives nothing.
    if (std::isalnum(c) || isWhite(c)) return true;
    if (c != '^') other = true;
  }
  if (other) return false;
  return std::nullopt;
}

bool checkCharsUser(const std::string& text) {
  // all_of holds for an empty text, so it is the lower bound of 5 in userName and password that
  // turns an empty entry away.
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; });
}

bool userName(const std::string& text) {
  return text.size() >= 5 && text.size() <= 20 && checkCharsUser(text);
}

bool checkCharsPW(const std::string& text) { return checkCharsUser(text); }

bool password(const std::string& text) {
  return text.size() >= 5 && text.size() <= 20 && checkCharsPW(text);
}

bool checkText(const std::string& text) {
  // One accepted character anywhere is enough; an empty text has none and fails.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || isWhite(c) ||
           (c != 0 && std::strchr("!@#&/=_{}:;\"~,'^?()%.[]*+-$<>|", c) != nullptr);
  });
}

std::string trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && isWhite(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && isWhite(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string capitalize(const std::string& text, std::optional<int> first, std::optional<int> last) {
  const std::string part = first ? sub(text, *first, last.value_or(-1)) : text;
  const std::string rep = upper(part);
  std::string out;
  // The cut part is itself the pattern, and every match of it is replaced: "banana" with 2 and 3
  // cuts "an" and gives "bANANa". With no `first` the whole text is the part, and `last` is
  // ignored.
  Matcher m(text, part);
  const char* s = m.textBegin();
  while (s <= m.textEnd()) {
    const char* e = m.match(s, m.patBegin());
    if (m.bad()) return text;
    if (e) out += rep;
    // A real match is jumped over whole. After an empty match or none, one character is copied and
    // passed, so the loop always moves on.
    if (e && e > s) {
      s = e;
    } else {
      if (s < m.textEnd()) out += *s;
      ++s;
    }
  }
  return out;
}

std::string upperFirst(const std::string& text) {
  std::string out = text;
  // Leading characters that are no letters are passed over, so "42 cats" becomes "42 Cats".
  for (char& c : out) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      break;
    }
  }
  return out;
}

std::string stripName(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    if (std::isalnum(c) || c == '.' || c == '-' || isWhite(c)) out += static_cast<char>(c);
  return out;
}

}  // namespace tz::validateStr
