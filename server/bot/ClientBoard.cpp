/*
 * Replays a match on one player's view of the board: the constructor lays out the start for the
 * game kind, and apply() then takes the reported moves one by one, in the order played. Every
 * check comes before the first write, so a refusal leaves view, captures and ply count alone.
 */
#include "server/bot/ClientBoard.h"

namespace pavonex::bot {

ClientBoard::ClientBoard(EGameKind kind, PieceColor me) : m_kind(kind), m_me(me)
{
    // Any deal shows the same to a player: face-down pieces show their colour only.
    const rules::Position start =
        kind == EGameKind::CoUp ? rules::Position::coUpStart(0) : rules::Position::xiangqiStart();
    m_view = rules::viewOf(start, rules::viewerOf(me));
}

bool ClientBoard::apply(const match::MoveInfo &move, std::string *error)
{
    auto refuse = [&](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    if (!rules::onBoard(move.FromCoord) || !rules::onBoard(move.ToCoord))
        return refuse("a square off the board");
    // A move reported twice in a row is caught here, because the first report passed the turn on.
    if (move.Color != m_view.sideToMove)
        return refuse("a move of the side not to move");
    const rules::Square from = rules::squareOf(move.FromCoord);
    const rules::Square to = rules::squareOf(move.ToCoord);
    rules::CellView moved = m_view.cells[from];
    if (moved.color != move.Color)
        return refuse("no piece of the mover on the origin");
    const rules::CellView victim = m_view.cells[to];
    // A move onto its own square ends here too: the victim is then the mover itself.
    if (victim.color == move.Color)
        return refuse("a capture of an own piece");
    // A face-up piece may come without a role and then keeps the one already shown.
    if (move.MovedRole != match::PieceRole::None)
        moved.role = move.MovedRole;
    else if (moved.faceDown)
        return refuse("a face-down piece moved without its role");
    moved.faceDown = false;

    if (victim.color != PieceColor::None) {
        const bool known = !victim.faceDown || move.Color == m_me;
        // A face-up victim's role was on view anyway, so the move text is read only for a
        // face-down one.
        const match::PieceRole role =
            victim.faceDown ? (known ? move.CapturedRole : match::PieceRole::None) : victim.role;
        m_view.capturedBy[rules::colorIndex(move.Color)].push_back(
            rules::CapturedView{victim.color, role, victim.faceDown});
    }
    m_view.cells[to] = moved;
    m_view.cells[from] = rules::CellView{};
    m_view.sideToMove = match::opposite(move.Color);
    ++m_plies;
    return true;
}

} // namespace pavonex::bot
