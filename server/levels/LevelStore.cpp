/*
 * Keeps each user's cleared levels in SQL and pays gold for a first clear. The constructor sets up
 * the table that the other methods query. A level_progress row serves both as the record of
 * progress and as proof that the reward was claimed. recordClear inserts that row, credits users,
 * writes economy_ledger and reads the totals back, all in one transaction.
 */
#include "server/levels/LevelStore.h"

#include "server/game/UserStore.h"

namespace pavonex::server::levels {

LevelStore::LevelStore(Database &db) : m_db(db)
{
    m_db.migrate("levels", {
                               // Version 1.
                               "CREATE TABLE level_progress ("
                               " user_id INTEGER NOT NULL,"
                               " number INTEGER NOT NULL,"
                               " stars INTEGER NOT NULL,"
                               " cleared_at TEXT NOT NULL,"
                               " paid INTEGER NOT NULL,"
                               " PRIMARY KEY (user_id, number));",
                           });
}

std::map<std::int32_t, std::int32_t> LevelStore::stars(std::int64_t userId)
{
    std::map<std::int32_t, std::int32_t> result;
    auto q = m_db.query("SELECT number, stars FROM level_progress WHERE user_id = ?1");
    q.bind(1, userId);
    while (q.next())
        result[std::int32_t(q.integer(0))] = std::int32_t(q.integer(1));
    return result;
}

std::int32_t LevelStore::highestCleared(std::int64_t userId)
{
    // MAX over no rows is NULL, which COALESCE turns into 0 for a user without clears. Gaps do not
    // matter: clears of 1, 2 and 5 give 5.
    auto q = m_db.query("SELECT COALESCE(MAX(number), 0) FROM level_progress WHERE user_id = ?1");
    q.bind(1, userId);
    return q.next() ? std::int32_t(q.integer(0)) : 0;
}

bool LevelStore::rewarded(std::int64_t userId, std::int32_t number)
{
    // The row alone decides, so a first clear whose reward was 0 also counts as rewarded.
    auto q = m_db.query("SELECT 1 FROM level_progress WHERE user_id = ?1 AND number = ?2");
    q.bindAll(userId, number);
    return q.next();
}

ClearResult LevelStore::recordClear(std::int64_t userId, std::int32_t number, std::int32_t stars,
                                    std::int64_t reward, const QDateTime &now)
{
    return m_db.transaction([&]() {
        ClearResult result;
        // The row's insert is the claim: a second clear, from any connection, finds it and pays nothing.
        m_db.query("INSERT INTO level_progress (user_id, number, stars, cleared_at, paid)"
                   " VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id, number) DO NOTHING")
            .bindAll(userId, number, stars, storedTime(now), reward)
            .run();
        // Read straight after the insert, before another statement changes the count. DO NOTHING
        // leaves it at 0 when the row was already there.
        result.firstClear = m_db.changes() > 0;
        if (result.firstClear && reward > 0) {
            // The limit is moved to the other side of the comparison so the sum cannot overflow: a
            // reward of 100 is accepted up to 9223372036854775707 gold.
            m_db.query("UPDATE users SET gold = gold + ?2 WHERE id = ?1 AND gold <= 9223372036854775807 - ?2")
                .bindAll(userId, reward)
                .run();
            // Throwing also undoes the progress row inserted above, so the level stays unclaimed
            // and can still pay later.
            if (m_db.changes() == 0)
                throw DatabaseError("level clear: no user " + std::to_string(userId) +
                                    " or gold out of range");
            m_db.query("INSERT INTO economy_ledger (user_id, at, kind, gold, gem, xpoint, reference)"
                       " VALUES (?1, ?2, 'level_clear', ?3, 0, 0, ?4)")
                .bindAll(userId, storedTime(now), reward, QStringLiteral("level %1").arg(number))
                .run();
            result.paid = reward;
        } else if (!result.firstClear) {
            // A replay can only raise the stars: 3 stored and 2 now stays 3. The first clear's
            // time and payment are left alone.
            m_db.query("UPDATE level_progress SET stars = MAX(stars, ?3) WHERE user_id = ?1 AND number = ?2")
                .bindAll(userId, number, stars)
                .run();
        }
        auto q = m_db.query("SELECT gold FROM users WHERE id = ?1");
        q.bind(1, userId);
        result.goldAfter = q.next() ? q.integer(0) : 0;
        auto s = m_db.query("SELECT stars FROM level_progress WHERE user_id = ?1 AND number = ?2");
        s.bindAll(userId, number);
        result.stars = s.next() ? std::int32_t(s.integer(0)) : stars;
        result.highest = highestCleared(userId);
        return result;
    });
}

} // namespace pavonex::server::levels
