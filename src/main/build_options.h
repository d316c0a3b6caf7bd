// The build flags a run of the program uses: the configured defaults, with
// the command line's store, edition, purchases, adverts and log choices.
#pragma once

#include "main/cli.h"
#include "shell/app.h"

namespace tz {

BuildFlags buildFlagsFrom(const rt::ProgramOptions& options);

// What the connection check asks. The desktop's store and adverts are in
// the program and its game network is a hub on 127.0.0.1 that the game
// starts itself, so by default the check passes without asking (a probe of
// the hub would fail while the hub is still starting). probeHost /
// probePort in the settings point it at a host; either alone takes
// 127.0.0.1 or port 80 for the other.
struct ProbeTarget {
  bool always = false;  // no probe: the check passes
  std::string host;
  int port = 0;
};
ProbeTarget probeTargetFor(const Settings& settings);

}  // namespace tz
