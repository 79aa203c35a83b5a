#include "platform/host/notification.h"

#include <algorithm>
#include <stdexcept>

namespace quorvel::platform {

NotificationHandler::NotificationHandler(std::function<void()> callback)
    : callback_(std::make_shared<const std::function<void()>>(std::move(callback))) {
    if (!*callback_) throw std::invalid_argument("callback must not be empty");
}

Notification::Notification() : handlers_(std::make_shared<const HandlerList>()) {}

template <typename Change>
void Notification::Update(Change change) {
    auto current = handlers_.load();
    for (;;) {
        auto next = std::make_shared<HandlerList>(*current);
        change(*next);
        // On failure `current` is refreshed with the list another thread stored.
        if (handlers_.compare_exchange_weak(current, std::shared_ptr<const HandlerList>(next))) return;
    }
}

void Notification::Subscribe(const NotificationHandler& handler) {
    Update([&handler](HandlerList& list) { list.push_back(handler); });
}

void Notification::Unsubscribe(const NotificationHandler& handler) {
    Update([&handler](HandlerList& list) {
        const auto last = std::find(list.rbegin(), list.rend(), handler);
        if (last != list.rend()) list.erase(std::next(last).base());
    });
}

void Notification::Raise() const {
    const auto snapshot = handlers_.load();
    for (const auto& handler : *snapshot) handler();
}

}  // namespace quorvel::platform
