#pragma once

// The built-in bot: after a short thought it plays one of its legal moves at random, declines
// draws, and never gives up. Good enough for a match against the server to run anywhere.

#include "server/match/BotPlayer.h"
#include "server/match/MatchClock.h"

#include <random>

namespace pavonex::server {

class RandomBot : public BotPlayer
{
public:
    RandomBot(MatchClock &clock, MatchClock::Milliseconds thinkTime, std::uint64_t seed);
    ~RandomBot() override;

    void yourTurn(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat) override;

private:
    MatchClock &m_clock;
    MatchClock::Milliseconds m_thinkTime;
    std::mt19937_64 m_random;
    MatchClock::TimerId m_pending = 0;
};

class RandomBotFactory : public BotFactory
{
public:
    RandomBotFactory(MatchClock &clock, MatchClock::Milliseconds thinkTime, std::uint64_t seed)
        : m_clock(clock), m_thinkTime(thinkTime), m_random(seed)
    {}
    std::unique_ptr<BotPlayer> createBot(match::EGameKind kind, std::int32_t timeType) override;

private:
    MatchClock &m_clock;
    MatchClock::Milliseconds m_thinkTime;
    std::mt19937_64 m_random;
};

} // namespace pavonex::server
