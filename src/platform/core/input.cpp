/*
 * Translates touch phases, key names and key phases between enum values and words. Two constexpr
 * tables serve both directions for touches and key names, so a word is spelled in one place; key
 * phases are compared directly. Unknown touch and key phase words give nullopt, while an unknown
 * key word falls back to Other.
 */
#include "platform/core/input.h"

#include <array>
#include <utility>

namespace rt {
namespace {

constexpr std::array<std::pair<TouchPhase, const char*>, 5> kTouchWords{{
    {TouchPhase::Began, "began"},
    {TouchPhase::Moved, "moved"},
    {TouchPhase::Ended, "ended"},
    {TouchPhase::Cancelled, "cancelled"},
    {TouchPhase::ProgramCancelled, "iCancelled"},
}};

constexpr std::array<std::pair<KeyName, const char*>, 4> kKeyWords{{
    {KeyName::Back, "back"},
    {KeyName::VolumeUp, "volumeUp"},
    {KeyName::VolumeDown, "volumeDown"},
    {KeyName::Other, "other"},
}};

// Walks the table in order. The "?" is for a value that has no row, so callers get a printable
// word and never a null pointer.
template <class E, size_t N>
const char* wordOf(const std::array<std::pair<E, const char*>, N>& table, E v) {
  for (auto& [e, w] : table)
    if (e == v) return w;
  return "?";
}

}  // namespace

std::optional<TouchPhase> touchPhaseFromWord(std::string_view word) {
  for (auto& [p, w] : kTouchWords)
    if (word == w) return p;
  return std::nullopt;
}

const char* touchPhaseWord(TouchPhase p) { return wordOf(kTouchWords, p); }

KeyName keyNameFromWord(std::string_view word) {
  // "other" is only our name for the rest, not a key a player presses.
  for (auto& [k, w] : kKeyWords)
    if (k != KeyName::Other && word == w) return k;
  return KeyName::Other;
}

const char* keyNameWord(KeyName k) { return wordOf(kKeyWords, k); }

std::optional<KeyPhase> keyPhaseFromWord(std::string_view word) {
  if (word == "down") return KeyPhase::Down;
  if (word == "up") return KeyPhase::Up;
  return std::nullopt;
}

const char* keyPhaseWord(KeyPhase p) { return p == KeyPhase::Down ? "down" : "up"; }

}  // namespace rt
