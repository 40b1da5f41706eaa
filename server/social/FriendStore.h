#pragma once

// The tables of the friends feature and every query on them (all values bound as parameters).
//
//   friend_links   one row per direction: (from, to, state) with state
//                    'asked'   from asked to for a friendship, waiting for to's answer;
//                    'friends' an accepted friendship (always both rows);
//                    'blocked' from blocked to: no request either way until it is lifted.
//   user_search    each player's display name folded for the search (NameFolding.h), indexed, so a
//                  prefix search is one range scan. Names change through other features, so triggers
//                  on users only mark a user in user_search_dirty; the marks are taken up (folded in
//                  C++) before the next search.
// The leaderboards read users through two indexes of their own, (elo DESC, id) and (gold DESC, id):
// a page is a walk along an index, not a sort of every user.
// Bot accounts take no part in searches or rankings.

#include "net/records/Records.h"
#include "server/game/Database.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pavonex::server {

enum class Relation { None, AskedByMe, AskedByThem, Friends, Blocked };

// Requests waiting for one player's answer; a newer one drops the oldest. Strangers' requests thus
// never pile up, and they never count against the friends a player may have.
inline constexpr int kMaxIncomingRequests = 100;

class FriendStore
{
public:
    explicit FriendStore(Database &db);

    static void migrate(Database &db);

    // What a is to b, seen from a (Blocked when either blocked the other).
    Relation relation(std::int64_t a, std::int64_t b);
    // Asks, dropping to's oldest requests beyond kMaxIncomingRequests.
    void ask(std::int64_t from, std::int64_t to);
    // Turns to's pending request from `from` into a friendship; false when there was none.
    bool accept(std::int64_t from, std::int64_t to);
    // Drops to's pending request from `from`; false when there was none.
    bool reject(std::int64_t from, std::int64_t to);
    // Ends a friendship (both directions); false when there was none.
    bool remove(std::int64_t a, std::int64_t b);
    // a blocks b: ends their friendship and any request between them.
    void block(std::int64_t a, std::int64_t b);
    void makeFriends(std::int64_t a, std::int64_t b);

    // Accepted friends (Status ACCEPTED) by name, then the requests waiting for userId's answer (Status
    // ASKED, oldest first). OnlineStatus and the match fields are left for the caller.
    std::vector<net::DomainFriend> friendsOf(std::int64_t userId);
    std::int64_t pendingRequests(std::int64_t userId);
    std::int64_t friendCount(std::int64_t userId); // accepted friendships only

    std::optional<std::int64_t> userByName(const QString &displayName);
    bool isPlayer(std::int64_t userId); // an account that is not a bot

    // Up to limit players whose folded name starts with the folded prefix, by folded name, never
    // the searcher.
    std::vector<net::DomainUser> search(const QString &prefix, std::int64_t searcher, int limit);
    // Folds the names marked since the last call.
    void refreshSearchIndex();

    // One page of a ranking: by Elo (type 0) or gold (type 1), best first, earlier accounts first
    // among equals.
    std::vector<net::SimpleDomainUser> leaderboard(std::uint8_t type, int page, int itemsPerPage);

private:
    Database &m_db;
};

} // namespace pavonex::server
