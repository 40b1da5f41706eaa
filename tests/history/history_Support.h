#pragma once

// Games for the history tests, played with the server's rules so every move is legal and its move
// text is the one the server would send.

#include "history/GameRecord.h"
#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"

#include <string>
#include <vector>

namespace pavonex::testsupport {

// A game of `plies` moves from the position: each side takes when it can, else plays its
// (ply * 7)-th legal move, so the game has captures and checks and is the same every run.
inline std::vector<std::string> playedGame(rules::Position position, int plies)
{
    std::vector<std::string> moves;
    for (int ply = 0; ply < plies; ++ply) {
        const rules::MoveList legal = position.legalMoves();
        if (legal.empty())
            break;
        rules::Move chosen = legal[(ply * 7) % legal.size()];
        for (const rules::Move &move : legal)
            if (position.at(move.to) != rules::kNoPiece) {
                chosen = move;
                break;
            }
        moves.push_back(rules::playMove(position, chosen)->infoFor(rules::Viewer::Watcher).ToString());
    }
    return moves;
}

inline history::GameRecord sampleRecord(int plies = 24)
{
    history::GameRecord r;
    r.matchId = 9001;
    r.gameType = 1;
    r.timeType = 2;
    r.stake = 5000;
    r.redId = 11;
    r.blackId = 22;
    r.redName = QStringLiteral("Nguyễn Hòa");
    r.blackName = QStringLiteral("Bot Tiên");
    r.viewerId = 11;
    r.started = QDateTime(QDate(2024, 5, 1), QTime(12, 30, 5), Qt::UTC);
    r.ended = QDateTime(QDate(2024, 5, 1), QTime(12, 48, 0), Qt::UTC);
    r.endType = 0;
    r.winnerId = 11;
    r.result = QStringLiteral("1-0");
    r.goldChange = 4750;
    r.eloChange = 12;
    r.moves = playedGame(rules::Position::xiangqiStart(), plies);
    return r;
}

} // namespace pavonex::testsupport
