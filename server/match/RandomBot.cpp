/*
 * Answers a turn with a uniformly drawn legal move, played later from a clock timer, so yourTurn
 * returns before the move is made. One timer id links the calls: a new turn replaces the pending
 * move, and destruction cancels it.
 */
#include "server/match/RandomBot.h"

#include <algorithm>

namespace pavonex::server {

RandomBot::RandomBot(MatchClock &clock, MatchClock::Milliseconds thinkTime, std::uint64_t seed)
    : m_clock(clock), m_thinkTime(thinkTime), m_random(seed)
{}

RandomBot::~RandomBot()
{
    m_clock.cancel(m_pending);
}

void RandomBot::yourTurn(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat)
{
    if (turn.legalMoves.empty())
        return;
    std::uniform_int_distribution<std::size_t> pick(0, turn.legalMoves.size() - 1);
    const net::ChessMoveRequestData choice = turn.legalMoves[pick(m_random)];
    // Think a while, never longer than half the time the move may take.
    const auto limit = MatchClock::Milliseconds(std::int64_t(turn.turnTimeMs / 2));
    // With a think time of 1500 and a turn time of 2000 the delay is min(1500, 1000) = 1000.
    const auto delay = std::min(m_thinkTime, limit);
    m_clock.cancel(m_pending);
    const std::weak_ptr<BotSeat> weakSeat = seat;
    // The callback uses this, so it must not outlive the bot; the weak seat keeps a waiting timer
    // from holding a finished match's seat alive.
    m_pending = m_clock.schedule(delay, [this, weakSeat, choice]() {
        m_pending = 0;
        if (const auto seat = weakSeat.lock(); seat && seat->isActive())
            seat->move(choice);
    });
}

std::unique_ptr<BotPlayer> RandomBotFactory::createBot(match::EGameKind, std::int32_t)
{
    return std::make_unique<RandomBot>(m_clock, m_thinkTime, m_random());
}

} // namespace pavonex::server
