/*
 * Pins the text form of a move in both directions: MoveInfo::Parse from text to fields, ToString
 * from fields to text, and the role letters used by both. The text is a side letter, four
 * coordinate digits, two role letters and up to four flags, read by position. Tables fix the exact
 * results, including short, overlong and non-ASCII input, and two loops widen this to each role
 * with eight flag combinations and to random texts. The lock-mate flag goes one way only: it is
 * written but not read back, so the round trips leave it unset.
 */
#include "match/notation/MoveInfo.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QString>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pavonex::match {
namespace {

// The explicit casts let the loops pass computed int values, which braces would refuse as a
// narrowing conversion.
ChessCoordinate at(int x, int y)
{
    return ChessCoordinate(static_cast<std::int8_t>(x), static_cast<std::int8_t>(y));
}

// Sets the eight fields that the parser can fill. IsLockCheckmated keeps its default, and the one
// test that needs it sets it by hand.
MoveInfo move(PieceColor color, ChessCoordinate from, ChessCoordinate to, PieceRole moved, PieceRole captured,
              bool hidden, bool check, bool mate)
{
    MoveInfo m;
    m.Color = color;
    m.FromCoord = from;
    m.ToCoord = to;
    m.MovedRole = moved;
    m.CapturedRole = captured;
    m.IsCapturedHidden = hidden;
    m.IsCheck = check;
    m.IsCheckMated = mate;
    return m;
}

// A nullopt in expected means that the text must be refused. The name is used unchanged as the
// test name, so it may hold only letters, digits and underscores.
struct ParseCase
{
    const char *name;
    std::string text;
    std::optional<MoveInfo> expected;
};

// The length picks the reading: 8 characters stop after the hidden flag, 9 are refused, and 10 or
// more also give check and mate. Length counts UTF-16 units, so R7967HNF plus one character beyond
// the BMP makes 8 + 2 = 10 and is accepted, while the same text plus one accented letter makes 9
// and is not. The last text is split into two literals because the digits after \xc3 would
// otherwise be read as part of the hex escape.
const std::vector<ParseCase> kParseCases = {
    {"red_horse_quiet", "R7967HNFFFF",
     move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)},
    {"black_cannon_takes_a_pawn_with_check", "B1242CSFTFF",
     move(PieceColor::Black, {1, 2}, {4, 2}, PieceRole::Cannon, PieceRole::Pawn, false, true, false)},
    {"face_down_capture_and_mate", "R1710NRTTTF",
     move(PieceColor::Red, {1, 7}, {1, 0}, PieceRole::None, PieceRole::Chariot, true, true, true)},
    {"eight_characters_have_no_check_flags", "R0010GAT",
     move(PieceColor::Red, {0, 0}, {1, 0}, PieceRole::General, PieceRole::Advisor, true, false, false)},
    {"ten_characters_read_both_flags", "B0010ESFTT",
     move(PieceColor::Black, {0, 0}, {1, 0}, PieceRole::Elephant, PieceRole::Pawn, false, true, true)},
    {"the_eleventh_character_is_never_read", "B0010ESFTTX",
     move(PieceColor::Black, {0, 0}, {1, 0}, PieceRole::Elephant, PieceRole::Pawn, false, true, true)},
    {"longer_texts_read_the_same_way", "B0010ESFTTTTTT",
     move(PieceColor::Black, {0, 0}, {1, 0}, PieceRole::Elephant, PieceRole::Pawn, false, true, true)},
    {"any_side_letter_but_R_is_black_X", "X9999HNFFFF",
     move(PieceColor::Black, {9, 9}, {9, 9}, PieceRole::Horse, PieceRole::None, false, false, false)},
    {"lower_case_r_is_black", "r7967HNFFFF",
     move(PieceColor::Black, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)},
    {"unknown_and_lower_case_role_letters_are_none", "R7967hxffft",
     move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::None, PieceRole::None, false, false, false)},
    {"digit_role_letter_is_none", "R79671NFFFF",
     move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::None, PieceRole::None, false, false, false)},
    {"nine_characters_give_no_move", "R7967HNFT", std::nullopt},
    {"seven_characters_give_no_move", "R7967HN", std::nullopt},
    {"empty_text_gives_no_move", "", std::nullopt},
    {"letter_as_origin_file", "Ra967HNFFFF", std::nullopt},
    {"minus_sign_as_destination_rank", "R796-HNFFFF", std::nullopt},
    {"blank_as_origin_rank", "R7 67HNFFFF", std::nullopt},
    // Positions count characters, not UTF-8 bytes.
    {"nine_characters_one_outside_ascii_give_no_move", "R7967HNF\u00e9", std::nullopt},
    {"side_character_outside_ascii_is_black", "\u00e97967HNFFFF",
     move(PieceColor::Black, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)},
    {"flag_outside_ascii_leaves_the_later_flags_in_place", "R7967HN\u00e9TT",
     move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, true, true)},
    {"full_width_digit_is_not_a_coordinate", "R7\uff1767HNFFFF", std::nullopt},
    {"character_beyond_the_bmp_takes_two_positions", "R7967HNF\U0001F600",
     move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)},
    {"byte_that_is_not_utf8_is_one_character",
     "\xc3"
     "7967HNFFFF",
     move(PieceColor::Black, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)},
};

class MoveInfoParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(MoveInfoParse, ReadsTheText)
{
    const ParseCase &c = GetParam();
    // Comparing optionals covers both outcomes at once: an unexpected move fails as surely as a
    // missing or different one.
    EXPECT_EQ(MoveInfo::Parse(c.text), c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Texts, MoveInfoParse, ::testing::ValuesIn(kParseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MoveInfoWrite, WritesElevenCharactersInFieldOrder)
{
    EXPECT_EQ(move(PieceColor::Red, {7, 9}, {6, 7}, PieceRole::Horse, PieceRole::None, false, false, false)
                  .ToString(),
              "R7967HNFFFF");
    EXPECT_EQ(move(PieceColor::Black, {1, 2}, {4, 2}, PieceRole::Cannon, PieceRole::Pawn, false, true, false)
                  .ToString(),
              "B1242CSFTFF");
    // Two special cases share this move: a colour that is neither Red nor Black, and the lock-mate
    // flag, which becomes the eleventh character.
    MoveInfo lock =
        move(PieceColor::None, {4, 5}, {4, 1}, PieceRole::Chariot, PieceRole::None, false, false, false);
    lock.IsLockCheckmated = true;
    EXPECT_EQ(lock.ToString(), "B4541RNFFFT") << "any colour but Red writes B";
    const MoveInfo parsed = *MoveInfo::Parse(lock.ToString());
    EXPECT_FALSE(parsed.IsLockCheckmated) << "the parser never reads the lock-mate flag";
}

TEST(MoveInfoWrite, EveryRoleAndFlagSurvivesARoundTrip)
{
    // The values 0 to 7 take in None as well as the seven pieces. The captured role runs the
    // opposite way as 7 - role, so each role appears once in both places.
    for (int role = 0; role <= 7; ++role) {
        for (int flags = 0; flags < 8; ++flags) {
            // Each bit of flags drives one field: 5 is binary 101, so hidden and mate are set and
            // check is not. Coordinates stay single digits, for example (2, 7) to (6, 2) for role
            // 2. The colour is kept to Red or Black, since None would come back as Black.
            const MoveInfo m = move(role % 2 ? PieceColor::Black : PieceColor::Red, at(role, 9 - role),
                                    at(8 - role, role), static_cast<PieceRole>(role),
                                    static_cast<PieceRole>(7 - role), flags & 1, flags & 2, flags & 4);
            const std::string text = m.ToString();
            ASSERT_EQ(text.size(), 11u);
            EXPECT_EQ(MoveInfo::Parse(text), m) << text;
        }
    }
}

TEST(MoveInfoLetters, RoleTableBothWays)
{
    const std::vector<std::pair<PieceRole, char>> table = {
        {PieceRole::General, 'G'}, {PieceRole::Advisor, 'A'}, {PieceRole::Elephant, 'E'},
        {PieceRole::Horse, 'H'},   {PieceRole::Chariot, 'R'}, {PieceRole::Cannon, 'C'},
        {PieceRole::Pawn, 'S'},    {PieceRole::None, 'N'},
    };
    for (const auto &[role, letter] : table) {
        EXPECT_EQ(MoveInfo::AbbrevationOfRole(role), letter);
        EXPECT_EQ(MoveInfo::AbbrevationToRole(letter), role);
    }
    // Values just outside the enum's range, on either side, fall back to the letter for no piece.
    EXPECT_EQ(MoveInfo::AbbrevationOfRole(static_cast<PieceRole>(8)), 'N');
    EXPECT_EQ(MoveInfo::AbbrevationOfRole(static_cast<PieceRole>(-1)), 'N');
    // K, B and P are piece letters in FEN, but here the general, elephant and pawn are G, E and S,
    // so the two alphabets can't be mixed.
    for (const char other : {'g', 'a', 'r', 's', 'n', 'K', 'P', 'B', '0', '7', ' '}) {
        EXPECT_EQ(MoveInfo::AbbrevationToRole(other), PieceRole::None) << other;
    }
}

TEST(MoveInfoParse, ArbitraryTextsNeverGiveAMoveOffTheDigits)
{
    // Digits are well represented so that some texts get past the coordinate check; the three high
    // bytes produce text that may not be valid UTF-8.
    const std::string alphabet = "RBX0123456789GAEHRCSNTF-+ r\x80\xc3\xff";
    std::mt19937 rng(5);
    QLoggingCategory::setFilterRules(QStringLiteral("pavonex.match.debug=false")); // thousands of failures
    // The filter is global to the process. The guard clears it when the test ends, however it
    // ends, so later tests log as usual.
    const auto restoreLog = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    for (int round = 0; round < 5000; ++round) {
        // Lengths from 0 to 13 fall on both sides of the limits at 8, 9 and 10 characters.
        std::string text(rng() % 14, ' ');
        for (char &ch : text) {
            ch = alphabet[rng() % alphabet.size()];
        }
        const auto m = MoveInfo::Parse(text);
        // Bytes that are not UTF-8 count as one character each.
        const auto characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size();
        // The check works in one direction only: an unreadable length must give no move, but a
        // readable one may still fail on a coordinate that isn't a digit.
        const bool readable = characters == 8 || characters >= 10;
        if (!readable) {
            EXPECT_FALSE(m.has_value()) << text;
        }
        if (m) {
            // The limit is one decimal digit, not the board: 9 passes as a file although the
            // board's files end at 8.
            for (const int v : {m->FromCoord.X, m->FromCoord.Y, m->ToCoord.X, m->ToCoord.Y}) {
                EXPECT_TRUE(v >= 0 && v <= 9) << text;
            }
            // Reading text[0] is valid here because an empty text gives no move.
            EXPECT_EQ(m->Color == PieceColor::Red, text[0] == 'R') << text;
            EXPECT_FALSE(m->IsLockCheckmated);
        }
    }
}

} // namespace
} // namespace pavonex::match
