/*
 * Counts failures in a row for each pair in a list ordered by last failure, with a hash from key
 * to list node for lookup. The caller supplies the time, asks `waitLeft` before an attempt and
 * reports the outcome through `failed` or `succeeded`.
 */
#include "server/identity/LoginThrottle.h"

#include <algorithm>

namespace pavonex::server {

namespace {

QString pairKey(const QString &peer, const QString &nameKey)
{
    return peer + QLatin1Char('/') + nameKey;
}

} // namespace

LoginThrottle::LoginThrottle(LoginThrottleOptions options) : m_options(options)
{
    // Otherwise a pair could be forgotten while its wait still runs.
    m_options.forgetAfterSeconds = std::max(m_options.forgetAfterSeconds, m_options.maxWaitSeconds);
    // With 0, `failed` would call front() on an empty list.
    m_options.maxEntries = std::max<std::size_t>(1, m_options.maxEntries);
}

void LoginThrottle::forgetExpired(const QDateTime &now)
{
    while (!m_entries.empty() && m_entries.front().lastFailure.secsTo(now) >= m_options.forgetAfterSeconds) {
        m_byKey.remove(m_entries.front().key);
        m_entries.pop_front();
    }
}

qint64 LoginThrottle::waitLeft(const QString &peer, const QString &nameKey, const QDateTime &now)
{
    forgetExpired(now);
    const auto found = m_byKey.constFind(pairKey(peer, nameKey));
    if (found == m_byKey.constEnd())
        return 0;
    const Entry &entry = **found;
    if (entry.failures < m_options.freeFailures)
        return 0;
    // With the defaults, 3 failures give 1 s, 5 give 4 s, and 12 give 512, cut to 300. The inner
    // limit of 20 keeps the shift within an int.
    const qint64 wait =
        std::min(m_options.maxWaitSeconds, 1 << std::min(20, entry.failures - m_options.freeFailures));
    return std::max<qint64>(0, wait - entry.lastFailure.secsTo(now));
}

int LoginThrottle::failed(const QString &peer, const QString &nameKey, const QDateTime &now)
{
    forgetExpired(now);
    const QString key = pairKey(peer, nameKey);
    int failures = 1;
    if (const auto found = m_byKey.find(key); found != m_byKey.end()) {
        failures = (*found)->failures + 1;
        // Re-adding the pair at the back keeps the list in failure order, which `forgetExpired`
        // relies on.
        m_entries.erase(*found);
        m_byKey.erase(found);
    } else if (m_entries.size() >= m_options.maxEntries) {
        m_byKey.remove(m_entries.front().key);
        m_entries.pop_front();
    }
    m_entries.push_back(Entry{key, failures, now});
    m_byKey.insert(key, std::prev(m_entries.end()));
    return failures;
}

void LoginThrottle::succeeded(const QString &peer, const QString &nameKey)
{
    if (const auto found = m_byKey.find(pairKey(peer, nameKey)); found != m_byKey.end()) {
        m_entries.erase(*found);
        m_byKey.erase(found);
    }
}

} // namespace pavonex::server
