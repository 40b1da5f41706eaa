#pragma once

// A multicast event of one ServerMessage: screens and popups subscribe a handler while they are
// active and get every message, in the order they subscribed. A handler may unsubscribe itself or
// any other handler, subscribe new ones, change screens or even destroy the event's owner while it
// is being called: handlers removed during a raise are not called any more, handlers added during
// a raise are first called for the next message, and a raise whose event is gone stops quietly.

#include "net/records/Envelopes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pavonex::net {

namespace detail {
struct EventState;
}

class ServerMessageEvent
{
public:
    using Handler = std::function<void(const ServerMessage &)>;
    using Handle = std::uint64_t; // 0 is never a handle

    ServerMessageEvent();
    ~ServerMessageEvent();
    ServerMessageEvent(const ServerMessageEvent &) = delete;
    ServerMessageEvent &operator=(const ServerMessageEvent &) = delete;

    Handle subscribe(Handler handler);
    // Unknown or already removed handles are ignored.
    void unsubscribe(Handle handle);
    bool isSubscribed(Handle handle) const;
    std::size_t subscriberCount() const;

    // Calls every handler subscribed now, in subscription order.
    void raise(const ServerMessage &message) const;

    // Unsubscribes on destruction, and does nothing when the event has gone first. What a screen
    // keeps so that its handler leaves with it.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(ServerMessageEvent &event, Handler handler);
        ~Subscription() { reset(); }
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;

        void reset();
        bool isActive() const;

    private:
        std::weak_ptr<detail::EventState> state_;
        Handle handle_ = 0;
    };

private:
    friend class Subscription;
    std::shared_ptr<detail::EventState> state_;
};

} // namespace pavonex::net
