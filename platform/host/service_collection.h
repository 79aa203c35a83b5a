#pragma once
// Registrations of process-wide singletons, made once at start-up and then
// turned into a ServiceProvider. Not thread-safe: composition happens on one
// thread before anything asks for a service.
#include "platform/host/service_provider.h"

#include <concepts>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace quorvel::platform {

class ServiceCollection {
public:
    // A singleton built by the container on first request: Implementation is
    // constructed from the shared pointers of Dependencies, asked of the
    // container in the order given.
    template <typename Service, typename Implementation = Service, typename... Dependencies>
        requires std::derived_from<Implementation, Service>
    ServiceCollection& AddSingleton() {
        return Add(typeid(Service), [](ServiceProvider& provider) -> std::shared_ptr<void> {
            return std::static_pointer_cast<Service>(std::make_shared<Implementation>(
                provider.GetRequiredService<Dependencies>()...));
        });
    }

    // A singleton given as an instance, used as it is.
    template <typename Service>
    ServiceCollection& AddSingleton(std::shared_ptr<Service> instance) {
        if (!instance) throw std::invalid_argument("instance must not be null");
        return Add(typeid(Service), [instance](ServiceProvider&) -> std::shared_ptr<void> {
            return instance;
        });
    }

    // A singleton made by `factory(provider)` on first request.
    template <typename Service, typename Factory>
        requires std::is_invocable_r_v<std::shared_ptr<Service>, Factory&, ServiceProvider&>
    ServiceCollection& AddSingleton(Factory factory) {
        return Add(typeid(Service),
                   [factory = std::move(factory)](ServiceProvider& provider) mutable
                   -> std::shared_ptr<void> { return std::shared_ptr<Service>(factory(provider)); });
    }

    // The registered service types, in registration order (a type registered
    // again keeps its first place; its last registration wins).
    std::vector<std::type_index> ServiceTypes() const;

    // Hands the registrations to a new provider and leaves this collection empty.
    std::shared_ptr<ServiceProvider> BuildServiceProvider();

private:
    ServiceCollection& Add(std::type_index type, ServiceProvider::Factory factory);

    std::vector<ServiceProvider::Registration> registrations_;
};

}  // namespace quorvel::platform
