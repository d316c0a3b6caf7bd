#include "shell/game_fonts.h"

#include "platform/core/fonts.h"

namespace tz {

void mapGameFonts(rt::FontRegistry& fonts, const std::string& resourceDir) {
  const std::string dir = resourceDir + "/fonts/";
  // Each face is known by its family name and by its file's own name.
  fonts.map("Coaster", dir + "coaster.ttf");
  fonts.map("Fat Freddie Contour", dir + "fatfreddie.ttf");
  fonts.map("FatFreddieContour", dir + "fatfreddie.ttf");
  fonts.map("Distro-Bold", dir + "distrob.ttf");
  fonts.map("DISTROB", dir + "distrob.ttf");
}

}  // namespace tz
