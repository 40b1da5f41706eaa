#pragma once

// The daily missions' table: each user's missions of a day, drawn from the kinds (MissionKinds) the first
// time that day asks for them, their progress counted from what happened, and the claim that pays a done
// mission's reward once.
//
// A day is the calendar date in the missions' time zone; a new day draws new missions, and the previous
// day's (claimed or not) are no longer offered nor paid. Counting adds to the unclaimed missions of the
// event's kinds, never beyond their target. A claim marks the mission paid and credits its gold with a
// ledger row "mission_reward" in one transaction; the mark is a conditional update, so of two claims of the
// same mission (two connections) exactly one pays.

#include "net/records/MissionRecords.h"
#include "server/economy/EconomyStore.h"
#include "server/game/Database.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace pavonex::server::missions {

enum class ClaimOutcome {
    Paid,
    NotDone,     // progress below the target
    AlreadyPaid, // claimed before
    Unknown,     // no such mission of this user today (another user's, another day's, never made)
};

struct ClaimResult
{
    ClaimOutcome outcome = ClaimOutcome::Unknown;
    net::DomainMission mission;
    std::int64_t goldBefore = 0;
    std::int64_t goldAfter = 0;
};

class MissionStore
{
public:
    // includeLevels: the kind "clear a level" is drawn (only where the server has the levels).
    MissionStore(Database &db, QTimeZone zone, bool includeLevels);

    // The day's key ("yyyy-MM-dd") of a moment, in the missions' time zone.
    QString dayOf(const QDateTime &now) const;
    // The user's missions of the day of now, drawn when the day has none yet.
    net::ListMissionsData today(std::int64_t userId, const QDateTime &now);
    // Adds one to the user's unclaimed missions of the day whose kind is one of kinds (drawing the day's
    // missions first). Whether any progress changed.
    bool count(std::int64_t userId, std::initializer_list<std::string_view> kinds, const QDateTime &now);
    ClaimResult claim(std::int64_t userId, std::int64_t missionId, const QDateTime &now);
    // Removes the missions of days before `before` (the storage sweep).
    void removeBefore(const QDateTime &before);

private:
    void drawIfMissing(std::int64_t userId, const QString &day);

    Database &m_db;
    economy::EconomyStore m_economy;
    QTimeZone m_zone;
    bool m_includeLevels;
};

} // namespace pavonex::server::missions
