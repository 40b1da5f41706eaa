#pragma once

#include "server/rules/Position.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pavonex::rules {

// The number of move sequences of the given length from the position (leaf nodes of the legal move
// tree); 1 at depth 0. The position is left as it was.
std::uint64_t perft(Position &pos, int depth);

// The same count split by first move, in the order the moves are generated.
std::vector<std::pair<Move, std::uint64_t>> perftDivide(Position &pos, int depth);

// A move in the engines' coordinate text: files a..i, ranks 1..10 counted from Red's back rank
// ("h3e3" is Red's right cannon to the centre in the start position).
std::string engineMoveText(Move move);

} // namespace pavonex::rules
