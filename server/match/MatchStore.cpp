#include "server/match/MatchStore.h"

#include "server/game/UserStore.h"

#include <string>

namespace pavonex::server {

MatchStore::MatchStore(Database &db) : m_db(db)
{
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
                 });
}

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

std::optional<std::int64_t> MatchStore::goldOf(std::int64_t userId)
{
    auto q = m_db.query("SELECT gold FROM users WHERE id = ?1");
    q.bind(1, userId);
    if (!q.next())
        return std::nullopt;
    return q.integer(0);
}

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
    return q.next();
}

std::int64_t MatchStore::recordStart(EGameKind kind, std::int32_t timeType, const MatchPlayer &player1,
                                     const MatchPlayer &player2, std::int64_t redPlayerId,
                                     std::int64_t goldCost, const QDateTime &now)
{
    m_db.query("INSERT INTO matches (game_type, time_type, player1_id, player2_id, red_player_id, gold_cost,"
               " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(int(kind), timeType, player1.userId, player2.userId, redPlayerId, goldCost, storedTime(now))
        .run();
    return m_db.lastInsertId();
}

std::optional<Settlement> MatchStore::settle(const Match &match, const MatchOutcome &outcome,
                                             const QDateTime &now)
{
    return m_db.transaction([&]() -> std::optional<Settlement> {
        std::string moves;
        for (const rules::PlayedMove &played : match.moves()) {
            if (!moves.empty())
                moves += ' ';
            moves += played.infoFor(rules::Viewer::Watcher).ToString();
        }
        const std::int64_t winnerId = outcome.winner == PieceColor::None ? 0 : match.userIdOf(outcome.winner);
        m_db.query("UPDATE matches SET ended_at = ?2, end_type = ?3, winner_id = ?4, moves = ?5"
                   " WHERE id = ?1 AND ended_at IS NULL")
            .bindAll(match.id(), storedTime(now), int(outcome.type), winnerId, std::string_view(moves))
            .run();
        if (m_db.changes() == 0)
            return std::nullopt; // settled before, or no such match

        Settlement settlement;
        SideStanding standing[2];
        SettledPlayer *players[2] = {&settlement.red, &settlement.black};
        for (int s = 0; s < 2; ++s) {
            const std::int64_t userId = match.userIdOf(rules::colorOfIndex(s));
            auto q = m_db.query("SELECT u.elo, u.gold, EXISTS (SELECT 1 FROM bot_accounts b"
                                " WHERE b.user_id = u.id) FROM users u WHERE u.id = ?1");
            q.bind(1, userId);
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
        const bool draw = !decided && outcome.type == EEndType::Draw;
        const bool faceDown = match.kind() == EGameKind::CoUp;
        for (int s = 0; s < 2; ++s) {
            SettledPlayer &player = *players[s];
            player.eloAfter = player.eloBefore + settlement.stakes.eloInc[s];
            player.goldAfter = player.goldBefore + settlement.stakes.goldInc[s];
            m_db.query("INSERT INTO match_players (match_id, user_id, elo_before, elo_after, gold_before,"
                       " gold_after) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .bindAll(match.id(), player.userId, player.eloBefore, player.eloAfter, player.goldBefore,
                         player.goldAfter)
                .run();
            if (player.bot)
                continue;
            m_db.query("UPDATE users SET elo = ?2, gold = ?3 WHERE id = ?1")
                .bindAll(player.userId, player.eloAfter, player.goldAfter)
                .run();
            const bool won = decided && outcome.winner == rules::colorOfIndex(s);
            const bool lost = decided && !won;
            m_db.query("INSERT OR IGNORE INTO user_stats (user_id) VALUES (?1)").bind(1, player.userId).run();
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
