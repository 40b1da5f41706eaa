/*
 * Stores who asked, befriended or blocked whom as directed rows in SQLite, and serves the player
 * search and the rankings from the same database. Changes that touch several rows run in one
 * transaction, so readers meet either the old state or the new one. A request becomes a friendship
 * by deleting its single row and writing two mirrored ones. The search works on folded names:
 * database triggers mark changed users, and the marks are worked off before a search reads the
 * index. The tables must exist before the queries run, so migrate comes first.
 */
#include "server/social/FriendStore.h"

#include "server/social/NameFolding.h"

namespace pavonex::server {

namespace {

constexpr std::uint8_t kAccepted = net::FriendStatus::ACCEPTED;
constexpr std::uint8_t kAsked = net::FriendStatus::ASKED;

// Above every text that starts with a given prefix: the prefix followed by the largest code point.
QString prefixEnd(const QString &prefix)
{
    // Serves as the exclusive upper end of a range scan: for the prefix "dun" the range takes in
    // "dun", "dung" and "dunz" and ends before "duo".
    return prefix + QString::fromUcs4(U"\U0010FFFF");
}

} // namespace

FriendStore::FriendStore(Database &db) : m_db(db) {}

void FriendStore::migrate(Database &db)
{
    // The last inserts and triggers work together: users who exist already are marked once here,
    // later ones by the triggers. A user renamed three times before a search still has one mark,
    // because user_id is the primary key and further inserts are ignored. The mark table has no
    // foreign key, so a mark can outlive its user; refreshSearchIndex copes with that.
    db.migrate("social", {
                             // Version 1.
                             "CREATE TABLE friend_links ("
                             " from_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
                             " to_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
                             " state TEXT NOT NULL CHECK (state IN ('asked', 'friends', 'blocked')),"
                             " since TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),"
                             " PRIMARY KEY (from_id, to_id));"
                             "CREATE INDEX friend_links_by_target ON friend_links (to_id, state);"
                             "CREATE TABLE user_search ("
                             " user_id INTEGER PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,"
                             " folded TEXT NOT NULL);"
                             "CREATE INDEX user_search_by_name ON user_search (folded, user_id);"
                             "CREATE TABLE user_search_dirty (user_id INTEGER PRIMARY KEY);"
                             "CREATE TRIGGER user_search_new AFTER INSERT ON users BEGIN"
                             " INSERT OR IGNORE INTO user_search_dirty VALUES (new.id); END;"
                             "CREATE TRIGGER user_search_renamed AFTER UPDATE OF display_name ON users BEGIN"
                             " INSERT OR IGNORE INTO user_search_dirty VALUES (new.id); END;"
                             "INSERT INTO user_search_dirty SELECT id FROM users;"
                             "CREATE INDEX users_by_elo_rank ON users (elo DESC, id);"
                             "CREATE INDEX users_by_gold_rank ON users (gold DESC, id);",
                         });
}

Relation FriendStore::relation(std::int64_t a, std::int64_t b)
{
    // Up to two rows match, one per direction, and they arrive in no fixed order. The loop
    // therefore ranks them: a block from either side ends it at once, and a friendship is not
    // overwritten by a request.
    auto q = m_db.query("SELECT from_id, state FROM friend_links"
                        " WHERE (from_id = ?1 AND to_id = ?2) OR (from_id = ?2 AND to_id = ?1)");
    q.bindAll(a, b);
    Relation result = Relation::None;
    while (q.next()) {
        const QString state = q.text(1);
        if (state == u"blocked")
            return Relation::Blocked;
        if (state == u"friends")
            result = Relation::Friends;
        else if (state == u"asked" && result != Relation::Friends)
            result = q.integer(0) == a ? Relation::AskedByMe : Relation::AskedByThem;
    }
    return result;
}

void FriendStore::ask(std::int64_t from, std::int64_t to)
{
    m_db.transaction([&] {
        // An existing row wins over the insert, so asking again keeps the old time stamp and does
        // not move the request up in the queue. It also means a block or friendship in this
        // direction stays as it is.
        m_db.query("INSERT OR IGNORE INTO friend_links (from_id, to_id, state) VALUES (?1, ?2, 'asked')")
            .bindAll(from, to)
            .run();
        // Skips the newest kMaxIncomingRequests rows and deletes what follows; LIMIT -1 means no
        // limit in SQLite. With 101 requests waiting, the 100 newest are skipped and the oldest
        // one goes. The rowid decides between requests with the same time stamp.
        m_db.query(
                "DELETE FROM friend_links WHERE rowid IN (SELECT rowid FROM friend_links"
                " WHERE to_id = ?1 AND state = 'asked' ORDER BY since DESC, rowid DESC LIMIT -1 OFFSET ?2)")
            .bindAll(to, kMaxIncomingRequests)
            .run();
    });
}

void FriendStore::makeFriends(std::int64_t a, std::int64_t b)
{
    m_db.transaction([&] {
        // Replaces whatever either direction held, a request or a block included, so any check on
        // whether the two may be friends belongs to the caller.
        m_db.query("INSERT OR REPLACE INTO friend_links (from_id, to_id, state) VALUES (?1, ?2, 'friends'),"
                   " (?2, ?1, 'friends')")
            .bindAll(a, b)
            .run();
    });
}

bool FriendStore::accept(std::int64_t from, std::int64_t to)
{
    // The outer transaction ties the deleted request to the new friendship, so a failure between
    // them cannot lose the request. makeFriends opens its own transaction inside this one, so
    // transaction() has to allow nesting.
    return m_db.transaction([&] {
        // Deleting the request doubles as the check that there was one.
        if (!reject(from, to))
            return false;
        makeFriends(from, to);
        return true;
    });
}

bool FriendStore::reject(std::int64_t from, std::int64_t to)
{
    m_db.query("DELETE FROM friend_links WHERE from_id = ?1 AND to_id = ?2 AND state = 'asked'")
        .bindAll(from, to)
        .run();
    // Speaks of the last statement run, so nothing may be executed between the delete and this
    // line. The primary key allows one such row at most.
    return m_db.changes() > 0;
}

bool FriendStore::remove(std::int64_t a, std::int64_t b)
{
    // The state filter spares requests and blocks: removing a friend cannot lift a block.
    m_db.query("DELETE FROM friend_links WHERE state = 'friends' AND"
               " ((from_id = ?1 AND to_id = ?2) OR (from_id = ?2 AND to_id = ?1))")
        .bindAll(a, b)
        .run();
    return m_db.changes() > 0;
}

void FriendStore::block(std::int64_t a, std::int64_t b)
{
    m_db.transaction([&] {
        // Rows already 'blocked' are spared so that b's own block of a survives; when both have
        // blocked each other, two rows exist.
        m_db.query("DELETE FROM friend_links WHERE state <> 'blocked' AND"
                   " ((from_id = ?1 AND to_id = ?2) OR (from_id = ?2 AND to_id = ?1))")
            .bindAll(a, b)
            .run();
        m_db.query("INSERT OR REPLACE INTO friend_links (from_id, to_id, state) VALUES (?1, ?2, 'blocked')")
            .bindAll(a, b)
            .run();
    });
}

std::vector<net::DomainFriend> FriendStore::friendsOf(std::int64_t userId)
{
    std::vector<net::DomainFriend> friends;
    // Both queries below must select the same five columns in this order, since the rows are read
    // by position.
    const auto take = [&](Database::Query &rows, std::uint8_t status) {
        while (rows.next())
            friends.emplace_back(rows.integer(0), status, rows.text(1).toStdString(), rows.integer(2),
                                 rows.integer(3), std::int32_t(rows.integer(4)));
    };
    // Rows are mirrored, so following from_id alone finds each friend once.
    auto accepted = m_db.query("SELECT u.id, u.display_name, u.gold, u.gem, u.avatar_id FROM friend_links l"
                               " JOIN users u ON u.id = l.to_id WHERE l.from_id = ?1 AND l.state = 'friends'"
                               " ORDER BY u.display_name, u.id");
    accepted.bind(1, userId);
    take(accepted, kAccepted);
    // Here the user is the target, so the other person is on the from_id side, the opposite of the
    // query above.
    auto asked = m_db.query("SELECT u.id, u.display_name, u.gold, u.gem, u.avatar_id FROM friend_links l"
                            " JOIN users u ON u.id = l.from_id WHERE l.to_id = ?1 AND l.state = 'asked'"
                            " ORDER BY l.since, l.rowid");
    asked.bind(1, userId);
    take(asked, kAsked);
    return friends;
}

std::int64_t FriendStore::pendingRequests(std::int64_t userId)
{
    auto q = m_db.query("SELECT COUNT(*) FROM friend_links WHERE to_id = ?1 AND state = 'asked'");
    q.bind(1, userId);
    return q.next() ? q.integer(0) : 0;
}

std::int64_t FriendStore::friendCount(std::int64_t userId)
{
    // Counts one direction only; counting both would give 2 for a single friendship.
    auto q = m_db.query("SELECT COUNT(*) FROM friend_links WHERE from_id = ?1 AND state = 'friends'");
    q.bind(1, userId);
    return q.next() ? q.integer(0) : 0;
}

std::optional<std::int64_t> FriendStore::userByName(const QString &displayName)
{
    // Compares with the stored display name, not with the folded form that search uses, so a name
    // that turns up in a search for "dung" has to be given here as it is stored.
    auto q = m_db.query("SELECT id FROM users WHERE display_name = ?1"
                        " AND id NOT IN (SELECT user_id FROM bot_accounts)");
    q.bind(1, displayName);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

bool FriendStore::isPlayer(std::int64_t userId)
{
    // An unknown id gives false as well, not only a bot's.
    auto q = m_db.query("SELECT 1 FROM users WHERE id = ?1 AND id NOT IN (SELECT user_id FROM bot_accounts)");
    q.bind(1, userId);
    return q.next();
}

void FriendStore::refreshSearchIndex()
{
    // Usually nothing is marked: a read, without a write transaction of its own.
    if (!m_db.query("SELECT 1 FROM user_search_dirty LIMIT 1").next())
        return;
    m_db.transaction([&] {
        // The left join keeps marks whose user has been deleted. The third column is 1 for those
        // and for bots, and such marks turn into a removal from the index instead of a folded
        // name.
        auto marked = m_db.query("SELECT d.user_id, u.display_name, u.id IS NULL"
                                 " OR u.id IN (SELECT user_id FROM bot_accounts)"
                                 " FROM user_search_dirty d LEFT JOIN users u ON u.id = d.user_id");
        std::vector<std::pair<std::int64_t, std::optional<QString>>> names;
        while (marked.next())
            names.emplace_back(marked.integer(0),
                               marked.integer(2) ? std::nullopt : std::optional<QString>(marked.text(1)));
        for (const auto &[id, name] : names) {
            if (name)
                m_db.query("INSERT OR REPLACE INTO user_search (user_id, folded) VALUES (?1, ?2)")
                    .bindAll(id, foldName(*name))
                    .run();
            else
                m_db.query("DELETE FROM user_search WHERE user_id = ?1").bind(1, id).run();
        }
        // Runs in the transaction that read the marks, so if folding or writing fails, the marks
        // are rolled back with the rest and taken up by the next call.
        if (!names.empty())
            m_db.execute("DELETE FROM user_search_dirty");
    });
}

std::vector<net::DomainUser> FriendStore::search(const QString &prefix, std::int64_t searcher, int limit)
{
    refreshSearchIndex();
    const QString folded = foldName(prefix);
    // The searcher is left out in the query and not afterwards, so the limit still yields a full
    // list. Status is not set here; it depends on live sessions, which the caller knows.
    auto q = m_db.query("SELECT u.id, u.display_name, u.gold, u.gem, u.avatar_id, u.elo, u.board_theme_id"
                        " FROM user_search s JOIN users u ON u.id = s.user_id"
                        " WHERE s.folded >= ?1 AND s.folded < ?2 AND s.user_id <> ?3"
                        " ORDER BY s.folded, s.user_id LIMIT ?4");
    q.bindAll(folded, prefixEnd(folded), searcher, limit);
    std::vector<net::DomainUser> users;
    while (q.next()) {
        net::DomainUser user;
        user.Id = q.integer(0);
        user.DisplayName = q.text(1).toStdString();
        user.Gold = q.integer(2);
        user.Gem = q.integer(3);
        user.AvatarId = std::int32_t(q.integer(4));
        user.Elo = q.integer(5);
        user.BoardThemeId = std::int32_t(q.integer(6));
        users.push_back(std::move(user));
    }
    return users;
}

std::vector<net::SimpleDomainUser> FriendStore::leaderboard(std::uint8_t type, int page, int itemsPerPage)
{
    // Widened before multiplying so that a large page cannot overflow int. Pages count from 0:
    // page 2 with 20 items skips 40 rows.
    const std::int64_t offset = std::int64_t(page) * itemsPerPage;
    // Every type other than GOLD is ranked by Elo. The id as second key gives equal players a
    // fixed order, without which one could show up on two pages.
    auto q = type == net::LeaderboardTypes::GOLD
                 ? m_db.query("SELECT id, display_name, gold, elo FROM users"
                              " WHERE id NOT IN (SELECT user_id FROM bot_accounts)"
                              " ORDER BY gold DESC, id LIMIT ?1 OFFSET ?2")
                 : m_db.query("SELECT id, display_name, gold, elo FROM users"
                              " WHERE id NOT IN (SELECT user_id FROM bot_accounts)"
                              " ORDER BY elo DESC, id LIMIT ?1 OFFSET ?2");
    q.bindAll(itemsPerPage, offset);
    std::vector<net::SimpleDomainUser> rows;
    while (q.next()) {
        net::SimpleDomainUser row;
        row.Id = q.integer(0);
        row.DisplayName = q.text(1).toStdString();
        row.Gold = q.integer(2);
        row.Elo = q.integer(3);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace pavonex::server
