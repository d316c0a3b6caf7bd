// Text tests and text cutting. Pure functions. Where an argument is a
// pattern it is a search pattern in the game's pattern language: letters,
// digits, spaces and "@" match themselves; "." any character; %a %d %l %s %u
// %w %x %p %c classes (upper case: the complement); %x for a magic x; sets
// [...] with ranges, classes and ^; the repeats * + - ?; anchors ^ and $.
// A malformed pattern matches nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tz::validateStr {

// Position and length of the first match at or after `from` (0-based).
struct Match {
  size_t pos = 0, len = 0;
};
std::optional<Match> find(const std::string& text, const std::string& pattern, size_t from = 0);

bool startsWith(const std::string& text, const std::string& pattern);
bool endsWith(const std::string& text, const std::string& pattern);
// Nothing (nullopt) when there is no match or the part is empty.
std::optional<std::string> strLeft(const std::string& text, const std::string& pattern);
std::optional<std::string> strLeftBack(const std::string& text, const std::string& pattern);
std::optional<std::string> strRight(const std::string& text, const std::string& pattern);
int count(const std::string& text, const std::string& pattern);
bool isEmail(const std::string& text);
// true / false / nothing (empty text, or "^" characters only).
std::optional<bool> checkUserEntry(const std::string& text);
bool checkCharsUser(const std::string& text);
bool userName(const std::string& text);
bool checkCharsPW(const std::string& text);
bool password(const std::string& text);
bool checkText(const std::string& text);
std::string trim(const std::string& text);
// Positions are 1-based; a negative one counts from the end.
std::string capitalize(const std::string& text, std::optional<int> first = std::nullopt,
                       std::optional<int> last = std::nullopt);
std::string upperFirst(const std::string& text);
std::string stripName(const std::string& text);

}  // namespace tz::validateStr
