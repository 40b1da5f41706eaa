#pragma once

// Failed logins, kept per peer address and name: after `freeFailures` failures of one peer for one
// name, each further attempt of that peer for that name must wait twice as long as the one before
// (1 s, 2 s, 4 s, ... up to `maxWaitSeconds`) after its last failure. Other peers are not slowed, so
// a guesser cannot lock the owner out of an account.
//
// The table is bounded: a pair is forgotten `forgetAfterSeconds` after its last failure (at least
// the longest wait), and when `maxEntries` pairs are kept the one that failed longest ago goes.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstddef>
#include <list>

namespace pavonex::server {

struct LoginThrottleOptions
{
    int freeFailures = 3;
    int maxWaitSeconds = 300;
    int forgetAfterSeconds = 900;
    std::size_t maxEntries = 10000;
};

class LoginThrottle
{
public:
    explicit LoginThrottle(LoginThrottleOptions options = LoginThrottleOptions());

    // Seconds this peer must still wait before it may try the name again; 0 when it may now.
    qint64 waitLeft(const QString &peer, const QString &nameKey, const QDateTime &now);
    // Returns the pair's failures in a row.
    int failed(const QString &peer, const QString &nameKey, const QDateTime &now);
    void succeeded(const QString &peer, const QString &nameKey);

    std::size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        QString key;
        int failures = 0;
        QDateTime lastFailure;
    };
    void forgetExpired(const QDateTime &now);

    LoginThrottleOptions m_options;
    std::list<Entry> m_entries; // the oldest failure first
    QHash<QString, std::list<Entry>::iterator> m_byKey;
};

} // namespace pavonex::server
