/*
 * Reads the piece placement of a position text into a board, walking it once with x as the file
 * and y as the rank. Any break in the shape or unknown letter gives nothing, so a caller never
 * gets a half-filled board.
 */
#include "levels/LevelPosition.h"

#include <cctype>

namespace pavonex::levels {

using match::PieceColor;
using match::PieceRole;

namespace {

std::optional<PieceRole> roleOf(char letter)
{
    // The cast keeps a negative char out of tolower, where it would be undefined behaviour.
    switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'k':
        return PieceRole::General;
    case 'a':
        return PieceRole::Advisor;
    case 'b':
    case 'e':
        return PieceRole::Elephant;
    case 'n':
    case 'h':
        return PieceRole::Horse;
    case 'r':
        return PieceRole::Chariot;
    case 'c':
        return PieceRole::Cannon;
    case 'p':
        return PieceRole::Pawn;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<match::NotationBoard> ReadLevelPosition(std::string_view fen)
{
    constexpr int kFiles = 9;
    constexpr int kRanks = 10;
    match::NotationBoard board;
    // Only the part before the first space counts; without a space, find gives npos and the whole
    // text is taken.
    const std::string_view placement = fen.substr(0, fen.find(' '));
    int x = 0;
    int y = 0;
    for (const char c : placement) {
        if (c == '/') {
            if (x != kFiles)
                return std::nullopt;
            ++y;
            x = 0;
            continue;
        }
        if (y >= kRanks)
            return std::nullopt;
        if (c >= '1' && c <= '9') {
            x += c - '0';
        } else if (const auto role = roleOf(c)) {
            if (x >= kFiles)
                return std::nullopt;
            const PieceColor color =
                std::isupper(static_cast<unsigned char>(c)) ? PieceColor::Red : PieceColor::Black;
            board.put(x, y, {*role, color, false});
            ++x;
        } else {
            return std::nullopt;
        }
        // Catches a digit that runs past the rank: 5 files and then a 6 make 11.
        if (x > kFiles)
            return std::nullopt;
    }
    if (y != kRanks - 1 || x != kFiles)
        return std::nullopt;
    return board;
}

} // namespace pavonex::levels
