#pragma once

#include "match/notation/MatchEnums.h"
#include "net/records/MatchRecords.h"

#include <array>
#include <cstdint>

namespace pavonex::rules {

using match::PieceColor;
using match::PieceRole;
using net::ChessCoordinate;

// The 9 x 10 board as 90 squares, square = rank * 9 + file, with the absolute coordinates of the
// wire: file X 0..8, rank Y 0..9, rank 0 Black's back rank, rank 9 Red's. Red advances towards rank 0.
constexpr int kFiles = 9;
constexpr int kRanks = 10;
constexpr int kSquares = kFiles * kRanks;

using Square = int;

constexpr Square squareAt(int file, int rank)
{
    return rank * kFiles + file;
}
constexpr int fileOf(Square sq)
{
    return sq % kFiles;
}
constexpr int rankOf(Square sq)
{
    return sq / kFiles;
}
constexpr bool onBoard(int file, int rank)
{
    return file >= 0 && file < kFiles && rank >= 0 && rank < kRanks;
}
inline ChessCoordinate coordinateOf(Square sq)
{
    return ChessCoordinate(static_cast<std::int8_t>(fileOf(sq)), static_cast<std::int8_t>(rankOf(sq)));
}
inline bool onBoard(const ChessCoordinate &c)
{
    return onBoard(c.X, c.Y);
}
inline Square squareOf(const ChessCoordinate &c)
{
    return squareAt(c.X, c.Y);
}

// Colour as an index 0 (Red) / 1 (Black), the form the tables use.
constexpr int colorIndex(PieceColor c)
{
    return c == PieceColor::Black ? 1 : 0;
}
constexpr PieceColor colorOfIndex(int index)
{
    return index == 0 ? PieceColor::Red : PieceColor::Black;
}

// Own half of the board: Red ranks 5..9, Black ranks 0..4.
constexpr bool onOwnSide(int colorIdx, Square sq)
{
    return colorIdx == 0 ? rankOf(sq) >= 5 : rankOf(sq) <= 4;
}
constexpr bool inPalace(int colorIdx, Square sq)
{
    const int f = fileOf(sq);
    const int r = rankOf(sq);
    return f >= 3 && f <= 5 && (colorIdx == 0 ? r >= 7 : r <= 2);
}

// A piece in one byte: bits 0-2 hold role + 1 (so 0 is an empty square), bit 3 is set for Black and
// bit 4 for a face-down piece. The role bits are the role the piece moves as: for a face-down piece
// that is the role of the starting point it stands on; its true role is kept by the position.
using Piece = std::uint8_t;
constexpr Piece kNoPiece = 0;
constexpr Piece kBlackBit = 0x08;
constexpr Piece kFaceDownBit = 0x10;
constexpr int kPieceCodes = 32;

constexpr Piece makePiece(PieceColor color, PieceRole role, bool faceDown = false)
{
    return static_cast<Piece>((static_cast<int>(role) + 1) | (color == PieceColor::Black ? kBlackBit : 0) |
                              (faceDown ? kFaceDownBit : 0));
}
constexpr PieceRole roleOf(Piece p)
{
    return p == kNoPiece ? PieceRole::None : static_cast<PieceRole>((p & 7) - 1);
}
constexpr int colorIndexOf(Piece p)
{
    return (p >> 3) & 1;
}
constexpr PieceColor colorOf(Piece p)
{
    return p == kNoPiece ? PieceColor::None : colorOfIndex(colorIndexOf(p));
}
constexpr bool isFaceDown(Piece p)
{
    return (p & kFaceDownBit) != 0;
}
// Role and colour bits only, to compare a square against "a Black cannon" whatever its face.
constexpr Piece kindOf(Piece p)
{
    return static_cast<Piece>(p & 0x0F);
}

// The role of every starting point, for both games (Black's mirror Red's); None elsewhere.
PieceRole startingRoleAt(Square sq);

// A move from one square to another; the rules decide what it means.
struct Move
{
    std::uint8_t from = 0;
    std::uint8_t to = 0;

    constexpr Move() = default;
    constexpr Move(Square f, Square t) : from(static_cast<std::uint8_t>(f)), to(static_cast<std::uint8_t>(t))
    {}
    constexpr bool operator==(const Move &) const = default;
};

// Pieces a side starts with; no position of either game holds more.
constexpr int kPiecesPerSide = 16;
// Enough for any position with at most kPiecesPerSide pieces a side, whatever their roles: a
// chariot or cannon reaches at most 17 squares, a general 4 (positions of real games stay
// below 120).
constexpr int kMaxMoves = (kPiecesPerSide - 1) * 17 + 4;

class MoveList
{
public:
    void push(Move m) { m_moves[m_size++] = m; }
    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }
    const Move &operator[](int i) const { return m_moves[i]; }
    const Move *begin() const { return m_moves.data(); }
    const Move *end() const { return m_moves.data() + m_size; }

private:
    std::array<Move, kMaxMoves> m_moves;
    int m_size = 0;
};

} // namespace pavonex::rules
