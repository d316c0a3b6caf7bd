/*
 * Bundles a backend with a factory for the phone services.
 */
#include "platform/desktop.h"

#include "platform/backends/headless.h"
#include "platform/standins/phone_services.h"

namespace rt {

RuntimeParts desktopParts(std::unique_ptr<Backend> backend) {
  RuntimeParts parts;
  parts.backend = backend ? std::move(backend) : std::make_unique<HeadlessBackend>();
  // A factory, since PhoneServices is constructed from a Runtime, which this function doesn't
  // have.
  parts.services = [](Runtime& rt) { return std::make_shared<PhoneServices>(rt); };
  return parts;
}

}  // namespace rt
