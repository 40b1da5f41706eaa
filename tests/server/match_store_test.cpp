// What a running match's rows give back after a restart: its moves in order, and the clocks and draw
// offer kept last, whether they were kept with a move or on their own (an offer, a sweep of the
// clocks) after it, and from the rows an older server left.

#include "server/game/CoreSchema.h"
#include "server/game/UserStore.h"
#include "server/match/MatchStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace pavonex;
using namespace pavonex::server;

namespace {

// A state told apart from the others by its Red clock alone.
MatchState stateWith(std::int64_t redLeftMs, int plies, match::PieceColor offerBy = match::PieceColor::None)
{
    MatchState state;
    state.totalAtTurnStart = {redLeftMs, 600000 - redLeftMs};
    state.turnUsed = redLeftMs % 1000;
    state.drawOfferBy = offerBy;
    state.lastOfferPly = {offerBy == match::PieceColor::Red ? plies : -1, -1};
    state.plies = plies;
    return state;
}

struct Write
{
    enum Kind { Move, States, OlderServersMove } kind;
    std::int64_t redLeftMs; // the state written (an older server's move writes its clocks on the match)
};

} // namespace

TEST(MatchStore, TheClocksKeptLastComeBackWithTheMoves)
{
    struct Case
    {
        const char *name;
        std::vector<Write> writes;
        std::int64_t expectedRedLeftMs;
    };
    const Case cases[] = {
        {"no move yet", {}, 500000},
        {"a move after the start", {{Write::Move, 490000}}, 490000},
        {"moves one after another",
         {{Write::Move, 490000}, {Write::Move, 480000}, {Write::Move, 470000}},
         470000},
        {"an offer after a move", {{Write::Move, 490000}, {Write::States, 489000}}, 489000},
        {"a sweep, then a move",
         {{Write::Move, 490000}, {Write::States, 485000}, {Write::Move, 470000}},
         470000},
        {"an older server's moves",
         {{Write::OlderServersMove, 490000}, {Write::OlderServersMove, 480000}},
         480000},
        {"an older server's move, then ours",
         {{Write::OlderServersMove, 490000}, {Write::Move, 470000}},
         470000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Database db(dir.filePath(QStringLiteral("server.db")));
        migrateCoreSchema(db);
        UserStore users(db, 1000);
        MatchStore store(db);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        MatchPlayer red, black;
        red.userId = users.createGuest(now);
        black.userId = users.createGuest(now);
        const std::int64_t id = store.recordStart(EGameKind::CoTuong, 0, red, black, red.userId, 100, 1,
                                                  std::nullopt, stateWith(500000, 0), now);

        std::vector<rules::Move> moves;
        for (const Write &w : c.writes) {
            const int ply = int(moves.size());
            const rules::Move move(rules::Square(ply), rules::Square(ply + 10));
            switch (w.kind) {
            case Write::Move:
                moves.push_back(move);
                store.recordMove(id, ply, move, stateWith(w.redLeftMs, ply + 1, match::PieceColor::Red));
                break;
            case Write::States:
                store.recordStates({{id, stateWith(w.redLeftMs, ply)}});
                break;
            case Write::OlderServersMove:
                moves.push_back(move);
                db.query("INSERT INTO match_moves (match_id, ply, from_square, to_square) VALUES (?1, ?2, "
                         "?3, ?4)")
                    .bindAll(id, ply, int(move.from), int(move.to))
                    .run();
                db.query("UPDATE matches SET red_left_ms = ?2, state_plies = 0 WHERE id = ?1")
                    .bindAll(id, w.redLeftMs)
                    .run();
                break;
            }
        }

        const std::vector<StoredMatch> running = store.unfinished();
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0].moves, moves);
        EXPECT_EQ(running[0].state.totalAtTurnStart[0], c.expectedRedLeftMs);
        if (!c.writes.empty() && c.writes.back().kind == Write::Move) {
            // Everything else kept with the move comes back with it too.
            const MatchState kept = stateWith(c.expectedRedLeftMs, int(moves.size()), match::PieceColor::Red);
            EXPECT_EQ(running[0].state.totalAtTurnStart, kept.totalAtTurnStart);
            EXPECT_EQ(running[0].state.turnUsed, kept.turnUsed);
            EXPECT_EQ(running[0].state.drawOfferBy, kept.drawOfferBy);
            EXPECT_EQ(running[0].state.lastOfferPly, kept.lastOfferPly);
        }
    }
}
