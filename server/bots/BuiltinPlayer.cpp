#include "server/bots/BuiltinPlayer.h"

#include <algorithm>
#include <vector>

namespace pavonex::server {
namespace {

using rules::Move;
using rules::MoveList;
using rules::Piece;
using rules::PieceColor;
using rules::PieceRole;
using rules::Square;

// Far above any material count: a full side with all pawns crossed is worth 5300 in Xiangqi.
// kInfinity lies higher still, so even a lost position beats the starting value of best.
constexpr int kMate = 100000;
constexpr int kInfinity = 1000000;
constexpr int kCaptureDepth = 4; // plies of captures followed past the full search

// Centipawns by role, General to Pawn. In the face-down game revealed advisors and elephants may go
// anywhere, which makes them worth a little more than in Xiangqi.
constexpr std::array<int, 7> kXiangqiValues{0, 200, 200, 400, 900, 450, 100};
constexpr std::array<int, 7> kFaceDownGameValues{0, 250, 250, 400, 900, 450, 100};
constexpr int kCrossedPawnBonus = 100;
// Each side's pieces besides its general, by role.
constexpr std::array<int, 7> kPiecesPerSide{0, 2, 2, 2, 2, 2, 5};

const std::array<int, 7> &valuesFor(EGameKind kind)
{
    return kind == EGameKind::CoUp ? kFaceDownGameValues : kXiangqiValues;
}

// The value tables depend on the enum order, General as 0 to Pawn as 6.
int roleIndex(PieceRole role)
{
    return static_cast<int>(role);
}

bool pawnCrossed(int colorIdx, Square sq)
{
    return !rules::onOwnSide(colorIdx, sq);
}

// Searches in place on the caller's SeenPosition, which must outlive it. Each make() needs its
// unmake() in reverse order, or the board and the face-down flags drift apart.
class Search
{
public:
    Search(SeenPosition &seen, EGameKind kind) : m_seen(seen), m_values(valuesFor(kind)) {}

    // Material of the side to move minus the other's.
    int evaluate() const
    {
        int score[2] = {0, 0};
        const rules::Position &pos = m_seen.position;
        for (Square sq = 0; sq < rules::kSquares; ++sq) {
            const Piece p = pos.at(sq);
            if (p != rules::kNoPiece)
                score[rules::colorIndexOf(p)] += valueAt(p, sq);
        }
        const int side = rules::colorIndex(pos.sideToMove());
        return score[side] - score[1 - side];
    }

    // Scores are from the side to move's point of view, so each child gets the window negated and
    // swapped and its result is negated back. Adding ply makes quick wins better: mating with the
    // first move scores 99999, with the third ply 99997.
    int negamax(int depth, int alpha, int beta, int ply)
    {
        if (depth <= 0)
            return quiesce(alpha, beta, ply, kCaptureDepth);
        MoveList moves;
        m_seen.position.generateLegalMoves(moves);
        if (moves.empty())
            return -(kMate - ply); // no legal move loses, in check or not
        return searchMoves(order(moves, false), -kInfinity, alpha, beta,
                           [&](int a, int b) { return -negamax(depth - 1, -b, -a, ply + 1); });
    }

    // Captures come first, dear victims and cheap attackers ahead, which makes cut-offs come
    // early. A 100 piece taking a 900 one gets 9000 - 10 + 1 = 8991, the reverse 1000 - 90 + 1 =
    // 911.
    std::vector<Move> order(const MoveList &moves, bool capturesOnly) const
    {
        struct Scored
        {
            Move move;
            int key;
        };
        std::vector<Scored> scored;
        scored.reserve(moves.size());
        const rules::Position &pos = m_seen.position;
        for (const Move &m : moves) {
            const Piece victim = pos.at(m.to);
            if (capturesOnly && victim == rules::kNoPiece)
                continue;
            const int key = victim == rules::kNoPiece
                                ? 0
                                : 10 * valueAt(victim, m.to) - valueAt(pos.at(m.from), m.from) / 10 + 1;
            scored.push_back({m, key});
        }
        // A stable sort keeps equal keys in the order they came, which preserves chooseMove()'s
        // shuffle.
        std::stable_sort(scored.begin(), scored.end(),
                         [](const Scored &a, const Scored &b) { return a.key > b.key; });
        std::vector<Move> out;
        out.reserve(scored.size());
        for (const Scored &s : scored)
            out.push_back(s.move);
        return out;
    }

    void make(Move m)
    {
        // Both flags are saved before they are overwritten, as they live beside the position and
        // unmakeMove() works on the position alone.
        m_undo.push_back({m_seen.faceDown[m.from], m_seen.faceDown[m.to]});
        m_seen.faceDown[m.to] = m_seen.faceDown[m.from];
        m_seen.faceDown[m.from] = false;
        m_seen.position.makeMove(m);
    }

    void unmake()
    {
        // Read before unmakeMove(), which takes this entry off the history.
        const Move m = m_seen.position.history().back().move;
        m_seen.position.unmakeMove();
        const auto [from, to] = m_undo.back();
        m_undo.pop_back();
        m_seen.faceDown[m.from] = from;
        m_seen.faceDown[m.to] = to;
    }

private:
    int valueAt(Piece p, Square sq) const
    {
        const int colorIdx = rules::colorIndexOf(p);
        // A piece face down when the search began keeps its expected worth, wherever our own lines
        // move it: the stand-in role it turns into there is no knowledge.
        if (m_seen.faceDown[sq])
            return m_seen.faceDownValue[colorIdx];
        const PieceRole role = rules::roleOf(p);
        int value = m_values[roleIndex(role)];
        if (role == PieceRole::Pawn && pawnCrossed(colorIdx, sq))
            value += kCrossedPawnBonus;
        return value;
    }

    // Follows captures only, so that the count is not taken in the middle of an exchange. Lack of
    // legal moves is tested first and still counts as a loss here.
    int quiesce(int alpha, int beta, int ply, int capturesLeft)
    {
        MoveList moves;
        m_seen.position.generateLegalMoves(moves);
        if (moves.empty())
            return -(kMate - ply);
        const int standPat = evaluate();
        if (standPat >= beta || capturesLeft == 0)
            return standPat;
        // The side to move may decline every capture, so its score starts at the standing count
        // and cannot fall below it.
        return searchMoves(order(moves, true), standPat, std::max(alpha, standPat), beta,
                           [&](int a, int b) { return -quiesce(-b, -a, ply + 1, capturesLeft - 1); });
    }

    // Tries each move with child(alpha, beta) giving its score, until one reaches beta.
    template <class Child>
    int searchMoves(const std::vector<Move> &moves, int best, int alpha, int beta, Child child)
    {
        for (const Move &m : moves) {
            make(m);
            const int score = child(alpha, beta);
            unmake();
            best = std::max(best, score);
            alpha = std::max(alpha, score);
            if (alpha >= beta)
                break;
        }
        return best;
    }

    SeenPosition &m_seen;
    const std::array<int, 7> &m_values;
    std::vector<std::pair<bool, bool>> m_undo;
};

} // namespace

// Gives nullopt for a view that cannot be searched: an unknown colour or role, a face-down piece
// where none can start, or not exactly one general a side.
std::optional<SeenPosition> seenPosition(const rules::PositionView &view, EGameKind kind)
{
    SeenPosition seen;
    seen.position.setKind(kind);
    std::array<int, 2> generals{};
    // Pieces of each colour whose role is known, to find what the face-down ones may still be.
    std::array<std::array<int, 7>, 2> known{};
    for (Square sq = 0; sq < rules::kSquares; ++sq) {
        const rules::CellView &cell = view.cells[sq];
        if (cell.color == PieceColor::None)
            continue;
        if (cell.color != PieceColor::Red && cell.color != PieceColor::Black)
            return std::nullopt;
        const int colorIdx = rules::colorIndex(cell.color);
        if (cell.faceDown) {
            // A face-down piece has never moved, so it stands on a starting point and moves as its piece.
            const PieceRole movesAs = rules::startingRoleAt(sq);
            if (movesAs == PieceRole::None || movesAs == PieceRole::General)
                return std::nullopt;
            seen.position.put(sq, rules::makePiece(cell.color, movesAs, true), movesAs);
            seen.faceDown[sq] = true;
            continue;
        }
        if (cell.role == PieceRole::None || roleIndex(cell.role) > roleIndex(PieceRole::Pawn))
            return std::nullopt;
        seen.position.put(sq, rules::makePiece(cell.color, cell.role));
        if (cell.role == PieceRole::General)
            ++generals[colorIdx];
        else
            ++known[colorIdx][roleIndex(cell.role)];
    }
    if (generals[0] != 1 || generals[1] != 1)
        return std::nullopt;
    // A captured piece of unknown role is skipped, so its role stays among those the face-down
    // pieces may have.
    for (const auto &captures : view.capturedBy) {
        for (const rules::CapturedView &c : captures) {
            if ((c.color == PieceColor::Red || c.color == PieceColor::Black) && c.role != PieceRole::None &&
                c.role != PieceRole::General && roleIndex(c.role) <= roleIndex(PieceRole::Pawn))
                ++known[rules::colorIndex(c.color)][roleIndex(c.role)];
        }
    }
    const auto &values = valuesFor(kind);
    for (int colorIdx = 0; colorIdx < 2; ++colorIdx) {
        int total = 0;
        int count = 0;
        for (int role = 1; role < 7; ++role) {
            // Average worth of the roles not yet accounted for. With nothing known in the
            // face-down game that is 5000 / 15 = 333; once a 900 piece is known it is 4100 / 14 =
            // 292. The max() guards against views with more pieces of a role than a set holds.
            const int left = std::max(0, kPiecesPerSide[role] - known[colorIdx][role]);
            total += left * values[role];
            count += left;
        }
        seen.faceDownValue[colorIdx] = count > 0 ? total / count : 0;
    }
    seen.position.setSideToMove(view.sideToMove == PieceColor::Black ? PieceColor::Black : PieceColor::Red);
    return seen;
}

// Gives nullopt both for an unusable view and when no legal move exists. The same generator state,
// view and settings lead to the same choice.
std::optional<rules::Move> BuiltinPlayer::chooseMove(const rules::PositionView &view, EGameKind kind,
                                                     const BuiltinSettings &settings)
{
    auto seen = seenPosition(view, kind);
    if (!seen)
        return std::nullopt;
    MoveList legal;
    seen->position.generateLegalMoves(legal);
    if (legal.empty())
        return std::nullopt;

    Search search(*seen, kind);
    std::vector<Move> moves(legal.begin(), legal.end());
    std::shuffle(moves.begin(), moves.end(), m_random); // equal moves come in a seeded order
    MoveList shuffled;
    for (const Move &m : moves)
        shuffled.push(m);
    moves = search.order(shuffled, false);

    const int depth = std::max(1, settings.depth);
    const int within = std::max(0, settings.pickWithin);
    std::vector<std::pair<Move, int>> scored;
    int best = -kInfinity;
    for (const Move &m : moves) {
        // Moves more than `within` below the best so far cannot be picked; searching them against
        // that bound is enough to know it.
        const int floor = best == -kInfinity ? -kInfinity : best - within - 1;
        // With best 50 and within 80 the floor is -31: a move worth -30 is still scored exactly,
        // one at -31 or less is dropped as soon as a reply proves it.
        search.make(m);
        const int score = -search.negamax(depth - 1, -kInfinity, -floor, 1);
        search.unmake();
        if (score > floor) {
            scored.emplace_back(m, score);
            best = std::max(best, score);
        }
    }
    std::vector<Move> candidates;
    // Filtered again because best may have risen since a move was kept: with within 40, a move at
    // 10 goes once another reaches 60.
    for (const auto &[m, score] : scored)
        if (score >= best - within)
            candidates.push_back(m);
    // The list cannot be empty, since the best move itself passes the filter, so size() - 1 does
    // not wrap.
    std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
    return candidates[pick(m_random)];
}

// Seen from the side to move, not from a fixed player. An unusable view gives 0, the same as equal
// material.
int BuiltinPlayer::materialBalance(const rules::PositionView &view, EGameKind kind)
{
    auto seen = seenPosition(view, kind);
    if (!seen)
        return 0;
    return Search(*seen, kind).evaluate();
}

} // namespace pavonex::server
