#pragma once

// The match feature's tables (module "match") and its one write that matters: the settlement of a
// finished match, rating, gold and results together in ONE transaction, at most once per match.
//
//   matches      every match: game, stake, players, start; at the end its type, winner, moves.
//   match_players the settlement of each player: rating and gold before and after.
//   bot_accounts the users that bots play as (rows of users that no one can log in to).

#include "server/game/Database.h"
#include "server/match/Match.h"
#include "server/match/Rating.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <vector>

namespace pavonex::server {

// One player's side of a settlement.
struct SettledPlayer
{
    std::int64_t userId = 0;
    bool bot = false;
    std::int64_t eloBefore = 0;
    std::int64_t eloAfter = 0;
    std::int64_t goldBefore = 0;
    std::int64_t goldAfter = 0;
};

struct Settlement
{
    MatchStakes stakes;
    SettledPlayer red;
    SettledPlayer black;
};

class MatchStore
{
public:
    explicit MatchStore(Database &db);

    // Name, avatar, board theme and rating of a user as a match seat; nothing for an unknown id.
    std::optional<MatchPlayer> seatOf(std::int64_t userId);
    std::optional<std::int64_t> goldOf(std::int64_t userId);

    // The bot account for a stake level (one per level, made by the first migration).
    std::optional<MatchPlayer> botFor(std::int32_t timeType);
    bool isBot(std::int64_t userId);

    // A new match row; returns its id.
    std::int64_t recordStart(EGameKind kind, std::int32_t timeType, const MatchPlayer &player1,
                             const MatchPlayer &player2, std::int64_t redPlayerId, std::int64_t goldCost,
                             const QDateTime &now);

    // Settles a finished match: the match row, both accounts' rating, gold and results, and the
    // per-player record, in one transaction. Nothing (and no change) when the match was settled
    // already. Throws DatabaseError after a rollback.
    std::optional<Settlement> settle(const Match &match, const MatchOutcome &outcome, const QDateTime &now);

private:
    Database &m_db;
};

} // namespace pavonex::server
