#pragma once
// What the router hands a page, for component tests: a container with the
// services a test registers, a navigation manager and a scripted script
// runtime. Register every service before the first page asks for one.
#include "platform/host/service_collection.h"
#include "platform/ui/page_services.h"
#include "support/ui/test_js_runtime.h"

#include <memory>

namespace quorvel::test {

class TestPageServices {
public:
    platform::ServiceCollection& Registrations() { return registrations_; }

    // Builds the container on first use.
    const platform::PageServices& Page();

    platform::NavigationManager Navigation;
    TestJsRuntime Js;

private:
    platform::ServiceCollection registrations_;
    std::shared_ptr<platform::ServiceProvider> services_;
    std::unique_ptr<platform::PageServices> page_;
};

}  // namespace quorvel::test
