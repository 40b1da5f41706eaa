/*
 * Judges repetition from a log of plies, and decides whether a single move chases. The verdict
 * walks the log backwards to the previous occurrence of the latest position, then weighs how each
 * side moved in the plies between the two. The check and chase flags arrive with each ply and are
 * taken as given; the chase test is a separate function that compares what the moved piece attacks
 * before and after its move. Plies must be pushed and popped in playing order, since an index in
 * the log stands for a position.
 */
#include "server/rules/Repetition.h"

#include <algorithm>

namespace pavonex::rules {
namespace {

// Values are doubled so that the 4.5 of a horse or cannon stays a whole number, 9; they serve for
// comparison only.
int valueOf(PieceRole role)
{
    switch (role) {
    case PieceRole::Chariot:
        return 18;
    case PieceRole::Horse:
    case PieceRole::Cannon:
        return 9;
    case PieceRole::Advisor:
    case PieceRole::Elephant:
        return 4;
    case PieceRole::Pawn:
        return 2;
    case PieceRole::General:
    case PieceRole::None:
        break;
    }
    return 0;
}

// Opponent squares (chase targets) the piece on `from` attacks.
std::vector<Square> targetsOf(const Position &pos, Square from)
{
    MoveList moves;
    pos.generatePieceMoves(from, moves);
    std::vector<Square> targets;
    for (const Move m : moves) {
        const Piece victim = pos.at(m.to);
        if (victim == kNoPiece || roleOf(victim) == PieceRole::General) {
            continue;
        }
        if (roleOf(victim) == PieceRole::Pawn && onOwnSide(colorIndexOf(victim), m.to)) {
            continue;
        }
        targets.push_back(m.to);
    }
    return targets;
}

} // namespace

RepetitionDetector::RepetitionDetector(std::uint64_t startKey) : m_startKey(startKey) {}

void RepetitionDetector::push(const Ply &ply)
{
    m_plies.push_back(ply);
}

void RepetitionDetector::pop()
{
    if (!m_plies.empty()) {
        m_plies.pop_back();
    }
}

int RepetitionDetector::pliesWithoutCapture() const
{
    int count = 0;
    for (auto it = m_plies.rbegin(); it != m_plies.rend() && !it->capture; ++it) {
        ++count;
    }
    return count;
}

RepetitionDetector::Verdict RepetitionDetector::verdict() const
{
    Verdict result;
    if (m_plies.empty()) {
        return result;
    }
    const int last = static_cast<int>(m_plies.size()) - 1;
    const std::uint64_t key = m_plies[last].key;
    // Positions after ply i are keyed by m_plies[i].key; the start position by m_startKey (index -1).
    int previous = -2;
    // If four quiet plies bring back the start position, last is 3, i runs 2, 1, 0, -1, and the
    // match at -1 gives occurrences = 2 and a cycle of plies 0 to 3. As -1 is a real position,
    // "not found" has to be -2.
    for (int i = last - 1; i >= -1; --i) {
        const bool irreversibleAfter = m_plies[i + 1].capture || m_plies[i + 1].reveal;
        if (irreversibleAfter) {
            break; // ply i+1 could not be undone, so positions up to i cannot come back
        }
        const std::uint64_t k = i >= 0 ? m_plies[i].key : m_startKey;
        if (k == key) {
            // Walking backwards, the first match is the nearest one and fixes the cycle; older
            // matches only raise the count.
            if (previous == -2) {
                previous = i;
            }
            ++result.occurrences;
        }
    }
    if (previous == -2) {
        return result;
    }
    bool allCheck[2] = {true, true};
    bool allForcing[2] = {true, true};
    bool anyChase[2] = {false, false};
    bool moved[2] = {false, false};
    for (int i = previous + 1; i <= last; ++i) {
        const Ply &p = m_plies[i];
        const int side = colorIndex(p.mover);
        moved[side] = true;
        allCheck[side] = allCheck[side] && p.check;
        allForcing[side] = allForcing[side] && (p.check || p.chase);
        // A ply that both checks and chases counts as a check here.
        anyChase[side] = anyChase[side] || (p.chase && !p.check);
    }
    // The "all" flags start true, so a side without a ply in the cycle would otherwise pass as
    // forcing.
    for (int s = 0; s < 2; ++s) {
        allCheck[s] = allCheck[s] && moved[s];
        allForcing[s] = allForcing[s] && moved[s];
    }
    result.kind = Kind::Repetition;
    if (allCheck[0] != allCheck[1]) {
        result.kind = Kind::PerpetualCheck;
        result.culprit = allCheck[0] ? PieceColor::Red : PieceColor::Black;
        return result;
    }
    // Here neither side checks perpetually, or both do (then neither counts as chasing).
    const bool chasing[2] = {allForcing[0] && anyChase[0] && !allCheck[0],
                             allForcing[1] && anyChase[1] && !allCheck[1]};
    if (chasing[0] != chasing[1]) {
        result.kind = Kind::PerpetualChase;
        result.culprit = chasing[0] ? PieceColor::Red : PieceColor::Black;
    }
    return result;
}

bool isChasingMove(const Position &before, Move move)
{
    const Piece chaser = before.at(move.from);
    if (chaser == kNoPiece) {
        return false;
    }
    const std::vector<Square> earlier = targetsOf(before, move.from);
    Position after = before;
    after.makeMove(move);
    // Read after makeMove, when a face-down chaser already shows its true role.
    const int chaserValue = valueOf(roleOf(after.at(move.to)));
    for (const Square t : targetsOf(after, move.to)) {
        if (std::find(earlier.begin(), earlier.end(), t) != earlier.end()) {
            continue;
        }
        const Piece victim = after.at(t);
        const bool defended = after.isAttacked(t, colorOf(victim));
        // A horse attacking a defended chariot chases (18 > 9); a horse attacking a defended
        // cannon does not (9 > 9 is false).
        if (!defended || valueOf(roleOf(victim)) > chaserValue) {
            return true;
        }
    }
    return false;
}

} // namespace pavonex::rules
