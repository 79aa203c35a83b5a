#pragma once
// A parameterless event with delegate semantics. Subscribing and
// unsubscribing are lock-free and safe from any thread; a raise calls the
// handlers of one snapshot, synchronously, on the raising thread.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel::platform {

// A handler is one callback with an identity: copies are the same handler, so
// subscribing it twice runs it twice and unsubscribing removes one of the two.
class NotificationHandler {
public:
    explicit NotificationHandler(std::function<void()> callback);

    void operator()() const { (*callback_)(); }
    friend bool operator==(const NotificationHandler&, const NotificationHandler&) = default;

private:
    std::shared_ptr<const std::function<void()>> callback_;
};

class Notification {
public:
    Notification();

    // Appends the handler to the list.
    void Subscribe(const NotificationHandler& handler);
    // Takes out the handler's last occurrence; an unknown handler changes nothing.
    void Unsubscribe(const NotificationHandler& handler);
    // Calls the handlers subscribed at this moment, in subscription order.
    void Raise() const;

private:
    using HandlerList = std::vector<NotificationHandler>;

    template <typename Change>
    void Update(Change change);

    std::atomic<std::shared_ptr<const HandlerList>> handlers_;
};

}  // namespace quorvel::platform
