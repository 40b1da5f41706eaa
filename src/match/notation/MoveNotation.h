#pragma once

// The two ways the move list writes a move.
//
// The Vietnamese score-sheet form, read on the position before the move: piece letter, the file
// it stands on, the direction, then the file it reaches or the number of steps, e.g. "P2-5",
// "M8.7", "X1/1".
//   letters: Tg Tướng, S Sĩ, T Tượng, X Xe, P Pháo, M Mã, B Tốt (binh);
//   files: 1 to 9 counted from the mover's own right (Red's file 1 is X 8, Black's is X 0);
//   direction: "." forward (tiến), "/" back (thoái), "-" sideways (bình);
//   then: sideways, or a horse, elephant or advisor, the file reached; a chariot, cannon, general
//   or soldier going forward or back, the number of ranks.
// Two like pieces of one side on one file are told apart by "t" (trước, the one nearer the
// opponent) and "s" (sau) in place of the file: "Xs-2", "Pt.2". Soldiers: three on a file are
// "t", "g" (giữa), "s"; four or five get "t", "g2", "g3", ..., "s", numbered from the front;
// when soldiers stand two or more deep on more than one file, the file follows the marker ("Bt7.1").
// A face-down piece of CỜ ÚP moves as the role of its starting square, and is written as that
// role (the role it turns out to be is shown on the board).
//
// The coordinate form: the role's word and both cells, file letter a..i and rank 0..9 (rank 0
// Black's back rank), " x" and the captured role for a capture, " +" check, " #" mate:
// "Mã h9-g7", "Pháo b2-e2 xTốt +".

#include "match/notation/MoveInfo.h"

#include <QString>

#include <array>

namespace pavonex::match {

// Who stands where, as the move list follows the game from its start.
class NotationBoard
{
public:
    struct Piece
    {
        PieceRole role = PieceRole::None; // for a face-down piece, the role it moves as
        PieceColor color = PieceColor::None;
        bool faceDown = false;

        bool empty() const { return color == PieceColor::None; }
        bool operator==(const Piece &other) const = default;
    };

    // The starting position; for CỜ ÚP every piece but the generals face down.
    static NotationBoard Start(bool coUp);

    // An empty piece for a cell off the board.
    Piece at(int x, int y) const;
    void put(int x, int y, Piece piece);

    // The move in the Vietnamese form, read on this board as the position before it. A move whose
    // origin holds none of the mover's pieces is written with the role the move names; with no
    // role at all, in the coordinate form.
    QString Vietnamese(const MoveInfo &move) const;

    // Plays the move: the piece leaves its origin and stands on the destination with the move's
    // role (a role of None keeps it face down, moving as before).
    void Apply(const MoveInfo &move);

private:
    std::array<Piece, 90> cells_{};
};

// The move in the coordinate form.
QString CoordinateMoveText(const MoveInfo &move);

// The Vietnamese word of a role ("Pháo"), "Úp" for None (a face-down piece).
QString RoleWord(PieceRole role);

// The Vietnamese letter of a role ("Tg", "S", "T", "M", "X", "P", "B"), empty for None.
QString VietnameseLetter(PieceRole role);

} // namespace pavonex::match
