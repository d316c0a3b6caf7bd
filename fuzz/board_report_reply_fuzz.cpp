// The web service's answer to a board report: thresholds come out above 0.
#include "fuzz_support.h"
#include "store/top_spin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tz::ReportReply r =
      tz::readReportReply(std::string(reinterpret_cast<const char*>(data), size));
  tzfuzz::require(r.success || (!r.T25 && !r.T100));
  tzfuzz::require(!r.T25 || *r.T25 > 0);
  tzfuzz::require(!r.T100 || *r.T100 > 0);
  return 0;
}
