#pragma once

// The named numbers and texts that give the values of records their meaning. The numbers are what travels.

#include <cstdint>
#include <string_view>

namespace pavonex::net {

// Which game: the `GameType` byte of the match and matchmaking records.
struct GameTypes
{
    static constexpr std::int32_t CO_UP = 0;
    static constexpr std::int32_t CO_TUONG = 1;
    // No game chosen yet (the client state's initial game type).
    static constexpr std::int32_t NORMAL = 2;
};

// The five stake levels: the `TimeType` byte of the match and matchmaking records.
struct TimeType
{
    static constexpr std::int32_t TAN_BINH = 0;
    static constexpr std::int32_t PHO_THONG = 1;
    static constexpr std::int32_t CAO_THU = 2;
    static constexpr std::int32_t TINH_ANH = 3;
    static constexpr std::int32_t DAI_SU = 4;
};

// `DomainFriend::Status`.
struct FriendStatus
{
    static constexpr std::uint8_t ASKED = 0; // request pending
    static constexpr std::uint8_t ACCEPTED = 1;
    static constexpr std::uint8_t BLOCKED = 2;
    static constexpr std::uint8_t NOT_FRIEND = 3;
};

// `GetListMessageData::Type` and `GetLeaderboardData::Type`.
struct LeaderboardTypes
{
    static constexpr std::uint8_t ELO = 0;
    static constexpr std::uint8_t GOLD = 1;
};

// `DomainUser::Status` and `DomainFriend::OnlineStatus`. Received numbers outside these members are kept
// as they are.
enum class PlayerStatus : std::int32_t {
    Offline = -1,
    Waiting = 0,
    Matchmaking = 1,
    Playing = 2,
    Watching = 3,
};

// `PlayWheelData::Prize`: the segments of the lucky wheel.
struct PrizeName
{
    static constexpr std::string_view PRIZE_MISS = "PRIZE_01";
    static constexpr std::string_view PRIZE_MORE = "PRIZE_02";
    static constexpr std::string_view PRIZE_1000 = "PRIZE_03";
    static constexpr std::string_view PRIZE_2000 = "PRIZE_04";
    static constexpr std::string_view PRIZE_5000 = "PRIZE_05";
    static constexpr std::string_view PRIZE_10000 = "PRIZE_06";
    static constexpr std::string_view PRIZE_15000 = "PRIZE_07";
    static constexpr std::string_view PRIZE_25000 = "PRIZE_08";
    static constexpr std::string_view PRIZE_50000 = "PRIZE_09";
    static constexpr std::string_view PRIZE_100000 = "PRIZE_10";
    static constexpr std::string_view PRIZE_SP01 = "PRIZE_SP01";
    static constexpr std::string_view PRIZE_SP02 = "PRIZE_SP02";
    static constexpr std::string_view PRIZE_SP03 = "PRIZE_SP03";
    static constexpr std::string_view PRIZE_SP04 = "PRIZE_SP04";
};

} // namespace pavonex::net
