#pragma once

#include "server/rules/Board.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavonex::rules {

using match::EGameKind;

// How a game stands for the side to move.
enum class GameState {
    Ongoing,
    Checkmated,     // in check with no legal move: the side to move loses
    LockCheckmated, // not in check, yet no legal move: the side to move loses as well
};

// A position of either game: the board, the side to move, and for the face-down game the true role
// of every piece still face down (known to the server only).
//
// Rules of the face-down game as this server plays them (the common rules of the game):
// - Both generals start face up; each side's other 15 pieces are shuffled face down over its own 15
//   starting points.
// - A face-down piece moves as the piece whose starting point it stands on: on a soldier point it
//   steps one forward (it is on its own side, so never sideways); on an elephant point it makes an
//   elephant's move (two points diagonally, blocked by a piece on the eye), which from the back
//   rank always stays on its own side; on an advisor point its move stays in the palace; on a
//   chariot, horse or cannon point it moves and captures as that piece, horse legs and cannon
//   screens included.
// - Its first move turns it face up on the destination, with its true role. From then on it moves
//   as its true role, except that revealed advisors and elephants are free to leave the palace and
//   to cross the river (still one and two diagonal points, the elephant's eye still blocks).
//   A revealed soldier keeps the soldier's rule: forward only until it has crossed the river, then
//   also sideways; never backwards, even when it is revealed on its own back rank.
// - Generals keep the palace and the flying-general rule. Check, mate and "no legal move loses"
//   are the same as in Xiangqi; a face-down piece gives check as the piece it moves as.
// In Xiangqi the advisors keep the palace and the elephants their own side, as usual.
class Position
{
public:
    // An empty Xiangqi board with Red to move; fill it with put() (tests, set-ups).
    Position() = default;

    static Position xiangqiStart();
    // The face-down game's start: both generals face up, every other piece face down on a starting
    // point of its own side, the true roles shuffled from the seed (the same seed, the same deal).
    static Position coUpStart(std::uint64_t seed);

    // Xiangqi positions in the usual text form: ranks from Black's back rank (rank 0) to Red's, files
    // a..i left to right, Red upper case, K A B/E N/H R C P, then the side to move "w" (or "r") or
    // "b"; any further fields are ignored. Each side needs exactly one general in its palace, and the
    // side not to move must not be in check.
    static std::optional<Position> fromFen(std::string_view fen, std::string *error = nullptr);
    // Written with K A B N R C P; face-down pieces are written as the piece they move as.
    std::string fen() const;

    EGameKind kind() const { return m_kind; }
    PieceColor sideToMove() const { return colorOfIndex(m_side); }
    Piece at(Square sq) const { return m_board[sq]; }
    // The true role of the piece on a square (face-down pieces included; None on an empty square).
    PieceRole trueRoleAt(Square sq) const;
    Square generalSquare(PieceColor color) const { return m_general[colorIndex(color)]; }
    std::uint64_t hash() const { return m_hash; }

    // Places a piece (or kNoPiece); trueRole is what a face-down piece turns into when it moves.
    // Meant for set-ups before play; it does not touch the move history.
    void put(Square sq, Piece piece, PieceRole trueRole = PieceRole::None);
    void setSideToMove(PieceColor color);
    void setKind(EGameKind kind) { m_kind = kind; }

    // Legal moves of the side to move. The non-const form leaves the position as it found it and is
    // the fast one (it tries each move on the board); the const form works on a copy.
    void generateLegalMoves(MoveList &moves);
    MoveList legalMoves() const;
    bool isLegal(Move move) const;
    // The moves the piece on a square could make by its own rules, whoever is to move and without
    // regard to its general's safety (what it attacks, for chase detection).
    void generatePieceMoves(Square from, MoveList &moves) const;

    bool inCheck() const { return generalInDanger(m_side); }
    GameState gameState() const;
    // Would the piece on the move's origin, whoever is to move, leave its own general safe by making
    // the move (the move must be one of generatePieceMoves)? A pinned piece's moves off its line do
    // not. The position is left as it was.
    bool keepsGeneralSafe(Move move);
    // Neither side can ever mate: no chariot, horse, cannon or soldier is left on the board, so
    // only generals, advisors and elephants remain, and none of those crosses the river. In the
    // face-down game a revealed advisor or elephant roams the whole board, so there only two bare
    // generals lack it.
    bool lacksMatingMaterial() const;

    // Is the square attacked by the given side's pieces (a capture there would be possible, without
    // regard to the attacker's own general)? The flying general is not an attack on ordinary squares.
    bool isAttacked(Square sq, PieceColor by) const;

    // Plays a move (it must be legal or at least pseudo-legal for the side to move) and undoes the
    // last one. A face-down piece turns face up when it moves; undo turns it back.
    void makeMove(Move move);
    void unmakeMove();

    struct PastMove
    {
        Move move;
        Piece moved;    // the piece as it stood on the origin (face down or not)
        Piece captured; // kNoPiece when nothing was captured
        PieceRole capturedTrueRole;
        std::uint64_t hashBefore;
    };
    const std::vector<PastMove> &history() const { return m_history; }

private:
    bool freePiecesWhenRevealed() const { return m_kind == EGameKind::CoUp; }
    bool generalInDanger(int colorIdx) const;
    template <bool Full>
    bool attackedBy(Square sq, int by) const;
    void generatePseudoLegal(MoveList &moves) const;
    void recomputeHash();

    std::array<Piece, kSquares> m_board{};
    std::array<PieceRole, kSquares> m_trueRole{}; // meaningful for face-down pieces only
    std::array<Square, 2> m_general{-1, -1};
    int m_side = 0;
    EGameKind m_kind = EGameKind::CoTuong;
    std::uint64_t m_hash = 0;
    std::vector<PastMove> m_history;
};

} // namespace pavonex::rules
