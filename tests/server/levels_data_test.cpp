// The committed endgame levels pass the generator's checks, and the checks themselves catch the
// faults a level can have: a position no game reaches, a second mating first move, a solution that
// does not mate in time, a file that does not read.

#include "server/bots/UciEngine.h"
#include "server/bots/UciNotation.h"
#include "server/levels/generator/LevelChecks.h"
#include "server/levels/generator/LevelFile.h"
#include "server/levels/generator/LevelGenerator.h"

#include <QFile>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pavonex::levels {
namespace {

using rules::Position;

// Uses EXPECT because ASSERT works only in functions returning void. After a failure the test is
// marked failed and the caller gets an empty list.
std::vector<Level> committedLevels()
{
    QFile file(QStringLiteral(PAVONEX_LEVELS_FILE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << PAVONEX_LEVELS_FILE;
    const QByteArray text = file.readAll();
    std::string error;
    // The view borrows the bytes of text, which stays alive for the whole call; the size is
    // passed, so nothing depends on a terminating zero.
    auto levels = readLevels(std::string_view(text.constData(), std::size_t(text.size())), &error);
    EXPECT_TRUE(levels) << error;
    return levels.value_or(std::vector<Level>{});
}

// A reference to the shared limits rather than numbers of its own, so a change to those limits
// reaches these tests as well.
const CheckLimits &kTestLimits = kLevelCheckLimits;

TEST(LevelData, LadderIsNumberedInOrderOfDifficultyWithLegalRedToMovePositions)
{
    const std::vector<Level> levels = committedLevels();
    // Also stops an empty list, which the loop below would pass without checking anything.
    ASSERT_GE(levels.size(), 60u);
    std::set<std::string> placements;
    int lastMate = 1;
    bool endingsBegun = false;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Level &l = levels[i];
        SCOPED_TRACE("level " + std::to_string(l.number) + " " + l.fen);
        EXPECT_EQ(l.number, int(i) + 1);
        std::string error;
        const std::optional<Position> pos = Position::fromFen(l.fen, &error);
        ASSERT_TRUE(pos) << error;
        EXPECT_EQ(placementProblem(*pos), std::nullopt);
        EXPECT_EQ(pos->sideToMove(), rules::PieceColor::Red);
        // The key is the FEN up to its first space, the placement alone, so two levels that differ
        // only in side to move or counters count as the same. insert gives false in second for a
        // repeat.
        EXPECT_TRUE(placements.insert(l.fen.substr(0, l.fen.find(' '))).second) << "the same position twice";
        const std::optional<rules::Move> solution = server::fromUciMove(l.solution);
        ASSERT_TRUE(solution) << l.solution;
        EXPECT_TRUE(pos->isLegal(*solution)) << l.solution;
        if (l.kind == LevelKind::Mate) {
            EXPECT_FALSE(endingsBegun) << "a mate after the endings";
            // Equal lengths may follow each other: mates in 2, 2, 3 pass, while 3 followed by 2
            // fails.
            EXPECT_GE(l.moves, lastMate) << "a shorter mate after a longer one";
            EXPECT_EQ(l.title, "Chiếu bí " + std::to_string(l.moves) + " nước");
            lastMate = l.moves;
        } else {
            // Set at the first ending and never cleared, so any mate found after it fails the
            // check above.
            endingsBegun = true;
            EXPECT_EQ(l.title, endingTitle(*pos));
        }
    }
    EXPECT_TRUE(endingsBegun);
}

TEST(LevelData, ShortMatesHaveOneMatingFirstMoveByOurRules)
{
    // Without the engine: our own rules decide the level's moves in the match, so a mate the engine
    // sees under its rules and ours does not would be a level nobody can clear.
    for (const Level &l : committedLevels()) {
        // Endings promise no forced mate, and mates longer than exactMateMoves are left to the
        // engine test below.
        if (l.kind != LevelKind::Mate || l.moves > kTestLimits.exactMateMoves)
            continue;
        SCOPED_TRACE("level " + std::to_string(l.number) + " " + l.fen);
        Position pos = *Position::fromFen(l.fen);
        const std::vector<rules::Move> mating = matingFirstMoves(pos, l.moves);
        // One move exactly: none would mean our rules see no mate, two would make the stored
        // solution ambiguous. It must also be an ASSERT, as front() on an empty vector is
        // undefined.
        ASSERT_EQ(mating.size(), 1u);
        EXPECT_EQ(server::toUciMove(mating.front()), l.solution);
    }
}

TEST(LevelData, EveryLevelIsWonWithinItsMovesByTheEngine)
{
    // One engine serves all levels. Where it is not available the test is skipped, not failed, so
    // the suite still runs on machines without it.
    EngineOracle engine;
    if (!engine.available())
        GTEST_SKIP() << "fairy-stockfish is not installed";
    for (const Level &l : committedLevels()) {
        SCOPED_TRACE("level " + std::to_string(l.number) + " " + l.fen);
        EXPECT_EQ(checkLevel(l, engine, kTestLimits), std::nullopt);
    }
}

struct PlacementCase
{
    const char *name;
    const char *fen;
    bool fine;
};

// Every position here must parse, even an impossible one; finding the fault is the work of
// placementProblem, not of the FEN reader.
TEST(LevelChecks, PlacementsNoGameReachesAreFound)
{
    // Rows run from rank 10 at Black's edge down to rank 1. In "3A5/3K5" the advisor stands on d2,
    // which is no advisor point. In "1P7" the soldier is on b5, still on its own side, where it
    // can only go forward from files a, c, e, g or i.
    const std::vector<PlacementCase> cases = {
        {"the start", "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w", true},
        {"soldiers over the river anywhere", "4k4/9/9/9/PPP6/9/9/9/9/3K5 w", true},
        {"an advisor off its palace points", "4k4/9/9/9/9/9/9/9/3A5/3K5 w", false},
        {"a Black advisor in the palace centre", "4k4/4a4/9/9/9/9/9/9/9/3K5 w", true},
        {"a Black advisor beside its general", "3ak4/9/9/9/9/9/9/9/9/5K3 w", true},
        {"an elephant over the river", "4k4/9/9/9/2B6/9/9/9/9/3K5 w", false},
        {"an elephant off its points", "4k4/9/9/9/9/9/9/9/1B7/3K5 w", false},
        {"a soldier behind its starting rank", "4k4/9/9/9/9/9/9/P8/9/3K5 w", false},
        {"a soldier on an odd file of its own side", "4k4/9/9/9/9/1P7/9/9/9/3K5 w", false},
        {"two soldiers on one file of their own side", "4k4/9/9/9/9/P8/P8/9/9/3K5 w", false},
        {"a Black soldier behind its starting rank", "4k4/p8/9/9/9/9/9/9/9/3K5 w", false},
        {"three chariots", "4k4/9/9/9/9/9/9/9/RR1R5/3K5 w", false},
        {"six soldiers", "4k4/9/PPPPPP3/9/9/9/9/9/9/3K5 w", false},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Position> pos = Position::fromFen(c.fen);
        ASSERT_TRUE(pos);
        const std::optional<std::string> problem = placementProblem(*pos);
        EXPECT_EQ(!problem.has_value(), c.fine) << problem.value_or("");
    }
}

TEST(LevelChecks, ExchangingColoursKeepsTheWinForTheOtherSide)
{
    // Black mates in one by the chariot to Red's back rank (the soldier keeps Red from being left
    // without a move after the others); exchanged, Red does the same.
    const Position black = *Position::fromFen("3k5/9/9/9/9/9/r7P/9/1r7/4K4 b");
    const Position red = mirroredColours(black);
    EXPECT_EQ(red.sideToMove(), rules::PieceColor::Red);
    // Rank r becomes 11 - r, the file stays and the colours swap: Black's chariot on a4 is now
    // Red's on a7. The input had no counters, so fen() fills in "- - 0 1".
    EXPECT_EQ(red.fen(), "4k4/1R7/9/R7p/9/9/9/9/9/3K5 w - - 0 1");
    EXPECT_EQ(mirroredColours(red).fen(), black.fen());
    // The search gets copies that it may change, which lets black and red stay const. It is called
    // twice on r, so it has to leave the position as it found it.
    Position b = black;
    Position r = red;
    ASSERT_EQ(matingFirstMoves(b, 1).size(), 1u);
    ASSERT_EQ(matingFirstMoves(r, 1).size(), 1u);
    EXPECT_EQ(server::toUciMove(matingFirstMoves(r, 1).front()), "a7a10");
}

struct BrokenLevelCase
{
    const char *name;
    Level level;
    // A null pointer marks the row that must pass.
    const char *problemStart; // the beginning of the reason checkLevel gives
};

TEST(LevelChecks, BrokenLevelsAreRefused)
{
    EngineOracle engine;
    if (!engine.available())
        GTEST_SKIP() << "fairy-stockfish is not installed";
    // a7a10 mates at once, nothing else does (Black's soldier always has a move, so no quiet move
    // leaves Black without one).
    const std::string mateInOne = "4k4/1R7/9/R7p/9/9/9/9/9/3K5 w - - 0 1";
    // The rows vary the sound mate in one, mostly by a single fault. The second mating move is
    // g6f8: the horse checks e10, the chariot on b9 holds e9, and d10 would face Red's general.
    // The 8 pieces of the ending are two chariots, five soldiers and Black's soldier, without the
    // generals.
    const std::vector<BrokenLevelCase> cases = {
        {"a sound mate", {1, "Chiếu bí 1 nước", LevelKind::Mate, 1, mateInOne, "a7a10"}, nullptr},
        {"a solution that is no mate",
         {1, "", LevelKind::Mate, 1, mateInOne, "a7a8"},
         "the engine finds no mate"},
        {"a solution that is no move", {1, "", LevelKind::Mate, 1, mateInOne, "a7b8"}, "the solution"},
        {"a second mating first move",
         {1, "", LevelKind::Mate, 1, "4ka3/1R7/9/R7p/6N2/9/9/9/9/3K5 w", "a7a10"},
         "another first move mates"},
        {"Black to move",
         {1, "", LevelKind::Mate, 1, "4k4/1R7/9/R7p/9/9/9/9/9/3K5 b", "a7a10"},
         "Black is to move"},
        {"the side not to move in check",
         {1, "", LevelKind::Mate, 1, "4k4/4R4/9/9/9/9/9/9/9/3K5 w", "e9e10"},
         "the position does not read"},
        {"an advisor off its points",
         {1, "", LevelKind::Mate, 1, "4k4/1R7/9/R7p/9/9/9/9/A8/3K5 w", "a7a10"},
         "the position cannot arise"},
        {"an ending with too many pieces",
         {1, "", LevelKind::Ending, 3, "4k4/1R7/9/R7p/P1P1P1P1P/9/9/9/9/3K5 w", "a7a10"},
         "an ending with 8 pieces"},
    };
    for (const BrokenLevelCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> problem = checkLevel(c.level, engine, kTestLimits);
        if (!c.problemStart) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem);
        // rfind with position 0 matches only at the start, so this is a prefix test and the rest
        // of the reason may vary.
        EXPECT_EQ(problem->rfind(c.problemStart, 0), 0u) << *problem;
    }
}

struct FileCase
{
    const char *name;
    const char *text;
    const char *errorStart; // nullptr: it reads
};

TEST(LevelFile, ReadsWhatItWritesAndNamesWhatIsWrong)
{
    // The second title holds quotation marks and accented letters, so the round trip covers
    // escaping and UTF-8 as well.
    const std::vector<Level> levels = {
        {1, "Chiếu bí 1 nước", LevelKind::Mate, 1, "4k4/1R7/9/R7p/9/9/9/9/9/3K5 w - - 0 1", "a7a10"},
        {2, "Thế cờ tàn: Xe thắng \"Sĩ\"", LevelKind::Ending, 9, "4k4/9/9/9/9/9/9/9/9/R2K5 w - - 0 1",
         "a1a9"},
    };
    const std::string written = writeLevels(levels);
    // The length is in bytes: 24 up to the line break, 21 more up to the title's opening quote,
    // and 7 for "Chiếu", whose "ế" takes three.
    EXPECT_EQ(written.substr(0, 52), "{\"version\":1,\"levels\":[\n{\"number\":1,\"title\":\"Chiếu");
    std::string error;
    EXPECT_EQ(readLevels(written, &error), levels) << error;

    // A fault in the file as a whole is named alone, one inside a level with that level's number
    // and the field. A number written as text is refused, not converted.
    const std::vector<FileCase> cases = {
        {"no levels", R"({"version":1,"levels":[]})", nullptr},
        {"not JSON", "{\"version\":1,", "not a JSON object"},
        {"another version", R"({"version":2,"levels":[]})", "version is not 1"},
        {"no list", R"({"version":1})", "no list of levels"},
        {"a level without its position",
         R"({"version":1,"levels":[{"number":1,"title":"t","kind":"mate","moves":1,"solution":"a1a2"}]})",
         "level 1: no text in \"fen\""},
        {"moves as text",
         R"({"version":1,"levels":[{"number":1,"title":"t","kind":"mate","moves":"1","fen":"f","solution":"s"}]})",
         "level 1: no number in \"moves\""},
        {"an unknown kind",
         R"({"version":1,"levels":[{"number":1,"title":"t","kind":"puzzle","moves":1,"fen":"f","solution":"s"}]})",
         "level 1: unknown kind \"puzzle\""},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const auto read = readLevels(c.text, &why);
        if (!c.errorStart) {
            EXPECT_TRUE(read) << why;
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(why.rfind(c.errorStart, 0), 0u) << why;
    }
}

struct TitleCase
{
    const char *fen;
    const char *title;
};

// Red's advisor in the second row is left out of the title, and a Black side with nothing but its
// general is named by that. In the third the horse comes before the cannon although the cannon
// stands first in the FEN, so the order follows the kind of piece.
TEST(LevelChecks, EndingTitlesNameRedsAttackersAndBlacksPieces)
{
    const std::vector<TitleCase> cases = {
        {"3akab2/9/9/9/9/9/9/9/1R7/3K5 w", "Thế cờ tàn: Xe thắng hai Sĩ Tượng"},
        {"4k4/9/9/2P1P4/9/9/9/9/4A4/3K5 w", "Thế cờ tàn: Hai Tốt thắng Tướng"},
        {"5k3/4a4/9/9/9/9/9/4C4/9/3KN4 w", "Thế cờ tàn: Mã Pháo thắng Sĩ"},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(endingTitle(*Position::fromFen(c.fen)), c.title);
    }
}

} // namespace
} // namespace pavonex::levels
