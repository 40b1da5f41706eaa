#pragma once

// What happened in play, told by the feature where it happened to the features that count it (the daily
// missions count match ends, wheel spins, emoji and level clears) without the two linking each other.
// Listeners run on the server's thread, after the event's own work has committed.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pavonex::server {

// A finished match, for each of its two seats.
struct MatchEndFacts
{
    struct Seat
    {
        std::int64_t userId = 0;
        bool bot = false; // a server bot's account
    };
    std::int64_t matchId = 0;
    std::int32_t gameType = 0; // GameTypes
    std::int32_t timeType = 0;
    Seat red;
    Seat black;
    std::int64_t winnerUserId = 0; // 0: a draw
};

template <class... Args>
class GameEvent
{
public:
    using Listener = std::function<void(const Args &...)>;
    void listen(Listener listener) { m_listeners.push_back(std::move(listener)); }
    void operator()(const Args &...args) const
    {
        for (const Listener &listener : m_listeners)
            listener(args...);
    }

private:
    std::vector<Listener> m_listeners;
};

struct GameEvents
{
    GameEvent<MatchEndFacts> matchEnded;
    GameEvent<std::int64_t> wheelSpun;    // user id
    GameEvent<std::int64_t> emojiSent;    // user id, in a running match
    GameEvent<std::int64_t> levelCleared; // user id, a level of the endgame ladder won
};

} // namespace pavonex::server
