#pragma once

// The board as one player of a match knows it, kept from the server's move texts alone: the start of
// the game (every piece but the generals face down in the face-down game), then each reported move.
// A piece turns face up with the role the move text names; a captured face-down piece keeps its role
// only when this player took it, as the server tells it to the capturer alone.

#include "match/notation/MoveInfo.h"
#include "server/rules/PlayedMove.h"

#include <string>

namespace pavonex::bot {

using match::EGameKind;
using match::PieceColor;

class ClientBoard
{
public:
    ClientBoard(EGameKind kind, PieceColor me);

    // Applies one reported move; false (the board unchanged, why in error) when the move does not
    // fit the board: not the side to move, no piece of that side on the origin, or off the board.
    bool apply(const match::MoveInfo &move, std::string *error = nullptr);

    const rules::PositionView &view() const { return m_view; }
    EGameKind kind() const { return m_kind; }
    PieceColor me() const { return m_me; }
    PieceColor sideToMove() const { return m_view.sideToMove; }
    int plies() const { return m_plies; }

private:
    EGameKind m_kind;
    PieceColor m_me;
    rules::PositionView m_view;
    int m_plies = 0;
};

} // namespace pavonex::bot
