#pragma once

// A board for the notation and the board view read from a Xiangqi position in the usual text form
// (as the server sends a level's start, or an imported game records its own), with the rules' own
// reading: one reader of that text on both ends.

#include "match/notation/MoveNotation.h"

#include <optional>
#include <string>
#include <string_view>

namespace pavonex::match {

// Nothing when the rules refuse the text (no 9 x 10 board of known pieces, a general missing or
// outside its palace, no side to move...), their reason in *error when given.
std::optional<NotationBoard> ReadFenBoard(std::string_view fen, std::string *error = nullptr);

} // namespace pavonex::match
