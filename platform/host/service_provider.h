#pragma once
// Process-wide singletons by type. Each is created on first request, on the
// thread that asks, exactly once; every later request, from any thread, gets
// the same instance. Services live as long as the provider.
#include "base/errors.h"

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace quorvel::platform {

class ServiceProvider {
public:
    using Factory = std::function<std::shared_ptr<void>(ServiceProvider&)>;
    struct Registration {
        std::type_index type;
        Factory factory;
    };

    explicit ServiceProvider(std::vector<Registration> registrations);
    ServiceProvider(const ServiceProvider&) = delete;
    ServiceProvider& operator=(const ServiceProvider&) = delete;
    ~ServiceProvider();

    // The service, or null when none is registered. A failing factory's error
    // (or a null result, as InvalidOperation) goes to the caller, and the next
    // request tries again.
    template <typename Service>
    std::shared_ptr<Service> GetService() {
        return std::static_pointer_cast<Service>(Resolve(typeid(Service), false));
    }

    // The service; InvalidOperation when none is registered.
    template <typename Service>
    std::shared_ptr<Service> GetRequiredService() {
        return std::static_pointer_cast<Service>(Resolve(typeid(Service), true));
    }

    // Whether the service has been created yet (false when not registered).
    template <typename Service>
    bool IsCreated() const {
        return IsCreated(typeid(Service));
    }

private:
    struct Entry {
        Factory factory;
        std::shared_ptr<void> instance;
        bool creating = false;
    };

    std::shared_ptr<void> Resolve(std::type_index type, bool required);
    bool IsCreated(std::type_index type) const;

    // Recursive: a factory may ask for its own dependencies on the same thread.
    mutable std::recursive_mutex mutex_;
    std::unordered_map<std::type_index, Entry> entries_;
    // Creation order, so services go away in reverse order of their making.
    std::vector<std::type_index> created_;
};

}  // namespace quorvel::platform
