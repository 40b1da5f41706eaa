/*
 * Keeps accounts in the users, user_stats and user_items tables and turns their rows into wire
 * records. Both ways of creating an account go through one insert that also adds the statistics
 * row. Tokens and identity hashes arrive here already digested and are compared as digests. Apart
 * from the starting gold, the class holds no account state of its own: each call reads or writes
 * the database.
 */
#include "server/game/UserStore.h"

#include "server/game/GameConstants.h"

#include <QRandomGenerator>

namespace pavonex::server {

QString storedTime(const QDateTime &when)
{
    // Converting to UTC first gives all stored times the same zone, which text comparison needs:
    // 10:00 at +02:00 is kept as 08:00:00.000Z.
    return when.toUTC().toString(Qt::ISODateWithMs);
}

// The generated name contains the id, which exists only after the insert, so the row starts under
// a random placeholder and is renamed in the same transaction. An account without an identity
// digest is one that isLinked answers false for.
std::int64_t UserStore::insertUser(const std::optional<QString> &identityDigest, bool guest,
                                   const QDateTime &now)
{
    return m_db.transaction([&] {
        // A placeholder name no one can choose, replaced by one made from the id.
        const QString placeholder = QStringLiteral("#new-%1").arg(QRandomGenerator::system()->generate64());
        const int avatar = int(QRandomGenerator::global()->bounded(kAvatarCount));
        m_db.query(
                "INSERT INTO users (display_name, avatar_id, gold, gem, elo, status, identity_hash, is_guest,"
                " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .bindAll(placeholder, avatar, m_newUserGold, kNewUserGem, kNewUserElo,
                     int(net::PlayerStatus::Offline), identityDigest, guest, storedTime(now))
            .run();
        const std::int64_t id = m_db.lastInsertId();
        // "Guest<id>" unless someone already renamed himself so; then a random suffix.
        QString name = QStringLiteral("Guest%1").arg(id);
        // OR IGNORE leaves the row as it was when the name is taken, and changes() then gives 0.
        // Id 42 tries "Guest42" first, then up to eight names such as "Guest42_7315"; if all nine
        // are taken, the placeholder stays.
        for (int attempt = 0;; ++attempt) {
            m_db.query("UPDATE OR IGNORE users SET display_name = ?2 WHERE id = ?1").bindAll(id, name).run();
            if (m_db.changes() > 0 || attempt == 8)
                break;
            name = QStringLiteral("Guest%1_%2").arg(id).arg(QRandomGenerator::global()->bounded(100000));
        }
        // The highest rating starts at the rating the account was created with, not at zero.
        m_db.query("INSERT INTO user_stats (user_id, hi_elo) VALUES (?1, ?2)").bindAll(id, kNewUserElo).run();
        return id;
    });
}

std::int64_t UserStore::createGuest(const QDateTime &now)
{
    return insertUser(std::nullopt, true, now);
}

std::int64_t UserStore::createLinked(const QString &identityDigest, const QDateTime &now)
{
    return insertUser(identityDigest, false, now);
}

std::optional<std::int64_t> UserStore::findByIdentity(const QString &identityDigest)
{
    auto q = m_db.query("SELECT id FROM users WHERE identity_hash = ?1");
    q.bind(1, identityDigest);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

bool UserStore::exists(std::int64_t userId)
{
    auto q = m_db.query("SELECT 1 FROM users WHERE id = ?1");
    q.bind(1, userId);
    return q.next();
}

bool UserStore::isLinked(std::int64_t userId)
{
    auto q = m_db.query("SELECT 1 FROM users WHERE id = ?1 AND identity_hash IS NOT NULL");
    q.bind(1, userId);
    return q.next();
}

std::optional<UserStore::TokenOwner> UserStore::findByToken(const QString &tokenDigest)
{
    // The second column is 1 when the digest equals the newest token and 0 when only the previous
    // one matched; rotateToken needs that difference.
    auto q =
        m_db.query("SELECT id, token_hash = ?1 FROM users WHERE token_hash = ?1 OR previous_token_hash = ?1");
    q.bind(1, tokenDigest);
    if (!q.next())
        return std::nullopt;
    return TokenOwner{q.integer(0), q.integer(1) ? TokenMatch::Newest : TokenMatch::Previous};
}

// Say the client holds A, the newest token. Logging in with A makes B the newest and A the
// previous. If that answer is lost, A comes again and matches as previous: C replaces B, and A
// stays valid. Once the client shows C, it becomes the previous token, D the newest, and A stops
// working.
void UserStore::rotateToken(std::int64_t userId, const QString &newDigest,
                            std::optional<TokenMatch> presented, const QDateTime &now)
{
    if (presented == TokenMatch::Previous) {
        m_db.query("UPDATE users SET token_hash = ?2, last_login_at = ?3 WHERE id = ?1")
            .bindAll(userId, newDigest, storedTime(now))
            .run();
        return;
    }
    // SQL evaluates the right-hand sides on the old row, so previous_token_hash gets the digest
    // that token_hash held before this statement.
    m_db.query("UPDATE users SET previous_token_hash = token_hash, token_hash = ?2, last_login_at = ?3"
               " WHERE id = ?1")
        .bindAll(userId, newDigest, storedTime(now))
        .run();
}

std::optional<net::DomainUser> UserStore::user(std::int64_t userId)
{
    auto q = m_db.query("SELECT id, display_name, gold, gem, wheel, avatar_id, board_theme_id, status, elo"
                        " FROM users WHERE id = ?1");
    q.bind(1, userId);
    if (!q.next())
        return std::nullopt;
    net::DomainUser user;
    user.Id = q.integer(0);
    user.DisplayName = q.text(1).toStdString();
    user.Gold = q.integer(2);
    user.Gem = q.integer(3);
    user.Wheel = q.integer(4);
    user.AvatarId = std::int32_t(q.integer(5));
    user.BoardThemeId = std::int32_t(q.integer(6));
    user.Status = net::PlayerStatus(q.integer(7));
    user.Elo = q.integer(8);
    return user;
}

net::DomainUserStat UserStore::stats(std::int64_t userId)
{
    auto q = m_db.query("SELECT hi_elo, win, lose, draw, win_up, lose_up, draw_up FROM user_stats"
                        " WHERE user_id = ?1");
    q.bind(1, userId);
    net::DomainUserStat stat;
    // A user without a statistics row gets the record's defaults, not an error.
    if (q.next()) {
        stat.HiElo = q.integer(0);
        stat.Win = std::int32_t(q.integer(1));
        stat.Lose = std::int32_t(q.integer(2));
        stat.Draw = std::int32_t(q.integer(3));
        stat.WinUp = std::int32_t(q.integer(4));
        stat.LoseUp = std::int32_t(q.integer(5));
        stat.DrawUp = std::int32_t(q.integer(6));
    }
    return stat;
}

net::OtherUserInfo UserStore::rankings(std::int64_t userId)
{
    // A rank is the number of users with strictly more, plus one: gold of 500, 300, 300 and 100
    // ranks 1, 2, 2 and 4. For an unknown id the outer query has no row and the defaults are
    // returned.
    auto q = m_db.query("SELECT (SELECT COUNT(*) FROM users WHERE elo > me.elo) + 1,"
                        " (SELECT COUNT(*) FROM users WHERE gold > me.gold) + 1"
                        " FROM users AS me WHERE me.id = ?1");
    q.bind(1, userId);
    net::OtherUserInfo info;
    if (q.next()) {
        info.EloRanking = q.integer(0);
        info.GoldRanking = q.integer(1);
    }
    return info;
}

std::vector<net::DomainUserItem> UserStore::activeItems(std::int64_t userId, const QDateTime &now)
{
    // expires_at is compared as text, so it has to be stored in the form of storedTime. An item
    // that expires exactly at now is already left out.
    auto q = m_db.query("SELECT item_id, expires_at FROM user_items WHERE user_id = ?1 AND expires_at > ?2"
                        " ORDER BY item_id");
    q.bindAll(userId, storedTime(now));
    std::vector<net::DomainUserItem> items;
    while (q.next()) {
        const auto expiry = net::DateTime::parse(q.text(1).toStdString());
        // An expiry that does not parse drops that item only; the others are still returned.
        if (expiry)
            items.emplace_back(std::int32_t(q.integer(0)), *expiry);
    }
    return items;
}

void UserStore::setStatus(std::int64_t userId, net::PlayerStatus status)
{
    m_db.query("UPDATE users SET status = ?2 WHERE id = ?1").bindAll(userId, int(status)).run();
}

void UserStore::markEveryoneOffline()
{
    // Rows can still hold the status of users who were connected when the process last ended. The
    // condition leaves rows that are already offline unwritten.
    m_db.query("UPDATE users SET status = ?1 WHERE status <> ?1")
        .bind(1, int(net::PlayerStatus::Offline))
        .run();
}

} // namespace pavonex::server
