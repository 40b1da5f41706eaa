#pragma once

// The numbers of the game's economy that more than one feature needs: what each stake level costs
// in each game, and what a new account starts with. One table, so matchmaking, the lobby checks and
// the sign-up grant cannot drift apart.

#include "net/records/WireConstants.h"

#include <array>
#include <cstdint>

namespace pavonex::server {

struct StakeLevel
{
    std::int32_t timeType;  // net::TimeType value
    std::int64_t goldCost;  // staked by each player of a match (DomainMatch::GoldCost)
    std::int64_t leastGold; // gold a player needs to be let into matchmaking at this level
};

// Both games use the same levels. The least gold is what the face-down lobby asks for before it lets
// a player in; the server asks the same of both games.
inline constexpr std::array<StakeLevel, 5> kStakeLevels{{
    {net::TimeType::TAN_BINH, 1000, 2000},
    {net::TimeType::PHO_THONG, 3000, 6000},
    {net::TimeType::CAO_THU, 8000, 16000},
    {net::TimeType::TINH_ANH, 30000, 60000},
    {net::TimeType::DAI_SU, 125000, 250000},
}};

// The level of a TimeType value, or nullptr when the value names none.
constexpr const StakeLevel *stakeLevel(std::int64_t timeType)
{
    for (const StakeLevel &level : kStakeLevels)
        if (level.timeType == timeType)
            return &level;
    return nullptr;
}

// A new account can play the lowest level of either game right away.
inline constexpr std::int64_t kNewUserGold = kStakeLevels[0].leastGold;
inline constexpr std::int64_t kNewUserGem = 0;
inline constexpr std::int64_t kNewUserElo = 1000; // the lowest rating title
inline constexpr std::int32_t kAvatarCount =
    16; // avatar pictures (assets/avatars/0..15); a new account picks from them

// The protocol version the server speaks (the "version" of the hub address and of every envelope).
inline constexpr int kProtocolVersion = 9;

} // namespace pavonex::server
