// The other ways to make a move: a typed move, a premove chosen while the opponent thinks, and the
// second tap a move waits for when the player asked for it. Every one is matched against the
// legal moves the server names for the piece, here answered by the scripted hub.

#include "match_Fixture.h"

#include "match/input/MoveAssist.h"
#include "net/state/Constant.h"

using namespace pavonex;
using namespace pavonex::testing;

namespace {

class MoveAssistTest : public MatchFixture
{
protected:
    void setSetting(const QString &key, int value) { env.store().SetInt(key, value); }

    std::optional<net::BoardPosition> askedFor() const
    {
        const auto asked = sent(net::OperationCode::GET_VALID_MOVES);
        if (asked.empty())
            return std::nullopt;
        return payloadOf<net::BoardPosition>(asked.back());
    }
    std::vector<std::array<int, 4>> movesSent() const
    {
        std::vector<std::array<int, 4>> out;
        for (const net::ClientRequest &request : sent(net::OperationCode::CHESS_MOVE))
            if (auto m = payloadOf<net::ChessMoveRequestData>(request))
                out.push_back({m->FromX, m->FromY, m->ToX, m->ToY});
        return out;
    }
};

using Move = std::array<int, 4>;

// Typed in either form, the move is asked for as a tap on its piece would be and sent as the tap
// on its destination would be; a text that names no move of the player's, or one the server does
// not offer, sends nothing and says so.
TEST_F(MoveAssistTest, ATypedMoveIsMatchedAgainstTheServersLegalMoves)
{
    struct Case
    {
        const char *typed;
        std::optional<std::pair<int, int>> asks; // the piece asked about
        bool offered;                            // the server's list holds the destination
        std::optional<Move> sends;
        const char *toast;
    };
    const Case cases[] = {
        {"P2-5", std::pair{7, 7}, true, Move{7, 7, 4, 7}, nullptr},
        {"p2-5", std::pair{7, 7}, true, Move{7, 7, 4, 7}, nullptr},
        {"Pháo h7-e7", std::pair{7, 7}, true, Move{7, 7, 4, 7}, nullptr},
        {"h7e7", std::pair{7, 7}, true, Move{7, 7, 4, 7}, nullptr},
        {"M2.3", std::pair{7, 9}, true, Move{7, 9, 6, 7}, nullptr}, // two points on file 3: the legal one
        {"P2-5", std::pair{7, 7}, false, std::nullopt, "Nước đi không hợp lệ: P2-5"},
        {"h2e2", std::nullopt, false, std::nullopt, "Nước đi không hợp lệ: h2e2"}, // the opponent's piece
        {"xyz", std::nullopt, false, std::nullopt, "Không hiểu nước đi xyz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        match::PlayChessScene *screen = startMatch(true);
        ASSERT_TRUE(screen);
        const bool taken = screen->moveAssist->Submit(QString::fromUtf8(c.typed));
        EXPECT_EQ(taken, c.asks.has_value());
        if (c.asks) {
            ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
            EXPECT_EQ(askedFor()->X, c.asks->first);
            EXPECT_EQ(askedFor()->Y, c.asks->second);
            std::vector<std::pair<int, int>> list = {{c.asks->first, c.asks->second - 1}};
            if (c.offered)
                list.push_back({c.sends->at(2), c.sends->at(3)});
            answerMoves(c.asks->first, c.asks->second, list);
        }
        advance(0.4);
        if (c.sends) {
            ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
            EXPECT_EQ(movesSent(), std::vector<Move>{*c.sends});
        } else {
            EXPECT_TRUE(movesSent().empty());
            EXPECT_TRUE(toasts().contains(QString::fromUtf8(c.toast))) << toasts().join('|').toStdString();
        }
    }
}

// The player (Black) picks a move while Red thinks. When Red has moved, the premove is asked for
// and sent if the server still offers it, else dropped with a mark on its point and a toast.
TEST_F(MoveAssistTest, APremoveIsPlayedWhenTheTurnComesIfItIsStillLegal)
{
    struct Case
    {
        const char *name;
        const char *redMove;
        bool stillOffered;
        bool asked; // the premove's piece still stands, so it is asked for
        bool played;
    };
    const Case cases[] = {
        {"played", "R1747CNFFFF", true, true, true},
        {"no longer legal", "R1747CNFFFF", false, true, false},
        {"its piece was taken", "R1712CCFFFF", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(net::Constant::KEY_PREMOVE, 1);
        match::PlayChessScene *screen = startMatch(false);
        ASSERT_TRUE(screen);
        ASSERT_FALSE(state_().IsYourTurn);
        cell(1, 2)->click(); // Black's cannon
        cell(4, 2)->click();
        EXPECT_EQ(screen->moveAssist->premoveFrom(), "1 - 2");
        EXPECT_EQ(screen->moveAssist->premoveTo(), "4 - 2");
        EXPECT_TRUE(sent(net::OperationCode::GET_VALID_MOVES).empty()); // nothing is asked off turn

        move(c.redMove);
        advance(0.35); // Red's piece lands
        if (c.asked) {
            ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
            EXPECT_EQ(askedFor()->X, 1);
            std::vector<std::pair<int, int>> list = {{1, 1}};
            if (c.stillOffered)
                list.push_back({4, 2});
            answerMoves(1, 2, list);
        } else {
            EXPECT_TRUE(sent(net::OperationCode::GET_VALID_MOVES).empty());
        }
        advance(0.4);
        if (c.played) {
            ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
            EXPECT_EQ(movesSent(), (std::vector<Move>{Move{1, 2, 4, 2}}));
            EXPECT_EQ(screen->moveAssist->droppedAt(), "");
        } else {
            EXPECT_TRUE(movesSent().empty());
            EXPECT_EQ(screen->moveAssist->droppedAt(), "4 - 2");
            EXPECT_TRUE(toasts().contains(match::MoveAssist::kPremoveDropped));
        }
        EXPECT_EQ(screen->moveAssist->premoveFrom(), "");
        setSetting(net::Constant::KEY_PREMOVE, 0);
    }
}

// Off, as it is unless chosen, a tap off turn does nothing at all; tapping the premove's piece
// again takes the premove back.
TEST_F(MoveAssistTest, WithoutTheSettingTapsOffTurnDoNothing)
{
    match::PlayChessScene *screen = startMatch(false);
    ASSERT_TRUE(screen);
    cell(1, 2)->click();
    cell(4, 2)->click();
    EXPECT_EQ(screen->moveAssist->premoveFrom(), "");
    EXPECT_EQ(screen->moveAssist->premoveTo(), "");

    setSetting(net::Constant::KEY_PREMOVE, 1);
    cell(1, 2)->click();
    cell(1, 2)->click();
    EXPECT_EQ(screen->moveAssist->premoveFrom(), "");
    move("R1747CNFFFF");
    advance(0.5);
    EXPECT_TRUE(sent(net::OperationCode::GET_VALID_MOVES).empty());
}

// With confirmation on, the first tap on a destination only marks it; the second sends the move.
// A tap elsewhere between them lets the mark go.
TEST_F(MoveAssistTest, ConfirmationWaitsForASecondTapOnTheDestination)
{
    setSetting(net::Constant::KEY_CONFIRM_MOVE, 1);
    match::PlayChessScene *screen = startMatch(true);
    ASSERT_TRUE(screen);
    cell(7, 7)->click();
    ASSERT_TRUE(waitForSent(net::OperationCode::GET_VALID_MOVES, 1));
    answerMoves(7, 7, {{4, 7}, {6, 7}});
    cell(4, 7)->click();
    advance(0.4);
    EXPECT_TRUE(movesSent().empty());
    EXPECT_EQ(screen->moveAssist->confirmAt(), "4 - 7");

    cell(6, 7)->click(); // another destination: it is the one marked now
    EXPECT_EQ(screen->moveAssist->confirmAt(), "6 - 7");
    advance(0.4);
    EXPECT_TRUE(movesSent().empty());

    cell(6, 7)->click();
    advance(0.4);
    ASSERT_TRUE(waitForSent(net::OperationCode::CHESS_MOVE, 1));
    EXPECT_EQ(movesSent(), (std::vector<Move>{Move{7, 7, 6, 7}}));
    EXPECT_EQ(screen->moveAssist->confirmAt(), "");
}

} // namespace
