// The build flags a run of the program uses: the configured defaults, with
// the command line's store, edition, purchases, adverts and log choices.
#pragma once

#include "platform/core/cli.h"
#include "shell/app.h"

namespace tz {

BuildFlags buildFlagsFrom(const rt::ProgramOptions& options);

}  // namespace tz
