/*
 * Plays lopsided engine games and harvests endgame levels from them. For each game generateLevels
 * seeds a random stream, playGame records the positions and the mates its strong side saw, and
 * Ladder takes at most one mate and one ending from the result. Ladder confirms candidates with
 * the engine and checkLevel, drops repeated placements, and sorts and numbers the levels at the
 * end. One stream serves a whole game and then its endings, so adding or moving a random draw
 * changes the levels a seed produces.
 */
#include "server/levels/generator/LevelGenerator.h"

#include "server/bots/UciNotation.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace pavonex::levels {
namespace {

using namespace rules;

constexpr int kMaxPlies = 200;
// Two random plies for each side, so games diverge even where the engine would repeat its choice.
constexpr int kRandomOpeningPlies = 4;
// A quick look at a reduced position before the long mate search: at least this much ahead.
constexpr int kDecisiveCentipawns = 500;
constexpr int kQuickDepth = 10;
constexpr int kEndingAttempts = 6;

// `mateIn` is the length reported while playing, which mateLevel treats as an upper limit and
// tries to shorten.
struct Candidate
{
    std::string fen; // Red to move
    int mateIn = 0;
};

// `positions` keep the colours as played, while the FENs in `mates` are already turned to Red to
// move. `strongSide` is a colour index, 0 for Red.
struct Game
{
    std::vector<Position> positions; // before each ply
    std::vector<Candidate> mates;
    int strongSide = 0;
};

// The position in its normal form: Red to move.
Position redToMove(const Position &pos)
{
    return pos.sideToMove() == PieceColor::Red ? pos : mirroredColours(pos);
}

// Only the board part of the FEN counts when looking for repeats, so two texts that differ just in
// their later fields are the same placement.
std::string placementOf(const std::string &fen)
{
    return fen.substr(0, fen.find(' '));
}

Game playGame(std::mt19937_64 &rng, EngineOracle &engine, const GeneratorOptions &options)
{
    Game game;
    game.strongSide = int(rng() % 2);
    Position pos = Position::xiangqiStart();
    for (int ply = 0; ply < kMaxPlies; ++ply) {
        const MoveList legal = pos.legalMoves();
        if (legal.empty() || pos.lacksMatingMaterial())
            break;
        // Stored before the move is made, so positions[i] is the board before ply i, and the
        // position that ends the game is not in the list.
        game.positions.push_back(pos);
        const int side = colorIndex(pos.sideToMove());
        std::optional<Move> move;
        if (ply >= kRandomOpeningPlies) {
            const bool strong = side == game.strongSide;
            // The weak side plays half its moves at random and the rest by a one-ply search.
            if (strong || rng() % 2 == 0) {
                UciSearch search;
                search.fen = pos.fen();
                search.depth = strong ? options.playDepth : 1;
                search.moveTime = std::chrono::seconds(60);
                const UciAnalysis a = engine.run(search);
                if (a.bestMove)
                    move = server::fromUciMove(*a.bestMove);
                // Only lengths the ladder has a place for are kept: with three entries in
                // matesWanted, a mate in 4 is passed over.
                if (strong && a.mateIn && *a.mateIn >= 1 && *a.mateIn <= int(options.matesWanted.size()))
                    game.mates.push_back({redToMove(pos).fen(), *a.mateIn});
            }
        }
        // Covers the random opening, the weak side's random half and an engine answer that is
        // absent or not legal here. The list was found non-empty above, so the remainder is
        // defined.
        if (!move || !pos.isLegal(*move))
            move = legal[int(rng() % std::uint64_t(legal.size()))];
        pos.makeMove(*move);
    }
    return game;
}

int legalMoveCount(const std::string &fen)
{
    return Position::fromFen(fen)->legalMoves().size();
}

int piecesBesidesGenerals(const Position &pos)
{
    int n = 0;
    for (Square sq = 0; sq < kSquares; ++sq)
        n += pos.at(sq) != kNoPiece && roleOf(pos.at(sq)) != PieceRole::General;
    return n;
}

// The game's middle with most pieces taken off: the strong side keeps its general, one to three of
// its attackers and each guard with even odds; the other side its general and up to three of its
// pieces, guards more likely than attackers.
std::optional<Position> reducedPosition(const Game &game, std::mt19937_64 &rng)
{
    const int n = int(game.positions.size());
    if (n < 30)
        return std::nullopt;
    // Skips the first 20 plies and the last 5. With 30 positions the index runs from 20 to 24,
    // with 100 from 20 to 94; the minimum of 30 keeps the divisor positive.
    const Position &from = game.positions[20 + int(rng() % std::uint64_t(n - 25))];
    std::vector<Square> attackers, guards, defenders;
    for (Square sq = 0; sq < kSquares; ++sq) {
        const Piece p = from.at(sq);
        if (p == kNoPiece || roleOf(p) == PieceRole::General)
            continue;
        const bool guard = roleOf(p) == PieceRole::Advisor || roleOf(p) == PieceRole::Elephant;
        if (colorIndexOf(p) == game.strongSide)
            (guard ? guards : attackers).push_back(sq);
        else
            defenders.push_back(sq);
    }
    if (attackers.empty())
        return std::nullopt;
    std::shuffle(attackers.begin(), attackers.end(), rng);
    std::shuffle(defenders.begin(), defenders.end(), rng);
    // Moves guards to the front while keeping the shuffled order inside both groups, so the cut
    // below prefers guards but still picks them at random.
    std::stable_partition(defenders.begin(), defenders.end(), [&](Square sq) {
        const PieceRole r = roleOf(from.at(sq));
        return r == PieceRole::Advisor || r == PieceRole::Elephant;
    });
    std::vector<Square> keep;
    const int attackersKept = 1 + int(rng() % 3);
    for (int i = 0; i < attackersKept && i < int(attackers.size()); ++i)
        keep.push_back(attackers[i]);
    for (Square sq : guards) {
        if (rng() % 2 == 0)
            keep.push_back(sq);
    }
    const int defendersKept = int(rng() % 4);
    for (int i = 0; i < defendersKept && i < int(defenders.size()); ++i)
        keep.push_back(defenders[i]);
    // Three attackers, four guards and three defenders could add up to 10. Too large a draw is
    // dropped rather than trimmed, and takeEnding tries again.
    if (int(keep.size()) > kMaxEndingPieces)
        return std::nullopt;

    Position reduced;
    for (int c = 0; c < 2; ++c) {
        const Square g = from.generalSquare(colorOfIndex(c));
        reduced.put(g, from.at(g));
    }
    for (Square sq : keep)
        reduced.put(sq, from.at(sq));
    // The strong side is given the move whoever was to play in the game, so after redToMove below
    // the attacker is Red, as endingTitle assumes.
    reduced.setSideToMove(colorOfIndex(game.strongSide));
    // The reader refuses a board where the side not to move is in check (or the generals face).
    std::optional<Position> read = Position::fromFen(reduced.fen());
    // The read must be tested first, since the other two conditions dereference it.
    if (!read || read->gameState() != GameState::Ongoing || placementProblem(*read))
        return std::nullopt;
    return redToMove(*read);
}

std::string mateTitle(int moves)
{
    return "Chiếu bí " + std::to_string(moves) + " nước";
}

// Collects accepted levels until the wanted counts are reached. Mates are grouped by length, with
// m_mates[0] holding mates in 1, and endings are kept apart so that levels() can put them last.
class Ladder
{
public:
    Ladder(const GeneratorOptions &options, EngineOracle &engine, const GeneratorLog &log)
        : m_options(options), m_engine(engine), m_log(log), m_mates(options.matesWanted.size())
    {}

    // A length with nothing wanted counts as filled, because mateWanted is false for it from the
    // start.
    bool full() const
    {
        for (std::size_t i = 0; i < m_mates.size(); ++i) {
            if (!mateWanted(int(i) + 1))
                continue;
            return false;
        }
        return int(m_endings.size()) >= m_options.endingsWanted;
    }

    // The range tests come first because they guard the two index accesses after them.
    bool mateWanted(int moves) const
    {
        return moves >= 1 && moves <= int(m_mates.size()) &&
               int(m_mates[moves - 1].size()) < m_options.matesWanted[moves - 1];
    }

    // Takes at most one of the game's mates: the longest one wanted that passes.
    void takeMate(const Game &game)
    {
        std::vector<Candidate> mates = game.mates;
        // Being stable, the sort leaves mates of equal length in the order the game produced them.
        std::stable_sort(mates.begin(), mates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.mateIn > b.mateIn; });
        for (const Candidate &c : mates) {
            // Cheap tests before any engine search. They use the reported length, so mateLevel has
            // to ask mateWanted again once it knows the real one.
            if (!mateWanted(c.mateIn) || m_seen.count(placementOf(c.fen)))
                continue;
            if (std::optional<Level> level = mateLevel(c)) {
                m_seen.insert(placementOf(level->fen));
                m_log("mate in " + std::to_string(level->moves) + ": " + level->fen + " " + level->solution);
                // Filed under the confirmed length, not the candidate's: a reported mate in 3 that
                // turns out to take 2 goes into m_mates[1]. The log line above must come first,
                // because this move empties the level.
                m_mates[level->moves - 1].push_back(std::move(*level));
                return;
            }
        }
    }

    void takeEnding(const Game &game, std::mt19937_64 &rng)
    {
        if (int(m_endings.size()) >= m_options.endingsWanted)
            return;
        for (int attempt = 0; attempt < kEndingAttempts; ++attempt) {
            const std::optional<Position> pos = reducedPosition(game, rng);
            if (!pos)
                continue;
            const std::string fen = pos->fen();
            const std::string title = endingTitle(*pos);
            // Looking up a new title creates it with a count of 0. At most two endings may share a
            // title, which keeps one kind of material from filling the ladder.
            if (m_seen.count(placementOf(fen)) || m_titles[title] >= 2)
                continue;
            if (std::optional<Level> level = endingLevel(fen, title)) {
                m_seen.insert(placementOf(fen));
                ++m_titles[title];
                m_log("ending in " + std::to_string(level->moves) + ": " + title + " " + fen);
                m_endings.push_back(std::move(*level));
                return;
            }
        }
    }

    std::vector<Level> levels() const
    {
        std::vector<Level> all;
        // Takes the group by value, so sorting it leaves the stored order untouched.
        for (std::vector<Level> group : m_mates) {
            // Within one length: fewer first moves to choose from first.
            std::stable_sort(group.begin(), group.end(), [](const Level &a, const Level &b) {
                // The FEN breaks ties, so levels with equally many first moves are ordered by
                // their text and not by when they were found.
                return std::pair(legalMoveCount(a.fen), a.fen) < std::pair(legalMoveCount(b.fen), b.fen);
            });
            all.insert(all.end(), group.begin(), group.end());
        }
        std::vector<Level> endings = m_endings;
        std::stable_sort(endings.begin(), endings.end(), [](const Level &a, const Level &b) {
            return std::pair(a.moves, a.fen) < std::pair(b.moves, b.fen);
        });
        all.insert(all.end(), endings.begin(), endings.end());
        // Numbers run through mates and endings alike, starting at 1. They are given last, because
        // until now each level carries 0.
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i].number = int(i) + 1;
        return all;
    }

    std::string tally() const
    {
        std::string out;
        for (std::size_t i = 0; i < m_mates.size(); ++i)
            out += "mate" + std::to_string(i + 1) + "=" + std::to_string(m_mates[i].size()) + " ";
        return out + "endings=" + std::to_string(m_endings.size());
    }

private:
    std::optional<Level> mateLevel(const Candidate &c)
    {
        const CheckLimits &limits = m_options.limits;
        // The shortest mate the engine finds: a candidate's own score may be a longer way.
        int moves = 0;
        std::string best;
        // Tries lengths upwards and stops at the first that works. Each search overwrites `best`,
        // so on success it holds the first move of the shortest mate found. A reported 3 that is
        // really 2 is searched for 1 and 2 only.
        for (int n = 1; n <= c.mateIn && moves == 0; ++n) {
            if (m_engine.mateWithin(c.fen, n, searchDepthFor(n, limits), {}, &best))
                moves = n;
        }
        if (moves == 0 || !mateWanted(moves))
            return std::nullopt;
        Level level{0, mateTitle(moves), LevelKind::Mate, moves, c.fen, best};
        // A value here is the description of a problem, so it means rejection.
        if (checkLevel(level, m_engine, limits))
            return std::nullopt;
        return level;
    }

    std::optional<Level> endingLevel(const std::string &fen, const std::string &title)
    {
        UciSearch quick;
        quick.fen = fen;
        quick.depth = kQuickDepth;
        quick.moveTime = std::chrono::seconds(60);
        const UciAnalysis first = m_engine.run(quick);
        // The scores are seen from the side to move, which is Red, so only a positive mate or a
        // lead for Red lets the costly search go ahead.
        const bool decisive = (first.mateIn && *first.mateIn > 0) ||
                              (first.centipawns && *first.centipawns >= kDecisiveCentipawns);
        if (!decisive)
            return std::nullopt;
        std::string best;
        const int maxMoves = m_options.endingMaxMoves;
        const std::optional<int> mate =
            m_engine.mateWithin(fen, maxMoves, searchDepthFor(maxMoves, m_options.limits), {}, &best);
        // Longer than every mate level, so the ladder keeps rising.
        if (!mate || *mate <= int(m_mates.size()))
            return std::nullopt;
        // The allowance is the mate found plus the extra moves, so the winner need not play the
        // shortest line: a mate in 7 with 2 extra gives 9. checkLevel then searches with this
        // larger number.
        Level level{0, title, LevelKind::Ending, *mate + m_options.endingExtraMoves, fen, best};
        if (checkLevel(level, m_engine, m_options.limits))
            return std::nullopt;
        return level;
    }

    // These three are references to the arguments of generateLevels, so a Ladder must not outlive
    // that call.
    const GeneratorOptions &m_options;
    EngineOracle &m_engine;
    const GeneratorLog &m_log;
    std::vector<std::vector<Level>> m_mates;
    std::vector<Level> m_endings;
    // Shared by mates and endings, so a placement used for one cannot return as the other.
    std::set<std::string> m_seen;
    std::map<std::string, int> m_titles;
};

} // namespace

// Counts pieces by role and names Red as the winner, leaving out Red's guards but listing Black's.
// A chariot and two horses against two advisors gives "Thế cờ tàn: Xe hai Mã thắng hai Sĩ"; three
// soldiers would read "3 Tốt".
std::string endingTitle(const Position &pos)
{
    // In the order players name material: the strongest piece first.
    static const std::vector<std::pair<PieceRole, const char *>> kNames = {
        {PieceRole::Chariot, "Xe"}, {PieceRole::Horse, "Mã"},   {PieceRole::Cannon, "Pháo"},
        {PieceRole::Pawn, "Tốt"},   {PieceRole::Advisor, "Sĩ"}, {PieceRole::Elephant, "Tượng"},
    };
    // Red's side opens the title's own words and may start with a capital; Black's follows "thắng".
    const auto side = [&](int colorIdx, bool withGuards, bool opensTitle) {
        std::string text;
        for (const auto &[role, name] : kNames) {
            if (!withGuards && (role == PieceRole::Advisor || role == PieceRole::Elephant))
                continue;
            int count = 0;
            for (Square sq = 0; sq < kSquares; ++sq)
                count += pos.at(sq) == makePiece(colorOfIndex(colorIdx), role);
            if (count == 0)
                continue;
            const char *two = text.empty() && opensTitle ? "Hai " : "hai ";
            if (!text.empty())
                text += ' ';
            if (count == 2)
                text += two;
            else if (count > 2)
                text += std::to_string(count) + " ";
            text += name;
        }
        return text;
    };
    std::string attack = side(0, false, true);
    if (attack.empty())
        attack = "Tướng";
    std::string defence = side(1, true, false);
    // Reached when Black has only its general, which happens when reducedPosition keeps no
    // defenders.
    if (defence.empty())
        defence = "Tướng";
    return "Thế cờ tàn: " + attack + " thắng " + defence;
}

std::vector<Level> generateLevels(const GeneratorOptions &options, EngineOracle &engine,
                                  const GeneratorLog &log)
{
    Ladder ladder(options, engine, log);
    // Ends when the ladder is full or the games run out, so the result can hold fewer levels than
    // wanted.
    for (int g = 0; g < options.maxGames && !ladder.full(); ++g) {
        // Every game has its own stream from the seed, so a game plays the same whatever came before.
        std::mt19937_64 rng(options.seed * 0x9E3779B97F4A7C15ull + std::uint64_t(g));
        const Game game = playGame(rng, engine, options);
        ladder.takeMate(game);
        // Continues the stream where playGame left it, so this must stay after the game. takeMate
        // draws nothing from it.
        ladder.takeEnding(game, rng);
        if ((g + 1) % 10 == 0)
            log("after " + std::to_string(g + 1) + " games: " + ladder.tally());
    }
    log("done: " + ladder.tally());
    return ladder.levels();
}

} // namespace pavonex::levels
