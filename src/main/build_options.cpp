/*
 * Turns a run's options and settings into its build flags and into what the connection check asks.
 */
#include "main/build_options.h"

namespace tz {

BuildFlags buildFlagsFrom(const rt::ProgramOptions& o) {
  BuildFlags f = BuildFlags::defaults();
  // A choice that was not given keeps its default: --edition alone still passes f.store() on to
  // make().
  if (o.store || o.edition || o.noPurchases)
    f = BuildFlags::make(o.store.value_or(f.store()), o.edition.value_or(f.edition()),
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
