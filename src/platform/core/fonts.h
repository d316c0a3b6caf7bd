// Font names to font files, one registry per runtime. The game registers its
// own names at start; the renderer opens the files.
#pragma once

#include <map>
#include <string>

namespace rt {

class FontRegistry {
 public:
  void map(const std::string& name, const std::string& file);
  // The file of a name; an unknown name or a missing file gives the default.
  std::string fileFor(const std::string& name) const;
  static const char* defaultFontFile();

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace rt
