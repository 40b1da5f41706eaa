#pragma once

// How well a server bot plays at each stake level: higher stakes meet stronger bots. One table for
// the engine (Xiangqi) and for the built-in search (the face-down game, and Xiangqi without engine).

#include "net/records/WireConstants.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace pavonex::server {

struct BotStrength
{
    std::int32_t timeType;
    // Engine: its "Skill Level" (-20..20), the time it may search, and a depth cap (0: none).
    int skillLevel;
    std::chrono::milliseconds engineMoveTime;
    int engineDepth;
    // Built-in search: plies searched, and how far below the best score (in centipawns) a move may
    // still be picked, so a weak bot does not always play its best move.
    int searchDepth;
    int pickWithin;
};

inline constexpr std::array<BotStrength, 5> kBotStrengths{{
    {net::TimeType::TAN_BINH, 0, std::chrono::milliseconds(100), 4, 2, 80},
    {net::TimeType::PHO_THONG, 4, std::chrono::milliseconds(150), 6, 2, 40},
    {net::TimeType::CAO_THU, 8, std::chrono::milliseconds(200), 0, 3, 25},
    {net::TimeType::TINH_ANH, 14, std::chrono::milliseconds(300), 0, 3, 10},
    {net::TimeType::DAI_SU, 20, std::chrono::milliseconds(500), 0, 3, 0},
}};

// The strength of a stake level; an unknown level plays like the lowest.
constexpr const BotStrength &botStrength(std::int64_t timeType)
{
    for (const BotStrength &strength : kBotStrengths)
        if (strength.timeType == timeType)
            return strength;
    return kBotStrengths[0];
}

} // namespace pavonex::server
