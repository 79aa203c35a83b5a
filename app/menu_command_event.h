#pragma once
// A parameterless notification with delegate semantics. Subscribing and
// unsubscribing are lock-free and safe from any thread; a raise calls the
// handlers of one snapshot, synchronously, on the raising thread.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

// A handler is one callback with an identity: copies are the same handler, so
// subscribing it twice runs it twice and unsubscribing removes one of the two.
class MenuCommandHandler {
public:
    explicit MenuCommandHandler(std::function<void()> callback);

    void operator()() const { (*callback_)(); }
    friend bool operator==(const MenuCommandHandler&, const MenuCommandHandler&) = default;

private:
    std::shared_ptr<const std::function<void()>> callback_;
};

class MenuCommandEvent {
public:
    MenuCommandEvent();

    // Appends the handler to the list.
    void Subscribe(const MenuCommandHandler& handler);
    // Takes out the handler's last occurrence; an unknown handler changes nothing.
    void Unsubscribe(const MenuCommandHandler& handler);
    // Calls the handlers subscribed at this moment, in subscription order.
    void Raise() const;

private:
    using HandlerList = std::vector<MenuCommandHandler>;

    template <typename Change>
    void Update(Change change);

    std::atomic<std::shared_ptr<const HandlerList>> handlers_;
};

}  // namespace quorvel
