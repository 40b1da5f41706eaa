/*
 * Checks that a xiangqi board written as FEN text and the Position built from it agree in both
 * directions. Fixed texts pin the square numbering, the accepted letter variants and the refusals,
 * then a random pass damages a good text to reach inputs that the tables don't list. The common
 * path is fromFen, then fen(), then fromFen again, with the hashes of the two parses compared. A
 * refused text has to give an empty result together with a non-empty error message.
 */
#include "server/rules/Position.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pavonex::rules {
namespace {

TEST(Fen, StartPositionMatchesTheBoardCoordinates)
{
    const Position pos = Position::xiangqiStart();
    EXPECT_EQ(pos.fen(), "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1");
    // Rank 0 is Black's back rank, rank 9 Red's; files count from the left of Red's view.
    EXPECT_EQ(pos.at(squareAt(0, 9)), makePiece(PieceColor::Red, PieceRole::Chariot));
    // The group 1C5C1 is the eighth, so rank 7; its leading 1 skips file 0 and puts the left
    // cannon on file 1.
    EXPECT_EQ(pos.at(squareAt(1, 7)), makePiece(PieceColor::Red, PieceRole::Cannon));
    EXPECT_EQ(pos.at(squareAt(4, 0)), makePiece(PieceColor::Black, PieceRole::General));
    EXPECT_EQ(pos.at(squareAt(8, 3)), makePiece(PieceColor::Black, PieceRole::Pawn));
    EXPECT_EQ(pos.generalSquare(PieceColor::Red), squareAt(4, 9));
    EXPECT_EQ(pos.sideToMove(), PieceColor::Red);
    EXPECT_EQ(pos.kind(), EGameKind::CoTuong);
}

TEST(Fen, RoundTripsAndAcceptsOtherLetters)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
         "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1"},
        {"2b3b2/4k4/6r2/p5p2/2pNp2C1/9/9/9/3K2c2/9 b - - 0 1",
         "2b3b2/4k4/6r2/p5p2/2pNp2C1/9/9/9/3K2c2/9 b - - 0 1"},
        // Elephants as E and horses as H, Red to move as "r", and no trailing fields.
        {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR r",
         "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1"},
    };
    for (const Case &c : cases) {
        std::string error;
        const auto pos = Position::fromFen(c.in, &error);
        ASSERT_TRUE(pos.has_value()) << c.in << ": " << error;
        EXPECT_EQ(pos->fen(), c.out);
        // Parsing the output again shows that fen() writes text the parser accepts, and the equal
        // hash shows that both parses reach the same position key, even when the input used other
        // letters.
        const auto again = Position::fromFen(pos->fen());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->hash(), pos->hash());
    }
}

TEST(Fen, RejectsMalformedAndImpossiblePositions)
{
    // Both broken form and impossible play belong here. In the 3r5/3K5 entry the chariot on (3, 8)
    // stands next to Red's general on (3, 9) with Black to move, so Red would have ended its turn
    // in check.
    const std::vector<std::string> bad = {
        "",
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR",           // no side to move
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR x - - 0 1", // unknown side
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/RNBAKABNR w",           // nine ranks
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/9/RNBAKABNR w",       // eleven ranks
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNRR w",        // ten files
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABN w",          // eight files
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNX w",         // unknown letter
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBA1ABNR w",         // no Red general
        "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/4K4/RNBAKABNR w",       // two Red generals
        "4k4/9/9/9/9/9/9/9/9/K8 w",                                              // general outside the palace
        "4k4/9/9/9/9/9/9/9/9/4K4 w",   // generals face: Black in check
        "4k4/9/9/9/9/9/9/9/3r5/3K5 b", // Red not to move, in check
        // more pieces than a side starts with: 45 Red horses would overrun the move list
        "N1N1k1N1N/1N1N1N1N1/N1N1N1N1N/1N1N1N1N1/N1N1N1N1N/1N1N1N1N1/N1N1N1N1N/1N1N1N1N1/N1N1N1N1N/1N1K1N1N1 "
        "w",
        "4k4/9/9/RRRRRRRRR/9/9/RRRRRRRR1/9/9/4K4 w", // 17 Red pieces
    };
    for (const std::string &fen : bad) {
        std::string error;
        EXPECT_FALSE(Position::fromFen(fen, &error).has_value()) << fen;
        EXPECT_FALSE(error.empty()) << fen;
    }
}

TEST(Fen, DamagedTextsGiveAnErrorOrAPositionThatRoundTrips)
{
    const std::string start = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";
    const std::string alphabet = "rnbakcpRNBAKCPeEhH0123456789/ wbx-\x80\xff";
    // The constant seed gives the same sequence of damaged texts on each run, so a failure can be
    // repeated.
    std::mt19937 rng(11);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = start;
        // One to three edits, since rng() % 3 gives 0, 1 or 2. So few changes keep the text near a
        // valid one, which takes the parser past its first checks.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0; --edits) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
            case 0:
                text[at] = alphabet[rng() % alphabet.size()];
                break;
            case 1:
                // The count may reach past the end: erase stops at the last character, and it
                // doesn't throw because at is below size().
                text.erase(at, 1 + rng() % 3);
                break;
            default:
                text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                break;
            }
            // On an empty text the next edit would compute rng() % 0.
            if (text.empty()) {
                text = "/";
            }
        }
        std::string error;
        const auto pos = Position::fromFen(text, &error);
        if (!pos) {
            EXPECT_FALSE(error.empty()) << text;
            continue;
        }
        ++parsed;
        const auto again = Position::fromFen(pos->fen());
        ASSERT_TRUE(again.has_value()) << text;
        EXPECT_EQ(again->hash(), pos->hash()) << text;
        // Comparing the legal move counts also takes the reparsed board through move generation,
        // which an equal hash alone wouldn't do.
        EXPECT_EQ(again->legalMoves().size(), pos->legalMoves().size()) << text;
    }
    // If no damaged text parsed, the round-trip checks above would be skipped in each round and
    // the test would pass without testing them.
    EXPECT_GT(parsed, 0);
}

} // namespace
} // namespace pavonex::rules
