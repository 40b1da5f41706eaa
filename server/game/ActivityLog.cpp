/*
 * Appends a row for each recorded login and keeps per-day user counters, reading both back as
 * counts. The counter methods share one day key from dayOf, so a reader finds what the writer
 * stored. Counter rows are inserted with count 1 and not raised here.
 */
#include "server/game/ActivityLog.h"

#include "server/game/UserStore.h"

namespace pavonex::server {

namespace {

// The day turns at UTC midnight whatever zone the time carries: 01:30 at UTC+3 belongs to the
// previous day.
QString dayOf(const QDateTime &when)
{
    return when.toUTC().date().toString(Qt::ISODate);
}

} // namespace

void ActivityLog::recordLogin(std::int64_t userId, const LoginFacts &facts, const QDateTime &now)
{
    m_db.query("INSERT INTO logins (user_id, at, form, platform, reconnect, code, campaign, channel, version,"
               " peer) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bindAll(userId, storedTime(now), facts.form, facts.platform, facts.reconnect, facts.code,
                 facts.campaign, facts.channel, facts.version, facts.peer)
        .run();
}

bool ActivityLog::countDaily(std::int64_t userId, const QString &name, const QDateTime &now)
{
    if (dailyCount(userId, name, now) > 0)
        return false; // read only: a repeated request costs no write
    // A duplicate-key conflict is ignored and changes no row, so changes() has to be read before
    // another statement runs.
    m_db.query("INSERT OR IGNORE INTO daily_counters (day, name, user_id, count) VALUES (?1, ?2, ?3, 1)")
        .bindAll(dayOf(now), name, userId)
        .run();
    return m_db.changes() > 0;
}

std::int64_t ActivityLog::dailyCount(std::int64_t userId, const QString &name, const QDateTime &day)
{
    auto q = m_db.query("SELECT count FROM daily_counters WHERE day = ?1 AND name = ?2 AND user_id = ?3");
    q.bindAll(dayOf(day), name, userId);
    return q.next() ? q.integer(0) : 0;
}

std::int64_t ActivityLog::loginCount(std::int64_t userId)
{
    auto q = m_db.query("SELECT COUNT(*) FROM logins WHERE user_id = ?1");
    q.bind(1, userId);
    return q.next() ? q.integer(0) : 0;
}

} // namespace pavonex::server
