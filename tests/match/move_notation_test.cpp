// The move list's notation: the Vietnamese score-sheet form read on the position before each
// move (files from the mover's right, forward/back/sideways, like pieces on one file, soldiers,
// face-down pieces), the coordinate form, and the rows of full moves.

#include "match/PlayChessScene.h"
#include "match/notation/MoveNotation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pavonex::match {
namespace {

// A piece set on the board by hand, so a case can hold only the pieces its rule depends on. x runs
// 0 to 8 and y 0 to 9, with Black's back rank at y 0 and Red's at y 9.
struct Placed
{
    int x, y;
    PieceRole role;
    PieceColor color;
    // Passed on to the board with the role; leaving it out of a row places the piece face up.
    bool faceDown = false;
};

constexpr PieceColor R = PieceColor::Red;
constexpr PieceColor B = PieceColor::Black;

// Turns the server's move text into a move. The check is non-fatal because a function that returns
// a value cannot use ASSERT, so a text that fails to parse is reported and a default move is
// handed back instead of reading an empty optional.
MoveInfo parsed(const std::string &text)
{
    std::optional<MoveInfo> move = MoveInfo::Parse(text);
    EXPECT_TRUE(move) << text;
    return move.value_or(MoveInfo{});
}

// One row of the table: a position, built from start, then placed, then earlier, and the notation
// expected for one more move on it. The name is what a failure prints.
struct NotationCase
{
    const char *name;
    // CoUp starts with every piece but the generals face down, so the letter expected there comes
    // from the starting square: R1713RNFFFF reveals a chariot but leaves a cannon's square, hence
    // P8.4. Once turned up, the same piece is written X.
    enum { CoTuong, CoUp, Empty } start;
    std::vector<Placed> placed;       // put on the board after the start
    // Order matters, since each move is applied to the position the one before it left. Twins can
    // arise this way: Red's cannons meet on x 4 only after R1747 and R7545, so a later R4544 reads
    // Pt.1.
    std::vector<std::string> earlier; // moves played before, in the server's text
    // Colour, from x and y, to x and y, then the moving and the captured role, with N where none
    // is named, and four flags. R7747CNFFFF is Red's cannon going from (7, 7) to (4, 7) without a
    // capture.
    std::string move;
    const char *expected;
};

// Red's file is 9 - x and Black's is x + 1, so x 7 is file 2 for Red and 8 for Black. A dot is
// forward, a slash back and a dash sideways. Straight movers going forward or back end in the
// steps taken, as in P8.4 from y 7 to y 3; sideways moves, horses, elephants and advisors end in
// the file reached. Among like pieces on one file t is the front, s the rear and g the middle;
// with four soldiers g3 is the third from the front.
const std::vector<NotationCase> kCases = {
    // The usual opening moves.
    {"red_cannon_to_the_centre", NotationCase::CoTuong, {}, {}, "R7747CNFFFF", "P2-5"},
    {"black_horse_counts_files_from_blacks_right",
     NotationCase::CoTuong,
     {},
     {"R7747CNFFFF"},
     "B7062HNFFFF",
     "M8.7"},
    {"red_horse_gives_the_file_it_reaches", NotationCase::CoTuong, {}, {}, "R7967HNFFFF", "M2.3"},
    {"red_chariot_steps_forward", NotationCase::CoTuong, {}, {}, "R0908RNFFFF", "X9.1"},
    {"black_chariot_sideways", NotationCase::CoTuong, {}, {}, "B8070RNFFFF", "X9-8"},
    {"black_soldier_forward", NotationCase::CoTuong, {}, {}, "B6364SNFFFF", "B7.1"},
    {"red_elephant_to_the_middle", NotationCase::CoTuong, {}, {}, "R2947ENFFFF", "T7.5"},
    {"red_advisor_up", NotationCase::CoTuong, {}, {}, "R5948ANFFFF", "S4.5"},
    {"general_steps_count_ranks", NotationCase::CoTuong, {}, {}, "B4041GNFFFF", "Tg5.1"},
    {"a_piece_of_another_role_on_the_file_is_no_twin", NotationCase::CoTuong, {}, {}, "R1713CNFFFF", "P8.4"},
    // Back, and from anywhere on the board.
    {"chariot_back_one", NotationCase::Empty, {{8, 5, PieceRole::Chariot, R}}, {}, "R8586RNFFFF", "X1/1"},
    {"elephant_back_gives_the_file",
     NotationCase::Empty,
     {{4, 7, PieceRole::Elephant, R}},
     {},
     "R4769ENFFFF",
     "T5/3"},
    {"black_horse_back", NotationCase::Empty, {{4, 4, PieceRole::Horse, B}}, {}, "B4432HNFFFF", "M5/4"},
    {"capture_and_check_leave_no_mark", NotationCase::CoTuong, {}, {}, "R7770CHFTFF", "P2.7"},
    // Two like pieces on one file: front (nearer the opponent) and rear instead of the file.
    {"red_rear_chariot_sideways",
     NotationCase::Empty,
     {{1, 9, PieceRole::Chariot, R}, {1, 5, PieceRole::Chariot, R}},
     {},
     "R1939RNFFFF",
     "Xs-6"},
    {"red_front_chariot_forward",
     NotationCase::Empty,
     {{1, 9, PieceRole::Chariot, R}, {1, 5, PieceRole::Chariot, R}},
     {},
     "R1512RNFFFF",
     "Xt.3"},
    {"black_front_is_the_higher_rank",
     NotationCase::Empty,
     {{1, 2, PieceRole::Cannon, B}, {1, 6, PieceRole::Cannon, B}},
     {},
     "B1618CNFFFF",
     "Pt.2"},
    {"black_rear_cannon_back",
     NotationCase::Empty,
     {{1, 2, PieceRole::Cannon, B}, {1, 6, PieceRole::Cannon, B}},
     {},
     "B1210CNFFFF",
     "Ps/2"},
    {"twin_horses_forward",
     NotationCase::Empty,
     {{6, 7, PieceRole::Horse, R}, {6, 5, PieceRole::Horse, R}},
     {},
     "R6543HNFFFF",
     "Mt.5"},
    {"the_opponents_piece_on_the_file_is_no_twin",
     NotationCase::Empty,
     {{1, 9, PieceRole::Chariot, R}, {1, 5, PieceRole::Chariot, B}},
     {},
     "R1939RNFFFF",
     "X8-6"},
    // Soldiers.
    {"three_soldiers_middle_one",
     NotationCase::Empty,
     {{4, 2, PieceRole::Pawn, R}, {4, 3, PieceRole::Pawn, R}, {4, 4, PieceRole::Pawn, R}},
     {},
     "R4333SNFFFF",
     "Bg-6"},
    {"three_soldiers_rear_one",
     NotationCase::Empty,
     {{4, 2, PieceRole::Pawn, R}, {4, 3, PieceRole::Pawn, R}, {4, 4, PieceRole::Pawn, R}},
     {},
     "R4434SNFFFF",
     "Bs-6"},
    {"two_soldiers_on_one_file",
     NotationCase::Empty,
     {{2, 6, PieceRole::Pawn, B}, {2, 7, PieceRole::Pawn, B}},
     {},
     "B2728SNFFFF",
     "Bt.1"},
    {"soldiers_two_deep_on_two_files_keep_the_file",
     NotationCase::Empty,
     {{2, 3, PieceRole::Pawn, R},
      {2, 4, PieceRole::Pawn, R},
      {6, 3, PieceRole::Pawn, R},
      {6, 2, PieceRole::Pawn, R}},
     {},
     "R2322SNFFFF",
     "Bt7.1"},
    {"four_soldiers_number_the_middle_ones",
     NotationCase::Empty,
     {{4, 1, PieceRole::Pawn, R},
      {4, 2, PieceRole::Pawn, R},
      {4, 3, PieceRole::Pawn, R},
      {4, 4, PieceRole::Pawn, R}},
     {},
     "R4333SNFFFF",
     "Bg3-6"},
    // The position follows the moves played.
    {"a_moved_piece_is_read_where_it_went",
     NotationCase::CoTuong,
     {},
     {"R7747CNFFFF", "B7062HNFFFF"},
     "R4743CSFFFF",
     "P5.4"},
    {"no_twins_before_the_move_that_makes_them",
     NotationCase::CoTuong,
     {},
     {"R1747CNFFFF", "B1020HNFFFF", "R7775CNFFFF", "B7062HNFFFF"},
     "R7545CNFFFF",
     "P2-5"},
    {"twins_made_by_moves_front_one",
     NotationCase::CoTuong,
     {},
     {"R1747CNFFFF", "B1020HNFFFF", "R7775CNFFFF", "B7062HNFFFF", "R7545CNFFFF", "B0010RNFFFF"},
     "R4544CNFFFF",
     "Pt.1"},
    {"twins_made_by_moves_rear_one",
     NotationCase::CoTuong,
     {},
     {"R1747CNFFFF", "B1020HNFFFF", "R7775CNFFFF", "B7062HNFFFF", "R7545CNFFFF", "B0010RNFFFF"},
     "R4737CNFFFF",
     "Ps-6"},
    // Face-down pieces move as the role of their starting square, whatever they turn out to be.
    {"face_down_piece_moves_as_its_squares_cannon", NotationCase::CoUp, {}, {}, "R1713RNFFFF", "P8.4"},
    {"face_down_piece_moves_as_its_squares_elephant", NotationCase::CoUp, {}, {}, "R2947SNFFFF", "T7.5"},
    {"kept_face_down_it_moves_as_before",
     NotationCase::CoUp,
     {},
     {"R1747NNFFFF", "B0304SNFFFF"},
     "R4745NNFFFF",
     "P5.2"},
    {"once_turned_up_it_moves_as_what_it_is",
     NotationCase::CoUp,
     {},
     {"R1713RNFFFF", "B0304SNFFFF"},
     "R1310RHTFFF",
     "X8.3"},
    {"a_face_down_piece_and_its_revealed_twin",
     NotationCase::CoUp,
     {},
     {"R1707RNFFFF", "B0304SNFFFF"},
     "R0908NNFFFF",
     "Xs.1"},
    // Nothing of the mover's at the origin: the move's own role, else the coordinate form.
    {"unknown_origin_uses_the_moves_role", NotationCase::Empty, {}, {}, "R4544RNFFFF", "X5.1"},
    {"unknown_origin_and_role_fall_back_to_coordinates",
     NotationCase::Empty,
     {},
     {},
     "R4544NNFFFF",
     "Úp e5-e4"},
};

// Runs each row on a board of its own, so no position leaks from one case into the next.
TEST(MoveNotation, VietnameseFormOnThePositionBeforeTheMove)
{
    for (const NotationCase &c : kCases) {
        SCOPED_TRACE(c.name);
        NotationBoard board = c.start == NotationCase::Empty
                                  ? NotationBoard{}
                                  : NotationBoard::Start(c.start == NotationCase::CoUp);
        // Placing comes before the earlier moves, so those could also move pieces set by hand.
        for (const Placed &p : c.placed)
            board.put(p.x, p.y, {p.role, p.color, p.faceDown});
        for (const std::string &text : c.earlier)
            board.Apply(parsed(text));
        // The tested move is never applied: the notation needs the piece still on its origin, with
        // its twins around it.
        EXPECT_EQ(board.Vietnamese(parsed(c.move)).toStdString(), c.expected);
    }
}

// Letters a to i stand for x 0 to 8 and the digit is y itself, the same for both colours, so (7,
// 9) is h9. In the last case the captured piece is written Úp although the text names its role,
// and the mate sign replaces the check sign instead of following it.
TEST(MoveNotation, CoordinateFormNamesRoleCellsCaptureAndCheck)
{
    const std::pair<const char *, const char *> cases[] = {
        {"R7967HNFFFF", "Mã h9-g7"},
        {"B1242CSFTFF", "Pháo b2-e2 xTốt +"},
        {"R1710NRTTTF", "Úp b7-b0 xÚp #"},
    };
    // There is no trace scope here, so the move text is streamed to tell which case failed.
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(CoordinateMoveText(parsed(text)).toStdString(), expected) << text;
}

TEST(MoveNotation, StartingPositionsOfBothGames)
{
    const NotationBoard coTuong = NotationBoard::Start(false);
    const NotationBoard coUp = NotationBoard::Start(true);
    using P = NotationBoard::Piece;
    EXPECT_EQ(coTuong.at(0, 9), (P{PieceRole::Chariot, R, false}));
    EXPECT_EQ(coTuong.at(7, 2), (P{PieceRole::Cannon, B, false}));
    EXPECT_EQ(coTuong.at(8, 3), (P{PieceRole::Pawn, B, false}));
    // A face-down piece still carries the role of its square, here an advisor's, which the
    // notation relies on.
    EXPECT_EQ(coUp.at(3, 0), (P{PieceRole::Advisor, B, true}));
    EXPECT_EQ(coUp.at(4, 9), (P{PieceRole::General, R, false}));
    EXPECT_TRUE(coTuong.at(4, 4).empty());
    // x 9 is one past the last file: a point off the board reads as empty.
    EXPECT_TRUE(coTuong.at(9, 0).empty());
    // Sixteen pieces a side, counted over all 90 points, which catches strays the spot checks
    // above would miss.
    int pieces = 0;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 10; ++y)
            pieces += coUp.at(x, y).empty() ? 0 : 1;
    EXPECT_EQ(pieces, 32);
}

// Red's move opens a row and Black's completes it, so three moves give two rows, the last one half
// filled. The flag picks the second text of each move, the coordinate form.
TEST(MoveNotation, RowsAreFullMovesRedThenBlack)
{
    using M = PlayChessScene::NotatedMove;
    const std::vector<M> moves = {
        {R, "P2-5", "Pháo h7-e7"}, {B, "M8.7", "Mã h0-g2"}, {R, "M2.3", "Mã h9-g7"}};
    EXPECT_EQ(PlayChessScene::MoveListRows(moves, false), (QStringList{"1. P2-5 M8.7", "2. M2.3"}));
    EXPECT_EQ(PlayChessScene::MoveListRows(moves, true),
              (QStringList{"1. Pháo h7-e7 Mã h0-g2", "2. Mã h9-g7"}));
    // A replay that lost Red's move: Black's answer stands alone in its row.
    EXPECT_EQ(PlayChessScene::MoveListRows({{B, "M8.7", ""}, {R, "M2.3", ""}, {B, "X9-8", ""}}, false),
              (QStringList{"1. … M8.7", "2. M2.3 X9-8"}));
    // No moves give no rows, not a lone row number.
    EXPECT_TRUE(PlayChessScene::MoveListRows({}, false).isEmpty());
}

} // namespace
} // namespace pavonex::match
