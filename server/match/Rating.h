#pragma once

// What a finished match is worth: the rating changes (Elo) and the gold that changes hands. Pure
// arithmetic; MatchStore applies it to the accounts in one transaction.

#include "match/notation/MatchEnums.h"

#include <cstdint>

namespace pavonex::server {

struct SideStanding
{
    std::int64_t elo = 0;
    std::int64_t gold = 0;
    bool bot = false;
};

// The changes for both sides, indexed by colour (0 Red, 1 Black).
struct MatchStakes
{
    std::int64_t eloInc[2] = {0, 0};
    std::int64_t goldInc[2] = {0, 0};
    std::int64_t goldWin = 0; // what the winner received
};

// Rules:
// - A decided game (winner Red or Black): the winner gains max(1, round(K * (1 - expected))), the
//   loser loses as much but never falls below 0. The loser pays the stake (goldCost), or all he
//   has when that is less; the winner receives what was paid. A bot neither pays nor receives nor
//   changes its rating: a human who beats a bot receives the full stake from the house.
// - A draw: each moves by round(K * (0.5 - expected)) (the lower-rated gains), no gold moves.
// - A game without a winner that is not a draw (a failure): nothing changes.
MatchStakes computeStakes(match::EEndType type, match::PieceColor winner, const SideStanding &red,
                          const SideStanding &black, std::int64_t goldCost);

} // namespace pavonex::server
