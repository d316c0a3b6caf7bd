// The boost a player chose for the next board, and its words in the record.
#pragma once

#include <string>

namespace tz {

enum class Boost { None, Double, Pair, Wild };

// "double", "two" and "wild"; any other word (the record's "-") is no boost.
inline Boost boostFromWord(const std::string& w) {
  if (w == "double") return Boost::Double;
  if (w == "two") return Boost::Pair;
  if (w == "wild") return Boost::Wild;
  return Boost::None;
}

inline const char* boostWord(Boost b) {
  switch (b) {
    case Boost::Double: return "double";
    case Boost::Pair: return "two";
    case Boost::Wild: return "wild";
    case Boost::None: break;
  }
  return "-";
}

}  // namespace tz
