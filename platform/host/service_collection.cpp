#include "platform/host/service_collection.h"

#include <algorithm>
#include <utility>

namespace quorvel::platform {

std::vector<std::type_index> ServiceCollection::ServiceTypes() const {
    std::vector<std::type_index> types;
    for (const auto& registration : registrations_) {
        if (std::find(types.begin(), types.end(), registration.type) == types.end()) {
            types.push_back(registration.type);
        }
    }
    return types;
}

std::shared_ptr<ServiceProvider> ServiceCollection::BuildServiceProvider() {
    return std::make_shared<ServiceProvider>(std::exchange(registrations_, {}));
}

ServiceCollection& ServiceCollection::Add(std::type_index type, ServiceProvider::Factory factory) {
    registrations_.push_back({type, std::move(factory)});
    return *this;
}

}  // namespace quorvel::platform
