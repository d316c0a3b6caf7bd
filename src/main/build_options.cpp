#include "main/build_options.h"

namespace tz {

namespace {

StoreBuild storeFrom(const std::string& s) {
  if (s == "apple") return StoreBuild::Apple;
  if (s == "kindle") return StoreBuild::Kindle;
  return StoreBuild::Google;
}

Edition editionFrom(const std::string& s) {
  if (s == "pro") return Edition::Pro;
  if (s == "deluxe") return Edition::Deluxe;
  return Edition::Standard;
}

}  // namespace

BuildFlags buildFlagsFrom(const rt::ProgramOptions& o) {
  BuildFlags f = BuildFlags::defaults();
  if (o.store || o.edition || o.noPurchases)
    f = BuildFlags::make(storeFrom(o.store.value_or(TZ_DEFAULT_STORE)),
                         editionFrom(o.edition.value_or(TZ_DEFAULT_EDITION)),
                         TZ_DEFAULT_PURCHASES && !o.noPurchases, TZ_DEFAULT_RELEASE);
  if (o.noAdverts) f.hasAdverts = false;
  if (o.debugLog) f.isReleaseBuild = false;
  return f;
}

ProbeTarget probeTargetFor(const Settings& s) {
  ProbeTarget t;
  if (!s.probeHost.empty() || s.probePort != 0) {
    t.host = s.probeHost.empty() ? "127.0.0.1" : s.probeHost;
    t.port = s.probePort != 0 ? s.probePort : 80;
  } else {
    t.always = true;
  }
  return t;
}

}  // namespace tz
