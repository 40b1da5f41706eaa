#pragma once

// The accounts: creating guests and identity-linked users, hub tokens (kept as SHA-256 digests, rotated
// at every login), and the records of a user as they travel (DomainUser, DomainUserStat, ...).

#include "net/records/Records.h"
#include "server/game/Database.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pavonex::server {

class UserStore
{
public:
    UserStore(Database &db, std::int64_t newUserGold) : m_db(db), m_newUserGold(newUserGold) {}

    // A new guest with a generated name, the starting gold (a setting of the server), gems and rating;
    // returns its id.
    std::int64_t createGuest(const QDateTime &now);
    // A new account linked to an identity-server user (by the digest of its hash); returns its id.
    std::int64_t createLinked(const QString &identityDigest, const QDateTime &now);
    std::optional<std::int64_t> findByIdentity(const QString &identityDigest);
    bool exists(std::int64_t userId);
    // Whether the account is linked to an identity account (so it can be logged into again).
    bool isLinked(std::int64_t userId);

    // Hub tokens. A user has at most two valid ones: the newest issued and the last one its client
    // showed it holds. So a login answer lost on the way (the client never stored the new token) does
    // not lock the client out: its next login with the token it still holds succeeds.
    enum class TokenMatch { Newest, Previous };
    struct TokenOwner
    {
        std::int64_t userId = 0;
        TokenMatch match = TokenMatch::Newest;
    };
    std::optional<TokenOwner> findByToken(const QString &tokenDigest);
    // Makes newDigest the newest token. presented: how the login that earns it matched (nothing for
    // logins without a token). Unless it came with the previous token, the newest so far becomes the
    // previous one.
    void rotateToken(std::int64_t userId, const QString &newDigest, std::optional<TokenMatch> presented,
                     const QDateTime &now);

    // The user as the wire carries it (Token left without value), or nothing for an unknown id.
    std::optional<net::DomainUser> user(std::int64_t userId);
    net::DomainUserStat stats(std::int64_t userId);
    // Rankings by rating and by gold (1 = best; equal values share a rank). FriendRequests stays 0 for
    // the friends feature to fill.
    net::OtherUserInfo rankings(std::int64_t userId);
    // Rented items that have not expired at now.
    std::vector<net::DomainUserItem> activeItems(std::int64_t userId, const QDateTime &now);

    void setStatus(std::int64_t userId, net::PlayerStatus status);
    // At start nobody is connected.
    void markEveryoneOffline();

private:
    std::int64_t insertUser(const std::optional<QString> &identityDigest, bool guest, const QDateTime &now);

    Database &m_db;
    std::int64_t m_newUserGold;
};

// Time as the tables keep it: ISO 8601 in UTC with milliseconds, which sorts as text.
QString storedTime(const QDateTime &when);

} // namespace pavonex::server
