#pragma once

#include "server/rules/Position.h"

#include <cstdint>
#include <vector>

namespace pavonex::rules {

// Repeated positions, perpetual check and perpetual chase, and the moves since the last capture.
//
// The rule this server applies (a simple form of the usual Asian rules):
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
// - `occurrences` counts how often the position has now been seen in the run since the last capture
//   or reveal (2 at the first repetition); the match decides at which count it acts.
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

// Does the move chase: after it, the moved piece attacks an opponent piece it did not attack from
// its origin, other than the general and soldiers still on their own side, and that piece is either
// not defended by its own side or worth more than the chaser (chariot 9, horse and cannon 4.5,
// advisor and elephant 2, soldier 1; a face-down piece is worth what it moves as, a face-down
// chaser what it turns into)? Pins are not looked at. `before` is the position before the
// move; the move must be pseudo-legal there.
bool isChasingMove(const Position &before, Move move);

} // namespace pavonex::rules
