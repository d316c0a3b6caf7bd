/*
 * Keeps a table from name to path, where registering a name again replaces its path, and checks
 * the disk at each lookup.
 */
#include "platform/core/fonts.h"

#include <filesystem>

namespace rt {

void FontRegistry::map(const std::string& name, const std::string& file) { files_[name] = file; }

std::string FontRegistry::fileFor(const std::string& name) const {
  auto it = files_.find(name);
  std::error_code ec;
  // With ec given, a failed disk check counts as false instead of throwing.
  if (it != files_.end() && std::filesystem::is_regular_file(it->second, ec)) return it->second;
  return defaultFontFile();
}

const char* FontRegistry::defaultFontFile() {
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

}  // namespace rt
