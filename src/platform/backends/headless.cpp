/*
 * Stands in for real sound loading: an existing regular file yields data with just its path set,
 * anything else null.
 */
#include "platform/backends/headless.h"

#include <filesystem>

#include "platform/core/display.h"
#include "platform/core/stage.h"

namespace rt {

std::shared_ptr<SoundData> NullAudioSink::load(const std::string& fullPath, bool /*stream*/) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fullPath, ec)) return nullptr;
  auto d = std::make_shared<SoundData>();
  d->path = fullPath;
  return d;
}

}  // namespace rt
