/*
 * Deletes idle guest accounts in bounded sweeps and tells which HTTP requests add to storage. A
 * sweep first collects ids, leaving out those to keep, then tries the deletions one by one inside
 * one transaction and relies on the database to refuse guests that other records refer to.
 */
#include "server/game/StorageRetention.h"

#include "server/game/ServerLog.h"
#include "server/hub/HttpMessage.h"

#include <vector>

namespace pavonex::server {

namespace {

constexpr int kMostPerSweep = 20000; // a sweep stays short; the next one goes on
}

int removeIdleGuests(Database &db, const QDateTime &idleSince, const QSet<std::int64_t> &keep)
{
    std::vector<std::int64_t> candidates;
    {
        auto rows = db.query("SELECT id FROM users WHERE is_guest = 1"
                             " AND COALESCE(last_login_at, created_at) < ?1 ORDER BY id LIMIT ?2");
        // The bound is UTC text with milliseconds, the form storedTime gives both columns, so
        // comparing the text compares the times.
        rows.bindAll(idleSince.toUTC().toString(Qt::ISODateWithMs), kMostPerSweep);
        while (rows.next())
            if (const std::int64_t id = rows.integer(0); !keep.contains(id))
                candidates.push_back(id);
    }
    if (candidates.empty())
        return 0;
    return db.transaction([&] {
        int removed = 0;
        for (const std::int64_t id : candidates) {
            // A refusal is caught per guest, so the loop goes on with the next one: of 10
            // candidates with 3 refused, 7 are removed.
            try {
                db.query("DELETE FROM users WHERE id = ?1").bindAll(id).run();
                removed += db.changes();
            } catch (const DatabaseError &) {
                // Referred to by a match, a purchase or a spin: this guest played, and stays.
            }
        }
        qCDebug(lcServer) << "storage sweep:" << removed << "idle guests removed,"
                          << candidates.size() - removed << "kept for what they did";
        return removed;
    });
}

bool writesStorage(const HttpRequest &request)
{
    return request.path == QLatin1String("/api/tracking/app") ||
           request.path == QLatin1String("/facebook-test/token") ||
           request.path == QLatin1String("/facebook-test/authorize");
}

} // namespace pavonex::server
