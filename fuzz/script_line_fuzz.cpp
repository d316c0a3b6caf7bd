// Script lines for the headless driver, on a bare runtime. Each input is a
// short script run by a fresh driver.
#include <ostream>
#include <sstream>

#include "fuzz_support.h"
#include "platform/desktop.h"
#include "platform/backends/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rt::Runtime rt(tzfuzz::quietConfig(), rt::desktopParts());
  rt.log().clear();  // kept lines would grow with every input
  std::ostringstream out, err;
  rt::ScriptDriver d(rt, out, err);
  d.httpWaitMs = 0;
  // Fuzzed paths must not write files anywhere: same argument check, no image.
  d.addCommand("screenshot", [](rt::ScriptDriver&, const rt::ScriptLine& l) {
    if (l.rest.empty()) throw rt::ScriptError("usage: screenshot FILE");
  });
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const int status = d.run(in);
  tzfuzz::require(status == 0 || status == 2);
  tzfuzz::require(status == 0 || !err.str().empty());
  return 0;
}
