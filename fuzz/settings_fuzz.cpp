// The settings file given with --settings.
#include "fuzz_support.h"

// Writes the input to a scratch file, loads it as settings and traps unless dataURL is empty or
// ends in a slash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rt::Log log;
  log.echo = false;
  const std::string path = tzfuzz::scratchDir() + "/settings.json";
  tzfuzz::writeFile(path, data, size);
  tz::Settings s = tz::Settings::load(path, &log);
  tzfuzz::require(s.dataURL.empty() || s.dataURL.back() == '/');
  return 0;
}
