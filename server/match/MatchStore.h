#pragma once

// The match feature's tables (module "match") and its one write that matters: the settlement of a
// finished match, rating, gold and results together in ONE transaction, at most once per match.
//
//   matches      every match: game, stake, players, start, the face-down deal, and while it runs its
//                clocks and draw offer as kept between moves; at the end its type, winner, moves.
//   match_moves  every move of a running match as it was accepted, with the clocks and draw offer
//                after it, so a restart goes on with it. Whichever of the two was kept at the later
//                ply holds the match's clocks (the match's row on a tie: it is kept after the move).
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

// A match that an earlier run of the server left running.
struct StoredMatch
{
    std::int64_t id = 0;
    EGameKind kind = EGameKind::CoTuong;
    std::int32_t timeType = 0;
    std::int64_t player1Id = 0;
    std::int64_t player2Id = 0;
    std::int64_t redPlayerId = 0;
    std::int64_t goldCost = 0;
    QDateTime createdAt;
    std::uint64_t seed = 0;
    std::optional<std::string> startFen; // a scripted start; nothing: the game's own
    MatchState state;
    std::vector<rules::Move> moves;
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
                             std::uint64_t seed, const std::optional<std::string> &startFen,
                             const MatchState &state, const QDateTime &now);
    // Keeps an accepted move (the ply-th, from 0) with the clocks after it, in one row of its own.
    void recordMove(std::int64_t matchId, int ply, rules::Move move, const MatchState &state);
    // Keeps the clocks and draw offer of matches as they stand, in one transaction.
    void recordStates(const std::vector<std::pair<std::int64_t, MatchState>> &states);
    // Every match not settled, with its moves, by id.
    std::vector<StoredMatch> unfinished();

    // Settles a finished match: the match row, both accounts' rating, gold and results, and the
    // per-player record, in one transaction. Nothing (and no change) when the match was settled
    // already. Throws DatabaseError after a rollback.
    std::optional<Settlement> settle(const Match &match, const MatchOutcome &outcome, const QDateTime &now);

private:
    Database &m_db;
};

} // namespace pavonex::server
