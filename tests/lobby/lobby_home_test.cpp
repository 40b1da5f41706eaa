// The lobby against a scripted hub: banners from the login's news, the highlighted matches and
// their 30-second refresh on the frame clock, the lobby-wide pushes and answers, friendly-match
// invitations, and the game choice reopened after a match.

#include "lobby_Fixture.h"

#include "lobby/LobbyTexts.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"

using namespace pavonex;
using namespace pavonex::testing;

namespace {

// Logs in to a scripted hub with a chosen answer, then feeds the lobby server messages and checks
// the widgets, the stored state and the requests that come back. A test first gets its lobby from
// enter(), which can yield null, then uses reply() for answers to the lobby's own requests and
// push() for messages the server starts. Requests reach the hub some time after the press that
// causes them, so they are read through waitFor. GameStateManager and the frame clock are shared
// instances that outlive a screen, so what one step leaves in them is seen by the next.
net::SimpleDomainMatch highlighted(std::int64_t id, std::string p1, std::string p2, std::uint8_t game,
                                   std::uint8_t stake)
{
    net::SimpleDomainMatch match;
    match.Id = id;
    match.Player1Name = std::move(p1);
    match.Player2Name = std::move(p2);
    match.GameType = game;
    match.TimeType = stake;
    return match;
}

// Serialises through the client's own record writer, so a test states only the matches and the
// reply has the shape the lobby reads. An empty vector gives a readable record with no matches,
// which is different from an unreadable answer.
std::string gamesJson(std::vector<net::SimpleDomainMatch> games)
{
    net::GetImportantGamesData data;
    data.Games = std::move(games);
    return net::writeRecord(data);
}

} // namespace

// Each case logs in afresh with its own news list and compares the banners in order. A single item
// yields two banners with the same link, so the count of banners is not the count of news items;
// with no news there are no banners and the strip is not started.
TEST_F(LobbyTest, BannersFollowTheNewsListAndAPressCountsAndOpensTheLink)
{
    struct Case
    {
        const char *what;
        std::vector<net::DomainNews> news;
        std::vector<std::string> shownLinks; // one per banner, in order
        bool started;
    };
    const std::vector<Case> cases = {
        {"no news", {}, {}, false},
        {"one item is shown twice",
         {{"http://127.0.0.1:9/a.png", "https://pavonex.example/a"}},
         {"https://pavonex.example/a", "https://pavonex.example/a"},
         true},
        {"three in order",
         {{"http://127.0.0.1:9/a.png", "https://x.example/1"},
          {"http://127.0.0.1:9/b.png", "https://x.example/2"},
          {"http://127.0.0.1:9/c.png", "https://x.example/3"}},
         {"https://x.example/1", "https://x.example/2", "https://x.example/3"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        net::ReturnTokenData answer = lobbyAnswer();
        answer.News = c.news;
        lobby::HomeScene *lobby = enter(answer);
        ASSERT_TRUE(lobby);
        const QList<ui::UiElement *> banners = lobby->banners->contentView->childElements();
        // Fatal on purpose: the loop below indexes shownLinks by banner position, so a surplus
        // banner would read past the end of the vector.
        ASSERT_EQ(banners.size(), qsizetype(c.shownLinks.size()));
        EXPECT_EQ(lobby->banners->started(), c.started);
        for (qsizetype i = 0; i < banners.size(); ++i) {
            auto *banner = qobject_cast<inbox::ItemBanner *>(banners[i]);
            ASSERT_TRUE(banner && banner->info());
            EXPECT_EQ(banner->info()->Link, c.shownLinks[i]);
        }
        if (!banners.isEmpty()) {
            // The last banner is pressed, so in the three-item case the link must be the third
            // one; a banner wired to the first item's link would fail here.
            ASSERT_TRUE(qobject_cast<ui::ButtonElement *>(banners.last())->click());
            EXPECT_EQ(browser.opened.last().toStdString(), c.shownLinks.back());
            // click() returns before the hub has the counter request, so the test waits for it to
            // arrive before reading back().
            ASSERT_TRUE(waitFor([&] { return !requestsOf(net::OperationCode::DAILY_COUNTER).empty(); }));
            EXPECT_EQ(requestsOf(net::OperationCode::DAILY_COUNTER).back(), R"({"Text":"BANNER_NEWS"})");
        }
        // Ends this login before the next case makes its own. The recorded requests must go too:
        // otherwise the counter request of the one-item case would at once satisfy the wait in the
        // three-item case, and that press would go unchecked.
        env.controller()->CloseSocket();
        hub.requests.clear();
        hub.logins.clear();
    }
}

// Counting a press and opening its link are separate steps: both presses reach the counter, though
// one banner has a file: address and the other has no link at all. Only the refused address causes
// a toast, so two presses give two counts and one message.
TEST_F(LobbyTest, ABannerLinkThatIsNotAWebAddressIsCountedButNotOpened)
{
    net::ReturnTokenData answer = lobbyAnswer();
    answer.News = std::vector<net::DomainNews>{{"http://127.0.0.1:9/a.png", "file:///etc/passwd"},
                                               {"http://127.0.0.1:9/b.png", {}}};
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    for (ui::UiElement *banner : lobby->banners->contentView->childElements())
        qobject_cast<ui::ButtonElement *>(banner)->click();
    EXPECT_TRUE(browser.opened.isEmpty());
    // Waits for both counts, not just the first, so that a banner which skipped its count because
    // it opened nothing would be caught.
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::DAILY_COUNTER).size() == 2; }));
    EXPECT_EQ(toasts(), QStringList{"Không mở được trình duyệt, vui lòng thử lại sau"})
        << "the refused address is told; the banner without a link opens nothing and says nothing";
}

TEST_F(LobbyTest, ABannerWhosePageNoBrowserOpensSaysSo)
{
    net::ReturnTokenData answer = lobbyAnswer();
    answer.News = std::vector<net::DomainNews>{{"http://127.0.0.1:9/a.png", "https://pavonex.example/a"}};
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    // Switched off after the lobby is up and before the press, so the only thing that fails is the
    // opening of the page.
    browser.opens = false;
    qobject_cast<ui::ButtonElement *>(lobby->banners->contentView->childElements().first())->click();
    EXPECT_EQ(browser.opened, QStringList{"https://pavonex.example/a"});
    EXPECT_EQ(toasts(), QStringList{"Không mở được trình duyệt, vui lòng thử lại sau"});
}

// Time is moved by hand, so the period is checked without waiting for it. The first request goes
// out on entry, the second falls between 29.5 and 30.5 seconds, and the third follows after
// another 30.
TEST_F(LobbyTest, HighlightedMatchesAreAskedForAtStartAndEveryThirtySecondsOnATimer)
{
    ASSERT_TRUE(enter(lobbyAnswer()));
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::GET_IMPORTANT_GAMES).size() == 1; }));
    // A spinner turns until the first list arrives.
    EXPECT_TRUE(home()->matchesSpinner->isActive());
    reply(net::OperationCode::GET_IMPORTANT_GAMES, net::ResultCode::SUCCESS, gamesJson({}));
    EXPECT_FALSE(home()->matchesSpinner->isActive());
    // Between refreshes the lobby asks the clock for no frame: only its timer waits.
    const std::optional<double> due = platform::FrameClock::main().secondsUntilDue();
    // An empty value would mean that nothing is waiting on the clock, so the refresh would not
    // come; it also has to be ruled out before the dereference below.
    ASSERT_TRUE(due);
    // The bound is 25 rather than 30 to leave room for time already counted off since the timer
    // was set. A lobby that asked for a frame each tick would give a value near zero.
    EXPECT_GT(*due, 25.0);
    EXPECT_GT(home()->waitingForUpdateImportantMatches(), 25.0);
    tick(29.5);
    // Lets the event loop run, so that a request sent too early would have time to reach the hub.
    // Without this pause the count below could still be 1 merely because the second request was on
    // its way.
    QTest::qWait(50);
    EXPECT_EQ(requestsOf(net::OperationCode::GET_IMPORTANT_GAMES).size(), 1u);
    tick(1);
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::GET_IMPORTANT_GAMES).size() == 2; }));
    // Unanswered or not, the refresh goes on.
    tick(30);
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::GET_IMPORTANT_GAMES).size() == 3; }));
}

// Follows one list through four answers: two rows, an unreadable answer that leaves them, an empty
// list that clears them, and a new single row that is pressed. The press hands the match over
// through GameStateManager, where the next screen finds it.
TEST_F(LobbyTest, EachAnswerReplacesTheRowsAndARowOpensTheMatchToWatch)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer());
    ASSERT_TRUE(lobby);
    reply(net::OperationCode::GET_IMPORTANT_GAMES, net::ResultCode::SUCCESS,
          gamesJson({highlighted(7, "hòa", "đức anh", 1, 2), highlighted(9, "Bot A", "Bot B", 0, 4)}));
    ASSERT_EQ(lobby->importantMatchesContent->count(), 2);
    auto *first = qobject_cast<lobby::HighlightMatchItem *>(lobby->importantMatchesContent->itemAt(0));
    ASSERT_TRUE(first);
    // The codes given to the first match turn into words here: game 1 reads CỜ TƯỚNG and stake 2
    // reads CAO THỦ. The names are put in capitals with their Vietnamese marks kept, so "đức anh"
    // becomes "ĐỨC ANH".
    EXPECT_EQ(first->chessTypeText->text(), QStringLiteral("Thể loại cờ : CỜ TƯỚNG"));
    EXPECT_EQ(first->rankText->text(), QStringLiteral("Cấp bậc : CAO THỦ"));
    EXPECT_EQ(first->playerText->text(), QStringLiteral("Người chơi : HÒA  vs  ĐỨC ANH"));
    EXPECT_EQ(first->objectName(), QStringLiteral("match 7"));
    EXPECT_FALSE(lobby->noMatchesText->isActive());

    // An answer that does not read changes nothing; an empty list clears every row.
    reply(net::OperationCode::GET_IMPORTANT_GAMES, net::ResultCode::SUCCESS, std::string("[1,2]"));
    EXPECT_EQ(lobby->importantMatchesContent->count(), 2);
    // The result says FAILED but the data is a readable empty list, and the rows still go. What
    // decides is whether the data can be read, not the result code.
    reply(net::OperationCode::GET_IMPORTANT_GAMES, net::ResultCode::FAILED, gamesJson({}));
    EXPECT_EQ(lobby->importantMatchesContent->count(), 0);
    EXPECT_TRUE(lobby->noMatchesText->isActive());

    reply(net::OperationCode::GET_IMPORTANT_GAMES, net::ResultCode::SUCCESS,
          gamesJson({highlighted(9, "Bot A", "", 0, 4)}));
    auto *row = qobject_cast<lobby::HighlightMatchItem *>(lobby->importantMatchesContent->itemAt(0));
    // The second player's name is empty in this answer, and the row must still be built and take
    // the press.
    ASSERT_TRUE(row && row->click());
    net::GameStateManager &state = net::GameStateManager::Instance();
    EXPECT_EQ(env.screenName(), QStringLiteral("PlayChessScene"));
    EXPECT_TRUE(state.IsWatcher);
    // The whole match record is kept beside the separate GameType and TimeType, so the three must
    // agree: Id 9, game 0 and stake 4 all come from the pressed row.
    ASSERT_TRUE(state.SimpleDomainMatchInfo);
    EXPECT_EQ(state.SimpleDomainMatchInfo->Id, 9);
    EXPECT_EQ(state.GameType, 0);
    EXPECT_EQ(state.TimeType, 4);
}

// The lobby picks the popup from the GameType left in the shared state: 1 opens cotuongPopup, 0
// opens coupPopup and 2 opens neither. Since 0 is a real game, it cannot serve as the "no game"
// value.
TEST_F(LobbyTest, ComingBackFromAMatchReopensThatGamesChoice)
{
    struct Case
    {
        std::uint8_t gameType;
        bool cotuong, coup, back;
    };
    for (const Case c :
         {Case{2, false, false, false}, Case{1, true, false, true}, Case{0, false, true, true}}) {
        SCOPED_TRACE(int(c.gameType));
        // The login makes a first lobby, and the scene is then loaded again to play the return
        // from a match. GameType has to be set between the two, because the second lobby reads it
        // while it is being set up.
        ASSERT_TRUE(enter(lobbyAnswer()));
        net::GameStateManager::Instance().GameType = c.gameType;
        lobby::HomeScene *lobby =
            qobject_cast<lobby::HomeScene *>(env.host.load(QStringLiteral("HomeScene")));
        ASSERT_TRUE(lobby);
        EXPECT_EQ(lobby->cotuongPopup->isActive(), c.cotuong);
        EXPECT_EQ(lobby->coupPopup->isActive(), c.coup);
        EXPECT_EQ(lobby->bottomBar->btnBack->isActive(), c.back);
        // The gift button and the back button exclude each other: with a popup open, back is shown
        // and gift is hidden.
        EXPECT_EQ(lobby->bottomBar->btnGift->isActive(), !c.back);
        EXPECT_FALSE(net::GameStateManager::Instance().IsWatcher);
        // Back hides the popup and always ends with the wheel.
        lobby->bottomBar->btnBack->setActive(true);
        // For game type 2 the back button starts hidden, so it was shown by hand just above to let
        // the same press be tried in all three cases.
        lobby->bottomBar->btnBack->click();
        EXPECT_FALSE(lobby->cotuongPopup->isActive() || lobby->coupPopup->isActive());
        EXPECT_TRUE(lobby->bottomBar->btnGift->isActive());
        EXPECT_FALSE(lobby->bottomBar->btnBack->isActive());
        env.controller()->CloseSocket();
        hub.logins.clear();
        // Back to the value that opens no popup, because the state object outlives this test and
        // the next login would otherwise find the last case's game in it.
        net::GameStateManager::Instance().GameType = 2;
    }
}

// Sends the pushes in an order that keeps the lobby on screen as long as it is needed. The
// complete match record comes last because it changes the screen to PlayChessScene, after which
// the lobby pointer is not used again.
TEST_F(LobbyTest, PushesToTheLobby)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer());
    ASSERT_TRUE(lobby);
    net::GameStateManager &state = net::GameStateManager::Instance();

    push(net::OperationCode::NOTIFY_REJECT_MATCH, net::StringMessageData("Lan"));
    EXPECT_EQ(toasts().last(), QStringLiteral("Người chơi Lan không đồng ý tham gia trận đấu giao hữu "));

    // A new profile changes the stored records, not the numbers on the bar.
    net::NotifyUpdateProfile profile;
    // Starts from the user of the login answer and changes only some fields, so the stored record
    // and the labels start from the same known values.
    net::DomainUser user = *lobbyAnswer().User;
    user.DisplayName = "Tên Mới";
    user.Gold = 777;
    user.Token = "secret-token";
    profile.User = user;
    net::OtherUserInfo other;
    other.FriendRequests = 5;
    profile.OtherInfo = other;
    push(net::OperationCode::NOTIFY_UPDATE_PROFILE, profile);
    EXPECT_EQ(env.controller()->User.DisplayName, "Tên Mới");
    EXPECT_EQ(env.controller()->User.Gold, 777);
    EXPECT_EQ(env.controller()->OtherUser.FriendRequests, 5);
    // The labels still show the login's values, "Khách 4711" and 5K, although the stored name and
    // gold have just changed to "Tên Mới" and 777. Code that needs the current gold must read the
    // stored record, not the label.
    EXPECT_EQ(lobby->userInfo->displayName->text(), QStringLiteral("Khách 4711"));
    EXPECT_EQ(lobby->userInfo->gold->text(), QStringLiteral("5K"));
    // The pending friend requests it counts show on the bottom bar's badge at once.
    EXPECT_TRUE(lobby->bottomBar->friendBadge->isActive());
    EXPECT_EQ(lobby->bottomBar->inviteFriendCountText->text(), QStringLiteral("5"));

    push(net::OperationCode::NOTIFY_MATCHMAKING_START, std::nullopt);
    EXPECT_EQ(state.PlayerStatus, net::PlayerStatus::Matchmaking);

    // A match found without its record is dropped; with it the lobby goes to the match as challenger.
    push(net::OperationCode::NOTIFY_MATCHMAKING_DONE, std::string("{}"));
    // The record "{}" can be read but holds no MatchInfo, so staying on HomeScene shows that the
    // match itself is checked for, not just the data around it.
    EXPECT_EQ(env.screenName(), QStringLiteral("HomeScene"));
    net::MatchmakingDoneData done;
    net::DomainMatch match;
    match.Id = 31;
    match.GameType = 0;
    match.TimeType = 3;
    done.MatchInfo = match;
    push(net::OperationCode::NOTIFY_MATCHMAKING_DONE, done);
    EXPECT_EQ(env.screenName(), QStringLiteral("PlayChessScene"));
    EXPECT_TRUE(state.IsChallenger);
    EXPECT_EQ(state.PlayerStatus, net::PlayerStatus::Playing);
    ASSERT_TRUE(state.MatchInfo);
    EXPECT_EQ(state.MatchInfo->Id, 31);
    EXPECT_EQ(state.GameType, 0);
    EXPECT_EQ(state.TimeType, 3);
    // Undoes the 0 that the match put there; left in the shared state, it would make a later lobby
    // open with coupPopup.
    state.GameType = 2;
}

// Two values are in the store before the push, and only one may go. Nothing is removed by the push
// itself: the hub token is still there while the dialog is open and is dropped when OK is pressed,
// on the way to LoginScene.
TEST_F(LobbyTest, ALoginElsewhereForgetsOnlyTheHubToken)
{
    ASSERT_TRUE(enter(lobbyAnswer()));
    env.store().SetString(net::Constant::PLX_HASH, "kept");
    push(net::OperationCode::NOTIFY_LOGIN_OTHER, std::nullopt);
    const auto dialogs = env.dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->descriptionText->text(),
              QStringLiteral("Bạn đã đăng nhập ở máy khác, bạn có muốn đăng nhập lại ko?"));
    EXPECT_TRUE(dialogs[0]->okBtn->isActive());
    EXPECT_FALSE(dialogs[0]->yesBtn->isActive());
    ASSERT_TRUE(env.store().HasKey(net::Constant::HUB_TOKEN));
    dialogs[0]->okBtn->click();
    EXPECT_FALSE(env.store().HasKey(net::Constant::HUB_TOKEN));
    EXPECT_EQ(env.store().GetString(net::Constant::PLX_HASH), "kept");
    EXPECT_EQ(env.screenName(), QStringLiteral("LoginScene"));
}

// The same result can mean different things by operation, so the table pairs them: SUCCESS speaks
// for a challenge sent but is silent for one accepted, and BUSY speaks for both of those but is
// silent for linking an account.
TEST_F(LobbyTest, AnswersToTheLobbyShowTheirToasts)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer());
    ASSERT_TRUE(lobby);
    using net::OperationCode;
    using net::ResultCode;
    struct Case
    {
        std::string_view operation, result;
        QString toast; // empty: none
    };
    const std::vector<Case> cases = {
        {OperationCode::REQUEST_FRIENDLY_MATCH, ResultCode::SUCCESS,
         QStringLiteral("Đã gửi yêu cầu thách đấu !")},
        {OperationCode::REQUEST_FRIENDLY_MATCH, ResultCode::BUSY,
         QStringLiteral("Bạn của bạn đang bận rồi. Hẹn khi khác nhé !")},
        {OperationCode::ACCEPT_FRIENDLY_MATCH, ResultCode::BUSY,
         QStringLiteral("Bạn của bạn đang bận rồi. Hẹn khi khác nhé !")},
        {OperationCode::REQUEST_FRIENDLY_MATCH, ResultCode::FAILED, lobby::LobbyTexts::GeneralError},
        {OperationCode::ACCEPT_FRIENDLY_MATCH, ResultCode::FAILED, lobby::LobbyTexts::GeneralError},
        {OperationCode::ACCEPT_FRIENDLY_MATCH, ResultCode::SUCCESS, {}},
        {OperationCode::LINK_PLX_ID, ResultCode::FAILED, lobby::LobbyTexts::GeneralError},
        {OperationCode::LINK_PLX_ID, ResultCode::USER_EXISTED,
         QStringLiteral("User này đã link tài khoản rồi !")},
        {OperationCode::LINK_PLX_ID, ResultCode::ALREADY_DID, QStringLiteral("Tài khoản này đã link rồi !")},
        {OperationCode::LINK_PLX_ID, ResultCode::BUSY, {}},
        {OperationCode::LIST_FRIENDS, ResultCode::SUCCESS, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::string(c.result));
        // toasts() keeps the earlier messages, so a case is judged by growth: the count stays the
        // same for a silent answer and rises by exactly one otherwise.
        const qsizetype before = toasts().size();
        reply(c.operation, c.result);
        const QStringList now = toasts();
        if (c.toast.isEmpty()) {
            EXPECT_EQ(now.size(), before);
        } else {
            ASSERT_EQ(now.size(), before + 1);
            EXPECT_EQ(now.last(), c.toast);
        }
    }
    // The text holds two 0x1d control characters that do not show in ordinary output. Building the
    // expected value piece by piece pins them, so a change that drops them fails here.
    EXPECT_EQ(lobby::LobbyTexts::GeneralError, QStringLiteral("Có lỗi xảy ") + QChar(0x1d) + QChar(0x1d) +
                                                   QStringLiteral("ra, vui lòng thử lại sau !"));
    // A challenge refused for the gold of its stake says who lacks it.
    const std::string me = env.controller()->User.DisplayName.value_or(std::string());
    // The player's own name is the key for the "Bạn" wording below; with an empty name that row
    // would no longer test a match of names.
    ASSERT_FALSE(me.empty());
    const QString tail = QStringLiteral(" không đủ HUY CHƯƠNG cho mức cược của trận giao hữu này !");
    const struct
    {
        std::string_view operation;
        std::optional<std::string> data;
        QString toast;
    } refusals[] = {
        {OperationCode::REQUEST_FRIENDLY_MATCH, R"({"Text":"Mai"})", "Mai" + tail},
        {OperationCode::REQUEST_FRIENDLY_MATCH, R"({"Text":")" + me + R"("})", "Bạn" + tail},
        {OperationCode::ACCEPT_FRIENDLY_MATCH, R"({"Text":"Mai"})", "Mai" + tail},
        {OperationCode::ACCEPT_FRIENDLY_MATCH, std::nullopt, "Một người chơi" + tail},
    };
    // The answer's Text names who is short of gold. Another name is shown as it is, the player's
    // own name becomes "Bạn", and an answer without data falls back to "Một người chơi".
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.toast.toStdString());
        reply(r.operation, ResultCode::NOT_ENOUGH_MONEY, r.data);
        EXPECT_EQ(toasts().last(), r.toast);
    }
    // A linked account's hash is stored.
    reply(OperationCode::LINK_PLX_ID, ResultCode::SUCCESS, std::string(R"({"Text":"plx-hash"})"));
    EXPECT_EQ(toasts().last(), QStringLiteral("Link tài khoản thành công !"));
    EXPECT_EQ(env.store().GetString(net::Constant::PLX_HASH), "plx-hash");
}

// Both dialogs are open together and are answered in reverse order, the second with yes and the
// first with no. If the lobby kept only the latest invitation, the refusal would go out with
// friend 12's details instead of friend 11's.
TEST_F(LobbyTest, TwoOpenInvitationsAnswerEachTheirOwn)
{
    ASSERT_TRUE(enter(lobbyAnswer()));
    auto invite = [](std::int64_t id, const char *name, std::uint8_t game, std::uint8_t stake) {
        net::NotifyRequestMatchData data;
        net::DomainFriend from;
        from.FriendId = id;
        from.FriendName = name;
        data.Friend = from;
        data.GameType = game;
        data.TimeType = stake;
        return data;
    };
    push(net::OperationCode::NOTIFY_REQUEST_MATCH, invite(11, "Lan", 1, 0));
    push(net::OperationCode::NOTIFY_REQUEST_MATCH, invite(12, "Minh", 0, 4));
    push(net::OperationCode::NOTIFY_REQUEST_MATCH, std::string(R"({"GameType":1})")); // no sender: dropped
    // This list is taken once and kept, so index 0 still means Lan's invitation after the other
    // dialog has closed.
    auto dialogs = env.dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(
        dialogs[0]->descriptionText->text(),
        QStringLiteral("Lan đang mời bạn tham gia một trận giao hữu.\n Loại cờ : CỜ TƯỚNG - Cấp độ : TÂN "
                       "BINH\n Bạn đồng ý chứ? "));
    dialogs[1]->yesBtn->click();
    EXPECT_EQ(toasts().last(), QStringLiteral("Bạn đã nhận lời thách đấu !"));
    dialogs[0]->cancelBtn->click();
    EXPECT_EQ(toasts().last(), QStringLiteral("Bạn đã từ chối lời thách đấu !"));
    EXPECT_TRUE(env.dialogs().empty());
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::ACCEPT_FRIENDLY_MATCH).size() == 2; }));
    const auto sent = requestsOf(net::OperationCode::ACCEPT_FRIENDLY_MATCH);
    // Requests arrive in the order of the presses, so Minh's is first. A refusal uses the same
    // operation as an acceptance and differs in Accept; the game and stake are sent back from the
    // invitation itself.
    EXPECT_EQ(sent[0], R"({"FriendId":12,"Accept":true,"GameType":0,"TimeType":4})");
    EXPECT_EQ(sent[1], R"({"FriendId":11,"Accept":false,"GameType":1,"TimeType":0})");
}

// With the mini game switched off in the login's config, the gift button stays hidden even after
// ChangeState(false), and its handler, called directly, still answers with the toast.
TEST_F(LobbyTest, FeaturesNotYetThereShowTheNotYetAvailableToast)
{
    net::ReturnTokenData answer = lobbyAnswer();
    answer.Config->ShowMiniGame = false;
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    EXPECT_FALSE(lobby->bottomBar->btnGift->isActive());
    lobby->bottomBar->ChangeState(false);
    EXPECT_FALSE(lobby->bottomBar->btnGift->isActive());
    lobby->bottomBar->OnBtnMinigameClicked(); // even when pressed some other way
    for (ui::ButtonElement *button :
         {lobby->btnQuest, lobby->btnTournament, lobby->bottomBar->btnFriend, lobby->bottomBar->btnShop,
          lobby->bottomBar->btnTopPlayer, lobby->userInfo->addGoldButton})
        button->click();
    const QStringList shown = toasts();
    // One toast from the direct call and one from each of the six buttons make seven. The list is
    // read before the coin button is pressed, so that press cannot affect the count.
    EXPECT_EQ(shown.size(), 7);
    for (const QString &text : shown)
        EXPECT_EQ(text, QStringLiteral(" Tính năng chưa cập nhật. Vui lòng quay lại sau !"));
    // Neither the shop button nor the gold button has moved the page from 0; the coin button is
    // the one that leads on, to page 1.
    EXPECT_EQ(lobby->shopPage, 0);
    lobby->userInfo->addCoinButton->click();
    EXPECT_EQ(lobby->shopPage, 1);
}
