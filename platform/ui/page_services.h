#pragma once
// What every page is given when the router makes it, as the platform's
// injection would: the process-wide services of the container, and the
// window's own navigation and script calls. A page asks the container for its
// services in its constructor, so a service is made when its first page is.
// Main thread only; it outlives the router and every page it makes.
#include "platform/host/service_provider.h"
#include "platform/ui/js_runtime.h"
#include "platform/ui/navigation_manager.h"

namespace quorvel::platform {

struct PageServices {
    ServiceProvider& Services;
    NavigationManager& Navigation;
    IJSRuntime& Js;
};

}  // namespace quorvel::platform
