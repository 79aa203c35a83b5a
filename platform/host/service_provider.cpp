#include "platform/host/service_provider.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string>

namespace quorvel::platform {
namespace {

std::string TypeName(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace

ServiceProvider::ServiceProvider(std::vector<Registration> registrations) {
    // Later registrations of a type replace earlier ones (tests swap services this way).
    for (auto& registration : registrations) {
        entries_.insert_or_assign(registration.type, Entry{std::move(registration.factory), {}, false});
    }
}

ServiceProvider::~ServiceProvider() {
    // A service may rely on one made before it without owning it: release the newest first.
    for (auto type = created_.rbegin(); type != created_.rend(); ++type) {
        entries_.at(*type).instance.reset();
    }
}

std::shared_ptr<void> ServiceProvider::Resolve(std::type_index type, bool required) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(type);
    if (found == entries_.end()) {
        if (!required) return nullptr;
        throw InvalidOperation("No service is registered for " + TypeName(type) + ".");
    }
    Entry& entry = found->second;
    if (entry.instance) return entry.instance;
    // Only this thread can see `creating` set: others wait on the lock.
    if (entry.creating) {
        throw InvalidOperation("The service " + TypeName(type) +
                               " depends on itself through its dependencies.");
    }
    entry.creating = true;
    std::shared_ptr<void> made;
    try {
        made = entry.factory(*this);
    } catch (...) {
        entry.creating = false;
        throw;
    }
    entry.creating = false;
    if (!made) throw InvalidOperation("The factory of " + TypeName(type) + " returned null.");
    entry.instance = std::move(made);
    created_.push_back(type);
    return entry.instance;
}

bool ServiceProvider::IsCreated(std::type_index type) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(type);
    return found != entries_.end() && found->second.instance != nullptr;
}

}  // namespace quorvel::platform
