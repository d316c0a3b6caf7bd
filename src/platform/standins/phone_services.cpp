#include "platform/standins/phone_services.h"

#include "platform/core/runtime.h"

namespace rt {

PhoneServices::PhoneServices(Runtime& rt)
    : push(std::make_unique<Push>(rt)),
      gameNetwork(std::make_unique<GameNetwork>(rt)),
      store(std::make_unique<Store>(rt)),
      ads(std::make_unique<Ads>(rt)) {}

}  // namespace rt
