#pragma once

// What users did, for the operators: every login with the facts its address carried, and the daily
// counters the client reports ("DAILY_COUNTER", e.g. banner presses).

#include "server/game/Database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace pavonex::server {

struct LoginFacts
{
    QString form; // "anon", "gtoken" or "token"
    std::optional<QString> platform;
    bool reconnect = false;
    std::optional<QString> code;
    std::optional<QString> campaign;
    std::optional<QString> channel;
    std::optional<QString> version;
    QString peer;
};

class ActivityLog
{
public:
    explicit ActivityLog(Database &db) : m_db(db) {}

    void recordLogin(std::int64_t userId, const LoginFacts &facts, const QDateTime &now);
    // Counts the user once for that name on the day of now (UTC); later calls that day change (and
    // write) nothing. Returns whether this was the day's first.
    bool countDaily(std::int64_t userId, const QString &name, const QDateTime &now);
    std::int64_t dailyCount(std::int64_t userId, const QString &name, const QDateTime &day);
    std::int64_t loginCount(std::int64_t userId);

private:
    Database &m_db;
};

} // namespace pavonex::server
