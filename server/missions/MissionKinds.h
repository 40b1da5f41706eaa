#pragma once

// The kinds of daily mission: what is counted, how many times, the gold it pays and the title the
// panel shows. Every day starts with the first (one match of any game, so a new player always has
// one within reach) and three more drawn from the rest.

#include <array>
#include <cstdint>
#include <string_view>

namespace pavonex::server::missions {

struct MissionKind
{
    std::string_view kind;
    std::string_view title; // UTF-8
    std::int32_t target;
    std::int64_t reward;
};

namespace kinds {
inline constexpr std::string_view PlayAny = "play_any";
inline constexpr std::string_view PlayCoTuong = "play_cotuong";
inline constexpr std::string_view PlayCoUp = "play_coup";
inline constexpr std::string_view WinAny = "win_any";
inline constexpr std::string_view WinTwo = "win_two";
inline constexpr std::string_view WinBlack = "win_black";
inline constexpr std::string_view ClearLevel = "clear_level";
inline constexpr std::string_view SpinWheel = "spin_wheel";
inline constexpr std::string_view SendEmoji = "send_emoji";
} // namespace kinds

inline constexpr std::array<MissionKind, 9> kMissionKinds{{
    {kinds::PlayAny, "Chơi 1 ván cờ", 1, 500},
    {kinds::PlayCoTuong, "Chơi 3 ván Cờ Tướng", 3, 1500},
    {kinds::PlayCoUp, "Chơi 3 ván Cờ Úp", 3, 1500},
    {kinds::WinAny, "Thắng 1 ván", 1, 1000},
    {kinds::WinTwo, "Thắng 2 ván", 2, 2000},
    {kinds::WinBlack, "Thắng 1 ván cầm quân Đen", 1, 1500},
    {kinds::ClearLevel, "Vượt qua 1 ải", 1, 1000},
    {kinds::SpinWheel, "Quay vòng quay may mắn", 1, 300},
    {kinds::SendEmoji, "Gửi 3 biểu cảm trong trận", 3, 300},
}};

inline constexpr int kMissionsPerDay = 4;

inline const MissionKind *missionKind(std::string_view kind)
{
    for (const MissionKind &k : kMissionKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace pavonex::server::missions
