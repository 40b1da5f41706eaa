/*
 * Draws a user's missions for a day, counts progress on them and pays their rewards, keeping the
 * state of a mission in its table row. today() and count() both go through drawIfMissing(), so
 * whichever comes first on a day creates the rows; claim() draws nothing and finds just the rows
 * already there. All three turn the given moment into a day key with dayOf() and do their reading
 * and writing inside one database transaction. m_economy is built on the same Database, which lets
 * claim() put the mark and the gold into one transaction.
 */
#include "server/missions/MissionStore.h"

#include "server/game/UserStore.h"
#include "server/missions/MissionKinds.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace pavonex::server::missions {

namespace {

// Must match the number of kind placeholders (?3 to ?7) in the UPDATE of count().
constexpr std::size_t kKindsPerCount = 5; // the most kinds one event counts for

// A draw that is the same for the same user and day (so a day's missions can be told again), and
// differs between users and days.
std::uint64_t drawSeed(std::int64_t userId, const QString &day)
{
    std::uint64_t hash = 1469598103934665603ull;
    // The slash keeps the digits of the id apart from those of the day: user 12 gives "12/"
    // followed by the day's text.
    const QByteArray text = QByteArray::number(qint64(userId)) + '/' + day.toLatin1();
    for (const char c : text) {
        hash ^= std::uint8_t(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Reads columns by position, so the SELECTs in today() and claim() must both keep the order id,
// kind, progress, target, reward, claimed_at. Target and reward come from the row, so an edit of
// kMissionKinds leaves missions already drawn as they were. The title follows the table, and a
// kind no longer listed there shows its key instead.
net::DomainMission missionOfRow(const Database::Query &q)
{
    net::DomainMission mission;
    mission.Id = q.integer(0);
    mission.Kind = q.text(1).toStdString();
    const MissionKind *kind = missionKind(*mission.Kind);
    mission.Title = std::string(kind ? kind->title : std::string_view(*mission.Kind));
    mission.Progress = std::int32_t(q.integer(2));
    mission.Target = std::int32_t(q.integer(3));
    mission.Reward = q.integer(4);
    mission.Claimed = !q.isNull(5);
    return mission;
}

} // namespace

MissionStore::MissionStore(Database &db, QTimeZone zone, bool includeLevels)
    : m_db(db), m_economy(db), m_zone(std::move(zone)), m_includeLevels(includeLevels)
{
    // Checked before the migration, so a bad zone stops construction before the missions table is
    // created.
    if (!m_zone.isValid())
        throw std::invalid_argument("no such time zone");
    m_db.migrate("missions", {
                                 // Version 1.
                                 "CREATE TABLE missions ("
                                 " id INTEGER PRIMARY KEY,"
                                 " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
                                 " day TEXT NOT NULL,"
                                 " slot INTEGER NOT NULL,"
                                 " kind TEXT NOT NULL,"
                                 " target INTEGER NOT NULL,"
                                 " reward INTEGER NOT NULL,"
                                 " progress INTEGER NOT NULL DEFAULT 0,"
                                 " claimed_at TEXT,"
                                 " UNIQUE (user_id, day, slot));"
                                 "CREATE INDEX missions_by_day ON missions (day);",
                             });
}

QString MissionStore::dayOf(const QDateTime &now) const
{
    // The zone decides the date: at UTC+7 a moment of 17:30 UTC is already 00:30 of the next day
    // and gets that day's key.
    return now.toTimeZone(m_zone).date().toString(Qt::ISODate);
}

// Must run inside the caller's transaction. One row is enough for a day to count as drawn, so a
// set written halfway would not be completed later.
void MissionStore::drawIfMissing(std::int64_t userId, const QString &day)
{
    auto have = m_db.query("SELECT COUNT(*) FROM missions WHERE user_id = ?1 AND day = ?2");
    have.bindAll(userId, day);
    if (have.next() && have.integer(0) > 0)
        return;
    std::vector<const MissionKind *> pool;
    for (const MissionKind &kind : kMissionKinds)
        if (kind.kind != kinds::PlayAny && (m_includeLevels || kind.kind != kinds::ClearLevel))
            pool.push_back(&kind);
    std::mt19937_64 random(drawSeed(userId, day));
    std::shuffle(pool.begin(), pool.end(), random);
    // Of the 8 kinds in the pool (7 without levels) the first 3 after the shuffle stay, and
    // play_any goes in front as slot 0, which makes 4. The min keeps resize() from filling a
    // shorter pool with null pointers.
    pool.resize(std::min<std::size_t>(pool.size(), kMissionsPerDay - 1));
    pool.insert(pool.begin(), missionKind(kinds::PlayAny));
    int slot = 0;
    for (const MissionKind *kind : pool)
        m_db.query("INSERT INTO missions (user_id, day, slot, kind, target, reward) VALUES (?1, ?2, ?3, ?4, "
                   "?5, ?6)")
            .bindAll(userId, day, slot++, kind->kind, kind->target, kind->reward)
            .run();
}

net::ListMissionsData MissionStore::today(std::int64_t userId, const QDateTime &now)
{
    const QString day = dayOf(now);
    return m_db.transaction([&] {
        drawIfMissing(userId, day);
        net::ListMissionsData list;
        list.Day = day.toStdString();
        list.Missions.emplace();
        auto q = m_db.query("SELECT id, kind, progress, target, reward, claimed_at FROM missions"
                            " WHERE user_id = ?1 AND day = ?2 ORDER BY slot");
        q.bindAll(userId, day);
        while (q.next()) {
            net::DomainMission mission = missionOfRow(q);
            if (!mission.Claimed && mission.Progress >= mission.Target)
                ++list.Claimable;
            list.Missions->push_back(std::move(mission));
        }
        return list;
    });
}

bool MissionStore::count(std::int64_t userId, std::initializer_list<std::string_view> kindsCounted,
                         const QDateTime &now)
{
    if (kindsCounted.size() == 0 || kindsCounted.size() > kKindsPerCount)
        throw std::invalid_argument("kinds of one count out of range");
    // The statement has a fixed number of placeholders, so a call with fewer kinds leaves the last
    // slots at their default.
    std::array<std::string_view, kKindsPerCount> bound{};
    std::copy(kindsCounted.begin(), kindsCounted.end(), bound.begin());
    const QString day = dayOf(now);
    return m_db.transaction([&] {
        drawIfMissing(userId, day);
        // One event can move several missions, since each matching row gains 1: a win can raise
        // both win_any and win_two. A mission at 2 of 3 goes to 3, and further events leave it
        // there.
        m_db.query("UPDATE missions SET progress = progress + 1"
                   " WHERE user_id = ?1 AND day = ?2 AND claimed_at IS NULL AND progress < target"
                   " AND kind IN (?3, ?4, ?5, ?6, ?7)")
            .bindAll(userId, day, bound[0], bound[1], bound[2], bound[3], bound[4])
            .run();
        return m_db.changes() > 0;
    });
}

ClaimResult MissionStore::claim(std::int64_t userId, std::int64_t missionId, const QDateTime &now)
{
    const QString day = dayOf(now);
    return m_db.transaction([&] {
        ClaimResult result;
        auto row = m_db.query("SELECT id, kind, progress, target, reward, claimed_at FROM missions"
                              " WHERE id = ?1 AND user_id = ?2 AND day = ?3");
        row.bindAll(missionId, userId, day);
        if (!row.next())
            return result;
        result.mission = missionOfRow(row);
        // The id is the primary key, so no second row comes; stepping to the end finishes the
        // SELECT before the same table is updated.
        while (row.next()) {
        }
        if (result.mission.Claimed) {
            result.outcome = ClaimOutcome::AlreadyPaid;
            return result;
        }
        if (result.mission.Progress < result.mission.Target) {
            result.outcome = ClaimOutcome::NotDone;
            return result;
        }
        m_db.query("UPDATE missions SET claimed_at = ?2 WHERE id = ?1 AND claimed_at IS NULL AND progress >= "
                   "target")
            .bindAll(missionId, storedTime(now))
            .run();
        // No row changed means the mission was marked after it was read above, so this claim must
        // not pay.
        if (m_db.changes() != 1) {
            result.outcome = ClaimOutcome::AlreadyPaid;
            return result;
        }
        const auto after = m_economy.grantGold(userId, result.mission.Reward, "mission_reward",
                                               QStringLiteral("mission %1: %2 of %3")
                                                   .arg(missionId)
                                                   .arg(QString::fromStdString(*result.mission.Kind), day),
                                               now);
        // Returning here would keep the mark without its gold; the exception makes the whole claim
        // fail instead.
        if (!after)
            throw DatabaseError("gold of a mission reward out of range");
        // The record was read before the UPDATE, so the mark is set by hand to match the row.
        result.mission.Claimed = true;
        result.goldAfter = after->gold;
        // Worked back from the new balance: 2500 after a reward of 500 gives 2000 before.
        result.goldBefore = after->gold - result.mission.Reward;
        result.outcome = ClaimOutcome::Paid;
        return result;
    });
}

void MissionStore::removeBefore(const QDateTime &before)
{
    // Comparing as text works because yyyy-MM-dd sorts in date order. The day of before itself
    // stays.
    m_db.query("DELETE FROM missions WHERE day < ?1").bind(1, dayOf(before)).run();
}

} // namespace pavonex::server::missions
