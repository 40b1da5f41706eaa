#pragma once

// The checks every endgame level passes, shared by the generator (which keeps only positions that
// pass them) and by the test of the committed data (which runs them again on every level):
// - the position reads and is one that can arise by our rules, with Red to move;
// - a mate level's solution mates within its moves by the engine's search, and no other first move
//   does (for the shortest mates this is also proved exhaustively by our own rules, so a position
//   where the engine's rules and ours disagree cannot slip in);
// - an ending's solution keeps a mate within its moves by the engine's search, with few pieces left.

#include "server/bots/UciEngine.h"
#include "server/levels/generator/LevelFile.h"
#include "server/rules/Position.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::levels {

using server::UciAnalysis;
using server::UciEngine;
using server::UciEngineOptions;
using server::UciSearch;

// What the FEN reader lets through but no game reaches: more pieces of a role than a side starts
// with, advisors off their palace points, elephants off their own side's points, soldiers behind
// their starting rank or two on one file of their own side. No value when the placement is fine.
std::optional<std::string> placementProblem(const rules::Position &pos);

// The same position with the colours exchanged: ranks mirrored, Red's pieces Black's and the other
// way round, the other side to move. A won position for Black becomes the same win for Red.
rules::Position mirroredColours(const rules::Position &pos);

// Exhaustive by our rules: the first moves of the side to move after which every defence is mated
// (or left without a legal move) within `moves` moves of the attacker. Fast for one or two moves.
std::vector<rules::Move> matingFirstMoves(rules::Position &pos, int moves);

// Pieces besides the generals that an ending may keep on the board.
constexpr int kMaxEndingPieces = 6;

// The engine as a plain function: each search waits (in a local event loop) for its answer.
class EngineOracle
{
public:
    explicit EngineOracle(UciEngineOptions options = {});
    // False when no engine program is installed.
    bool available() const { return !m_engine.program().isEmpty(); }
    UciAnalysis run(UciSearch search);
    // The shortest mate for the side to move the engine finds within `moves` moves and the search
    // depth, looking at the given first moves only (all when empty); no value when it finds none.
    std::optional<int> mateWithin(const std::string &fen, int moves, int depth,
                                  const std::vector<std::string> &firstMoves = {},
                                  std::string *bestMove = nullptr);

private:
    UciEngine m_engine;
    std::chrono::milliseconds m_safetyTime;
};

struct CheckLimits
{
    // Search depth in plies beyond the 2 * moves - 1 a mate needs at least.
    int depthSlack = 6;
    // Mates of up to this many moves are proved by our rules as well.
    int exactMateMoves = 2;
    // Besides one search over all other first moves, search each of them on its own: slower, and
    // it finds the odd second mate the shared search overlooks.
    bool eachAlternativeAlone = false;
};

// The limits of the committed data's checks. Every search starts from an empty hash table, so with
// these limits the same engine gives the same answers wherever the checks run.
constexpr CheckLimits kLevelCheckLimits{.depthSlack = 8, .exactMateMoves = 2};

// The engine's search depth for a win of the given number of moves.
int searchDepthFor(int moves, const CheckLimits &limits);

// What is wrong with a level by the checks above; no value when it passes them.
std::optional<std::string> checkLevel(const Level &level, EngineOracle &engine, const CheckLimits &limits);

} // namespace pavonex::levels
