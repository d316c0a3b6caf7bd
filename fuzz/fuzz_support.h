// Shared bits of the fuzz targets: a scratch documents folder per process
// and a quiet headless app on it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/runtime.h"
#include "shell/app.h"

namespace tzfuzz {

inline void removeScratchDir();

// Made once per process, removed at exit. Never destroyed itself, so the
// exit handler can still read it.
inline const std::string& scratchDir() {
  static const std::string* dir = [] {
    // Memory-backed when there is one: every save syncs, and disk syncs would
    // cut the runs a second a hundredfold.
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    auto d = base / ("tz_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    auto* s = new std::string(d.string());
    std::atexit(removeScratchDir);
    return s;
  }();
  return *dir;
}

inline void removeScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(scratchDir(), ec);
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                std::streamsize(size));
}

inline rt::RuntimeConfig quietConfig() {
  rt::RuntimeConfig c;
  c.documentsDir = scratchDir();
  c.resourceDir = scratchDir();
  c.logEcho = false;
  c.seed = 1;
  return c;
}

// A finding the sanitizers would not see: stop here so libFuzzer keeps the input.
inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace tzfuzz
