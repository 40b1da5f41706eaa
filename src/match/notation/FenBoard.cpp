/*
 * Copies a position into the notation's board square by square, keeping role, colour and the
 * face-down mark; a text the rules refuse returns before any board is built, so no half-filled one
 * comes out.
 */
#include "match/notation/FenBoard.h"

#include "server/rules/Position.h"

namespace pavonex::match {

std::optional<NotationBoard> ReadFenBoard(std::string_view fen, std::string *error)
{
    const std::optional<rules::Position> position = rules::Position::fromFen(fen, error);
    if (!position)
        return std::nullopt;
    NotationBoard board;
    for (rules::Square sq = 0; sq < rules::kSquares; ++sq) {
        const rules::Piece piece = position->at(sq);
        if (piece != rules::kNoPiece)
            board.put(rules::fileOf(sq), rules::rankOf(sq),
                      {rules::roleOf(piece), rules::colorOf(piece), rules::isFaceDown(piece)});
    }
    return board;
}

} // namespace pavonex::match
