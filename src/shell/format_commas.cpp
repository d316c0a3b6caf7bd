#include "shell/format_commas.h"

namespace tz {

std::string formatCommas(const std::string& decimal) {
  // Digits of the whole part, after an optional minus; the rest stays as is.
  size_t start = (!decimal.empty() && decimal[0] == '-') ? 1 : 0;
  size_t end = start;
  while (end < decimal.size() && decimal[end] >= '0' && decimal[end] <= '9') ++end;
  std::string digits = decimal.substr(start, end - start);
  std::string grouped;
  int lead = int(digits.size() % 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && i >= size_t(lead) && (i - size_t(lead)) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return decimal.substr(0, start) + grouped + decimal.substr(end);
}

std::string formatCommas(int64_t n) { return formatCommas(std::to_string(n)); }

}  // namespace tz
