#pragma once

// The daily missions of the game server (our own): a few missions a day per user, counted by the server
// from what happened (match ends, wheel spins, emoji sent in a match, level clears) and claimed for their
// gold (MissionStore).
//
// Requests:
//   LIST_MISSIONS  SUCCESS with ListMissionsData: today's missions (drawn at the day's first ask).
//   CLAIM_MISSION  IntegerMessageData: the mission's id. SUCCESS with ClaimMissionData (the mission,
//                  claimed; the gold after) and a "NOTIFY_UPDATE_GOLD" push; INVALID for a mission not
//                  done yet; ALREADY_DID for one paid before; FAILED for an id that is no mission of the
//                  user today (unknown, another user's, a past day's) and for a payload that does not
//                  read. Only SUCCESS pays.
// Pushes "NOTIFY_MISSIONS" (ListMissionsData) to a connected user when counting changed the progress of
// one of his missions, and after a paid claim. The login answer says ClientConfig.Missions = true.
//
// A day begins at midnight of the server's mission time zone (GameServerOptions::missionTimeZone).
//
// Control routes (with the server's control option, loopback peers only):
//   POST /control-missions/clock?advanceHours=N   the missions' clock runs N hours ahead of the server's
//                                                 (so a test can cross a day's change); 0 brings it back
//   GET  /control-missions/list?id=U              the user's missions today, as ListMissionsData

#include "server/game/GameModule.h"
#include "server/missions/MissionStore.h"

#include <cstdint>
#include <memory>

namespace pavonex::server {

struct MissionsOptions
{
    // Draw the kind "clear a level" (only where the server has the endgame levels, which report clears
    // through GameEvents::levelCleared or countLevelClear).
    bool levelMissions = false;
};

class MissionsService;

class MissionsModule : public GameModule
{
public:
    explicit MissionsModule(MissionsOptions options = {});
    ~MissionsModule() override;
    void install(GameServer &server) override;

    // A level of the endgame ladder cleared by the user (what GameEvents::levelCleared does too).
    void countLevelClear(std::int64_t userId);
    missions::MissionStore &store(); // valid once installed

private:
    MissionsOptions m_options;
    std::unique_ptr<MissionsService> m_service;
};

} // namespace pavonex::server
