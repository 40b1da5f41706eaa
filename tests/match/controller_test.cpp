// The match controller against a scripted hub: the four ways into the screen, the start of a
// game (sides, names, clocks, effect and sound), the replay of a resumed or watched match, every
// answer of the server with its exact text, the questions, the 3 s wait before the result panel,
// play again and leaving.

#include "match_Fixture.h"

using namespace pavonex;
using namespace pavonex::testing;
using match::PieceColor;
using match::PieceRole;
using net::OperationCode;

namespace {

// Adds nothing to the fixture. TEST_F takes the suite name from the class, so the derived class is
// what groups these tests under Controller.
class Controller : public MatchFixture
{};

// The two texts differ only in the space before the final exclamation mark: the failed search has
// it, the failed watch has not. Both hold two U+001D control characters before "ra". The tests
// compare whole strings, so tidying either one makes the table of answers fail.
const QString kFindFailed = QStringLiteral("Có lỗi xảy \u001D\u001Dra, vui lòng thử lại sau !");
const QString kWatchFailed = QStringLiteral("Có lỗi xảy \u001D\u001Dra, vui lòng thử lại sau!");

TEST_F(Controller, FindingAGameSendsTheChoiceAndStartsOnMatchmakingDone)
{
    // The two choices get different values, so a request that swapped the game type and the time
    // type would not pass the checks below.
    state_().GameType = 0;
    state_().TimeType = 3;
    match::PlayChessScene *s = openScene();
    ASSERT_TRUE(s);
    ASSERT_TRUE(waitForSent(OperationCode::FIND_GAME, 1));
    auto find = payloadOf<net::FindGameRequestData>(sent(OperationCode::FIND_GAME).front());
    ASSERT_TRUE(find);
    EXPECT_EQ(find->GameType, 0);
    EXPECT_EQ(find->TimeType, 3);
    EXPECT_TRUE(s->loading->isActive());
    EXPECT_TRUE(state_().IsReconnect);
    respond(OperationCode::FIND_GAME, "SUCCESS");
    EXPECT_EQ(state_().PlayerStatus, net::PlayerStatus::Matchmaking);
    // The SUCCESS to FIND_GAME only confirms that the search is running. The board stays off until
    // NOTIFY_MATCHMAKING_DONE brings a match record.
    EXPECT_FALSE(s->grid->isActive());

    net::MatchmakingDoneData done;
    done.MatchInfo = matchWith(false, 0);
    notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_EQ(state_().PlayerStatus, net::PlayerStatus::Playing);
    EXPECT_FALSE(s->loading->isActive());
    EXPECT_TRUE(s->grid->isActive());
    EXPECT_FALSE(state_().IsRedPlayer);
    EXPECT_FALSE(state_().IsYourTurn);
    // Player 1 sits at the bottom; the top panel has the opponent, with the other colour's time.
    EXPECT_EQ(s->playerBottom->displayName->text(), "Khách 4711");
    EXPECT_EQ(s->playerTop->displayName->text(), "Đối thủ");
    EXPECT_EQ(s->playerBottom->avatar->source(), "avatars/3");
    EXPECT_EQ(s->playerTop->avatar->source(), "avatars/5");
    // The two clocks start a minute apart, so panels that were given each other's time would show
    // up here.
    EXPECT_EQ(s->playerTop->totalTime->text(), "10:00");
    EXPECT_EQ(s->playerBottom->totalTime->text(), "9:00");
    EXPECT_EQ(s->competitorUserId, kOpponent);
    EXPECT_EQ(s->competitorBottomUserId, kMe);
    // A new game: the vibration, the start effect and the start sound.
    EXPECT_EQ(s->effects->history(), QStringList{"batdau"});
    EXPECT_EQ(vibration.count, 1);
    EXPECT_EQ(heard(), QStringList{"BatDau"});
}

TEST_F(Controller, EveryWayInWithAndWithoutItsRecord)
{
    struct Case
    {
        const char *way;
        bool resume, challenger, watcher, withRecord;
        const char *sends; // the request sent at start, or nothing
        bool started;
    };
    // A way in that has its record either starts at once (resume, challenge) or asks the server
    // first (watch), so "watch" sends a request and is still not started. A way in whose record is
    // absent sends nothing and starts nothing. Only "find" needs no record.
    const Case cases[] = {
        {"resume", true, false, false, true, nullptr, true},
        {"resume without match", true, false, false, false, nullptr, false},
        {"challenge", false, true, false, true, nullptr, true},
        {"challenge without match", false, true, false, false, nullptr, false},
        {"watch", false, false, true, true, "WATCH_MATCH", false},
        {"watch without match", false, false, true, false, nullptr, false},
        {"find", false, false, false, false, "FIND_GAME", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.way);
        state_().IsResume = c.resume;
        state_().IsChallenger = c.challenger;
        state_().IsWatcher = c.watcher;
        // A watcher holds just a short record with the match id, and the full match comes later
        // with the answer. The other two ways need the whole match in MatchInfo.
        if (c.withRecord && c.watcher) {
            net::SimpleDomainMatch simple;
            simple.Id = 505;
            state_().SimpleDomainMatchInfo = simple;
        } else if (c.withRecord) {
            state_().MatchInfo = matchWith(true);
        } else {
            // Both records are cleared because the state is shared by all passes. One left from an
            // earlier row could let a "without match" row start.
            state_().MatchInfo.reset();
            state_().SimpleDomainMatchInfo.reset();
        }
        match::PlayChessScene *s = openScene();
        ASSERT_TRUE(s);
        // Requests reach the hub through the event loop. The wait gives an unwanted one time to
        // arrive, otherwise the empty list expected below would prove nothing.
        QTest::qWait(100);
        if (c.sends) {
            ASSERT_EQ(matchRequests().size(), 1u);
            EXPECT_EQ(matchRequests().front().OperationCode.value_or(""), c.sends);
        } else {
            // The codes are joined only for the failure message, to show which request was sent by
            // mistake.
            std::string codes;
            for (const net::ClientRequest &r : matchRequests())
                codes += r.OperationCode.value_or("") + " ";
            EXPECT_TRUE(matchRequests().empty()) << codes;
        }
        if (c.watcher && c.withRecord)
            EXPECT_EQ(payloadOf<net::IntegerMessageData>(matchRequests().front())->Value, 505);
        EXPECT_EQ(s->matchInfo().has_value(), c.started);
        EXPECT_EQ(s->grid->isActive(), c.started);
        if (c.challenger && c.started)
            EXPECT_EQ(s->effects->history(), QStringList{"batdau"});
        // The flags choose the way in, so one left set would send the next row down the wrong
        // path.
        state_().IsResume = state_().IsChallenger = state_().IsWatcher = false;
    }
}

TEST_F(Controller, AResumedMatchReplaysItsMovesWithTraysAndNoStartEffect)
{
    // Red (the user) moved 3 times, Black twice: Black is to move. Black took a pawn, Red a horse.
    state_().IsResume = true;
    state_().MatchInfo = matchWith(
        true, 1, {"R1747CNFFFF", "B7062HNFFFF", "R4743CSFFFF", "B6243HCFFFF", "R7743CHFFFF", "junk"});
    match::PlayChessScene *s = openScene();
    ASSERT_TRUE(s && s->matchInfo());
    EXPECT_TRUE(s->resumed());
    EXPECT_TRUE(state_().IsRedPlayer);
    EXPECT_FALSE(state_().IsYourTurn);
    EXPECT_FALSE(state_().IsResume);
    EXPECT_FALSE(state_().MatchInfo);
    EXPECT_TRUE(s->effects->history().isEmpty());
    EXPECT_TRUE(heard().isEmpty());
    EXPECT_EQ(vibration.count, 0);
    // Drawn at once, with the last move's marks.
    EXPECT_EQ(cell(4, 3)->pieceRole, PieceRole::Cannon);
    EXPECT_EQ(cell(4, 3)->pieceColor, PieceColor::Red);
    EXPECT_FALSE(cell(7, 7)->hasPiece());
    EXPECT_FALSE(cell(1, 7)->hasPiece());
    EXPECT_TRUE(cell(7, 7)->isLastMoved());
    EXPECT_TRUE(cell(4, 3)->isHighlighted());
    ASSERT_EQ(s->bottomCapturedChesses->count(), 2); // a pawn, then a horse
    EXPECT_EQ(s->bottomCapturedChesses->entry(0)->image->source(), "quanco/pawnBlack");
    EXPECT_EQ(s->bottomCapturedChesses->entry(1)->image->source(), "quanco/knightBlack");
    ASSERT_EQ(s->topCapturedChesses->count(), 1);
    EXPECT_EQ(s->topCapturedChesses->entry(0)->image->source(), "quanco/cannonRed");
    // One row per full move, in the Vietnamese notation; the junk record is left out.
    QStringList rows;
    for (const ui::UiElement *row : s->moveList->items())
        rows << qobject_cast<const ui::TextElement *>(row)->text();
    EXPECT_EQ(rows, (QStringList{"1. P8-5 M8.7", "2. P5.4 M7.5", "3. P2.4"}));
}

TEST_F(Controller, AWatcherSeesBlacksSideTheHigherBoardAndItsPieceSet)
{
    state_().IsWatcher = true;
    net::SimpleDomainMatch simple;
    simple.Id = 77;
    state_().SimpleDomainMatchInfo = simple;
    match::PlayChessScene *s = openScene();
    ASSERT_TRUE(s);
    ASSERT_TRUE(waitForSent(OperationCode::WATCH_MATCH, 1));
    net::MatchmakingDoneData done;
    net::DomainMatch m = matchWith(false, 1, {"R1747CNFFFF", "B7062HNFFFF"});
    m.Player1Id = 901;
    m.Player2Id = 902;
    m.RedPlayerId = 902;
    m.Player1Board = 3;
    m.Player2Board = 7;
    done.MatchInfo = m;
    respond(OperationCode::WATCH_MATCH, "SUCCESS", net::writeRecord(done));
    ASSERT_TRUE(s->matchInfo());
    EXPECT_EQ(state_().PlayerStatus, net::PlayerStatus::Playing);
    EXPECT_EQ(s->watchBoardId, 7);
    EXPECT_EQ(s->board->source(), "boards/7");
    EXPECT_EQ(cell(4, 9)->chessItem->chess->source(), "quanco/2/kingRed");
    EXPECT_FALSE(state_().IsRedPlayer);
    // Red at the top: the top panel is the Red player (player 2 here).
    EXPECT_EQ(s->playerTop->displayName->text(), "Đối thủ");
    EXPECT_EQ(s->competitorUserId, 902);
    EXPECT_EQ(s->competitorBottomUserId, 901);
    EXPECT_EQ(cell(4, 7)->pieceRole, PieceRole::Cannon);
    EXPECT_FALSE(state_().IsYourTurn); // two moves: Red to move, and Red is not the bottom player
    EXPECT_TRUE(s->effects->history().isEmpty());
    EXPECT_FALSE(s->btnSurrender->isActive());
    EXPECT_FALSE(s->btnDraw->isActive());
    // A watcher's panel taps ask the server for either player.
    ASSERT_TRUE(s->playerBottom->avatarButton->click());
    ASSERT_TRUE(s->playerTop->avatarButton->click());
    ASSERT_TRUE(waitForSent(OperationCode::GET_USER_PROFILE, 2));
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(sent(OperationCode::GET_USER_PROFILE)[0])->Value, 901);
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(sent(OperationCode::GET_USER_PROFILE)[1])->Value, 902);
    state_().IsWatcher = false;
}

TEST_F(Controller, AnswersAndTheirTexts)
{
    struct Case
    {
        const char *operation;
        const char *code;
        QString toast;      // expected toast, if any
        QString dialog;     // expected OK popup, if any
        const char *screen; // the screen after the popup's OK, or 1.5 s after a surrender
        net::PlayerStatus status;
    };
    const net::PlayerStatus keep = net::PlayerStatus::Playing;
    const Case cases[] = {
        {"STOP_FIND_GAME", "SUCCESS", {}, {}, "HomeScene", keep},
        {"STOP_FIND_GAME", "FAILED", "Stop Find Game FAILED !", {}, "PlayChessScene", keep},
        {"STOP_WATCH_MATCH", "SUCCESS", {}, {}, "HomeScene", keep},
        {"STOP_WATCH_MATCH", "BUSY", "Stop Watch Match BUSY !", {}, "PlayChessScene", keep},
        // A surrender taken in a running match ends on the result panel (below).
        {"SURRENDER", "SUCCESS", {}, {}, "PlayChessScene", keep},
        {"SURRENDER", "FAILED", "SURRENDER FAILED !", {}, "PlayChessScene", keep},
        {"WATCH_MATCH", "FAILED", kWatchFailed, {}, "PlayChessScene", net::PlayerStatus::Waiting},
        {"FIND_GAME", "SUCCESS", {}, {}, "PlayChessScene", net::PlayerStatus::Matchmaking},
        {"FIND_GAME",
         "NOT_ENOUGH_MONEY",
         {},
         "Bạn không đủ tiền để tham gia sàn đấu này !",
         "HomeScene",
         net::PlayerStatus::Waiting},
        {"FIND_GAME", "ON_COOLDOWN", {}, "Bạn vui lòng chờ !", "HomeScene", net::PlayerStatus::Waiting},
        {"FIND_GAME", "FAILED", {}, kFindFailed, "HomeScene", net::PlayerStatus::Waiting},
        {"FIND_GAME", "SOMETHING_NEW", {}, kFindFailed, "HomeScene", net::PlayerStatus::Waiting},
        {"ASK_FOR_DRAW", "FAILED", {}, {}, "PlayChessScene", keep},
        {"CHESS_MOVE", "FAILED", {}, {}, "PlayChessScene", keep},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.code);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        state_().PlayerStatus = keep;
        respond(c.operation, c.code);
        EXPECT_EQ(toasts(), c.toast.isEmpty() ? QStringList{} : QStringList{c.toast});
        EXPECT_EQ(dialogs(), c.dialog.isEmpty() ? QStringList{} : QStringList{c.dialog});
        EXPECT_EQ(state_().PlayerStatus, c.status);
        if (!c.dialog.isEmpty())
            ASSERT_TRUE(env.dialogs().front()->okBtn->click());
        if (std::string_view(c.operation) == "SURRENDER") {
            advance(1.4);
            EXPECT_FALSE(s->gameOverPopup->isActive());
            advance(0.2);
            EXPECT_EQ(s->gameOverPopup->isActive(), std::string_view(c.code) == "SUCCESS");
        }
        EXPECT_EQ(env.screenName(), c.screen);
    }
}

TEST_F(Controller, ARefusalForLackOfGoldShowsTheWaysToMoreGold)
{
    const QString refusal = QStringLiteral("Bạn không đủ tiền để tham gia sàn đấu này !");
    struct Case
    {
        const char *what;
        std::int64_t reliefGold, reliefBelow, gold;
        std::int32_t reliefLeft;
        bool wheelOffered;
        bool relief, wheel; // the buttons shown (the shop always is)
    };
    const Case cases[] = {
        {"a server without the relief", 0, 0, 1000, 0, true, false, true},
        {"the relief offered", 2000, 2000, 1000, 3, true, true, true},
        {"the day's reliefs used", 2000, 2000, 1000, 0, true, false, true},
        {"gold enough for the smallest stake", 2000, 2000, 2500, 3, true, false, true},
        {"no wheel offered", 2000, 2000, 0, 1, false, true, false},
    };
    net::SignalRController *link = env.controller();
    ASSERT_TRUE(link);
    const auto refuse = [&](const Case &c) -> popups::GoldShortPopup * {
        link->ClientConfig.ReliefGold = c.reliefGold;
        link->ClientConfig.ReliefBelow = c.reliefBelow;
        link->ClientConfig.ReliefLeft = c.reliefLeft;
        link->ClientConfig.ShowMiniGame = c.wheelOffered;
        link->User.Gold = c.gold;
        if (!openScene())
            return nullptr;
        respond(OperationCode::FIND_GAME, "NOT_ENOUGH_MONEY");
        const auto shown = env.dialogs();
        return shown.size() == 1 ? qobject_cast<popups::GoldShortPopup *>(shown.front()) : nullptr;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        popups::GoldShortPopup *popup = refuse(c);
        ASSERT_TRUE(popup);
        EXPECT_EQ(dialogs(), QStringList{refusal}) << "the refusal's text is kept";
        EXPECT_EQ(popup->reliefBtn->isActive(), c.relief);
        if (c.relief)
            EXPECT_EQ(popup->reliefLabel, QStringLiteral("NHẬN HỖ TRỢ 2.000"));
        EXPECT_EQ(popup->wheelBtn->isActive(), c.wheel);
        EXPECT_TRUE(popup->shopBtn->isActive());
        EXPECT_TRUE(popup->okBtn->isActive());
        ASSERT_TRUE(popup->okBtn->click());
        EXPECT_EQ(env.screenName(), "HomeScene");
        EXPECT_TRUE(state_().LobbyOpens.isEmpty()) << "the lobby opened nothing of its own";
    }

    // The wheel and the shop: to the lobby, which opens them.
    for (const auto &[way, feature] : {std::pair{"wheel", "MinigamePopup"}, std::pair{"shop", "ShopPopup"}}) {
        SCOPED_TRACE(way);
        popups::GoldShortPopup *popup = refuse(cases[1]);
        ASSERT_TRUE(popup);
        state_().LobbyOpens.clear();
        ui::ButtonElement *button = std::string_view(way) == "wheel" ? popup->wheelBtn : popup->shopBtn;
        // What the lobby is asked to open, as the screen changes (the lobby takes it when it starts).
        QString asked;
        const auto watch = QObject::connect(&env.host, &scenes::SceneHost::activeSceneChanged, &env.host,
                                            [&] { asked = state_().LobbyOpens; });
        ASSERT_TRUE(button->click());
        QObject::disconnect(watch);
        EXPECT_EQ(asked, QString::fromLatin1(feature));
        EXPECT_EQ(env.screenName(), "HomeScene");
        EXPECT_TRUE(state_().LobbyOpens.isEmpty()) << "taken by the lobby";
    }

    // The relief: claimed, told with its amount and the claims left, then back to the lobby.
    popups::GoldShortPopup *popup = refuse(cases[1]);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->reliefBtn->click());
    ASSERT_TRUE(waitForSent(OperationCode::CLAIM_RELIEF, 1));
    EXPECT_FALSE(popup->reliefBtn->isInteractable()) << "one claim at a time";
    net::ReliefData granted;
    granted.Gold = 2000;
    granted.Left = 2;
    respond(OperationCode::CLAIM_RELIEF, "SUCCESS", net::writeRecord(granted));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_TRUE(dialogs().front().contains(QStringLiteral("2.000 HUY CHƯƠNG")))
        << dialogs().front().toStdString();
    EXPECT_TRUE(dialogs().front().contains(QStringLiteral("còn 2 lượt")));
    EXPECT_EQ(link->ClientConfig.ReliefLeft, 2);
    ASSERT_TRUE(env.dialogs().front()->okBtn->click());
    EXPECT_EQ(env.screenName(), "HomeScene");

    // Used up meanwhile: the button goes and a toast says why; the refusal stays.
    popup = refuse(cases[1]);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->reliefBtn->click());
    respond(OperationCode::CLAIM_RELIEF, "LIMIT_REACHED");
    EXPECT_FALSE(popup->reliefBtn->isActive());
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("Bạn đã nhận hết lượt hỗ trợ hôm nay !")});
    EXPECT_EQ(dialogs(), QStringList{refusal});
    EXPECT_EQ(link->ClientConfig.ReliefLeft, 0);
}

TEST_F(Controller, QuestionsAndTheRequestsTheySend)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    // Leave: staying sends nothing; leaving a running game surrenders.
    ASSERT_TRUE(s->btnBack->click());
    EXPECT_TRUE(s->popupQuitGame->isActive());
    ASSERT_TRUE(s->popupQuitGame->btnFirst->click());
    EXPECT_FALSE(s->popupQuitGame->isActive());
    ASSERT_TRUE(s->btnBack->click());
    ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::SURRENDER, 1));
    // Surrender: the question only while playing and not watching; "no" sends nothing.
    state_().PlayerStatus = net::PlayerStatus::Matchmaking;
    ASSERT_TRUE(s->btnSurrender->click());
    EXPECT_FALSE(s->popupSurrender->isActive());
    state_().PlayerStatus = net::PlayerStatus::Playing;
    ASSERT_TRUE(s->btnSurrender->click());
    ASSERT_TRUE(s->popupSurrender->isActive());
    ASSERT_TRUE(s->popupSurrender->btnFirst->click());
    EXPECT_FALSE(s->popupSurrender->isActive());
    ASSERT_TRUE(s->btnSurrender->click());
    ASSERT_TRUE(s->popupSurrender->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::SURRENDER, 2));
    // Draw: offered while playing, and the offer waits for its answer: the button takes no second
    // press until the refusal, which the toast tells without the text's control characters.
    ASSERT_TRUE(s->btnDraw->click());
    ASSERT_TRUE(waitForSent(OperationCode::ASK_FOR_DRAW, 1));
    EXPECT_TRUE(s->drawOffered());
    EXPECT_EQ(toasts(), QStringList{"Đã cầu hoà, chờ đối phương trả lời."});
    EXPECT_FALSE(s->btnDraw->click());
    notify(OperationCode::NOTIFY_ANSWER_DRAW);
    EXPECT_FALSE(s->drawOffered());
    EXPECT_EQ(sent(OperationCode::ASK_FOR_DRAW).size(), 1u);
    // A second offer after the refusal; the server turning it down frees the button too.
    ASSERT_TRUE(s->btnDraw->click());
    ASSERT_TRUE(waitForSent(OperationCode::ASK_FOR_DRAW, 2));
    respond(OperationCode::ASK_FOR_DRAW, "FAILED");
    EXPECT_TRUE(s->btnDraw->isInteractable());
    // The opponent's offer is answered yes or no.
    notify(OperationCode::NOTIFY_ASK_FOR_DRAW);
    ASSERT_TRUE(s->popupAskForDraw->isActive());
    ASSERT_TRUE(s->popupAskForDraw->btnFirst->click());
    EXPECT_FALSE(s->popupAskForDraw->isActive());
    notify(OperationCode::NOTIFY_ASK_FOR_DRAW);
    ASSERT_TRUE(s->popupAskForDraw->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::ANSWER_DRAW, 2));
    EXPECT_TRUE(payloadOf<net::AnswerForDrawRequestData>(sent(OperationCode::ANSWER_DRAW)[0])->Accept);
    EXPECT_FALSE(payloadOf<net::AnswerForDrawRequestData>(sent(OperationCode::ANSWER_DRAW)[1])->Accept);
    // Leaving while matchmaking stops the search; while watching stops watching.
    state_().PlayerStatus = net::PlayerStatus::Matchmaking;
    ASSERT_TRUE(s->btnBack->click());
    ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::STOP_FIND_GAME, 1));
    state_().PlayerStatus = net::PlayerStatus::Playing;
    state_().IsWatcher = true;
    ASSERT_TRUE(s->btnBack->click());
    ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::STOP_WATCH_MATCH, 1));
    // A watcher offers no draw and cannot surrender.
    const std::size_t before = matchRequests().size();
    ASSERT_TRUE(s->btnDraw->click());
    ASSERT_TRUE(s->btnSurrender->click());
    EXPECT_FALSE(s->popupSurrender->isActive());
    QTest::qWait(50);
    EXPECT_EQ(matchRequests().size(), before);
    state_().IsWatcher = false;
}

TEST_F(Controller, TheResultPanelComesThreeSecondsAfterTheEndAndPlayAgainStartsAFreshSearch)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    move("R1747CNFFFF");
    move("B1022HNFFFF");
    move("R4743CSFFFF");
    ASSERT_GT(s->bottomCapturedChesses->count(), 0);
    net::NotifyMatchEnd end;
    end.MatchId = 77;
    end.Type = int(match::EEndType::Surrender);
    end.Winner = kMe;
    end.Loser = kOpponent;
    notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
    advance(2.9);
    EXPECT_FALSE(s->gameOverPopup->isActive());
    advance(0.2);
    ASSERT_TRUE(s->gameOverPopup->isActive());
    EXPECT_FALSE(s->endGameNotifyPopup->isActive());
    EXPECT_EQ(s->gameOverPopup->title->text(), "CHIẾN THẮNG");

    hub.requests.clear();
    ASSERT_TRUE(s->gameOverPopup->btnFirst->click());
    ASSERT_TRUE(waitForSent(OperationCode::FIND_GAME, 1));
    EXPECT_FALSE(s->gameOverPopup->isActive());
    EXPECT_FALSE(s->grid->isActive());
    EXPECT_TRUE(s->grid->gridPieces.isEmpty());
    EXPECT_FALSE(s->playerTop->isActive());
    EXPECT_FALSE(s->playerBottom->isActive());
    EXPECT_EQ(s->bottomCapturedChesses->count(), 0);
    EXPECT_EQ(s->topCapturedChesses->count(), 0);
    EXPECT_TRUE(s->loading->isActive());
    // Leaving the new search stops it, even before the server's answer has set the status.
    ASSERT_TRUE(s->btnBack->click());
    state_().PlayerStatus = net::PlayerStatus::Playing;
    ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::STOP_FIND_GAME, 1));
    EXPECT_TRUE(sent(OperationCode::SURRENDER).empty());

    // The next game on the same screen.
    net::MatchmakingDoneData done;
    done.MatchInfo = matchWith(false);
    done.MatchInfo->Id = 78;
    notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_EQ(s->grid->gridPieces.size(), 90);
    EXPECT_TRUE(cell(1, 7)->hasPiece());
    EXPECT_FALSE(state_().IsRedPlayer);
    // This one ends too; the leave button of its result panel goes to the lobby.
    end.MatchId = 78;
    notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
    advance(3.1);
    ASSERT_TRUE(s->gameOverPopup->btnSecond->click());
    EXPECT_EQ(env.screenName(), "HomeScene");
}

// The result panel says how the match ended and what it changed for this player: first what the
// end notice says, then what the balance notices that follow it book.
TEST_F(Controller, TheResultPanelNamesTheEndAndThisPlayersChanges)
{
    struct Case
    {
        const char *name;
        bool watcher;
        std::string end;                                             // the notice's JSON
        std::optional<std::pair<std::int64_t, std::int64_t>> booked; // gold, elo changes that follow
        QString outcome, reason, gold, elo;
    };
    auto end = [](int type, std::int64_t winner, std::int64_t loser, std::int64_t gold = 0,
                  std::int64_t winnerElo = 0, std::int64_t loserElo = 0, int drawReason = 0) {
        net::NotifyMatchEnd e;
        e.MatchId = 77;
        e.Type = type;
        e.Winner = winner;
        e.Loser = loser;
        e.GoldWin = gold;
        e.WinnerEloInc = winnerElo;
        e.LoserEloInc = loserElo;
        e.DrawReason = drawReason;
        return net::writeRecord(e);
    };
    // A server that knows nothing of draw reasons.
    const std::string oldDraw =
        R"({"MatchId":77,"Type":5,"Winner":0,"Loser":0,"GoldWin":0,"WinnerEloInc":0,"LoserEloInc":0})";
    const Case cases[] = {
        {"mate",
         false,
         end(0, kMe, kOpponent, 1000, 16, -16),
         {},
         "CHIẾN THẮNG",
         "Bạn chiếu bí đối phương",
         "+1.000 HUY CHƯƠNG",
         "+16 ELO"},
        {"loss on time", false, end(1, kOpponent, kMe, 0, 0, -16), std::pair{-1000LL, -16LL}, "THUA CUỘC",
         "Bạn hết giờ", "-1.000 HUY CHƯƠNG", "-16 ELO"},
        {"opponent's surrender",
         false,
         end(2, kMe, kOpponent, 1000, 12, -12),
         {},
         "CHIẾN THẮNG",
         "Đối phương đầu hàng",
         "+1.000 HUY CHƯƠNG",
         "+12 ELO"},
        {"foul",
         false,
         end(3, kOpponent, kMe, 500, 9, -9),
         {},
         "THUA CUỘC",
         "Bạn phạm luật",
         "-500 HUY CHƯƠNG",
         "-9 ELO"},
        {"no legal move",
         false,
         end(4, kMe, kOpponent, 500, 9, -9),
         {},
         "CHIẾN THẮNG",
         "Đối phương hết nước đi",
         "+500 HUY CHƯƠNG",
         "+9 ELO"},
        {"agreed draw", false, end(5, 0, 0, 0, 0, 0, 1), std::pair{0LL, 3LL}, "HOÀ", "Thoả thuận hoà",
         "0 HUY CHƯƠNG", "+3 ELO"},
        {"repetition", false, end(5, 0, 0, 0, 0, 0, 2), {}, "HOÀ", "Lặp nước", "", ""},
        {"no capture", false, end(5, 0, 0, 0, 0, 0, 3), {}, "HOÀ", "50 nước không ăn quân", "", ""},
        {"no mating material", false, end(5, 0, 0, 0, 0, 0, 4), {}, "HOÀ", "Không đủ quân chiếu bí", "", ""},
        {"draw from an older server", false, oldDraw, {}, "HOÀ", "Hoà", "", ""},
        {"failure nobody is blamed for", false, end(6, 0, 0), {}, "VÁN CỜ BỊ HỦY", "Có lỗi xảy ra", "", ""},
        {"watched mate", true, end(0, kOpponent, 901, 1000, 16, -16), {}, "ĐỎ THẮNG", "Chiếu bí", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        match::PlayChessScene *s = startMatch(false); // the opponent plays Red
        ASSERT_TRUE(s);
        state_().IsWatcher = c.watcher;
        notify(OperationCode::NOTIFY_MATCH_END, c.end);
        if (c.booked) {
            net::UpdateMoneyData gold;
            gold.Value = 1000;
            gold.IncValue = c.booked->first;
            notifyRecord(OperationCode::NOTIFY_UPDATE_GOLD, gold);
            net::UpdateMoneyData elo;
            elo.Value = 984;
            elo.IncValue = c.booked->second;
            notifyRecord(OperationCode::NOTIFY_UPDATE_ELO, elo);
        }
        advance(3.1);
        match::ResultPanel *panel = c.watcher ? s->endGameNotifyPopup : s->gameOverPopup;
        ASSERT_TRUE(panel->isActive());
        EXPECT_EQ(panel->title->text(), c.outcome);
        EXPECT_EQ(panel->reason->text(), c.reason);
        EXPECT_EQ(panel->goldChange->text(), c.gold);
        EXPECT_EQ(panel->eloChange->text(), c.elo);
        // The final board stays drawn behind the panel.
        EXPECT_TRUE(s->grid->isActive());
        EXPECT_TRUE(cell(4, 0)->hasPiece());
        state_().IsWatcher = false;
    }
}

// Either side's surrender ends on the result panel over the final board; only the leave button
// after the end goes back to the lobby.
TEST_F(Controller, ASurrenderOfEitherSideEndsOnTheResultPanel)
{
    net::NotifyMatchEnd end;
    end.MatchId = 77;
    end.Type = int(match::EEndType::Surrender);
    struct Case
    {
        const char *name;
        bool own, endNotice;
        QString outcome, reason;
    };
    const Case cases[] = {
        {"own, with the end notice", true, true, "THUA CUỘC", "Bạn đầu hàng"},
        {"own, no end notice", true, false, "THUA CUỘC", "Bạn đầu hàng"},
        {"the opponent's", false, true, "CHIẾN THẮNG", "Đối phương đầu hàng"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        match::PlayChessScene *s = startMatch(true);
        ASSERT_TRUE(s);
        move("R1747CNFFFF");
        if (c.own) {
            ASSERT_TRUE(s->btnSurrender->click());
            ASSERT_TRUE(s->popupSurrender->btnSecond->click());
            ASSERT_TRUE(waitForSent(OperationCode::SURRENDER, 1));
            respond(OperationCode::SURRENDER, "SUCCESS");
        }
        end.Winner = c.own ? kOpponent : kMe;
        end.Loser = c.own ? kMe : kOpponent;
        if (c.endNotice)
            notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
        advance(c.endNotice ? 3.1 : 1.6);
        ASSERT_EQ(env.screenName(), "PlayChessScene");
        ASSERT_TRUE(s->gameOverPopup->isActive());
        EXPECT_EQ(s->gameOverPopup->title->text(), c.outcome);
        EXPECT_EQ(s->gameOverPopup->reason->text(), c.reason);
        EXPECT_TRUE(s->grid->isActive()); // the board as it ended
        EXPECT_TRUE(cell(4, 9)->hasPiece());
        advance(5);
        EXPECT_EQ(env.screenName(), "PlayChessScene");
    }
    // The leave button after the end still surrenders; the answer then goes to the lobby.
    match::PlayChessScene *s = scene();
    ASSERT_TRUE(s->btnBack->click());
    ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
    ASSERT_TRUE(waitForSent(OperationCode::SURRENDER, 1));
    respond(OperationCode::SURRENDER, "SUCCESS");
    advance(1.6);
    EXPECT_EQ(env.screenName(), "HomeScene");
}

// The waiting panel's cancel asks about the search: a bot taking the seat while the question is
// open closes it and shows the board, and its yes never surrenders a match.
TEST_F(Controller, ALeaveQuestionAboutTheSearchNeverSurrendersAMatch)
{
    for (bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "search answered" : "search not yet answered");
        match::PlayChessScene *s = openScene();
        ASSERT_TRUE(s);
        ASSERT_TRUE(waitForSent(OperationCode::FIND_GAME, 1));
        if (answered)
            respond(OperationCode::FIND_GAME, "SUCCESS");
        ASSERT_TRUE(s->btnCancelSearch->click());
        ASSERT_TRUE(s->popupQuitGame->isActive());
        EXPECT_EQ(s->popupQuitGame->title->text(), "Bạn có muốn dừng tìm đối thủ?");
        net::MatchmakingDoneData done;
        done.MatchInfo = matchWith(true);
        notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
        EXPECT_FALSE(s->popupQuitGame->isActive());
        EXPECT_FALSE(s->loading->isActive());
        EXPECT_TRUE(s->grid->isActive());
        // The finger lands on the yes that is no longer there.
        EXPECT_FALSE(s->popupQuitGame->btnSecond->click());
        QTest::qWait(50);
        EXPECT_TRUE(sent(OperationCode::SURRENDER).empty());
        // Asked before the seat is taken, yes stops the search whatever the status says.
        s->OnBtnContinueClicked();
        state_().PlayerStatus = answered ? net::PlayerStatus::Matchmaking : net::PlayerStatus::Playing;
        ASSERT_TRUE(s->btnCancelSearch->click());
        ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
        ASSERT_TRUE(waitForSent(OperationCode::STOP_FIND_GAME, 1));
        EXPECT_TRUE(sent(OperationCode::SURRENDER).empty());
        // In a match the same button asks about leaving it.
        notifyRecord(OperationCode::NOTIFY_MATCHMAKING_DONE, done);
        ASSERT_TRUE(s->btnBack->click());
        EXPECT_EQ(s->popupQuitGame->title->text(), "Bạn có muốn rời khỏi trận đấu?");
        ASSERT_TRUE(s->popupQuitGame->btnSecond->click());
        ASSERT_TRUE(waitForSent(OperationCode::SURRENDER, 1));
    }
}

TEST_F(Controller, AWatcherOrChallengerGetsTheEndNoticeAndConfirmsOut)
{
    for (bool watcher : {true, false}) {
        SCOPED_TRACE(watcher ? "watcher" : "challenger");
        state_().IsChallenger = !watcher;
        state_().IsWatcher = watcher;
        net::SimpleDomainMatch simple;
        simple.Id = 77;
        // Both records are filled so that one setup serves both passes: the watcher uses the short
        // one, the challenger the full match.
        state_().SimpleDomainMatchInfo = simple;
        state_().MatchInfo = matchWith(true);
        match::PlayChessScene *s = openScene();
        ASSERT_TRUE(s);
        // A challenger's match starts as soon as the screen opens. A watcher has none until the
        // server answers, and the end notice needs a running match.
        if (watcher) {
            net::MatchmakingDoneData done;
            done.MatchInfo = matchWith(true);
            respond(OperationCode::WATCH_MATCH, "SUCCESS", net::writeRecord(done));
        }
        ASSERT_TRUE(s->matchInfo());
        net::NotifyMatchEnd end;
        end.MatchId = 77;
        end.Winner = kOpponent;
        end.Loser = kMe;
        notifyRecord(OperationCode::NOTIFY_MATCH_END, end);
        advance(3.1);
        EXPECT_TRUE(s->endGameNotifyPopup->isActive());
        EXPECT_FALSE(s->gameOverPopup->isActive());
        ASSERT_TRUE(s->btnWatcherOut->click());
        // The way out is the same for both: even a challenger leaves with STOP_WATCH_MATCH, and
        // the lobby opens only after its SUCCESS.
        ASSERT_TRUE(waitForSent(OperationCode::STOP_WATCH_MATCH, 1));
        respond(OperationCode::STOP_WATCH_MATCH, "SUCCESS");
        EXPECT_EQ(env.screenName(), "HomeScene");
        state_().IsWatcher = state_().IsChallenger = false;
    }
}

TEST_F(Controller, ProfilesFromThePanels)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    // The own panel shows the signed-in user at once.
    ASSERT_TRUE(s->playerBottom->avatarButton->click());
    auto *own = qobject_cast<social::ProfilePopup *>(s->findElement("ProfilePopup"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->idText->text(), "Id: 4711");
    EXPECT_EQ(own->winMatch->text(), "12");
    ASSERT_TRUE(own->btnClose->click());
    // The opponent's panel asks the server; the answer opens the popup, a failure opens nothing.
    ASSERT_TRUE(s->playerTop->avatarButton->click());
    ASSERT_TRUE(waitForSent(OperationCode::GET_USER_PROFILE, 1));
    EXPECT_EQ(payloadOf<net::IntegerMessageData>(sent(OperationCode::GET_USER_PROFILE)[0])->Value, kOpponent);
    respond(OperationCode::GET_USER_PROFILE, "FAILED");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s->findElement("ProfilePopup"), nullptr);
    net::GetUserInfoData info;
    net::DomainUser user;
    user.Id = kOpponent;
    user.DisplayName = "Đối thủ";
    user.Gold = 1234567;
    user.Elo = 1650;
    user.AvatarId = -1;
    info.User = user;
    net::DomainUserStat stats;
    stats.Win = 3;
    stats.WinUp = 9;
    stats.HiElo = 1700;
    info.Stats = stats;
    respond(OperationCode::GET_USER_PROFILE, "SUCCESS", net::writeRecord(info));
    auto *other = qobject_cast<social::ProfilePopup *>(s->findElement("ProfilePopup"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->nameText->text(), "Đối thủ");
    EXPECT_EQ(other->gold->text(), "1.234.567");
    EXPECT_EQ(other->elo->text(), "1.650");
    EXPECT_EQ(other->highestElo->text(), "1.700");
    EXPECT_EQ(other->avatar->source(), "avatars/default"); // -1 keeps the template's avatar
    EXPECT_EQ(other->winMatch->text(), "3");
    ASSERT_TRUE(other->coUpBtn->click());
    EXPECT_EQ(other->winMatch->text(), "9");
    EXPECT_FALSE(other->eloRow->isActive());
    EXPECT_FALSE(other->highestEloRow->isActive());
    EXPECT_DOUBLE_EQ(other->counts->position().x(), 0);
    ASSERT_TRUE(other->coTuongBtn->click());
    EXPECT_DOUBLE_EQ(other->counts->position().x(), 200);
    EXPECT_TRUE(other->eloRow->isActive());
}

// A dropped hub during a match shows the reconnecting badge; the resume that follows opens a
// fresh screen without it.
TEST_F(Controller, ADroppedConnectionShowsTheReconnectingBadge)
{
    match::PlayChessScene *s = startMatch(true);
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->reconnecting->isActive());
    // A QPointer turns null when its object is destroyed, so it can tell later that the old screen
    // is really gone.
    QPointer<match::PlayChessScene> first = s;
    // Taken before the connection is cut. Read afterwards, the count might already include the new
    // login and the wait for it would never end.
    const std::size_t logins = hub.logins.size();
    ASSERT_TRUE(hub.server.abortConnection(hub.lastConnection));
    ASSERT_TRUE(waitFor([&] { return scene() && scene()->reconnecting->isActive(); }));
    // The link logs in again with the stored token; the answer reopens the running match.
    ASSERT_TRUE(waitFor([&] { return hub.logins.size() > logins; }, 15000));
    net::ReturnTokenData answer = loginAnswer("tok", net::PlayerStatus::Playing);
    answer.CurrentMatch = matchWith(true, 1, {"R1747CNFFFF"});
    ASSERT_TRUE(hub.notify(notifyJson(OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(answer))));
    // The order matters: first the old screen is gone, then a new one exists, and only then is it
    // asked for its match. scene() may be null between the two.
    ASSERT_TRUE(waitFor([&] { return !first && scene() && scene()->matchInfo(); }));
    EXPECT_FALSE(scene()->reconnecting->isActive());
    EXPECT_TRUE(scene()->resumed());
    // (4, 7) is empty in the starting position, so the cannon there shows that the move in the
    // resumed record was replayed.
    EXPECT_EQ(cell(4, 7)->pieceRole, PieceRole::Cannon);
}

} // namespace
