// The phone services a runtime hands out, as the desktop has them: the
// stand-ins for push, the game network, the store and the adverts. The
// runtime holds the set without knowing its members (core/runtime.h);
// whoever calls a service includes this header.
#pragma once

#include <memory>

#include "platform/standins/ads_service.h"
#include "platform/standins/services.h"
#include "platform/standins/store_service.h"

namespace rt {

struct PhoneServices {
  explicit PhoneServices(Runtime& rt);
  // Members go in reverse order: the adverts and the store before the game
  // network, whose client unhooks its frame listener as it goes.
  std::unique_ptr<Push> push;
  std::unique_ptr<GameNetwork> gameNetwork;
  std::unique_ptr<Store> store;
  std::unique_ptr<Ads> ads;
};

}  // namespace rt
