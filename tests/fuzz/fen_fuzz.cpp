// Positions in the usual text form, as the perft command and test set-ups read them, and the move
// generator on whatever such a text can set up (any number of pieces of a kind, pieces on points
// no game reaches).
//
// Properties: a position that reads writes a text that reads as the same position; every legal
// move can be played and undone, giving back the same position; a position without legal moves is
// over and one with moves is not.

#include "FuzzSupport.h"

#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"

#include <string>

using namespace pavonex;
using namespace pavonex::rules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    std::optional<Position> pos = Position::fromFen(text, &error);
    if (!pos) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    const std::string fen = pos->fen();
    const auto again = Position::fromFen(fen);
    FUZZ_CHECK(again && again->fen() == fen && again->hash() == pos->hash());

    MoveList moves;
    pos->generateLegalMoves(moves);
    FUZZ_CHECK(moves.size() <= kMaxMoves);
    FUZZ_CHECK(moves.empty() == (pos->gameState() != GameState::Ongoing));
    const std::uint64_t hash = pos->hash();
    for (const Move move : moves) {
        FUZZ_CHECK(pos->isLegal(move));
        Position played = *pos;
        FUZZ_CHECK(playMove(played, move).has_value());
        pos->makeMove(move);
        (void)pos->gameState();
        pos->unmakeMove();
        FUZZ_CHECK(pos->hash() == hash);
    }
    FUZZ_CHECK(pos->fen() == fen);
    for (Square sq = 0; sq < kSquares; ++sq)
        (void)legalDestinations(*pos, coordinateOf(sq));
    return 0;
}
