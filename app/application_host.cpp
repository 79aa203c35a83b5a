/*
 * Takes shared ownership of the services and refuses null, so Services() can dereference the
 * pointer without a check.
 */
#include "app/application_host.h"

#include <stdexcept>

namespace quorvel {

ApplicationHost::ApplicationHost(std::shared_ptr<platform::ServiceProvider> services) : services_(std::move(services)) {
    if (!services_) throw std::invalid_argument("services must not be null");
}

}  // namespace quorvel
