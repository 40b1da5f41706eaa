#pragma once

// Every number that decides how a match runs, in one place: the clock of each stake level, the
// waits of matchmaking, and the thresholds of the draw, repetition and rating rules. MatchService
// takes them as options so tests can shrink the waits; the defaults below are what the server plays.

#include "server/game/GameConstants.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace pavonex::server {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// The clock of one stake level: each side's total thinking time for the whole match, and the most
// one move may take. A side loses on time when either runs out.
struct ClockRule
{
    std::int32_t timeType;
    milliseconds total;
    milliseconds turn;
};

// Higher stakes get longer games.
inline constexpr std::array<ClockRule, 5> kClockTable{{
    {net::TimeType::TAN_BINH, 5min, 30s},
    {net::TimeType::PHO_THONG, 10min, 60s},
    {net::TimeType::CAO_THU, 15min, 60s},
    {net::TimeType::TINH_ANH, 20min, 90s},
    {net::TimeType::DAI_SU, 30min, 120s},
}};

constexpr const ClockRule *clockRule(std::int64_t timeType)
{
    for (const ClockRule &rule : kClockTable)
        if (rule.timeType == timeType)
            return &rule;
    return nullptr;
}

// Thresholds of the rules a match applies after each move.
struct MatchRuleNumbers
{
    // Plies without a capture before the first draw warning (50 moves of each side), then one more
    // warning every drawWarningStep plies; the ply after the last warning's step ends in a draw.
    int drawWarningPlies = 100;
    int drawWarningStep = 10;
    int drawWarnings = 3; // so the draw comes at 130 plies without a capture
    // Each cycle of repeated positions is judged on its own, once each time it goes round. A side
    // that repeats by checking every move gets a foul warning each round; this many fouls over the
    // match lose it (end type Foul).
    int foulsToLose = 3;
    // A side that repeats by chasing every move gets a threat warning each round; this many over the
    // match lose it the same way.
    int chaseThreatsToLose = 3;
    // A position seen this often within one cycle with nobody forcing the repetition is a draw.
    // (Material that cannot mate, only generals, advisors and elephants, is a draw at once.)
    int repetitionsToDraw = 3;
};

// Rating: the usual Elo expectation with this factor; a decided game moves both ratings by at
// least one point; ratings never fall below zero.
inline constexpr int kEloFactor = 32;

// Waits of matchmaking and of bots.
struct MatchmakingTimings
{
    // A player waits this long for a human opponent before a bot takes the seat (0: never a bot).
    milliseconds botJoinAfter = 8s;
    // How long a bot thinks before it moves.
    milliseconds botThinkTime = 1500ms;
    // After "STOP_FIND_GAME" a new search is refused ("ON_COOLDOWN") for this long.
    milliseconds findCooldown = 3s;
};

// The highlighted matches of the lobby: at most this many.
inline constexpr int kImportantGamesLimit = 20;

// Emoji and phrase indices accepted for relaying (phrases 0 to 99, emoji from 100).
inline constexpr std::int64_t kLargestMessageIndex = 999;

} // namespace pavonex::server
