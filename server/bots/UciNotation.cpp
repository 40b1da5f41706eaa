/*
 * Translates between board moves and engine move text, one square at a time. Both directions flip
 * the rank with kRanks, so with ten ranks Y 7 is written as rank 3 and read back as Y 7.
 */
#include "server/bots/UciNotation.h"

namespace pavonex::server {
namespace {

void appendSquare(std::string &out, rules::Square sq)
{
    out += static_cast<char>('a' + rules::fileOf(sq));
    out += std::to_string(rules::kRanks - rules::rankOf(sq));
}

// Reads one square at text[pos...], advancing pos; no square when it is not one.
std::optional<rules::Square> readSquare(std::string_view text, std::size_t &pos)
{
    if (pos >= text.size() || text[pos] < 'a' || text[pos] > 'i')
        return std::nullopt;
    const int file = text[pos++] - 'a';
    int rank = 0;
    int digits = 0;
    // Stops at two digits, so in "a10a8" the rank is 10 and reading goes on at the second "a".
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 2) {
        rank = rank * 10 + (text[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || rank < 1 || rank > rules::kRanks)
        return std::nullopt;
    return rules::squareAt(file, rules::kRanks - rank);
}

} // namespace

std::string toUciMove(rules::Move move)
{
    std::string out;
    appendSquare(out, move.from);
    appendSquare(out, move.to);
    return out;
}

std::optional<rules::Move> fromUciMove(std::string_view text)
{
    std::size_t pos = 0;
    const auto from = readSquare(text, pos);
    const auto to = from ? readSquare(text, pos) : std::nullopt;
    // Text left over after the second square refuses the whole move, as does a move that stays on
    // its square.
    if (!to || pos != text.size() || *from == *to)
        return std::nullopt;
    return rules::Move(*from, *to);
}

} // namespace pavonex::server
