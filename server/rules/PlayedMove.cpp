/*
 * Plays moves on a Position and cuts what the server knows down to what one viewer may see.
 * playMove checks a move, records both squares, plays it and then reads check and mate from the
 * new position. infoFor turns that record into one viewer's move text, and viewOf builds the view
 * of a whole position from the board and the move history. Both tell the true role of a piece
 * captured face down to its capturer alone.
 */
#include "server/rules/PlayedMove.h"

#include <algorithm>

namespace pavonex::rules {

match::MoveInfo PlayedMove::infoFor(Viewer viewer) const
{
    match::MoveInfo info;
    info.Color = color;
    info.FromCoord = coordinateOf(move.from);
    info.ToCoord = coordinateOf(move.to);
    info.MovedRole = movedRole;
    const bool capturerKnows = viewer == viewerOf(color);
    info.CapturedRole = capturedFaceDown && !capturerKnows ? capturedShownRole : capturedRole;
    info.IsCapturedHidden = capturedFaceDown;
    info.IsCheck = check;
    info.IsCheckMated = checkmate;
    info.IsLockCheckmated = lockCheckmate;
    return info;
}

std::optional<PlayedMove> playMove(Position &pos, Move move, MoveList *legalAfter)
{
    if (!pos.isLegal(move)) {
        return std::nullopt;
    }
    PlayedMove played;
    played.move = move;
    played.color = pos.sideToMove();
    // Both squares are read before makeMove, which empties the first, overwrites the second and
    // turns a face-down mover up.
    const Piece moved = pos.at(move.from);
    const Piece captured = pos.at(move.to);
    played.movedRole = pos.trueRoleAt(move.from);
    played.movedWasFaceDown = isFaceDown(moved);
    if (captured != kNoPiece) {
        played.capturedRole = pos.trueRoleAt(move.to);
        played.capturedShownRole = roleOf(captured);
        played.capturedFaceDown = isFaceDown(captured);
    }
    pos.makeMove(move);
    // The turn has passed, so the legal moves are the opponent's: having none is checkmate with
    // check and lockCheckmate without it.
    played.check = pos.inCheck();
    const MoveList legal = pos.legalMoves();
    played.checkmate = legal.empty() && played.check;
    played.lockCheckmate = legal.empty() && !played.check;
    if (legalAfter)
        *legalAfter = legal;
    return played;
}

std::optional<Move> moveBetween(ChessCoordinate from, ChessCoordinate to)
{
    if (!onBoard(from) || !onBoard(to)) {
        return std::nullopt;
    }
    return Move(squareOf(from), squareOf(to));
}

std::vector<ChessCoordinate> legalDestinations(const Position &pos, ChessCoordinate from)
{
    std::vector<ChessCoordinate> result;
    if (!onBoard(from)) {
        return result;
    }
    const Square sq = squareOf(from);
    for (const Move m : pos.legalMoves()) {
        if (m.from == sq) {
            result.push_back(coordinateOf(m.to));
        }
    }
    return result;
}

PositionView viewOf(const Position &pos, Viewer viewer)
{
    PositionView view;
    view.sideToMove = pos.sideToMove();
    for (Square sq = 0; sq < kSquares; ++sq) {
        const Piece p = pos.at(sq);
        if (p != kNoPiece) {
            view.cells[sq] = CellView{colorOf(p), isFaceDown(p) ? PieceRole::None : roleOf(p), isFaceDown(p)};
        }
    }
    for (const Position::PastMove &past : pos.history()) {
        if (past.captured == kNoPiece) {
            continue;
        }
        const PieceColor capturer = colorOf(past.moved);
        // A piece taken face up is known to every viewer; one taken face down gives role None to a
        // watcher and to the side that lost it.
        const bool known = !isFaceDown(past.captured) || viewer == viewerOf(capturer);
        view.capturedBy[colorIndex(capturer)].push_back(
            CapturedView{colorOf(past.captured), known ? past.capturedTrueRole : PieceRole::None,
                         isFaceDown(past.captured)});
    }
    return view;
}

} // namespace pavonex::rules
