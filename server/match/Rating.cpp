/*
 * Turns a match result and both sides' standings into rating and gold changes, leaving the
 * standings untouched. A decided game is settled first and returns; after that any end but a draw
 * returns zeros, and a draw changes ratings alone. Both paths take their expected score from the
 * same Elo curve.
 */
#include "server/match/Rating.h"

#include "server/match/MatchRules.h"

#include <algorithm>
#include <cmath>

namespace pavonex::server {

namespace {

double expectedScore(std::int64_t own, std::int64_t opponent)
{
    // Equal ratings give 0.5; an opponent 400 points higher gives 1 / (1 + 10), about 0.09. The
    // two sides' values add up to 1.
    return 1.0 / (1.0 + std::pow(10.0, double(opponent - own) / 400.0));
}

} // namespace

MatchStakes computeStakes(match::EEndType type, match::PieceColor winner, const SideStanding &red,
                          const SideStanding &black, std::int64_t goldCost)
{
    MatchStakes stakes;
    const SideStanding *sides[2] = {&red, &black};
    if (winner == match::PieceColor::Red || winner == match::PieceColor::Black) {
        const int w = winner == match::PieceColor::Red ? 0 : 1;
        const int l = 1 - w;
        const double expected = expectedScore(sides[w]->elo, sides[l]->elo);
        const std::int64_t gain = std::max<std::int64_t>(1, std::llround(kEloFactor * (1.0 - expected)));
        if (!sides[w]->bot)
            stakes.eloInc[w] = gain;
        if (!sides[l]->bot)
            stakes.eloInc[l] = -std::min(gain, std::max<std::int64_t>(0, sides[l]->elo));
        const std::int64_t stake = std::max<std::int64_t>(0, goldCost);
        const std::int64_t paid =
            sides[l]->bot ? stake : std::min(stake, std::max<std::int64_t>(0, sides[l]->gold));
        if (!sides[l]->bot)
            stakes.goldInc[l] = -paid;
        if (!sides[w]->bot) {
            stakes.goldInc[w] = paid;
            stakes.goldWin = paid;
        }
        return stakes;
    }
    if (type != match::EEndType::Draw)
        return stakes;
    for (int s = 0; s < 2; ++s) {
        if (sides[s]->bot)
            continue;
        const double expected = expectedScore(sides[s]->elo, sides[1 - s]->elo);
        const std::int64_t change = std::llround(kEloFactor * (0.5 - expected));
        // The loss is capped at the rating held: a change of -5 at a rating of 3 becomes max(-5,
        // -3) = -3.
        stakes.eloInc[s] = std::max(change, -std::max<std::int64_t>(0, sides[s]->elo));
    }
    return stakes;
}

} // namespace pavonex::server
