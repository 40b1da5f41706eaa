#pragma once

// The server's own small player: a few plies of alpha-beta on material, for the face-down game (no
// engine knows it) and for Xiangqi when no engine is at hand.
//
// It plays from a PositionView, the position as its side may know it: the true role of a face-down
// piece is never part of its input. A face-down piece is worth what the pieces of its colour not yet
// seen are worth on average (from the pieces face up on the board and the captures it knows).

#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace pavonex::server {

using match::EGameKind;

// A position to search, made from a view. Face-down pieces stand on their starting points and move as
// the piece of that point; their stand-in true role is that same role, which the search uses only
// for pieces it moves in its own lines, never as knowledge.
struct SeenPosition
{
    rules::Position position;
    std::array<bool, rules::kSquares> faceDown{};
    std::array<int, 2> faceDownValue{}; // expected value of a face-down piece, by colour index
};

// No position when the view cannot be played from (a general missing).
std::optional<SeenPosition> seenPosition(const rules::PositionView &view, EGameKind kind);

struct BuiltinSettings
{
    int depth = 2;      // plies of full search; captures are followed a few plies further
    int pickWithin = 0; // centipawns below the best score a move may be and still be picked
};

class BuiltinPlayer
{
public:
    explicit BuiltinPlayer(std::uint64_t seed = 0) : m_random(seed) {}

    // A legal move for the side to move of the view, or no move when it has none.
    std::optional<rules::Move> chooseMove(const rules::PositionView &view, EGameKind kind,
                                          const BuiltinSettings &settings);

    // The material balance as the side to move sees it (centipawns, positive: ahead).
    static int materialBalance(const rules::PositionView &view, EGameKind kind);

private:
    std::mt19937_64 m_random;
};

} // namespace pavonex::server
