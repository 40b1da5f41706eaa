/*
 * Keeps the match records in the database so that running matches survive a restart and finished
 * ones are settled once. A match begins as a row written by recordStart; each accepted move then
 * adds a row with the clocks after it, and recordStates refreshes the clocks on the match's row
 * between moves. After a restart unfinished() merges the two into the state to go on from.
 * settle() closes the row and moves rating, gold and results in the same transaction. A NULL
 * ended_at is what marks a match as running, and the writes that must not touch a finished match
 * test for it.
 */
#include "server/match/MatchStore.h"

#include "server/game/UserStore.h"

#include <string>

namespace pavonex::server {

MatchStore::MatchStore(Database &db) : m_db(db)
{
    // The entries build on each other in order: the later ones alter tables that the first
    // creates. In the first, every bot_accounts insert takes its user id from last_insert_rowid(),
    // so it must directly follow the users insert it belongs to. Columns added as NOT NULL need
    // their defaults, since SQLite refuses them otherwise. The clock columns added to match_moves
    // stay nullable instead, and unfinished() uses the NULL to recognise older moves.
    m_db.migrate("match",
                 {
                     // Version 1.
                     "CREATE TABLE matches ("
                     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " game_type INTEGER NOT NULL,"
                     " time_type INTEGER NOT NULL,"
                     " player1_id INTEGER NOT NULL REFERENCES users (id),"
                     " player2_id INTEGER NOT NULL REFERENCES users (id),"
                     " red_player_id INTEGER NOT NULL,"
                     " gold_cost INTEGER NOT NULL,"
                     " created_at TEXT NOT NULL,"
                     " ended_at TEXT,"
                     " end_type INTEGER,"
                     " winner_id INTEGER,"
                     " moves TEXT);"
                     "CREATE TABLE match_players ("
                     " match_id INTEGER NOT NULL REFERENCES matches (id) ON DELETE CASCADE,"
                     " user_id INTEGER NOT NULL REFERENCES users (id) ON DELETE CASCADE,"
                     " elo_before INTEGER NOT NULL,"
                     " elo_after INTEGER NOT NULL,"
                     " gold_before INTEGER NOT NULL,"
                     " gold_after INTEGER NOT NULL,"
                     " PRIMARY KEY (match_id, user_id));"
                     "CREATE TABLE bot_accounts ("
                     " user_id INTEGER PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,"
                     " time_type INTEGER NOT NULL UNIQUE);"
                     "INSERT INTO users (display_name, avatar_id, gold, elo, is_guest, created_at) VALUES"
                     " ('Máy Tân Binh', 1, 0, 1000, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));"
                     "INSERT INTO bot_accounts VALUES (last_insert_rowid(), 0);"
                     "INSERT INTO users (display_name, avatar_id, gold, elo, is_guest, created_at) VALUES"
                     " ('Máy Phổ Thông', 2, 0, 1150, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));"
                     "INSERT INTO bot_accounts VALUES (last_insert_rowid(), 1);"
                     "INSERT INTO users (display_name, avatar_id, gold, elo, is_guest, created_at) VALUES"
                     " ('Máy Cao Thủ', 3, 0, 1300, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));"
                     "INSERT INTO bot_accounts VALUES (last_insert_rowid(), 2);"
                     "INSERT INTO users (display_name, avatar_id, gold, elo, is_guest, created_at) VALUES"
                     " ('Máy Tinh Anh', 4, 0, 1450, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));"
                     "INSERT INTO bot_accounts VALUES (last_insert_rowid(), 3);"
                     "INSERT INTO users (display_name, avatar_id, gold, elo, is_guest, created_at) VALUES"
                     " ('Máy Đại Sư', 5, 0, 1600, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));"
                     "INSERT INTO bot_accounts VALUES (last_insert_rowid(), 4);"
                     "INSERT INTO user_stats (user_id, hi_elo) SELECT id, elo FROM users"
                     " WHERE id IN (SELECT user_id FROM bot_accounts);",
                     // Version 2: running matches are kept as they go, so that they survive a restart.
                     // Matches an older server left running cannot be resumed: they end as failures.
                     "UPDATE matches SET ended_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), end_type = 6,"
                     " winner_id = 0 WHERE ended_at IS NULL;"
                     "ALTER TABLE matches ADD COLUMN seed INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE matches ADD COLUMN start_fen TEXT;"
                     "ALTER TABLE matches ADD COLUMN red_left_ms INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE matches ADD COLUMN black_left_ms INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE matches ADD COLUMN turn_used_ms INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE matches ADD COLUMN draw_offer_by INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE matches ADD COLUMN red_offer_ply INTEGER NOT NULL DEFAULT -1;"
                     "ALTER TABLE matches ADD COLUMN black_offer_ply INTEGER NOT NULL DEFAULT -1;"
                     "CREATE INDEX matches_running ON matches (id) WHERE ended_at IS NULL;"
                     "CREATE TABLE match_moves ("
                     " match_id INTEGER NOT NULL REFERENCES matches (id) ON DELETE CASCADE,"
                     " ply INTEGER NOT NULL,"
                     " from_square INTEGER NOT NULL,"
                     " to_square INTEGER NOT NULL,"
                     " PRIMARY KEY (match_id, ply)) WITHOUT ROWID;",
                     // Version 3: a move's row carries the clocks after it, so a move is one write;
                     // the match's row says at which ply its own clocks were kept.
                     "ALTER TABLE matches ADD COLUMN state_plies INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE match_moves ADD COLUMN red_left_ms INTEGER;"
                     "ALTER TABLE match_moves ADD COLUMN black_left_ms INTEGER;"
                     "ALTER TABLE match_moves ADD COLUMN turn_used_ms INTEGER;"
                     "ALTER TABLE match_moves ADD COLUMN draw_offer_by INTEGER;"
                     "ALTER TABLE match_moves ADD COLUMN red_offer_ply INTEGER;"
                     "ALTER TABLE match_moves ADD COLUMN black_offer_ply INTEGER;",
                 });
}

// Builds the seat from one row of users. The bot flag is not stored there; it comes from whether
// bot_accounts has a row for the same id.
std::optional<MatchPlayer> MatchStore::seatOf(std::int64_t userId)
{
    auto q = m_db.query("SELECT u.display_name, u.avatar_id, u.board_theme_id, u.elo,"
                        " EXISTS (SELECT 1 FROM bot_accounts b WHERE b.user_id = u.id)"
                        " FROM users u WHERE u.id = ?1");
    q.bind(1, userId);
    if (!q.next())
        return std::nullopt;
    MatchPlayer seat;
    seat.userId = userId;
    seat.name = q.text(0).toStdString();
    seat.avatar = std::int32_t(q.integer(1));
    seat.board = std::int32_t(q.integer(2));
    seat.elo = q.integer(3);
    seat.bot = q.integer(4) != 0;
    return seat;
}

// An empty result means an unknown user, which callers must keep apart from a user who has 0 gold.
std::optional<std::int64_t> MatchStore::goldOf(std::int64_t userId)
{
    auto q = m_db.query("SELECT gold FROM users WHERE id = ?1");
    q.bind(1, userId);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

// The time_type column is UNIQUE, so at most one account matches. The migration makes accounts for
// levels 0 to 4; a level without one gives nothing. The seat is read through seatOf, so it comes
// back with its bot flag set.
std::optional<MatchPlayer> MatchStore::botFor(std::int32_t timeType)
{
    auto q = m_db.query("SELECT user_id FROM bot_accounts WHERE time_type = ?1");
    q.bind(1, timeType);
    if (!q.next())
        return std::nullopt;
    const std::int64_t id = q.integer(0);
    return seatOf(id);
}

bool MatchStore::isBot(std::int64_t userId)
{
    auto q = m_db.query("SELECT 1 FROM bot_accounts WHERE user_id = ?1");
    q.bind(1, userId);
    // The selected constant does not matter: the existence of a row is the answer.
    return q.next();
}

namespace {

// Draw offers as stored: 0 none, 1 Red, 2 Black.
int storedSide(PieceColor side)
{
    // These numbers are in the database, so changing them would misread the offers of matches
    // already stored. They must stay the inverse of sideOfStored.
    return side == PieceColor::Red ? 1 : side == PieceColor::Black ? 2 : 0;
}

PieceColor sideOfStored(std::int64_t value)
{
    // Any value other than 1 or 2 reads as no offer, including the 0 that the column has by
    // default.
    return value == 1 ? PieceColor::Red : value == 2 ? PieceColor::Black : PieceColor::None;
}

// Writes the clocks and the draw offer to the match's own row, with index 0 for Red and 1 for
// Black. A match that has ended is left alone: the condition then finds no row and the call
// changes nothing. It opens no transaction itself; both callers run it inside theirs.
void storeState(Database &db, std::int64_t matchId, const MatchState &state)
{
    db.query("UPDATE matches SET red_left_ms = ?2, black_left_ms = ?3, turn_used_ms = ?4, draw_offer_by = ?5,"
             " red_offer_ply = ?6, black_offer_ply = ?7, state_plies = ?8 WHERE id = ?1 AND ended_at IS NULL")
        .bindAll(matchId, state.totalAtTurnStart[0], state.totalAtTurnStart[1], state.turnUsed,
                 storedSide(state.drawOfferBy), state.lastOfferPly[0], state.lastOfferPly[1], state.plies)
        .run();
}

} // namespace

// The row and its first clocks are written in one transaction, so a restart cannot find a match
// that has a row but only the default clocks of 0.
std::int64_t MatchStore::recordStart(EGameKind kind, std::int32_t timeType, const MatchPlayer &player1,
                                     const MatchPlayer &player2, std::int64_t redPlayerId,
                                     std::int64_t goldCost, std::uint64_t seed,
                                     const std::optional<std::string> &startFen, const MatchState &state,
                                     const QDateTime &now)
{
    return m_db.transaction([&] {
        // SQLite integers are signed 64-bit, so the seed is stored as its signed counterpart and
        // cast back in unfinished(). The largest seed, 18446744073709551615, is stored as -1 and
        // returns unchanged. A missing start position is stored as NULL, not as empty text.
        m_db.query(
                "INSERT INTO matches (game_type, time_type, player1_id, player2_id, red_player_id, gold_cost,"
                " created_at, seed, start_fen) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
            .bindAll(int(kind), timeType, player1.userId, player2.userId, redPlayerId, goldCost,
                     storedTime(now), std::int64_t(seed),
                     startFen ? std::optional<QString>(QString::fromStdString(*startFen)) : std::nullopt)
            .run();
        // Must be read before another insert on this connection, which would replace the id.
        const std::int64_t id = m_db.lastInsertId();
        storeState(m_db, id, state);
        return id;
    });
}

void MatchStore::recordMove(std::int64_t matchId, int ply, rules::Move move, const MatchState &state)
{
    // One row, the clocks with the move: the match's own row is not written at every move. In a
    // transaction, so that it joins the batch's commit.
    m_db.transaction([&] {
        // The primary key is (match_id, ply), so a second move for the same ply is refused rather
        // than overwriting the first. state.plies is not stored here, because unfinished() derives
        // it from ply.
        m_db.query(
                "INSERT INTO match_moves (match_id, ply, from_square, to_square, red_left_ms, black_left_ms,"
                " turn_used_ms, draw_offer_by, red_offer_ply, black_offer_ply)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
            .bindAll(matchId, ply, int(move.from), int(move.to), state.totalAtTurnStart[0],
                     state.totalAtTurnStart[1], state.turnUsed, storedSide(state.drawOfferBy),
                     state.lastOfferPly[0], state.lastOfferPly[1])
            .run();
    });
}

void MatchStore::recordStates(const std::vector<std::pair<std::int64_t, MatchState>> &states)
{
    // Avoids opening a transaction that has nothing to write.
    if (states.empty())
        return;
    m_db.transaction([&] {
        for (const auto &[id, state] : states)
            storeState(m_db, id, state);
    });
}

// Works in two passes: first the rows of all running matches with the clocks kept there, then the
// moves of each, which may bring newer clocks. Results are in id order, and a match without moves
// keeps the state of its row.
std::vector<StoredMatch> MatchStore::unfinished()
{
    std::vector<StoredMatch> matches;
    // The reads below go by column position, 0 to 16, so a change to this list must be carried
    // over to them.
    auto q = m_db.query(
        "SELECT id, game_type, time_type, player1_id, player2_id, red_player_id, gold_cost,"
        " created_at, seed, start_fen, red_left_ms, black_left_ms, turn_used_ms, draw_offer_by,"
        " red_offer_ply, black_offer_ply, state_plies FROM matches WHERE ended_at IS NULL ORDER BY id");
    while (q.next()) {
        StoredMatch m;
        m.id = q.integer(0);
        m.kind = EGameKind(q.integer(1));
        m.timeType = std::int32_t(q.integer(2));
        m.player1Id = q.integer(3);
        m.player2Id = q.integer(4);
        m.redPlayerId = q.integer(5);
        m.goldCost = q.integer(6);
        m.createdAt = QDateTime::fromString(q.text(7), Qt::ISODateWithMs);
        m.seed = std::uint64_t(q.integer(8));
        // NULL leaves startFen empty, which stands for the game's own start.
        if (const auto fen = q.optionalText(9))
            m.startFen = fen->toStdString();
        m.state.totalAtTurnStart = {q.integer(10), q.integer(11)};
        m.state.turnUsed = q.integer(12);
        m.state.drawOfferBy = sideOfStored(q.integer(13));
        m.state.lastOfferPly = {int(q.integer(14)), int(q.integer(15))};
        m.state.plies = int(q.integer(16));
        matches.push_back(std::move(m));
    }
    for (StoredMatch &m : matches) {
        auto moves =
            m_db.query("SELECT from_square, to_square, ply, red_left_ms, black_left_ms, turn_used_ms,"
                       " draw_offer_by, red_offer_ply, black_offer_ply"
                       " FROM match_moves WHERE match_id = ?1 ORDER BY ply");
        moves.bind(1, m.id);
        // Holds the clocks of the last move only. It is cleared for every row, so that a last move
        // without clocks does not leave those of an earlier move in place.
        std::optional<MatchState> afterLastMove;
        while (moves.next()) {
            m.moves.emplace_back(rules::Square(moves.integer(0)), rules::Square(moves.integer(1)));
            afterLastMove.reset();
            if (moves.isNull(3))
                continue; // a move kept by an older server, whose clocks are on the match's row
            MatchState state;
            state.totalAtTurnStart = {moves.integer(3), moves.integer(4)};
            state.turnUsed = moves.integer(5);
            state.drawOfferBy = sideOfStored(moves.integer(6));
            state.lastOfferPly = {int(moves.integer(7)), int(moves.integer(8))};
            // Plies count from 0, so the number of moves made is one more: the row with ply 6 is
            // the seventh move and gives 7.
            state.plies = int(moves.integer(2)) + 1;
            afterLastMove = state;
        }
        // The comparison is strict so that a tie goes to the match's row. With state_plies 5 and a
        // last move at ply 6, 7 > 5 holds and the move's clocks are taken. Once the clocks are
        // kept again during that turn, state_plies is 7, 7 > 7 fails, and the row's newer turnUsed
        // stays.
        if (afterLastMove && afterLastMove->plies > m.state.plies)
            m.state = *afterLastMove;
    }
    return matches;
}

// Closing the match's row comes first, since that decides whether this call may settle at all.
// Then both players are read, the stakes computed from the pair, and the results written. An
// exception on the way undoes the closing too, so the match still counts as running in the
// database.
std::optional<Settlement> MatchStore::settle(const Match &match, const MatchOutcome &outcome,
                                             const QDateTime &now)
{
    return m_db.transaction([&]() -> std::optional<Settlement> {
        std::string moves;
        // The finished record keeps the moves as one text, separated by single spaces, in the form
        // a watcher gets. A match that ended before any move stores an empty text.
        for (const rules::PlayedMove &played : match.moves()) {
            if (!moves.empty())
                moves += ' ';
            moves += played.infoFor(rules::Viewer::Watcher).ToString();
        }
        // 0 stands for no winner.
        const std::int64_t winnerId = outcome.winner == PieceColor::None ? 0 : match.userIdOf(outcome.winner);
        m_db.query("UPDATE matches SET ended_at = ?2, end_type = ?3, winner_id = ?4, moves = ?5"
                   " WHERE id = ?1 AND ended_at IS NULL")
            .bindAll(match.id(), storedTime(now), int(outcome.type), winnerId, std::string_view(moves))
            .run();
        // Reads the count of the UPDATE just above, so no other write may come between them; the
        // DELETE below would replace it.
        if (m_db.changes() == 0)
            return std::nullopt; // settled before, or no such match
        // The finished record holds the moves now.
        m_db.query("DELETE FROM match_moves WHERE match_id = ?1").bind(1, match.id()).run();

        Settlement settlement;
        SideStanding standing[2];
        SettledPlayer *players[2] = {&settlement.red, &settlement.black};
        // Index 0 is Red and 1 is Black throughout, matching the order of players. Both standings
        // are needed before anything is paid, because the stakes depend on the two together.
        for (int s = 0; s < 2; ++s) {
            const std::int64_t userId = match.userIdOf(rules::colorOfIndex(s));
            auto q = m_db.query("SELECT u.elo, u.gold, EXISTS (SELECT 1 FROM bot_accounts b"
                                " WHERE b.user_id = u.id) FROM users u WHERE u.id = ?1");
            q.bind(1, userId);
            // Throwing rather than skipping the player keeps a match from being settled for one
            // side alone.
            if (!q.next())
                throw DatabaseError("settlement: no user " + std::to_string(userId));
            standing[s] = SideStanding{q.integer(0), q.integer(1), q.integer(2) != 0};
            players[s]->userId = userId;
            players[s]->bot = standing[s].bot;
            players[s]->eloBefore = standing[s].elo;
            players[s]->goldBefore = standing[s].gold;
        }
        settlement.stakes =
            computeStakes(outcome.type, outcome.winner, standing[0], standing[1], match.goldCost());

        const bool decided = outcome.winner != PieceColor::None;
        // A match can end with neither a winner nor a draw, when the type is something else. won,
        // lost and draw are then all false and no result counter moves.
        const bool draw = !decided && outcome.type == EEndType::Draw;
        const bool faceDown = match.kind() == EGameKind::CoUp;
        for (int s = 0; s < 2; ++s) {
            SettledPlayer &player = *players[s];
            player.eloAfter = player.eloBefore + settlement.stakes.eloInc[s];
            player.goldAfter = player.goldBefore + settlement.stakes.goldInc[s];
            // Written for bots as well, so a settled match has a row for both seats.
            m_db.query("INSERT INTO match_players (match_id, user_id, elo_before, elo_after, gold_before,"
                       " gold_after) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .bindAll(match.id(), player.userId, player.eloBefore, player.eloAfter, player.goldBefore,
                         player.goldAfter)
                .run();
            // A bot's account and statistics are not updated, so it enters the next match with the
            // same rating: a bot at 1150 is still at 1150, whatever its match_players row records.
            if (player.bot)
                continue;
            // Sets totals rather than adding. This relies on the values having been read earlier
            // in the same transaction.
            m_db.query("UPDATE users SET elo = ?2, gold = ?3 WHERE id = ?1")
                .bindAll(player.userId, player.eloAfter, player.goldAfter)
                .run();
            const bool won = decided && outcome.winner == rules::colorOfIndex(s);
            const bool lost = decided && !won;
            // Makes sure there is a row for the UPDATE that follows, which would otherwise change
            // nothing for a user without statistics. An existing row is kept as it is.
            m_db.query("INSERT OR IGNORE INTO user_stats (user_id) VALUES (?1)").bind(1, player.userId).run();
            // The flags bind as 0 or 1, so at most one of the six counters goes up by one; the _up
            // columns count CoUp and the others CoTuong. hi_elo never falls: with a best of 1200
            // and a new rating of 1180 it stays 1200.
            m_db.query("UPDATE user_stats SET hi_elo = MAX(hi_elo, ?2),"
                       " win = win + ?3, lose = lose + ?4, draw = draw + ?5,"
                       " win_up = win_up + ?6, lose_up = lose_up + ?7, draw_up = draw_up + ?8"
                       " WHERE user_id = ?1")
                .bindAll(player.userId, player.eloAfter, won && !faceDown, lost && !faceDown,
                         draw && !faceDown, won && faceDown, lost && faceDown, draw && faceDown)
                .run();
        }
        return settlement;
    });
}

} // namespace pavonex::server
