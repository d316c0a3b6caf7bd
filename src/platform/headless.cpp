/*
 * Stands in for sound loading without audio: a path to an existing regular file yields a SoundData
 * with its path set, any other path null.
 */
#include "headless.h"

#include <filesystem>

#include "display.h"
#include "stage.h"

namespace rt {

std::shared_ptr<SoundData> NullAudioSink::load(const std::string& fullPath, bool /*stream*/) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) return nullptr;
  auto d = std::make_shared<SoundData>();
  d->path = fullPath;
  return d;
}

}  // namespace rt
