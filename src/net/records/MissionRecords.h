#pragma once

// Our own records of the daily missions: the day's missions of a user ("LIST_MISSIONS", pushed again as
// "NOTIFY_MISSIONS" when their progress changes) and the answer to a claim ("CLAIM_MISSION").

#include "net/records/RecordFields.h"

#include <cstdint>

namespace pavonex::net {

// One mission of the day.
struct DomainMission
{
    std::int64_t Id = 0; // what "CLAIM_MISSION" names
    Text Kind;           // e.g. "play_any", "win_black" (MissionKinds)
    Text Title;          // what the panel shows, e.g. "Thắng 1 ván"
    std::int32_t Progress = 0;
    std::int32_t Target = 1;
    std::int64_t Reward = 0; // gold paid by the claim
    bool Claimed = false;
    PAVONEX_RECORD(DomainMission, Id, Kind, Title, Progress, Target, Reward, Claimed)
};

// The day's missions of the user, and how many wait to be claimed.
struct ListMissionsData
{
    Text Day; // the server's day they belong to, "yyyy-MM-dd"
    Array<DomainMission> Missions;
    std::int32_t Claimable = 0;
    PAVONEX_RECORD(ListMissionsData, Day, Missions, Claimable)
};

// Answer to "CLAIM_MISSION" on "SUCCESS": the mission, now claimed, and the gold after the reward.
struct ClaimMissionData
{
    Nested<DomainMission> Mission;
    std::int64_t Gold = 0;
    PAVONEX_RECORD(ClaimMissionData, Mission, Gold)
};

} // namespace pavonex::net
