/*
 * Picks the content width from model and pixel height: "iPhone" at 1136 gives 568, at 960 it stays
 * 480.
 */
#include "shell/config.h"

namespace tz {

bool isTallIPhone(const std::string& model, int pixelHeight) {
  return model.rfind("iP", 0) == 0 && model.rfind("iPad", 0) != 0 && pixelHeight > 960;
}

DisplayConfig displayConfig(const std::string& model, int pixelHeight) {
  DisplayConfig c;
  c.iPhone5 = isTallIPhone(model, pixelHeight);
  if (c.iPhone5) c.contentWidth = 568;
  return c;
}

}  // namespace tz
