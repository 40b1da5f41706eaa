#pragma once

// The levels feature's tables (module "levels"): each user's progress on the ladder, and the one
// write that pays: the first clear of a level, which credits its gold with a row of the economy's
// ledger (kind "level_clear") in ONE transaction, at most once per user and level however many
// connections clear it.
//
//   level_progress  a row per user and cleared level: the best stars, when it was first cleared,
//                   the gold that first clear paid.

#include "server/game/Database.h"

#include <QDateTime>

#include <cstdint>
#include <map>

namespace pavonex::server::levels {

struct ClearResult
{
    bool firstClear = false; // this clear paid the reward
    std::int64_t paid = 0;
    std::int64_t goldAfter = 0;
    std::int32_t stars = 0;   // the best stars of the level now
    std::int32_t highest = 0; // the highest level the user has cleared now
};

class LevelStore
{
public:
    explicit LevelStore(Database &db);

    // Best stars by level number, for the levels the user has cleared.
    std::map<std::int32_t, std::int32_t> stars(std::int64_t userId);
    std::int32_t highestCleared(std::int64_t userId);
    bool rewarded(std::int64_t userId, std::int32_t number);
    // Records a clear with its stars; the first clear of the level also pays `reward` gold. Throws
    // DatabaseError after a rollback.
    ClearResult recordClear(std::int64_t userId, std::int32_t number, std::int32_t stars, std::int64_t reward,
                            const QDateTime &now);

private:
    Database &m_db;
};

} // namespace pavonex::server::levels
