#pragma once

#include "server/rules/Position.h"

#include <cstdint>
#include <vector>

namespace pavonex::rules {

// Repeated positions, perpetual check and perpetual chase, and the moves since the last capture.
//
// The rule this server applies (the usual Asian rules in a simple form):
// - After every move the match feeds one ply: the position key after it, the mover, whether it gave
//   check, whether it chased (see isChasingMove), whether it captured, and whether it turned a piece
//   face up. Captures and reveals can never be undone, so a repetition is looked for only among the
//   plies since the last one of them.
// - A repetition is the position after the latest ply (same board, same side to move) having occurred
//   before. The cycle is the plies since its previous occurrence. In that cycle:
//   - a side all of whose moves gave check, facing a side that did not check on every move, is
//     checking perpetually: PerpetualCheck, that side is the culprit (the match warns it with
//     "NOTIFY_FOUL" and after repeated warnings ends the match with a foul);
//   - otherwise a side all of whose moves gave check or chased, at least one of them a chase, facing
//     a side that did not, is chasing perpetually: PerpetualChase ("NOTIFY_REPEAT_THREAT");
//   - otherwise (nobody forces, or both do) it is a plain Repetition with no culprit.
// - Each cycle is counted on its own. A cycle goes on while every ply returns to the position one
//   cycle length earlier; a ply that does not (a new position, or a repetition of another length)
//   ends it, and the next repetition starts a new one. `occurrences` is how often the latest
//   position has been seen in the current cycle (2 at its first repetition), and `newRound` tells
//   that this ply raised it: the cycle has just gone round once more, the moment the match acts on.
//   So an idle repetition before a perpetual check leaves the check's count alone.
// - The quiet counter: `pliesWithoutCapture` counts plies since the last capture (reveals do not reset
//   it). kDrawWarningPlies is 50 moves of each side, the point of the first "NOTIFY_DRAW_WARNING".
class RepetitionDetector
{
public:
    static constexpr int kDrawWarningPlies = 100;

    struct Ply
    {
        std::uint64_t key = 0;
        PieceColor mover = PieceColor::Red;
        bool check = false;
        bool chase = false;
        bool capture = false;
        bool reveal = false;
    };

    enum class Kind { None, Repetition, PerpetualCheck, PerpetualChase };
    struct Verdict
    {
        Kind kind = Kind::None;
        PieceColor culprit = PieceColor::None;
        int occurrences = 1;
        bool newRound = false;
        bool operator==(const Verdict &) const = default;
    };

    // The key of the position before the first ply (the start of the match or of a resumed record).
    explicit RepetitionDetector(std::uint64_t startKey = 0);

    void push(const Ply &ply);
    // Takes back the latest ply (a take-back or a rejected move); nothing happens when there is none.
    void pop();

    // The verdict for the position after the latest ply.
    Verdict verdict() const;
    int pliesWithoutCapture() const;
    int plies() const { return static_cast<int>(m_plies.size()); }

private:
    std::uint64_t m_startKey;
    std::vector<Ply> m_plies;
};

// Does the move chase? After it, some piece of the mover threatens an opponent piece that it did
// not threaten before the move: the moved piece from its new point, or a piece whose line the move
// opened or whose cannon screen it made. A threat, as the usual Asian rules count it:
// - the threatening piece is a chariot, horse, cannon, advisor or elephant; generals and soldiers
//   may attack freely, their attacks never count;
// - the threatened piece is neither the general (that is check) nor a soldier on its own side;
// - the capture would be legal: a pinned piece, whose capture would expose its own general, does not
//   threaten;
// - the threatened piece is not defended: after the capture its side could not legally take back
//   on that point (a pinned defender, or a general stepping into an attack, does not defend). A
//   defended piece is still threatened by a piece worth less (chariot 9, horse and cannon 4.5,
//   advisor and elephant 2): a horse or cannon on a chariot, an advisor or elephant on a chariot,
//   horse or cannon;
// - it is not an offered trade: a piece attacked by one of its own kind that could legally take the
//   attacker at once is not threatened.
// A face-down piece counts as what it moves as (a moved piece is face up after the move). The same
// victim need not be threatened on every move of a cycle. `before` is the position before the move;
// the move must be legal there.
bool isChasingMove(const Position &before, Move move);

} // namespace pavonex::rules
