#pragma once

// Moves as a UCI Xiangqi engine writes them: files "a".."i" for X 0..8, ranks "1".."10" counted from
// Red's back rank, so rank 1 is Y 9 and rank 10 is Y 0. "h3e3" is Red's cannon from (7, 7) to (4, 7).

#include "server/rules/Board.h"

#include <optional>
#include <string>
#include <string_view>

namespace pavonex::server {

std::string toUciMove(rules::Move move);
// The move of a text such as "h3e3" or "a10a8"; no move for anything else ("(none)", "0000", junk).
std::optional<rules::Move> fromUciMove(std::string_view text);

} // namespace pavonex::server
