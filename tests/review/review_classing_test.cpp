// The review's arithmetic: what a move costs its mover and the mark it earns, mates included; the
// figures shown from Red's side; the moves between our notation and the engine's; and a stored
// review read back (or refused).

#include "review/GameReview.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::review;
using engine::EngineScore;

namespace {

EngineScore cp(int value)
{
    return {false, value};
}
EngineScore mate(int value)
{
    return {true, value};
}

struct Drop
{
    const char *what;
    EngineScore before; // mover to play
    EngineScore after;  // opponent to play
    MoveMark mark;
    int tempo = 0;
};

TEST(MoveClassing, MarksFollowTheMoversLoss)
{
    const Drop drops[] = {
        {"best move keeps the score", cp(30), cp(-30), MoveMark::None},
        {"a gain is no loss", cp(0), cp(-80), MoveMark::None},
        {"the side to move's usual edge", cp(40), cp(40), MoveMark::None},
        {"99 is nothing", cp(20), cp(79), MoveMark::None},
        {"100 is an inaccuracy", cp(20), cp(80), MoveMark::Inaccuracy},
        {"199 still an inaccuracy", cp(0), cp(199), MoveMark::Inaccuracy},
        {"200 a mistake", cp(0), cp(200), MoveMark::Mistake},
        {"399 still a mistake", cp(200), cp(199), MoveMark::Mistake},
        {"400 a blunder", cp(150), cp(250), MoveMark::Blunder},
        {"a horse hung", cp(40), cp(450), MoveMark::Blunder},
        // Beyond ten pawns the game is decided: losing more changes little.
        {"won stays won", cp(1800), cp(-1300), MoveMark::None},
        {"decided by 150 more", cp(1040), cp(-850), MoveMark::Inaccuracy},
        // Mates: a mate kept costs nothing, a mate missed or walked into is a blunder.
        {"mate played", mate(1), mate(0), MoveMark::None},
        {"mate on course", mate(3), mate(-2), MoveMark::None},
        {"slower mate, still mate", mate(2), mate(-5), MoveMark::None},
        {"mate missed", mate(3), cp(-300), MoveMark::Blunder},
        {"mate missed, still winning big", mate(4), cp(-1000), MoveMark::Blunder},
        {"walked into mate", cp(50), mate(2), MoveMark::Blunder},
        {"lost already, mated sooner", mate(-6), mate(3), MoveMark::None},
        {"lost position, into mate", cp(-900), mate(5), MoveMark::Blunder},
        // The side to move's edge is taken off material costs, never off mates.
        {"the usual edge of 80 forgiven", cp(90), cp(80), MoveMark::None, 80},
        {"an inaccuracy beyond the edge", cp(90), cp(100), MoveMark::Inaccuracy, 80},
        {"a mate missed all the same", mate(2), cp(-1000), MoveMark::Blunder, 150},
    };
    for (const Drop &drop : drops)
        EXPECT_EQ(ClassifyMove(drop.before, drop.after, drop.tempo), drop.mark) << drop.what;
}

TEST(MoveClassing, MarkTexts)
{
    EXPECT_EQ(MarkText(MoveMark::None), QString());
    EXPECT_EQ(MarkText(MoveMark::Inaccuracy), QStringLiteral("?!"));
    EXPECT_EQ(MarkText(MoveMark::Mistake), QStringLiteral("?"));
    EXPECT_EQ(MarkText(MoveMark::Blunder), QStringLiteral("??"));
}

TEST(MoveClassing, EvaluationShownFromRedsSide)
{
    struct Case
    {
        EngineScore score;
        bool redToMove;
        const char *text;
        double share; // < 0: only its side of 0.5 is checked
    };
    const Case cases[] = {
        {cp(130), true, "+1.3", -1}, {cp(130), false, "-1.3", -1}, {cp(-44), true, "-0.4", -1},
        {cp(0), true, "0.0", 0.5},   {cp(0), false, "0.0", 0.5},   {mate(3), true, "M3", 1},
        {mate(3), false, "-M3", 0},  {mate(-2), true, "-M2", 0},   {mate(-2), false, "M2", 1},
        {mate(0), false, "M0", 1},   {mate(0), true, "-M0", 0},    {cp(2500), true, "+25.0", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatEvaluation(c.score, c.redToMove), QString::fromUtf8(c.text)) << c.text;
        const double share = RedShare(c.score, c.redToMove);
        if (c.share >= 0)
            EXPECT_DOUBLE_EQ(share, c.share) << c.text;
        else
            EXPECT_EQ(share > 0.5, QString::fromUtf8(c.text).startsWith('+')) << c.text;
    }
}

TEST(MoveClassing, CountsPerSide)
{
    // Red blunders, Black answers with an inaccuracy, Red then makes a mistake; Black's last move
    // is the engine's own choice and stays unmarked (it shows no edge for the side to move).
    ReviewResult result;
    result.moves = {"h3e3", "h10g8", "b1c3", "b10c8"};
    result.positions = {{cp(20), true, "b1c3", {}},
                        {cp(500), false, "i10h10", {}},
                        {cp(-350), true, "h1g3", {}},
                        {cp(560), false, "b10c8", {}},
                        {cp(-560), true, "h1g3", {}}};
    result.classify();
    ASSERT_EQ(result.marks.size(), 4u);
    EXPECT_EQ(result.marks[0], MoveMark::Blunder);
    EXPECT_EQ(result.marks[1], MoveMark::Inaccuracy);
    EXPECT_EQ(result.marks[2], MoveMark::Mistake);
    EXPECT_EQ(result.marks[3], MoveMark::None);
    EXPECT_EQ(result.counts[0], (std::array<int, 3>{0, 1, 1}));
    EXPECT_EQ(result.counts[1], (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(result.tempo, 0);
}

TEST(MoveClassing, EdgeMeasuredOnTheEnginesOwnMoves)
{
    {
        // An engine move that "cost" 500 is no edge to forgive in full: the edge is capped.
        ReviewResult capped;
        capped.moves = {"h1g3", "h10g8"};
        capped.positions = {
            {cp(100), true, "h1g3", {}}, {cp(400), false, "b10c8", {}}, {cp(-390), true, "", {}}};
        capped.classify();
        EXPECT_EQ(capped.tempo, kMaxTempo);
        EXPECT_EQ(capped.marks, (std::vector<MoveMark>{MoveMark::None, MoveMark::None}));
    }
    // Every score favours the side to move by about 90: the engine's own moves (1 and 3) show it,
    // so the other sound moves are not marked, while the loss of a horse still is.
    ReviewResult result;
    result.moves = {"h1g3", "h10g8", "b1c3", "b10c8", "i1i2"};
    result.positions = {{cp(90), true, "h1g3", {}},  {cp(85), false, "h10g8", {}}, {cp(10), true, "b1c3", {}},
                        {cp(80), false, "g7g6", {}}, {cp(95), true, "h3e3", {}},   {cp(420), false, "", {}}};
    result.classify();
    EXPECT_EQ(result.tempo, 95); // the median of 175, 95 and 90
    EXPECT_EQ(result.marks, (std::vector<MoveMark>{MoveMark::None, MoveMark::None, MoveMark::None,
                                                   MoveMark::None, MoveMark::Blunder}));
}

TEST(UciMoves, BetweenOurCellsAndTheEngines)
{
    const match::NotationBoard start = match::NotationBoard::Start(false);
    // Red's right cannon to the centre: (7, 7) -> (4, 7) is h3e3; Black's horse (7, 0) -> (6, 2).
    const auto cannon = match::MoveInfo::Parse("R7747CNFFFF");
    ASSERT_TRUE(cannon);
    EXPECT_EQ(UciMove(*cannon), QStringLiteral("h3e3"));
    const auto horse = match::MoveInfo::Parse("B7062HNFFFF");
    ASSERT_TRUE(horse);
    EXPECT_EQ(UciMove(*horse), QStringLiteral("h10g8"));

    const auto read = MoveFromUci(start, QStringLiteral("h3e3"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Color, match::PieceColor::Red);
    EXPECT_EQ(read->MovedRole, match::PieceRole::Cannon);
    EXPECT_EQ(read->FromCoord.X, 7);
    EXPECT_EQ(read->ToCoord.X, 4);
    EXPECT_EQ(read->ToCoord.Y, 7);
    // The cannon over the horse at h10 takes it.
    const auto take = MoveFromUci(start, QStringLiteral("h3h10"));
    ASSERT_TRUE(take);
    EXPECT_EQ(take->CapturedRole, match::PieceRole::Horse);

    for (const char *bad : {"", "h3", "h3e", "j3e3", "h0e3", "h11e3", "h3e3x", "e5e6" /* empty origin */})
        EXPECT_FALSE(MoveFromUci(start, QString::fromLatin1(bad))) << bad;
}

TEST(StoredReview, ReadBackOrRefused)
{
    ReviewResult result;
    result.engine = QStringLiteral("Fairy-Stockfish");
    result.moves = {"b1c3", "b10c8"};
    result.positions = {
        {cp(20), true, QStringLiteral("h3e3"), {QStringLiteral("h3e3"), QStringLiteral("h10g8")}},
        {cp(400), false, QStringLiteral("b10c8"), {QStringLiteral("b10c8")}},
        {mate(0), true, {}, {}}};
    result.classify();
    const QByteArray json = result.toJson();

    const std::optional<ReviewResult> back = ReviewResult::fromJson(json, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->engine, result.engine);
    EXPECT_EQ(back->moves, result.moves);
    ASSERT_EQ(back->positions.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back->positions[i].score, result.positions[i].score) << i;
        EXPECT_EQ(back->positions[i].redToMove, result.positions[i].redToMove) << i;
        EXPECT_EQ(back->positions[i].bestMove, result.positions[i].bestMove) << i;
        EXPECT_EQ(back->positions[i].line, result.positions[i].line) << i;
    }
    EXPECT_EQ(back->marks, result.marks);
    EXPECT_EQ(back->counts, result.counts);

    // Not a review, another version, or a review of another game (its length).
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("{"), QByteArray("[1,2]"), QByteArray(R"({"version":2,"positions":[]})"),
          QByteArray(R"({"version":1,"positions":[{"red":true}]})")})
        EXPECT_FALSE(ReviewResult::fromJson(bad, 0)) << bad.constData();
    EXPECT_FALSE(ReviewResult::fromJson(json, 3));
}

} // namespace
