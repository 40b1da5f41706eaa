/*
 * Checks the depth, then the position, and only then prints counts, so rejected input yields
 * nothing but its error line.
 */
#include "server/rules/PerftCommand.h"

#include "server/rules/Perft.h"

namespace pavonex::rules {

int runPerftCommand(const std::string &fen, int depth, std::ostream &out)
{
    if (depth < 0 || depth > kMaxPerftDepth) {
        out << "error: depth must be 0 to " << kMaxPerftDepth << '\n';
        return 2;
    }
    std::string error;
    auto pos = Position::fromFen(fen, &error);
    if (!pos) {
        out << "error: bad position: " << error << '\n';
        return 2;
    }
    // Depth 0 has one empty sequence but no first move to list, so the total is set here instead
    // of summed.
    std::uint64_t total = 1;
    if (depth > 0) {
        total = 0;
        for (const auto &[move, nodes] : perftDivide(*pos, depth)) {
            out << engineMoveText(move) << ": " << nodes << '\n';
            total += nodes;
        }
    }
    out << total << '\n';
    return 0;
}

} // namespace pavonex::rules
