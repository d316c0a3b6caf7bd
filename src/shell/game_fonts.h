// The game's font names and the font files shipped for them.
#pragma once

#include <string>

namespace rt {
class FontRegistry;
}

namespace tz {

// Maps every font name the game's texts use to its file under
// <resourceDir>/fonts.
void mapGameFonts(rt::FontRegistry& fonts, const std::string& resourceDir);

}  // namespace tz
