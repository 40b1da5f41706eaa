/*
 * Keeps the subscribers in a shared state block that the event owns and that subscriptions watch
 * through weak references. That lets either side go first: a subscription finds the block gone and
 * does nothing. Raising works on a copy of the list and checks each entry against the live list
 * just before calling it.
 */
#include "net/link/ServerMessageEvent.h"

#include <algorithm>
#include <utility>

namespace pavonex::net {

namespace detail {
struct EventState
{
    struct Entry
    {
        ServerMessageEvent::Handle handle;
        // Shared so that a handler that unsubscribes itself keeps running to its end.
        std::shared_ptr<ServerMessageEvent::Handler> handler;
    };
    std::vector<Entry> entries;
    // Counts up and is not reused, so an old handle cannot remove a later subscriber.
    ServerMessageEvent::Handle nextHandle = 1;

    void remove(ServerMessageEvent::Handle handle)
    {
        std::erase_if(entries, [handle](const Entry &entry) { return entry.handle == handle; });
    }
};
} // namespace detail

using detail::EventState;

ServerMessageEvent::ServerMessageEvent() : state_(std::make_shared<EventState>()) {}

ServerMessageEvent::~ServerMessageEvent() = default;

ServerMessageEvent::Handle ServerMessageEvent::subscribe(Handler handler)
{
    const Handle handle = state_->nextHandle++;
    state_->entries.push_back({handle, std::make_shared<Handler>(std::move(handler))});
    return handle;
}

void ServerMessageEvent::unsubscribe(Handle handle)
{
    state_->remove(handle);
}

bool ServerMessageEvent::isSubscribed(Handle handle) const
{
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [handle](const EventState::Entry &entry) { return entry.handle == handle; });
}

std::size_t ServerMessageEvent::subscriberCount() const
{
    return state_->entries.size();
}

void ServerMessageEvent::raise(const ServerMessage &message) const
{
    // The state stays alive through this raise even if the event is destroyed by a handler; a
    // weak reference tells that it has gone.
    std::shared_ptr<EventState> keep = state_;
    std::weak_ptr<EventState> alive = state_;
    // Handlers may change the live list during the loop, which would invalidate its iterators. The
    // copy also shares ownership of each handler.
    const std::vector<EventState::Entry> snapshot = keep->entries;
    keep.reset();
    for (const EventState::Entry &entry : snapshot) {
        std::shared_ptr<EventState> state = alive.lock();
        if (!state)
            return;
        // With A, B and C subscribed, if A removes C, then C is still in the copy but is skipped
        // here.
        const bool stillSubscribed =
            std::any_of(state->entries.begin(), state->entries.end(),
                        [&entry](const EventState::Entry &e) { return e.handle == entry.handle; });
        // Released before the call, so that a handler destroying the event frees the state and the
        // next lock fails.
        state.reset();
        // An empty handler is skipped, because calling an empty std::function throws.
        if (stillSubscribed && *entry.handler)
            (*entry.handler)(message);
    }
}

ServerMessageEvent::Subscription::Subscription(ServerMessageEvent &event, Handler handler)
    : state_(event.state_), handle_(event.subscribe(std::move(handler)))
{}

ServerMessageEvent::Subscription::Subscription(Subscription &&other) noexcept
    : state_(std::move(other.state_)), handle_(std::exchange(other.handle_, 0))
{}

ServerMessageEvent::Subscription &ServerMessageEvent::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Removes the handler held so far; overwriting the members alone would leave it subscribed
        // with no owner.
        reset();
        state_ = std::move(other.state_);
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

void ServerMessageEvent::Subscription::reset()
{
    if (auto state = state_.lock())
        state->remove(handle_);
    state_.reset();
    handle_ = 0;
}

bool ServerMessageEvent::Subscription::isActive() const
{
    auto state = state_.lock();
    return state && std::any_of(state->entries.begin(), state->entries.end(),
                                [this](const EventState::Entry &e) { return e.handle == handle_; });
}

} // namespace pavonex::net
