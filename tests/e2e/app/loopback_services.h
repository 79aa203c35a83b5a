#pragma once
// Points the application at loopback servers for end-to-end tests, from the
// environment: QUORVEL_E2E_RELEASE_URL (release service base address) and
// QUORVEL_E2E_MODEL_URL (the model file). The launcher is always replaced
// by one that prints "launcher opened <address>" and opens nothing.
#include "platform/host/service_collection.h"

namespace quorvel::test {

void UseLoopbackServices(platform::ServiceCollection& services);

}  // namespace quorvel::test
