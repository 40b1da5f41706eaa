#pragma once

#include <cstdint>

namespace pavonex::match {

// The match enumerations shared by the board, the notation, the server's rules and the records.
// The numbers are the ones carried on the wire and in the move text.

enum class PieceRole : std::int32_t {
    General = 0,
    Advisor = 1,
    Elephant = 2,
    Horse = 3,
    Chariot = 4,
    Cannon = 5,
    Pawn = 6,
    None = 7,
};

enum class PieceColor : std::int32_t {
    Red = 0,
    Black = 1,
    None = 2,
};

// The same numbers as the game-type constants: CO_UP 0, CO_TUONG 1.
enum class EGameKind : std::int32_t {
    CoUp = 0,
    CoTuong = 1,
};

// How a match ended (the Type of the match-end notice).
enum class EEndType : std::int32_t {
    Normal = 0,
    OutOfTime = 1,
    Surrender = 2,
    Foul = 3,
    LockCheckmated = 4,
    Draw = 5,
    Failure = 6,
};

// Why a match ended in a draw, when the server says (DrawReason of NotifyMatchEnd; servers that
// do not send it leave Unsaid).
enum class EDrawReason : std::int32_t {
    Unsaid = 0,
    Agreed = 1,           // one side offered, the other accepted
    Repetition = 2,       // the same position came back too often
    NoCapture = 3,        // too many moves without a capture
    NoMatingMaterial = 4, // neither side has a piece left that could mate
};

constexpr PieceColor opposite(PieceColor color)
{
    return color == PieceColor::Red     ? PieceColor::Black
           : color == PieceColor::Black ? PieceColor::Red
                                        : PieceColor::None;
}

} // namespace pavonex::match
