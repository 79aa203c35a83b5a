#pragma once
// The built application host: the process-wide services. Made once by
// CompositionRoot::CreateApplicationHost; it outlives the window and its pages.
#include "platform/host/service_provider.h"

#include <memory>

namespace quorvel {

class ApplicationHost {
public:
    explicit ApplicationHost(std::shared_ptr<platform::ServiceProvider> services);

    platform::ServiceProvider& Services() const { return *services_; }
    const std::shared_ptr<platform::ServiceProvider>& SharedServices() const { return services_; }

private:
    std::shared_ptr<platform::ServiceProvider> services_;
};

}  // namespace quorvel
