#pragma once

// Who is connected: hub connection id <-> user id, one live connection per user, and each connected
// user's status. Memory only; the user's last status also goes to the users table (GameServer).

#include "net/records/WireConstants.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pavonex::server {

struct Session
{
    std::int64_t userId = 0;
    QString connectionId;
    net::PlayerStatus status = net::PlayerStatus::Waiting;
    QDateTime since;
};

class Sessions
{
public:
    // Makes connectionId the user's live connection. Returns the connection the user had before, if
    // any (the caller tells it and closes it).
    std::optional<QString> attach(std::int64_t userId, const QString &connectionId, net::PlayerStatus status,
                                  const QDateTime &now);
    // Forgets a connection. Returns its user when it was that user's live connection (a replaced
    // connection that ends later detaches nothing).
    std::optional<std::int64_t> detach(const QString &connectionId);

    std::optional<std::int64_t> userOf(const QString &connectionId) const;
    std::optional<QString> connectionOf(std::int64_t userId) const;
    bool isOnline(std::int64_t userId) const { return m_byUser.contains(userId); }
    // The status of a connected user; Offline for anyone else.
    net::PlayerStatus status(std::int64_t userId) const;
    // False when the user is not connected.
    bool setStatus(std::int64_t userId, net::PlayerStatus status);
    std::vector<Session> all() const; // by user id

private:
    QHash<std::int64_t, Session> m_byUser;
    QHash<QString, std::int64_t> m_userByConnection;
};

} // namespace pavonex::server
