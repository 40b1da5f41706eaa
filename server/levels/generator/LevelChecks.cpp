/*
 * Decides whether a position and its stated solution make a valid level, using two judges: a UCI
 * engine and an exhaustive search over the rules' own legal moves. checkLevel runs the cheap board
 * checks first, then the engine searches through EngineOracle, which turns the engine's callback
 * into a blocking call, and last the exhaustive proof for short mates. The exhaustive search
 * alternates between attacker and defender on one shared Position, which each step restores before
 * returning. Problems come back as text, and an empty optional means the level passed.
 */
#include "server/levels/generator/LevelChecks.h"

#include "server/bots/UciNotation.h"

#include <QEventLoop>

#include <algorithm>
#include <array>

namespace pavonex::levels {
namespace {

using namespace rules;

// Searches are bounded by depth so that they give the same answer on a fast and on a slow machine;
// the time is only there to end a search that has gone wrong.
constexpr std::chrono::milliseconds kSafetyTime{120000};

// The flip puts either side's palace on ranks 7 to 9. A Black advisor at (3, 0) is tested as (3,
// 9) and passes.
bool isAdvisorPoint(int colorIdx, Square sq)
{
    const int f = fileOf(sq);
    const int r = colorIdx == 0 ? rankOf(sq) : kRanks - 1 - rankOf(sq); // as seen from Red
    return (r == 9 || r == 7) ? (f == 3 || f == 5) : (r == 8 && f == 4);
}

// After the same flip, the seven points lie on ranks 5, 7 and 9, so an elephant across the river
// fails as well.
bool isElephantPoint(int colorIdx, Square sq)
{
    const int f = fileOf(sq);
    const int r = colorIdx == 0 ? rankOf(sq) : kRanks - 1 - rankOf(sq);
    return ((r == 9 || r == 5) && (f == 2 || f == 6)) || (r == 7 && (f == 0 || f == 4 || f == 8));
}

const char *roleName(PieceRole role)
{
    switch (role) {
    case PieceRole::General:
        return "general";
    case PieceRole::Advisor:
        return "advisor";
    case PieceRole::Elephant:
        return "elephant";
    case PieceRole::Horse:
        return "horse";
    case PieceRole::Chariot:
        return "chariot";
    case PieceRole::Cannon:
        return "cannon";
    case PieceRole::Pawn:
        return "soldier";
    default:
        return "piece";
    }
}

// Defender to move after the attacker's move: has it lost within the attacker's remaining moves?
bool defenceFails(Position &pos, int attackerMovesLeft);

// One mating move is enough here, while defenceFails needs all replies to lose. `moves` counts the
// move about to be made, so it must be at least 1. An attacker without a legal move gets false.
bool attackerMates(Position &pos, int moves)
{
    MoveList list;
    pos.generateLegalMoves(list);
    for (const Move m : list) {
        pos.makeMove(m);
        const bool mates = defenceFails(pos, moves - 1);
        pos.unmakeMove();
        if (mates)
            return true;
    }
    return false;
}

bool defenceFails(Position &pos, int attackerMovesLeft)
{
    MoveList list;
    pos.generateLegalMoves(list);
    if (list.empty())
        return true; // mated, or no legal move at all: the side to move loses either way
    // Must come after the empty-list test, because the attacker's last move may itself be the
    // mate. For a mate in 2 the budget handed to this method is 1 after the first move and 0 after
    // the second, where only an empty list still counts as a win.
    if (attackerMovesLeft == 0)
        return false;
    for (const Move m : list) {
        pos.makeMove(m);
        const bool mated = attackerMates(pos, attackerMovesLeft);
        pos.unmakeMove();
        if (!mated)
            return false;
    }
    return true;
}

} // namespace

// Scans the board once and reports the first problem in square order, so a position with several
// faults names just one.
std::optional<std::string> placementProblem(const Position &pos)
{
    constexpr std::array<int, 7> kMaxOfRole = {1, 2, 2, 2, 2, 2, 5}; // by PieceRole, General..Pawn
    int count[2][7] = {};
    bool soldierOnOwnFile[2][kFiles] = {};
    for (Square sq = 0; sq < kSquares; ++sq) {
        const Piece p = pos.at(sq);
        if (p == kNoPiece)
            continue;
        if (isFaceDown(p))
            return "a face-down piece in a Xiangqi position";
        const int side = colorIndexOf(p);
        const PieceRole role = roleOf(p);
        const std::string where = std::string(side == 0 ? "Red" : "Black") + " " + roleName(role) + " at (" +
                                  std::to_string(fileOf(sq)) + ", " + std::to_string(rankOf(sq)) + ")";
        if (++count[side][int(role)] > kMaxOfRole[int(role)])
            return std::string("too many pieces: ") + where;
        if (role == PieceRole::Advisor && !isAdvisorPoint(side, sq))
            return "off the palace points: " + where;
        if (role == PieceRole::Elephant && !isElephantPoint(side, sq))
            return "off the elephant points: " + where;
        if (role == PieceRole::Pawn && onOwnSide(side, sq)) {
            // Counted from the owner's side, the back rank is 9 and soldiers start on 6. A soldier
            // moves only forward before the river, so on its own side it stands on rank 6 or 5 and
            // on an even file. A Black soldier at (4, 3) gives 6 and passes; at (4, 2) it gives 7
            // and is refused.
            const int fromRed = side == 0 ? rankOf(sq) : kRanks - 1 - rankOf(sq);
            if (fromRed > 6 || fileOf(sq) % 2 != 0)
                return "a soldier where none can stand: " + where;
            if (soldierOnOwnFile[side][fileOf(sq)])
                return "two soldiers on one file of their own side: " + where;
            // Only soldiers that have not crossed are recorded, since those beyond the river can
            // step sideways and may share a file.
            soldierOnOwnFile[side][fileOf(sq)] = true;
        }
    }
    return std::nullopt;
}

// Files stay and only ranks flip: a Red piece at (3, 9) becomes a Black one at (3, 0). The result
// is dereferenced without a test, so `pos` must be a position whose mirror image the FEN reader
// accepts.
Position mirroredColours(const Position &pos)
{
    Position out;
    for (Square sq = 0; sq < kSquares; ++sq) {
        const Piece p = pos.at(sq);
        if (p != kNoPiece) {
            const PieceColor other = colorIndexOf(p) == 0 ? PieceColor::Black : PieceColor::Red;
            out.put(squareAt(fileOf(sq), kRanks - 1 - rankOf(sq)), makePiece(other, roleOf(p)));
        }
    }
    out.setSideToMove(pos.sideToMove() == PieceColor::Red ? PieceColor::Black : PieceColor::Red);
    // Read back from its text, so the generals' squares and the hash are the reader's own.
    return *Position::fromFen(out.fen());
}

// Collects all mating moves instead of stopping at the first, because checkLevel needs to see that
// there is exactly one. `moves` must be at least 1.
std::vector<Move> matingFirstMoves(Position &pos, int moves)
{
    std::vector<Move> mating;
    MoveList list;
    pos.generateLegalMoves(list);
    for (const Move m : list) {
        pos.makeMove(m);
        if (defenceFails(pos, moves - 1))
            mating.push_back(m);
        pos.unmakeMove();
    }
    return mating;
}

EngineOracle::EngineOracle(UciEngineOptions options) : m_engine(std::move(options)), m_safetyTime(kSafetyTime)
{
    m_engine.start();
}

UciAnalysis EngineOracle::run(UciSearch search)
{
    std::optional<UciAnalysis> result;
    QEventLoop loop;
    // The callback writes to locals by reference, which holds only because this function stays in
    // the loop below until the answer has arrived.
    m_engine.analyse(std::move(search), [&](UciAnalysis analysis) {
        result = std::move(analysis);
        loop.quit();
    });
    // The answer never comes inside analyse(), so the loop always runs until it does.
    loop.exec();
    return result.value_or(UciAnalysis{});
}

std::optional<int> EngineOracle::mateWithin(const std::string &fen, int moves, int depth,
                                            const std::vector<std::string> &firstMoves, std::string *bestMove)
{
    UciSearch search;
    search.fen = fen;
    search.moveTime = m_safetyTime;
    search.depth = depth;
    search.mate = moves;
    search.searchMoves = firstMoves;
    search.clearHash = true;
    const UciAnalysis found = run(std::move(search));
    // Written even when no mate is found, so callers should use it only when a value is returned.
    if (bestMove)
        *bestMove = found.bestMove.value_or("");
    // A mate longer than asked for, or a score that is zero or negative, counts as no mate.
    if (found.mateIn && *found.mateIn > 0 && *found.mateIn <= moves)
        return found.mateIn;
    return std::nullopt;
}

int searchDepthFor(int moves, const CheckLimits &limits)
{
    // A win in n moves takes n attacking moves and n - 1 replies: 3 moves need 5 plies, and a
    // slack of 8 makes the depth 13.
    return 2 * moves - 1 + limits.depthSlack;
}

std::optional<std::string> checkLevel(const Level &level, EngineOracle &engine, const CheckLimits &limits)
{
    std::string error;
    std::optional<Position> read = Position::fromFen(level.fen, &error);
    if (!read)
        return "the position does not read: " + error;
    Position pos = *read;
    if (auto problem = placementProblem(pos))
        return "the position cannot arise: " + *problem;
    if (pos.sideToMove() != PieceColor::Red)
        return std::string("Black is to move");
    if (pos.gameState() != GameState::Ongoing)
        return std::string("the game is already over");
    if (level.moves < 1)
        return "the number of moves is " + std::to_string(level.moves);
    const std::optional<Move> solution = server::fromUciMove(level.solution);
    if (!solution || !pos.isLegal(*solution))
        return "the solution " + level.solution + " is not a legal move";

    const int depth = searchDepthFor(level.moves, limits);
    const std::string moves = std::to_string(level.moves);
    // The search is limited to the solution's own first move, so a mate by some other move cannot
    // vouch for it.
    if (!engine.mateWithin(level.fen, level.moves, depth, {level.solution}))
        return "the engine finds no mate within " + moves + " moves after " + level.solution;

    if (level.kind == LevelKind::Ending) {
        int pieces = 0;
        for (Square sq = 0; sq < kSquares; ++sq)
            pieces += pos.at(sq) != kNoPiece && roleOf(pos.at(sq)) != PieceRole::General;
        if (pieces > kMaxEndingPieces)
            return "an ending with " + std::to_string(pieces) + " pieces besides the generals";
        // Endings stop here: they may have several winning first moves, so the uniqueness checks
        // below apply to mates only.
        return std::nullopt;
    }

    std::vector<std::string> others;
    for (const Move m : pos.legalMoves()) {
        if (!(m == *solution))
            others.push_back(server::toUciMove(m));
    }
    std::string other;
    // An empty move list would mean a search over all moves, which would find the solution itself
    // and report it as a rival. A position with a single legal move therefore skips this search.
    if (!others.empty() && engine.mateWithin(level.fen, level.moves, depth, others, &other))
        return "another first move mates within " + moves + " moves as well: " + other;
    if (limits.eachAlternativeAlone) {
        for (const std::string &m : others) {
            if (engine.mateWithin(level.fen, level.moves, depth, {m}))
                return "another first move mates within " + moves + " moves as well: " + m;
        }
    }
    if (level.moves <= limits.exactMateMoves) {
        const std::vector<Move> mating = matingFirstMoves(pos, level.moves);
        // Fails both when a second move mates and when the solution does not mate by our rules,
        // even though the engine said it did.
        if (mating.size() != 1 || !(mating.front() == *solution)) {
            std::string found;
            for (const Move m : mating)
                found += " " + server::toUciMove(m);
            return "by our rules the mating first moves within " + moves +
                   " are:" + (found.empty() ? " none" : found);
        }
    }
    return std::nullopt;
}

} // namespace pavonex::levels
