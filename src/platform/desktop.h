// The runtime's parts as the desktop has them: a backend (the headless one
// when none is given) and the phone services' stand-ins. The program and the
// tests hand these to rt::Runtime; the core itself knows neither.
#pragma once

#include <memory>

#include "platform/core/runtime.h"

namespace rt {

RuntimeParts desktopParts(std::unique_ptr<Backend> backend = nullptr);

}  // namespace rt
