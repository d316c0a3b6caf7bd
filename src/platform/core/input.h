#pragma once
// Touch phases and key names as the code sees them. Words appear only at the
// edges (script lines, tests, the window) and are turned into these once.
#include <optional>
#include <string>
#include <string_view>

namespace rt {

enum class TouchPhase {
  Began,
  Moved,
  Ended,
  Cancelled,
  // Sent by the program to end a trace itself (the finger left the board),
  // never by a finger; its word is "iCancelled".
  ProgramCancelled,
};

enum class KeyName { Back, VolumeUp, VolumeDown, Other };
enum class KeyPhase { Down, Up };

// "began", "moved", "ended", "cancelled", "iCancelled"; nullopt for any other word.
std::optional<TouchPhase> touchPhaseFromWord(std::string_view word);
const char* touchPhaseWord(TouchPhase p);
// True for the phases that end a touch the finger made ("ended", "cancelled").
inline bool touchFinished(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Cancelled; }

// "back", "volumeUp", "volumeDown"; every other word is Other.
KeyName keyNameFromWord(std::string_view word);
const char* keyNameWord(KeyName k);
// "down", "up"; nullopt for any other word.
std::optional<KeyPhase> keyPhaseFromWord(std::string_view word);
const char* keyPhaseWord(KeyPhase p);

}  // namespace rt
