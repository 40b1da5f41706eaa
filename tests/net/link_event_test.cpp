/*
 * Checks how a server message is handed to its handlers, and above all what happens when the list
 * of handlers changes during a raise. Handlers are added with a handle or through a Subscription
 * object that removes its handler when it goes out of scope. The cases record the calls made, then
 * remove handlers, add them or destroy the event, and compare what was called.
 */
#include "net/link/ServerMessageEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using pavonex::net::ServerMessage;
using pavonex::net::ServerMessageEvent;

namespace {

ServerMessage message(const char *code)
{
    ServerMessage m;
    m.OperationCode = code;
    return m;
}

TEST(ServerMessageEvent, HandlersRunInSubscriptionOrderAndLeaveByHandle)
{
    ServerMessageEvent event;
    std::vector<std::string> calls;
    auto a = event.subscribe([&](const ServerMessage &m) { calls.push_back("a:" + *m.OperationCode); });
    auto b = event.subscribe([&](const ServerMessage &m) { calls.push_back("b:" + *m.OperationCode); });
    auto c = event.subscribe([&](const ServerMessage &m) { calls.push_back("c:" + *m.OperationCode); });
    event.raise(message("X"));
    event.unsubscribe(b);
    event.unsubscribe(b); // twice is harmless
    event.raise(message("Y"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:X", "b:X", "c:X", "a:Y", "c:Y"}));
    EXPECT_TRUE(event.isSubscribed(a));
    EXPECT_FALSE(event.isSubscribed(b));
    EXPECT_TRUE(event.isSubscribed(c));
}

TEST(ServerMessageEvent, ChangesDuringARaiseApplyAtOnceForRemovalsAndNextTimeForAdditions)
{
    ServerMessageEvent event;
    std::vector<std::string> calls;
    // Both handles are captured by reference, because a handler's own handle is known only after
    // subscribe has returned. They must be set before the raise.
    ServerMessageEvent::Handle self = 0, later = 0;
    self = event.subscribe([&](const ServerMessage &) {
        calls.push_back("self");
        event.unsubscribe(self);  // leaves while running; must finish safely
        event.unsubscribe(later); // a later handler removed now is not called
        event.subscribe([&](const ServerMessage &) { calls.push_back("added"); });
    });
    later = event.subscribe([&](const ServerMessage &) { calls.push_back("later"); });
    event.raise(message("X"));
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    // By now the first handler and the later one have both left, so the handler added during X is
    // the only one to hear Y.
    event.raise(message("Y"));
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
}

TEST(ServerMessageEvent, AHandlerMayDestroyTheEvent)
{
    auto event = std::make_unique<ServerMessageEvent>();
    int after = 0;
    // The event is destroyed while its own raise is still running. The raise must then stop
    // without touching it, so the second handler is not called.
    event->subscribe([&](const ServerMessage &) { event.reset(); });
    event->subscribe([&](const ServerMessage &) { ++after; });
    event->raise(message("X"));
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(after, 0);
}

TEST(ServerMessageEvent, SubscriptionsLeaveWithTheirOwnerAndOutliveTheEvent)
{
    auto event = std::make_unique<ServerMessageEvent>();
    int calls = 0;
    {
        ServerMessageEvent::Subscription subscription(*event, [&](const ServerMessage &) { ++calls; });
        EXPECT_TRUE(subscription.isActive());
        event->raise(message("X"));
    }
    event->raise(message("Y"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(event->subscriberCount(), 0u);

    ServerMessageEvent::Subscription outliving(*event, [&](const ServerMessage &) { ++calls; });
    // A move hands the subscription over: the source turns inactive and its destructor has nothing
    // left to remove.
    ServerMessageEvent::Subscription moved = std::move(outliving);
    EXPECT_FALSE(outliving.isActive());
    EXPECT_TRUE(moved.isActive());
    event.reset();
    EXPECT_FALSE(moved.isActive());
    moved.reset(); // the event has gone: nothing to do
}

} // namespace
