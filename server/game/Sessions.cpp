/*
 * Tracks live connections in two hashes, user to session and connection to user, which must change
 * together. attach and detach are the places that add or remove entries; setStatus edits a session
 * in place, and the rest look up. Users and connections without an entry give an empty result,
 * Offline or false.
 */
#include "server/game/Sessions.h"

#include <algorithm>

namespace pavonex::server {

std::optional<QString> Sessions::attach(std::int64_t userId, const QString &connectionId,
                                        net::PlayerStatus status, const QDateTime &now)
{
    std::optional<QString> previous;
    if (const auto it = m_byUser.constFind(userId);
        it != m_byUser.cend() && it->connectionId != connectionId) {
        previous = it->connectionId;
        // Without this removal, the replaced connection's later end would find the user in detach
        // and drop the new session.
        m_userByConnection.remove(it->connectionId);
    }
    // Replaces any session the user had; attaching the same connection again renews status and
    // time and returns nothing.
    m_byUser.insert(userId, Session{userId, connectionId, status, now});
    m_userByConnection.insert(connectionId, userId);
    return previous;
}

std::optional<std::int64_t> Sessions::detach(const QString &connectionId)
{
    const auto it = m_userByConnection.constFind(connectionId);
    if (it == m_userByConnection.cend())
        return std::nullopt;
    // Copied out first, as erase invalidates the iterator.
    const std::int64_t userId = *it;
    m_userByConnection.erase(it);
    m_byUser.remove(userId);
    return userId;
}

std::optional<std::int64_t> Sessions::userOf(const QString &connectionId) const
{
    const auto it = m_userByConnection.constFind(connectionId);
    if (it == m_userByConnection.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> Sessions::connectionOf(std::int64_t userId) const
{
    const auto it = m_byUser.constFind(userId);
    if (it == m_byUser.cend())
        return std::nullopt;
    return it->connectionId;
}

net::PlayerStatus Sessions::status(std::int64_t userId) const
{
    const auto it = m_byUser.constFind(userId);
    return it == m_byUser.cend() ? net::PlayerStatus::Offline : it->status;
}

bool Sessions::setStatus(std::int64_t userId, net::PlayerStatus status)
{
    const auto it = m_byUser.find(userId);
    if (it == m_byUser.end())
        return false;
    it->status = status;
    return true;
}

std::vector<Session> Sessions::all() const
{
    std::vector<Session> list(m_byUser.cbegin(), m_byUser.cend());
    // QHash iterates in no defined order, so the list is sorted to be stable.
    std::sort(list.begin(), list.end(),
              [](const Session &a, const Session &b) { return a.userId < b.userId; });
    return list;
}

} // namespace pavonex::server
