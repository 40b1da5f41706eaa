#include "server/rules/Position.h"

#include <random>
#include <vector>

namespace pavonex::rules {
namespace {

// A uniform index below n from the generator; mt19937_64's output is fixed by the standard and the
// rejection step is ours, so a seed deals the same pieces on every platform and library.
std::size_t uniformBelow(std::mt19937_64 &rng, std::size_t n)
{
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    std::uint64_t value = rng();
    while (value >= limit) {
        value = rng();
    }
    return static_cast<std::size_t>(value % n);
}

} // namespace

Position Position::coUpStart(std::uint64_t seed)
{
    Position pos = xiangqiStart();
    pos.m_kind = EGameKind::CoUp;
    std::mt19937_64 rng(seed);
    for (const PieceColor color : {PieceColor::Red, PieceColor::Black}) {
        std::vector<Square> points;
        std::vector<PieceRole> roles;
        for (Square sq = 0; sq < kSquares; ++sq) {
            const Piece p = pos.at(sq);
            if (p != kNoPiece && colorOf(p) == color && roleOf(p) != PieceRole::General) {
                points.push_back(sq);
                roles.push_back(roleOf(p));
            }
        }
        for (std::size_t i = roles.size(); i > 1; --i) {
            std::swap(roles[i - 1], roles[uniformBelow(rng, i)]);
        }
        for (std::size_t i = 0; i < points.size(); ++i) {
            pos.put(points[i], makePiece(color, startingRoleAt(points[i]), true), roles[i]);
        }
    }
    return pos;
}

} // namespace pavonex::rules
