#pragma once

#include "match/notation/MoveInfo.h"
#include "server/rules/Position.h"

#include <array>
#include <optional>
#include <vector>

namespace pavonex::rules {

// Who is looking at a match: one of the players, or a watcher.
enum class Viewer { Red, Black, Watcher };

constexpr Viewer viewerOf(PieceColor color)
{
    return color == PieceColor::Red     ? Viewer::Red
           : color == PieceColor::Black ? Viewer::Black
                                        : Viewer::Watcher;
}

// Everything the server knows about one move once it is played, and the move text each viewer gets.
struct PlayedMove
{
    Move move;
    PieceColor color = PieceColor::None;
    PieceRole movedRole = PieceRole::None; // true role; a face-down piece is revealed by moving
    bool movedWasFaceDown = false;
    PieceRole capturedRole = PieceRole::None;      // true role, None when nothing was captured
    PieceRole capturedShownRole = PieceRole::None; // the role the captured piece moved as
    bool capturedFaceDown = false;
    bool check = false;
    bool checkmate = false;
    bool lockCheckmate = false; // the opponent has no legal move without being in check

    // The move text for a viewer. The moved piece's true role is told to everyone (the piece is
    // face up now). A captured face-down piece's true role is told to the capturer alone; everyone
    // else gets the role it moved as (the role of its starting point, which they could see anyway)
    // with the face-down flag, so their trays show a face-down piece and learn nothing new.
    match::MoveInfo infoFor(Viewer viewer) const;
};

// Plays a legal move and reports it; no move when the move is not legal for the side to move.
// The legal moves of the position it leads to are made to tell a mate; given legalAfter, they are
// kept there for whoever answers that position's requests next.
std::optional<PlayedMove> playMove(Position &pos, Move move, MoveList *legalAfter = nullptr);

// A move between two cells, or no move when either cell is off the board.
std::optional<Move> moveBetween(ChessCoordinate from, ChessCoordinate to);

// The legal destinations of the piece on a cell (none when the cell is empty, off the board or not
// the side to move's), for the legal-move answer of a tapped piece.
std::vector<ChessCoordinate> legalDestinations(const Position &pos, ChessCoordinate from);

// One cell as a client sees it: face-down pieces show their colour only.
struct CellView
{
    PieceColor color = PieceColor::None;
    PieceRole role = PieceRole::None;
    bool faceDown = false;
    bool operator==(const CellView &) const = default;
};

// A piece taken so far, as one viewer knows it (role None for a face-down piece someone else took).
struct CapturedView
{
    PieceColor color = PieceColor::None; // colour of the captured piece
    PieceRole role = PieceRole::None;
    bool faceDown = false;
    bool operator==(const CapturedView &) const = default;
};

// The position as a viewer may know it: no true role of a face-down piece on the board (nobody,
// not even its owner, knows it), and of the captured face-down pieces only the ones the viewer took.
struct PositionView
{
    std::array<CellView, kSquares> cells{};
    PieceColor sideToMove = PieceColor::Red;
    std::array<std::vector<CapturedView>, 2> capturedBy; // index 0: taken by Red, 1: taken by Black
};

PositionView viewOf(const Position &pos, Viewer viewer);

} // namespace pavonex::rules
