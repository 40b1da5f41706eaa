// The endgame levels on the client: the ladder screen from a LEVEL_LIST answer, and a level
// played on the match screen (title, moves left, hint, result, retry, next, back), against a hub
// whose game side is the test, as the match screen's own tests do.

#include "levels_Fixture.h"

#include "lobby/GameChoicePopup.h"
#include "lobby/HomeScene.h"
#include "lobby/LobbyTexts.h"
#include "match/notation/FenBoard.h"

using namespace pavonex;
using namespace pavonex::testing;
using net::OperationCode;

namespace {

// The level's start as the server sends it, read for the board view.
TEST(LevelPosition, ReadsTheBoardOfAPositionAndRefusesWhatIsNoBoard)
{
    // Ranks run from y = 0 at the top, Black's side here, to y = 9, and files from x = 0 at the
    // left. A digit skips that many empty points, so "3k5" puts the general at x = 3, y = 0.
    // Capitals are Red, small letters Black.
    const auto board = match::ReadFenBoard("3k5/4a4/9/9/9/9/9/9/2C6/RNBAK1h1p w - - 0 1");
    ASSERT_TRUE(board);
    using match::PieceColor;
    using match::PieceRole;
    using Piece = match::NotationBoard::Piece;
    EXPECT_EQ(board->at(3, 0), (Piece{PieceRole::General, PieceColor::Black, false}));
    EXPECT_EQ(board->at(4, 1), (Piece{PieceRole::Advisor, PieceColor::Black, false}));
    EXPECT_EQ(board->at(2, 8), (Piece{PieceRole::Cannon, PieceColor::Red, false}));
    EXPECT_EQ(board->at(0, 9), (Piece{PieceRole::Chariot, PieceColor::Red, false}));
    EXPECT_EQ(board->at(4, 9), (Piece{PieceRole::General, PieceColor::Red, false}));
    EXPECT_EQ(board->at(6, 9), (Piece{PieceRole::Horse, PieceColor::Black, false})) << "h is a horse";
    EXPECT_EQ(board->at(8, 9), (Piece{PieceRole::Pawn, PieceColor::Black, false}));
    // In the last rank "RNBAK1h1p" the first 1 is the gap at x = 5 between K and h, which is also
    // why h lands on 6 and p on 8. The point (0, 0) is the first of the three that "3k5" skips.
    EXPECT_TRUE(board->at(5, 9).empty());
    EXPECT_TRUE(board->at(0, 0).empty());

    // Each text breaks one rule: nothing at all, nine ranks, eleven ranks, a rank of ten points (4
    // + 1 + 5), one of eight (4 + 1 + 3), a letter that is no piece, and a piece placed past the
    // ninth file. A board needs exactly ten ranks of nine points.
    for (const char *bad :
         {"", "4k4/9/9/9/9/9/9/9/R8 w", "4k4/9/9/9/9/9/9/9/R8/3K5/9 w", "4k5/9/9/9/9/9/9/9/R8/3K5 w",
          "4k3/9/9/9/9/9/9/9/R8/3K5 w", "4x4/9/9/9/9/9/9/9/R8/3K5 w", "4k4/9/9/9/9/9/9/9/R8/3K5R w"}) {
        // Declared inside the loop so that a reason left by one bad text cannot pass for the
        // reason of the next.
        std::string problem;
        EXPECT_FALSE(match::ReadFenBoard(bad, &problem)) << bad;
        EXPECT_FALSE(problem.empty()) << "no reason given for " << bad;
    }
}

TEST_F(Levels, TheGameChoiceOpensTheLadderOnlyWhereTheServerOffersIt)
{
    auto *home = qobject_cast<lobby::HomeScene *>(env.host.activeScene());
    ASSERT_TRUE(home);
    home->OnBtnCoTuongClicked();
    // SetUp switched the levels on, and the popup is already open when the flag goes off. The
    // click must therefore go by the flag's value at that moment, and the same popup works again
    // once the flag is back on.
    env.controller()->ClientConfig.Levels = false;
    home->cotuongPopup->btnVuotAi->click();
    EXPECT_EQ(env.screenName(), "HomeScene");
    QStringList shown;
    // The notice may hang on the choice popup or on the screen below it. Both places are gathered
    // and compared as one list, so it has to appear exactly once in total.
    for (ui::UiElement *popup : home->cotuongPopup->popups())
        if (auto *toast = qobject_cast<popups::Toast *>(popup))
            shown << toast->text->text();
    EXPECT_EQ(shown + toasts(), QStringList{lobby::LobbyTexts::NotYetAvailable});
    EXPECT_TRUE(sent(OperationCode::LEVEL_LIST).empty());

    env.controller()->ClientConfig.Levels = true;
    home->cotuongPopup->btnVuotAi->click();
    ASSERT_TRUE(env.waitForScreen("LevelScene"));
    EXPECT_TRUE(waitForSent(OperationCode::LEVEL_LIST, 1));
    EXPECT_TRUE(ladder()->spinner->isActive()) << "the list is on its way";
}

TEST_F(Levels, TheLadderShowsEachLevelsStarsTheOpenOnesAndLocksTheRest)
{
    ASSERT_TRUE(openLadder(
        {rung(1, 3, true), rung(2, 1, true), rung(3, 0, true), rung(4, 0, false, 2), rung(5, 7, false, 2)}));
    EXPECT_FALSE(ladder()->spinner->isActive());
    ASSERT_EQ(ladder()->levelList->count(), 5);
    // What one ladder row must show for the rung it was built from.
    struct Row
    {
        int number, stars;
        bool open;
        QString title, moves;
    };
    // The row's title joins the rung's number and title, and the second text comes from its move
    // count: rung(4, 0, false, 2) gives "Ải 4: Chiếu bí 2 nước" and "2 nước".
    const Row rows[] = {{1, 3, true, "Ải 1: Chiếu bí 1 nước", "1 nước"},
                        {2, 1, true, "Ải 2: Chiếu bí 1 nước", "1 nước"},
                        {3, 0, true, "Ải 3: Chiếu bí 1 nước", "1 nước"},
                        {4, 0, false, "Ải 4: Chiếu bí 2 nước", "2 nước"},
                        {5, 3, false, "Ải 5: Chiếu bí 2 nước", "2 nước"}}; // stars beyond 3 shown as 3
    for (const Row &row : rows) {
        levels::LevelItem *item = ladder()->itemOf(row.number);
        ASSERT_TRUE(item) << row.number;
        EXPECT_EQ(item->objectName(), QStringLiteral("level %1").arg(row.number));
        EXPECT_EQ(item->stars(), row.stars) << row.number;
        EXPECT_EQ(item->isOpen(), row.open) << row.number;
        EXPECT_EQ(item->titleText->text(), row.title);
        EXPECT_EQ(item->movesText->text(), row.moves);
    }
    // Rungs 1, 2 and 5 carry stars, which makes three of five. The fixture's answer has Highest =
    // 2, so the figure is not taken from there.
    EXPECT_EQ(ladder()->progressText->text(), "Đã vượt 3/5 ải");
    EXPECT_EQ(ladder()->rewardText->text(), "Lần đầu vượt mỗi ải: +500 HUY CHƯƠNG");

    // A locked level says which one to clear first and asks nothing.
    ladder()->itemOf(4)->click();
    // The level to clear first is the one before the tapped one: 4 - 1 = 3.
    EXPECT_EQ(toasts(), QStringList{"Hãy vượt qua Ải 3 trước!"});
    EXPECT_TRUE(sent(OperationCode::LEVEL_START).empty());

    // An open one asks for its start once, however often it is tapped while the answer is out.
    ladder()->itemOf(3)->click();
    ladder()->itemOf(2)->click();
    ASSERT_TRUE(waitForSent(OperationCode::LEVEL_START, 1));
    // waitForSent can return as soon as the first request is in. The pause gives a second one time
    // to arrive, without which the count of one below would prove little.
    QTest::qWait(50);
    const auto starts = sent(OperationCode::LEVEL_START);
    ASSERT_EQ(starts.size(), 1u);
    // The first tap wins: level 3 was asked for, and the later tap on level 2 is dropped rather
    // than queued.
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(starts[0])->Value, 3);
    EXPECT_TRUE(ladder()->spinner->isActive());
}

// Whatever the refusal, the player stays on the ladder with one toast; the code decides its text
// and whether the ladder is fetched anew.
TEST_F(Levels, ARefusedStartStaysOnTheLadderAndSaysWhy)
{
    struct Case
    {
        const char *code;
        QString toast;
        bool listsAgain;
    };
    // The toast names level 2 although the ladder below holds only rungs 1 and 3, so it is worked
    // out from the tapped number and not looked up in the list. This refusal contradicts a rung
    // shown as open, which is why it alone calls for a new list.
    const Case cases[] = {{"LIMIT_REACHED", "Hãy vượt qua Ải 2 trước!", true},
                          {"BUSY", "Bạn đang ở trong một trận đấu.", false},
                          {"FAILED", "Có lỗi xảy ra, vui lòng thử lại sau!", false}};
    for (const Case &c : cases) {
        ASSERT_TRUE(openLadder({rung(1, 0, true), rung(3, 0, true)}));
        ladder()->itemOf(3)->click();
        ASSERT_TRUE(waitForSent(OperationCode::LEVEL_START, 1));
        // Opening the ladder has already sent one LEVEL_LIST. Without this clearing, the wait for
        // a new listing would be met by that old request.
        hub.requests.clear();
        respond(OperationCode::LEVEL_START, c.code);
        EXPECT_EQ(env.screenName(), "LevelScene") << c.code;
        EXPECT_EQ(toasts(), QStringList{c.toast}) << c.code;
        if (c.listsAgain)
            EXPECT_TRUE(waitForSent(OperationCode::LEVEL_LIST, 1)) << c.code;
        else
            EXPECT_FALSE(ladder()->spinner->isActive()) << c.code;
    }
}

TEST_F(Levels, ALevelPlaysFromItsOwnPositionWithItsTitleAndMovesLeftAndNoDrawOffer)
{
    // A failed ASSERT inside the helper only leaves the helper. The wrapper ends the test as well,
    // so the lines below never use a match screen or level mode that was not set up.
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    EXPECT_EQ(scene()->gameTitle->text(), "Ải 4: Chiếu bí 2 nước");
    EXPECT_EQ(mode()->movesLeftText->text(), "Còn 2 nước");
    EXPECT_FALSE(scene()->btnDraw->isActive());
    EXPECT_FALSE(scene()->btnChat->isActive());
    EXPECT_TRUE(mode()->btnRetry->isActive());
    EXPECT_TRUE(mode()->btnHint->isActive());
    EXPECT_TRUE(sent(OperationCode::FIND_GAME).empty()) << "a level is no search for a game";
    // The level's pieces, not the usual start.
    EXPECT_EQ(pieceAt(0, 8), "quanco/rookRed");
    // These points follow from the level's position: "R8" is rank 8, "3K5" rank 9 and "4k4" rank
    // 0.
    EXPECT_EQ(pieceAt(3, 9), "quanco/kingRed");
    EXPECT_EQ(pieceAt(4, 0), "quanco/kingBlack");
    EXPECT_EQ(pieceAt(0, 9), QString());
    EXPECT_EQ(pieceAt(1, 7), QString()) << "no cannon where the usual start has one";
    // The cell keeps a role beside the piece's picture, and both must be empty, or the board would
    // look right while still holding a chariot here.
    EXPECT_EQ(cell(0, 9)->pieceRole, match::PieceRole::None);

    // Red's moves count down; Black's do not.
    move("R0848RNFFFF");
    EXPECT_EQ(mode()->movesLeftText->text(), "Còn 1 nước");
    // The digits of a move are its from and to points: 4,0 to 3,0 here, and 0,8 to 4,8 in Red's
    // move before it.
    move("B4030GNFFFF");
    EXPECT_EQ(mode()->movesLeftText->text(), "Còn 1 nước");
}

TEST_F(Levels, AHintCostsAStarAfterAQuestionAndMarksTheEnginesMoveUntilAMove)
{
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    EXPECT_EQ(mode()->stars(), 3);

    // The question first: no answer, no request.
    mode()->btnHint->click();
    EXPECT_TRUE(mode()->hintQuestion->isActive());
    EXPECT_EQ(mode()->hintQuestion->title->text(), "Xem gợi ý nước đi? Mỗi lần gợi ý mất 1 sao của ải này.");
    // The first button declines and the second agrees; only the second may lead to a request.
    mode()->hintQuestion->btnFirst->click();
    EXPECT_FALSE(mode()->hintQuestion->isActive());
    QTest::qWait(50);
    EXPECT_TRUE(sent(OperationCode::LEVEL_HINT).empty());

    mode()->btnHint->click();
    mode()->hintQuestion->btnSecond->click();
    ASSERT_TRUE(waitForSent(OperationCode::LEVEL_HINT, 1));
    // The request carries the level's number, not the id of the match being played.
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(sent(OperationCode::LEVEL_HINT)[0])->Value, 4);
    EXPECT_TRUE(mode()->spinner->isActive());

    net::LevelHintData hint;
    hint.Number = 4;
    hint.FromX = 0;
    hint.FromY = 8;
    hint.ToX = 4;
    hint.ToY = 8;
    hint.Stars = 2;
    respond(OperationCode::LEVEL_HINT, "SUCCESS", net::writeRecord(hint));
    EXPECT_FALSE(mode()->spinner->isActive());
    EXPECT_EQ(mode()->stars(), 2);
    // The order matters: the point to move from comes first, then the point to move to.
    const QVariantList marked = mode()->hintCells();
    ASSERT_EQ(marked.size(), 2);
    EXPECT_EQ(marked[0].value<QObject *>(), cell(0, 8));
    EXPECT_EQ(marked[1].value<QObject *>(), cell(4, 8));
    EXPECT_EQ(mode()->hintFrom->text(), "0 - 8");
    EXPECT_EQ(mode()->hintTo->text(), "4 - 8");

    move("R0848RNFFFF");
    EXPECT_TRUE(mode()->hintCells().isEmpty()) << "the mark goes with the next move";

    // While the engine thinks there is nothing to hint.
    mode()->btnHint->click();
    // Red has just moved, so it is Black's turn. The click is turned down before the question
    // opens, and the player is not asked to give up a star for nothing.
    EXPECT_FALSE(mode()->hintQuestion->isActive());
    EXPECT_EQ(toasts(), QStringList{"Chờ đối phương đi xong đã."});
}

TEST_F(Levels, ARefusedHintSaysWhyAndMarksNothing)
{
    struct Case
    {
        const char *code;
        std::optional<std::string> data;
        QString toast;
    };
    // A well-formed answer, but for level 5 while level 4 is being played. It must be treated as a
    // failure, since its points would belong to another board.
    net::LevelHintData otherLevel;
    otherLevel.Number = 5;
    const Case cases[] = {
        {"LIMIT_REACHED", std::nullopt, "Không thể gợi ý thêm: ải này còn 1 sao."},
        {"BUSY", std::nullopt, "Chờ đối phương đi xong đã."},
        {"SUCCESS", net::writeRecord(otherLevel), "Có lỗi xảy ra, vui lòng thử lại sau!"},
        {"SUCCESS", std::string("{\"FromX\":\"a\"}"), "Có lỗi xảy ra, vui lòng thử lại sau!"}};
    for (const Case &c : cases) {
        // Each case starts the level again from the ladder, so the three stars checked below are
        // not left over from the case before.
        ASSERT_NO_FATAL_FAILURE(playLevelFour());
        mode()->btnHint->click();
        mode()->hintQuestion->btnSecond->click();
        ASSERT_TRUE(waitForSent(OperationCode::LEVEL_HINT, 1));
        respond(OperationCode::LEVEL_HINT, c.code, c.data);
        // The text depends on the answer's code alone: LIMIT_REACHED speaks of one star left even
        // though this level still stands at three.
        EXPECT_EQ(toasts(), QStringList{c.toast}) << c.code;
        EXPECT_TRUE(mode()->hintCells().isEmpty()) << c.code;
        // Only a hint that was really given costs a star.
        EXPECT_EQ(mode()->stars(), 3) << c.code;
        EXPECT_FALSE(mode()->spinner->isActive()) << c.code;
    }
}

TEST_F(Levels, TheLevelsOwnResultShowsAfterTheEndInsteadOfTheMatchResult)
{
    struct Case
    {
        bool cleared;
        std::int64_t reward;
        QString title, reason, rewardText;
        int stars;
    };
    // A level cleared again brings no reward, and the text is then empty rather than "+0". The
    // failed case also reports two moves used, but its reason is the fixed sentence about the
    // moves having run out.
    const Case cases[] = {{true, 500, "VƯỢT ẢI!", "Đã đi 2 nước", "+500", 2},
                          {true, 0, "VƯỢT ẢI!", "Đã đi 2 nước", "", 2},
                          {false, 0, "CHƯA QUA ẢI", "Hết số nước đi cho phép.", "", 0}};
    for (const Case &c : cases) {
        ASSERT_NO_FATAL_FAILURE(playLevelFour());
        endLevel(c.cleared, c.reward);
        EXPECT_FALSE(mode()->btnHint->isInteractable()) << "nothing to hint once the attempt is over";
        levels::LevelResultPanel *result = mode()->levelResult;
        EXPECT_FALSE(result->isActive()) << "the end's effect plays first";
        // Takes the scene past the end's effect; the panel is still hidden just before this and
        // must be up right after.
        advance(3.1);
        EXPECT_TRUE(result->isActive());
        // endLevel sends the ordinary match end before the level's result, so the usual popup has
        // its cue too and has to be held back.
        EXPECT_FALSE(scene()->gameOverPopup->isActive());
        EXPECT_EQ(result->title->text(), c.title);
        EXPECT_EQ(result->reason->text(), c.reason);
        EXPECT_EQ(result->rewardText->text(), c.rewardText);
        EXPECT_EQ(result->stars(), c.stars);
        EXPECT_EQ(result->btnNext->isActive(), c.cleared);
        EXPECT_TRUE(result->btnRetry->isActive());
        EXPECT_TRUE(result->btnLadder->isActive());
    }
}

TEST_F(Levels, RetryAndNextStartAFreshBoardAndBackGoesToTheLadder)
{
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    move("R0848RNFFFF");
    endLevel(false, 0);
    advance(3.1);
    ASSERT_TRUE(mode()->levelResult->isActive());

    mode()->levelResult->btnRetry->click();
    ASSERT_TRUE(waitForSent(OperationCode::LEVEL_RETRY, 1));
    EXPECT_TRUE(mode()->spinner->isActive());
    respond(OperationCode::LEVEL_RETRY, "SUCCESS", net::writeRecord(levelFour()));
    EXPECT_FALSE(mode()->levelResult->isActive());
    EXPECT_FALSE(mode()->spinner->isActive());
    // The answer to the retry already resets the count, before the new board has arrived.
    EXPECT_EQ(mode()->movesLeftText->text(), "Còn 2 nước");
    net::MatchmakingDoneData done;
    done.MatchInfo = levelMatch();
    // A retry is a new match, so it gets an id other than that of the attempt that just ended.
    done.MatchInfo->Id += 1;
    notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_EQ(pieceAt(0, 8), "quanco/rookRed") << "the level's start again";
    // Red's chariot stood here in the failed attempt, so an empty point shows the old board was
    // really cleared.
    EXPECT_EQ(pieceAt(4, 8), QString());
    EXPECT_EQ(scene()->moveList->count(), 0);
    EXPECT_TRUE(mode()->btnHint->isInteractable());

    // The next level after a clear; the last level has none.
    hub.requests.clear();
    endLevel(true, 500);
    advance(3.1);
    mode()->levelResult->btnNext->click();
    ASSERT_TRUE(waitForSent(OperationCode::LEVEL_START, 1));
    // Next simply asks for the following number, 4 + 1 = 5, without knowing whether there is such
    // a level.
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(sent(OperationCode::LEVEL_START)[0])->Value, 5);
    // INVALID is how the client learns that there is no level 5; it then leaves the match screen
    // for the ladder and congratulates the player there.
    respond(OperationCode::LEVEL_START, "INVALID");
    ASSERT_TRUE(env.waitForScreen("LevelScene"));
    EXPECT_EQ(toasts(), QStringList{"Bạn đã vượt qua mọi ải!"});

    // Back in the middle of a level gives it up and returns to the ladder.
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    scene()->OnBtnBackClicked();
    ASSERT_TRUE(env.waitForScreen("LevelScene"));
    EXPECT_TRUE(waitForSent(OperationCode::SURRENDER, 1));
    EXPECT_FALSE(scene()) << "no match screen left behind";
}

TEST_F(Levels, AReconnectInTheMiddleOfALevelResumesItOnItsOwnPosition)
{
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    move("R0848RNFFFF");
    move("B4030GNFFFF");

    // The hub came back: the login answer says the level's match runs, with its moves so far.
    net::DomainMatch running = levelMatch();
    // Two moves are recorded but only one is Red's, so 2 - 1 = 1 move is left and it is Red's turn
    // again.
    running.MoveRecord = std::vector<std::string>{"R0848RNFFFF", "B4030GNFFFF"};
    // Both values must be set before the screen is loaded, because it picks the running match up
    // from them as it opens.
    state_().IsResume = true;
    state_().MatchInfo = running;
    ASSERT_TRUE(env.host.load("PlayChessScene"));
    ASSERT_TRUE(mode()) << "the level goes on, not an ordinary match";
    // The match set above is given neither a level title nor a number of moves allowed, so these
    // have to come from what the client kept of the level across the reload.
    EXPECT_EQ(scene()->gameTitle->text(), "Ải 4: Chiếu bí 2 nước");
    EXPECT_EQ(mode()->movesLeftText->text(), "Còn 1 nước");
    EXPECT_EQ(pieceAt(4, 8), "quanco/rookRed") << "the recorded moves replayed on the level's position";
    EXPECT_EQ(pieceAt(3, 0), "quanco/kingBlack");
    EXPECT_EQ(pieceAt(0, 9), QString());
    EXPECT_TRUE(state_().IsYourTurn);
    EXPECT_TRUE(sent(OperationCode::FIND_GAME).empty());

    // Once the attempt is over, a resumed match is an ordinary one again.
    endLevel(false, 0);
    scene()->OnBtnBackClicked();
    ASSERT_TRUE(env.waitForScreen("LevelScene"));
    // The match screen uses up the resume flag and the match when it takes them over, so both are
    // set again for the second resume.
    state_().IsResume = true;
    state_().MatchInfo = running;
    ASSERT_TRUE(env.host.load("PlayChessScene"));
    // The match is the same as in the first resume; what differs is that the attempt has ended,
    // and so the level must no longer be taken up.
    EXPECT_FALSE(scene()->mode());
}

// Giving a level up must leave nothing behind that turns the next match screen into a level.
TEST_F(Levels, AMatchScreenOpenedWithoutALevelPlaysAnOrdinaryMatch)
{
    ASSERT_NO_FATAL_FAILURE(playLevelFour());
    scene()->OnBtnBackClicked();
    ASSERT_TRUE(env.waitForScreen("LevelScene"));
    match::PlayChessScene *ordinary = openScene();
    ASSERT_TRUE(ordinary);
    EXPECT_FALSE(ordinary->mode());
    // An ordinary match begins with a search for an opponent, the very request that a level must
    // not send.
    EXPECT_TRUE(waitForSent(OperationCode::FIND_GAME, 1));
}

} // namespace
