/*
 * Counts legal move sequences by walking the move tree depth first on one shared position. Each
 * makeMove is paired with an unmakeMove before the next sibling, which is what brings the caller's
 * position back unchanged.
 */
#include "server/rules/Perft.h"

namespace pavonex::rules {

std::uint64_t perft(Position &pos, int depth)
{
    if (depth <= 0) {
        return 1;
    }
    MoveList moves;
    pos.generateLegalMoves(moves);
    if (depth == 1) {
        // The generated moves are already legal, so their number is the leaf count and the last
        // ply need not be played.
        return static_cast<std::uint64_t>(moves.size());
    }
    std::uint64_t nodes = 0;
    for (const Move m : moves) {
        pos.makeMove(m);
        nodes += perft(pos, depth - 1);
        pos.unmakeMove();
    }
    return nodes;
}

std::vector<std::pair<Move, std::uint64_t>> perftDivide(Position &pos, int depth)
{
    std::vector<std::pair<Move, std::uint64_t>> result;
    if (depth <= 0) {
        return result;
    }
    MoveList moves;
    pos.generateLegalMoves(moves);
    for (const Move m : moves) {
        pos.makeMove(m);
        result.emplace_back(m, perft(pos, depth - 1));
        pos.unmakeMove();
    }
    return result;
}

std::string engineMoveText(Move move)
{
    const auto square = [](Square sq) {
        // Square 70 is file 7, rank 7, and becomes "h" and 10 - 7 = 3.
        return std::string(1, static_cast<char>('a' + fileOf(sq))) + std::to_string(kRanks - rankOf(sq));
    };
    return square(move.from) + square(move.to);
}

} // namespace pavonex::rules
