#pragma once

// Finds the endgame levels: plays games of a strong engine side against a weak, partly random one
// by our rules, and looks at the positions along them.
// - Mates: wherever the strong side's search reports a mate in 1 to 5, the position (colours
//   exchanged when Black is to move, so Red always mates) is a candidate; it is kept when it passes
//   the level checks (the solution mates, no other first move does), in the shortest mate the
//   engine finds. One mate is taken from a game at most, so no two levels are steps of one line.
// - Endings: a position of the middle of a game with most pieces taken off (the strong side keeps
//   one to three attackers and maybe its guards, the other side a few defenders); kept when the
//   engine proves a mate longer than the mate levels' and within the ending limit. The level
//   allows a few moves beyond the engine's shortest win.
// Searches are bounded by depth and the randomness comes from the seed, so a seed gives the same
// levels again with the same engine.

#include "server/levels/generator/LevelChecks.h"
#include "server/levels/generator/LevelFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pavonex::levels {

struct GeneratorOptions
{
    std::uint64_t seed = 1;
    // Levels wanted of each mate length (index 0: mate in 1) and of endings.
    std::vector<int> matesWanted = {10, 12, 12, 7, 7};
    int endingsWanted = 15;
    // Longest win an ending may take by the engine, and the room beyond it a level allows.
    int endingMaxMoves = 12;
    int endingExtraMoves = 2;
    // Games to play at most before giving up on the numbers wanted.
    int maxGames = 2000;
    // Depth of the strong side's moves.
    int playDepth = 7;
    // The committed data's checks, and each other first move searched alone besides, so a level it
    // keeps passes there.
    CheckLimits limits{.depthSlack = kLevelCheckLimits.depthSlack,
                       .exactMateMoves = kLevelCheckLimits.exactMateMoves,
                       .eachAlternativeAlone = true};
};

// Progress lines for the person running the generator.
using GeneratorLog = std::function<void(const std::string &line)>;

// The levels, numbered in order of difficulty: mates by length, then endings by length.
std::vector<Level> generateLevels(const GeneratorOptions &options, EngineOracle &engine,
                                  const GeneratorLog &log);

// "Thế cờ tàn: Xe Tốt thắng Sĩ Tượng": the attacking pieces Red keeps (its guards left out) against
// all Black keeps.
std::string endingTitle(const rules::Position &pos);

} // namespace pavonex::levels
