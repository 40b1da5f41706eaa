/*
 * Tests the face-down game: how hidden pieces move, how a move reveals them, how a seed deals them
 * and what each viewer learns of a capture. A hidden piece has two roles, the one it moves as,
 * taken from its starting point, and the true one kept beside it until its first move. Legality
 * tests build positions from a FEN through faceDownGame(); deal and capture tests mostly start
 * from coUpStart(). Captures go through playMove(), which changes the position and returns a
 * record, and infoFor() and viewOf() then filter the result for a viewer.
 */
#include "server/rules/PlayedMove.h"
#include "server/rules/Position.h"
#include "tests/rules/RulesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace pavonex::rules {
namespace {

// One letter for each face-down Red piece in square order: five soldier points, two cannon points,
// then eight on the back rank, where the general is left out.
constexpr const char *kSeedOneRedDeal = "SCESRARSHESCASH";

// Names a piece to turn over and the role it hides; the role it moves as comes from the FEN.
struct FaceDown
{
    ChessCoordinate at;
    PieceRole trueRole;
};

// A face-down game position: the FEN gives every piece as it moves (a face-down piece as the role
// of its starting point), then the listed pieces are turned face down with their true roles.
Position faceDownGame(const char *fen, const std::vector<FaceDown> &faceDown)
{
    auto pos = Position::fromFen(fen);
    EXPECT_TRUE(pos.has_value()) << fen;
    // A function that returns a value cannot use ASSERT, so a bad FEN is reported above and an
    // empty position handed back instead of reading an absent one.
    if (!pos) {
        return Position{};
    }
    // Needed even with no piece to turn over: the kind of game also changes the rules for revealed
    // advisors and elephants.
    pos->setKind(EGameKind::CoUp);
    for (const FaceDown &f : faceDown) {
        const Square sq = squareOf(f.at);
        const Piece p = pos->at(sq);
        // Puts the same piece back with its colour and moving role unchanged, adding the face-down
        // mark and the true role.
        pos->put(sq, makePiece(colorOf(p), roleOf(p), true), f.trueRole);
    }
    return *pos;
}

// The rule text is both the failure message and, through caseName(), the test name. GoogleTest
// needs unique names, so two rules may not differ in punctuation alone.
struct FaceDownCase
{
    const char *rule;
    const char *fen;
    std::vector<FaceDown> faceDown;
    Move move;
    bool legal;
};

// Red soldier point (0, 6), advisor point (3, 9), elephant point (6, 9); the generals on other files.
const char *const kRedPoints = "4k4/9/9/9/9/9/P8/9/9/3A1KB2 w - - 0 1";

// Hidden roles are picked so that a mix-up shows: the soldier-point piece is truly a chariot, and
// (0, 6) to (0, 4) would be legal for a chariot but not for a soldier. In the blocked-eye case the
// elephant goes from (2, 5) to (0, 3), and the black soldier stands on the midpoint (1, 4). In the
// last two cases Black's general is on file 3, so Red's may step from file 5 to 4, but not from 4
// to 3.
const std::vector<FaceDownCase> kFaceDownCases = {
    {"face-down piece on a soldier point steps forward",
     kRedPoints,
     {{{0, 6}, PieceRole::Chariot}},
     mv(0, 6, 0, 5),
     true},
    {"it does not move as its true role yet",
     kRedPoints,
     {{{0, 6}, PieceRole::Chariot}},
     mv(0, 6, 0, 4),
     false},
    {"it does not move sideways on its own side",
     kRedPoints,
     {{{0, 6}, PieceRole::Chariot}},
     mv(0, 6, 1, 6),
     false},
    {"face-down piece on an advisor point stays in the palace",
     kRedPoints,
     {{{3, 9}, PieceRole::Horse}},
     mv(3, 9, 2, 8),
     false},
    {"face-down advisor-point move into the palace centre",
     kRedPoints,
     {{{3, 9}, PieceRole::Horse}},
     mv(3, 9, 4, 8),
     true},
    {"face-down piece on an elephant point moves as an elephant",
     kRedPoints,
     {{{6, 9}, PieceRole::Pawn}},
     mv(6, 9, 8, 7),
     true},
    {"face-down elephant-point piece does not step like a soldier",
     kRedPoints,
     {{{6, 9}, PieceRole::Pawn}},
     mv(6, 9, 6, 8),
     false},
    {"revealed advisor leaves the palace", kRedPoints, {}, mv(3, 9, 2, 8), true},
    {"revealed elephant crosses the river", "4k4/9/9/9/9/2B6/9/9/9/3K5 w - - 0 1", {}, mv(2, 5, 0, 3), true},
    {"revealed elephant's eye still blocks",
     "4k4/9/9/9/1p7/2B6/9/9/9/3K5 w - - 0 1",
     {},
     mv(2, 5, 0, 3),
     false},
    {"revealed soldier on its own back rank only moves forward",
     "4k4/9/9/9/9/9/9/9/9/P2K5 w - - 0 1",
     {},
     mv(0, 9, 1, 9),
     false},
    {"revealed soldier on its own back rank steps forward",
     "4k4/9/9/9/9/9/9/9/9/P2K5 w - - 0 1",
     {},
     mv(0, 9, 0, 8),
     true},
    {"revealed soldier across the river moves sideways",
     "4k4/9/9/P8/9/9/9/9/9/3K5 w - - 0 1",
     {},
     mv(0, 3, 1, 3),
     true},
    {"generals keep the palace", "4k4/9/9/9/9/9/9/9/9/3K5 w - - 0 1", {}, mv(3, 9, 2, 9), false},
    {"generals keep the flying-general rule", "3k5/9/9/9/9/9/9/9/9/5K3 w - - 0 1", {}, mv(5, 9, 4, 9), true},
    {"and may not face each other", "3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1", {}, mv(4, 9, 3, 9), false},
};

class FaceDownLegality : public ::testing::TestWithParam<FaceDownCase>
{};

TEST_P(FaceDownLegality, MoveIsJudgedByTheRule)
{
    const FaceDownCase &c = GetParam();
    const Position pos = faceDownGame(c.fen, c.faceDown);
    EXPECT_EQ(pos.isLegal(c.move), c.legal) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, FaceDownLegality, ::testing::ValuesIn(kFaceDownCases),
                         [](const auto &info) { return caseName(info.param.rule); });

// The counterpart to the table above: the same advisor and elephant moves, but without setKind(),
// so the ordinary rules apply and both are refused.
TEST(FaceDown, XiangqiKeepsAdvisorsAndElephantsHome)
{
    auto advisor = Position::fromFen(kRedPoints);
    auto elephant = Position::fromFen("4k4/9/9/9/9/2B6/9/9/9/3K5 w - - 0 1");
    ASSERT_TRUE(advisor && elephant);
    EXPECT_FALSE(advisor->isLegal(mv(3, 9, 2, 8)));
    EXPECT_FALSE(elephant->isLegal(mv(2, 5, 0, 3)));
}

TEST(FaceDown, RevealedAdvisorAndElephantGiveCheckAnywhere)
{
    // A Red advisor beside Black's general, and a Red elephant two points away with an open eye: only
    // in the face-down game can they have got there, and there they attack.
    for (const char *fen :
         {"4k4/3A5/9/4p4/9/9/9/9/9/4K4 b - - 0 1", "4k4/9/2B6/4p4/9/9/9/9/9/4K4 b - - 0 1"}) {
        // Black's soldier on (4, 3) stands between the generals, so they do not face each other
        // and the advisor or elephant is the only possible source of check. The advisor on (3, 1)
        // is diagonal to (4, 0); the elephant on (2, 2) reaches it over the empty eye (3, 1).
        const auto xiangqi = Position::fromFen(fen);
        ASSERT_TRUE(xiangqi.has_value());
        EXPECT_FALSE(xiangqi->inCheck()) << fen;
        const Position faceDown = faceDownGame(fen, {});
        EXPECT_TRUE(faceDown.inCheck()) << fen;
        EXPECT_TRUE(faceDown.isAttacked(squareAt(4, 0), PieceColor::Red));
    }
}

TEST(FaceDown, FirstMoveRevealsTheTrueRoleAndUndoHidesItAgain)
{
    Position pos = faceDownGame(kRedPoints, {{{0, 6}, PieceRole::Chariot}});
    const std::uint64_t keyBefore = pos.hash();
    pos.makeMove(mv(0, 6, 0, 5));
    const Piece landed = pos.at(squareAt(0, 5));
    EXPECT_FALSE(isFaceDown(landed));
    EXPECT_EQ(roleOf(landed), PieceRole::Chariot);
    // A reply by Black, so that it is Red's turn again when the chariot move is judged.
    pos.makeMove(mv(4, 0, 3, 0));
    EXPECT_TRUE(pos.isLegal(mv(0, 5, 0, 1))) << "it moves as a chariot from now on";
    // Two moves were made, so two are taken back, the latest first.
    pos.unmakeMove();
    pos.unmakeMove();
    const Piece back = pos.at(squareAt(0, 6));
    EXPECT_TRUE(isFaceDown(back));
    EXPECT_EQ(roleOf(back), PieceRole::Pawn);
    EXPECT_EQ(pos.trueRoleAt(squareAt(0, 6)), PieceRole::Chariot);
    // The hash must return to its old value too, or the same position would look different after
    // an undo.
    EXPECT_EQ(pos.hash(), keyBefore);
}

TEST(FaceDownDeal, SeededShuffleKeepsEachSidesPiecesOnItsOwnPoints)
{
    const Position a = Position::coUpStart(1);
    const Position b = Position::coUpStart(1);
    const Position c = Position::coUpStart(2);
    EXPECT_EQ(a.kind(), EGameKind::CoUp);
    bool differs = false;
    std::map<PieceRole, int> counts[2];
    int faceDown = 0;
    for (Square sq = 0; sq < kSquares; ++sq) {
        EXPECT_EQ(a.trueRoleAt(sq), b.trueRoleAt(sq));
        // One square with another role is enough to tell seed 2 from seed 1; two deals may agree
        // on many squares.
        differs = differs || a.trueRoleAt(sq) != c.trueRoleAt(sq);
        const Piece p = a.at(sq);
        EXPECT_EQ(p != kNoPiece, startingRoleAt(sq) != PieceRole::None);
        if (p == kNoPiece) {
            continue;
        }
        EXPECT_EQ(roleOf(p), startingRoleAt(sq)) << "a face-down piece moves as its point's role";
        // Ranks 0 to 4 are Black's half and 5 to 9 Red's.
        EXPECT_EQ(colorOf(p), rankOf(sq) <= 4 ? PieceColor::Black : PieceColor::Red);
        EXPECT_EQ(isFaceDown(p), roleOf(p) != PieceRole::General);
        faceDown += isFaceDown(p) ? 1 : 0;
        // Counts true roles per colour, so a piece lost, doubled or dealt to the other side shows
        // up in the comparison with the full set.
        ++counts[colorIndexOf(p)][a.trueRoleAt(sq)];
    }
    EXPECT_TRUE(differs);
    // 32 pieces less the two generals, which start face up.
    EXPECT_EQ(faceDown, 30);
    const std::map<PieceRole, int> full = {
        {PieceRole::General, 1}, {PieceRole::Advisor, 2}, {PieceRole::Elephant, 2}, {PieceRole::Horse, 2},
        {PieceRole::Chariot, 2}, {PieceRole::Cannon, 2},  {PieceRole::Pawn, 5}};
    EXPECT_EQ(counts[0], full);
    EXPECT_EQ(counts[1], full);
}

TEST(FaceDownDeal, ASeedDealsTheSameOnEveryPlatform)
{
    // The generator's output is fixed by the language standard and the shuffle is our own, so a stored
    // seed always re-creates the same match. Red's points in square order, from rank 6 to rank 9.
    const Position pos = Position::coUpStart(1);
    std::string red;
    for (Square sq = 0; sq < kSquares; ++sq) {
        const Piece p = pos.at(sq);
        if (p != kNoPiece && isFaceDown(p) && colorOf(p) == PieceColor::Red) {
            red += match::MoveInfo::AbbrevationOfRole(pos.trueRoleAt(sq));
        }
    }
    EXPECT_EQ(red, kSeedOneRedDeal);
}

// Finds a deal where Red's left cannon point and Black's left horse point hold other roles, so the
// test below can tell true roles from the roles the pieces moved as.
Position dealWithSurprises()
{
    // Tries seeds from 1 upwards and stops at the first that fits. As a seed gives the same deal
    // each time, the test also gets the same position in every run.
    for (std::uint64_t seed = 1;; ++seed) {
        Position pos = Position::coUpStart(seed);
        if (pos.trueRoleAt(squareAt(1, 7)) != PieceRole::Cannon &&
            pos.trueRoleAt(squareAt(1, 0)) != PieceRole::Horse) {
            return pos;
        }
    }
}

TEST(FaceDownCapture, OnlyTheCapturerLearnsTheCapturedRole)
{
    Position pos = dealWithSurprises();
    // Both roles are read before the move, which reveals the one piece and takes the other off the
    // board.
    const PieceRole mover = pos.trueRoleAt(squareAt(1, 7));
    const PieceRole victim = pos.trueRoleAt(squareAt(1, 0));
    // The cannon-point piece jumps the cannon-point screen and takes the horse-point piece.
    const auto played = playMove(pos, mv(1, 7, 1, 0));
    ASSERT_TRUE(played.has_value());
    EXPECT_EQ(played->movedRole, mover);
    EXPECT_TRUE(played->movedWasFaceDown);

    const match::MoveInfo red = played->infoFor(Viewer::Red);
    const match::MoveInfo black = played->infoFor(Viewer::Black);
    const match::MoveInfo watcher = played->infoFor(Viewer::Watcher);
    for (const match::MoveInfo &info : {red, black, watcher}) {
        EXPECT_EQ(info.Color, PieceColor::Red);
        EXPECT_EQ(squareOf(info.FromCoord), squareAt(1, 7));
        EXPECT_EQ(squareOf(info.ToCoord), squareAt(1, 0));
        EXPECT_EQ(info.MovedRole, mover) << "a moved piece is face up for everyone";
        EXPECT_TRUE(info.IsCapturedHidden);
    }
    EXPECT_EQ(red.CapturedRole, victim);
    EXPECT_EQ(black.CapturedRole, PieceRole::Horse) << "the others see only what the piece moved as";
    EXPECT_EQ(watcher.CapturedRole, PieceRole::Horse);
    const std::string redText = red.ToString();
    // The text starts with the side and the two cells, (1, 7) and (1, 0); index 6 holds the
    // captured role.
    EXPECT_EQ(redText.substr(0, 5), "R1710");
    EXPECT_EQ(redText[6], match::MoveInfo::AbbrevationOfRole(victim));
    EXPECT_EQ(black.ToString()[6], 'H');

    const PositionView redView = viewOf(pos, Viewer::Red);
    const PositionView blackView = viewOf(pos, Viewer::Black);
    const PositionView watcherView = viewOf(pos, Viewer::Watcher);
    // The index is the side that captured: Red's captures are in [0] and Black's in [1].
    EXPECT_EQ(redView.capturedBy[0], (std::vector<CapturedView>{{PieceColor::Black, victim, true}}));
    // Unlike the move record, which gives Horse, the view leaves the role out for those who may
    // not know it.
    EXPECT_EQ(blackView.capturedBy[0],
              (std::vector<CapturedView>{{PieceColor::Black, PieceRole::None, true}}));
    EXPECT_EQ(watcherView.capturedBy[0], blackView.capturedBy[0]);
    EXPECT_TRUE(redView.capturedBy[1].empty());
    for (const PositionView *view : {&redView, &blackView, &watcherView}) {
        EXPECT_EQ(view->sideToMove, PieceColor::Black);
        EXPECT_EQ(view->cells[squareAt(1, 0)], (CellView{PieceColor::Red, mover, false}));
        EXPECT_EQ(view->cells[squareAt(0, 0)], (CellView{PieceColor::Black, PieceRole::None, true}));
        EXPECT_EQ(view->cells[squareAt(7, 7)], (CellView{PieceColor::Red, PieceRole::None, true}));
        EXPECT_EQ(view->cells[squareAt(4, 9)], (CellView{PieceColor::Red, PieceRole::General, false}));
        EXPECT_EQ(view->cells[squareAt(1, 7)], CellView{});
        int faceDown = 0;
        for (const CellView &cell : view->cells) {
            faceDown += cell.faceDown ? 1 : 0;
            // A hidden cell carries no role for any viewer, not even for the owner of the piece.
            EXPECT_TRUE(!cell.faceDown || cell.role == PieceRole::None);
        }
        // 30 at the start, less the mover, now face up, and the captured piece, now off the board.
        EXPECT_EQ(faceDown, 28);
    }
}

TEST(FaceDownCapture, FaceUpCapturesAreKnownToEveryone)
{
    Position pos = faceDownGame("4k4/9/9/9/9/9/P8/9/4r4/3K1R3 w - - 0 1", {});
    const auto played = playMove(pos, mv(5, 9, 5, 8));
    ASSERT_TRUE(played.has_value());
    // A move that takes nothing still gives a record, with None as the captured role.
    EXPECT_EQ(played->capturedRole, PieceRole::None);
    // Black's chariot on (4, 8) takes the Red chariot that has just moved beside it.
    const auto capture = playMove(pos, mv(4, 8, 5, 8));
    ASSERT_TRUE(capture.has_value());
    for (const Viewer v : {Viewer::Red, Viewer::Black, Viewer::Watcher}) {
        // No role was hidden, so the three viewers get the same text and the same captured piece.
        EXPECT_EQ(capture->infoFor(v).ToString(), "B4858RRFFFF");
        EXPECT_EQ(viewOf(pos, v).capturedBy[1],
                  (std::vector<CapturedView>{{PieceColor::Red, PieceRole::Chariot, false}}));
    }
}

} // namespace
} // namespace pavonex::rules
