#pragma once

#include <ostream>
#include <string>

namespace pavonex::rules {

// The server's perft option: parses a Xiangqi position, prints one "move: count" line per first
// move (engine coordinates) and then the total node count alone on the last line. Returns 0, or
// 2 after an "error: ..." line when the position or the depth cannot be used.
constexpr int kMaxPerftDepth = 8;
int runPerftCommand(const std::string &fen, int depth, std::ostream &out);

} // namespace pavonex::rules
