// Thousands commas for coins, gems and scores, used on every screen.
#pragma once

#include <cstdint>
#include <string>

namespace tz {

// "1234567" -> "1,234,567"; a leading minus stays in front.
std::string formatCommas(int64_t n);
std::string formatCommas(const std::string& decimal);

}  // namespace tz
