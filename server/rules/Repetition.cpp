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

bool mayChase(PieceRole role)
{
    return role != PieceRole::General && role != PieceRole::Pawn && role != PieceRole::None;
}

bool isChaseTarget(Piece victim, Square at)
{
    const PieceRole role = roleOf(victim);
    if (role == PieceRole::General || role == PieceRole::None) {
        return false;
    }
    return role != PieceRole::Pawn || !onOwnSide(colorIndexOf(victim), at);
}

// Could the side whose piece was just taken on `at` legally take back there (pos is the position
// right after the capture)?
bool canRetake(Position &pos, Square at)
{
    const int side = colorIndexOf(pos.at(at)) ^ 1;
    if (!pos.isAttacked(at, colorOfIndex(side))) {
        return false;
    }
    MoveList moves;
    for (Square from = 0; from < kSquares; ++from) {
        const Piece p = pos.at(from);
        if (p == kNoPiece || colorIndexOf(p) != side) {
            continue;
        }
        moves.clear();
        pos.generatePieceMoves(from, moves);
        for (const Move m : moves) {
            if (m.to == at && pos.keepsGeneralSafe(m)) {
                return true;
            }
        }
    }
    return false;
}

// Could the victim of the capture take the attacker the same way right now (a like piece attacked
// by a like piece, each able to take the other)?
bool canTakeBack(Position &pos, Move capture)
{
    const Move back(capture.to, capture.from);
    MoveList moves;
    pos.generatePieceMoves(capture.to, moves);
    return std::find(moves.begin(), moves.end(), back) != moves.end() && pos.keepsGeneralSafe(back);
}

struct Threat
{
    Square attacker;
    Square target;
    bool operator==(const Threat &) const = default;
};

// Every threat of the side's pieces in the position, as isChasingMove counts them.
std::vector<Threat> threatsOf(Position &pos, PieceColor side)
{
    std::vector<Threat> threats;
    MoveList moves;
    for (Square from = 0; from < kSquares; ++from) {
        const Piece chaser = pos.at(from);
        if (chaser == kNoPiece || colorOf(chaser) != side || !mayChase(roleOf(chaser))) {
            continue;
        }
        moves.clear();
        pos.generatePieceMoves(from, moves);
        for (const Move m : moves) {
            const Piece victim = pos.at(m.to);
            if (victim == kNoPiece || !isChaseTarget(victim, m.to) || !pos.keepsGeneralSafe(m)) {
                continue;
            }
            if (roleOf(victim) == roleOf(chaser) && canTakeBack(pos, m)) {
                continue; // a trade on offer, which the victim's side may take
            }
            bool threatened = valueOf(roleOf(victim)) > valueOf(roleOf(chaser));
            if (!threatened) {
                pos.makeMove(m);
                threatened = !canRetake(pos, m.to);
                pos.unmakeMove();
            }
            if (threatened) {
                threats.push_back({from, m.to});
            }
        }
    }
    return threats;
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
    const int last = static_cast<int>(m_plies.size()) - 1;
    if (last < 0) {
        return result;
    }
    // Positions after ply i are keyed by m_plies[i].key; the start position by m_startKey (index -1).
    // Only positions from the latest capture or reveal on can come back.
    int earliest = -1;
    for (int i = last; i >= 0; --i) {
        if (m_plies[i].capture || m_plies[i].reveal) {
            earliest = i;
            break;
        }
    }
    const auto keyAt = [this](int i) { return i >= 0 ? m_plies[i].key : m_startKey; };
    int previous = last;
    while (--previous >= earliest && keyAt(previous) != keyAt(last)) {
    }
    if (previous < earliest) {
        return result;
    }
    // The cycle began at the first ply, going back, of the unbroken run of plies that each return to
    // the position one cycle length earlier.
    const int length = last - previous;
    int first = last;
    while (first - 1 - length >= earliest && keyAt(first - 1) == keyAt(first - 1 - length)) {
        --first;
    }
    result.occurrences = 2 + (last - first) / length;
    result.newRound = (last - first) % length == 0;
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
        anyChase[side] = anyChase[side] || (p.chase && !p.check);
    }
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
    const Piece moved = before.at(move.from);
    if (moved == kNoPiece) {
        return false;
    }
    const PieceColor side = colorOf(moved);
    Position pos = before;
    std::vector<Threat> earlier = threatsOf(pos, side);
    for (Threat &t : earlier) {
        if (t.attacker == move.from) {
            t.attacker = move.to; // the moved piece is compared with itself at its new point
        }
    }
    pos.makeMove(move);
    for (const Threat &t : threatsOf(pos, side)) {
        if (std::find(earlier.begin(), earlier.end(), t) == earlier.end()) {
            return true;
        }
    }
    return false;
}

} // namespace pavonex::rules
