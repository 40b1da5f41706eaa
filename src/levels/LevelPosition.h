#pragma once

// The position a level starts from, read from the text the server sends with the level (ranks
// from Black's back rank down to Red's, files left to right, a digit for that many empty points,
// upper case for Red: K general, A advisor, B or E elephant, N or H horse, R chariot, C cannon,
// P pawn).

#include "match/notation/MoveNotation.h"

#include <optional>
#include <string_view>

namespace pavonex::levels {

// Nothing when the text is no 9 x 10 board of known pieces.
std::optional<match::NotationBoard> ReadLevelPosition(std::string_view fen);

} // namespace pavonex::levels
