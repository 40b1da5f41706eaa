// The game choices, the user info bar, the bottom bar's badges and the inbox, driven in a lobby
// that logged in against a scripted hub.

#include "lobby_Fixture.h"

#include "lobby/LobbyTexts.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "server/match/MatchRules.h"
#include "services/format/Utils.h"

#include <chrono>

using namespace pavonex;
using namespace pavonex::testing;

namespace {

// Relies on the popup's button row holding its children in level order, so the index is the level
// number itself. The cast yields null for a child that is not a button, and callers click the
// result unchecked, so nothing else may be put among the level buttons.
ui::ButtonElement *level(lobby::GameChoicePopup *popup, int index)
{
    return qobject_cast<ui::ButtonElement *>(popup->buttonParent->childElements().at(index));
}

} // namespace

// Each case is a full login with its own balance, because the gold a level is checked against
// comes from the login answer. The login left behind by one case therefore has to be undone before
// the next.
TEST_F(LobbyTest, TheFaceDownGameLetsInOnlyWithTheLeastGoldOfTheLevel)
{
    struct Case
    {
        std::int64_t gold;
        int level;
        bool enters;
    };
    // The least gold is inclusive: 2000 enters level 0 while 1999 is refused, and 250000 enters
    // level 4 while 249999 is refused.
    for (const Case &c : {Case{2000, 0, true}, Case{1999, 0, false}, Case{250000, 4, true},
                          Case{249999, 4, false}, Case{16000, 2, true}, Case{0, 1, false}}) {
        SCOPED_TRACE(::testing::Message() << c.gold << " at " << c.level);
        lobby::HomeScene *lobby = enter(lobbyAnswer(c.gold));
        ASSERT_TRUE(lobby);
        // The key belongs to one level, so it is set for the level this case clicks. Without it
        // the click would open the explanation instead of going on to the gold check.
        env.store().SetInt(net::Constant::TutorialKey(c.level), 1); // no explanation in the way
        lobby->btnCoUp->click();
        ASSERT_TRUE(lobby->coupPopup->isActive());
        EXPECT_TRUE(lobby->bottomBar->btnBack->isActive());
        level(lobby->coupPopup, c.level)->click();
        net::GameStateManager &state = net::GameStateManager::Instance();
        // Checked before the branch on purpose: game and level are written into the client state
        // by the click even when the player is then refused.
        EXPECT_EQ(state.GameType, 0);
        EXPECT_EQ(state.TimeType, c.level);
        if (c.enters) {
            EXPECT_EQ(env.screenName(), QStringLiteral("PlayChessScene"));
        } else {
            EXPECT_EQ(env.screenName(), QStringLiteral("HomeScene"));
            // Comparing the whole list shows that the refusal raises exactly one toast, and that
            // it hangs on the popup rather than on the lobby.
            EXPECT_EQ(toasts(lobby->coupPopup),
                      QStringList{QStringLiteral("Bạn không đủ điều kiện tham gia sàn đấu !")});
        }
        env.controller()->CloseSocket();
        // enter() waits until the hub has seen a login. An entry left from this case would end
        // that wait at once, and the next answer could be pushed before the new connection has
        // logged in.
        hub.logins.clear();
        // The client state is one shared instance. 2 is neither of the values the two choices
        // write (0 and 1), so the next case cannot pass on a leftover.
        state.GameType = 2;
    }
}

// With 0 gold the face-down game refuses level 2 while the other game still lets the player in, so
// one login covers both outcomes. The remembered flag is stored per level and not per game, which
// is what lets one popup silence the other's explanation.
TEST_F(LobbyTest, ALevelIsExplainedUntilRememberedInEitherGame)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer(0));
    ASSERT_TRUE(lobby);
    lobby::CoTuongPopup *cotuong = lobby->cotuongPopup;
    lobby->btnCoTuong->click();

    // Looked at and closed: the choice stays in the client state.
    level(cotuong, 2)->click();
    ASSERT_TRUE(cotuong->tutorial->isActive());
    // All the level texts share one panel, so opening level 2 must also hide the other texts.
    for (int i = 0; i < lobby::GameChoicePopup::kLevelCount; ++i)
        EXPECT_EQ(cotuong->texts[i]->isActive(), i == 2);
    cotuong->btnClose->click();
    EXPECT_FALSE(cotuong->tutorial->isActive());
    EXPECT_EQ(net::GameStateManager::Instance().GameType, 1);
    EXPECT_EQ(net::GameStateManager::Instance().TimeType, 2);
    // The key is spelled out rather than built with TutorialKey(), so a change in how stored keys
    // are named shows up here. The digit at the end is the level.
    EXPECT_FALSE(env.store().HasKey(QStringLiteral("KEY_DONE_SHOW_TUTORIAL2")));

    // Refused for lack of gold with remember ticked: the remembering is kept all the same.
    cotuong->btnOtherGame->click();
    // Switching games swaps the popups: the other one opens and this one closes, so the two are
    // never active together here.
    ASSERT_TRUE(lobby->coupPopup->isActive());
    EXPECT_FALSE(cotuong->isActive());
    level(lobby->coupPopup, 2)->click();
    ASSERT_TRUE(lobby->coupPopup->tutorial->isActive());
    lobby->coupPopup->remember->click();
    // Done stores the ticked choice and also tries to enter. With no gold the entry fails and the
    // lobby stays, yet the key must already be written.
    lobby->coupPopup->btnDone->click();
    EXPECT_EQ(env.screenName(), QStringLiteral("HomeScene"));
    EXPECT_EQ(env.store().GetInt(QStringLiteral("KEY_DONE_SHOW_TUTORIAL2")), 1);

    // The other game skips the explanation of that level and plays at once.
    lobby->coupPopup->btnOtherGame->click();
    // Hidden by hand so that the click below starts with no explanation showing, whatever
    // reopening the popup did with the panel.
    cotuong->tutorial->setActive(false);
    level(cotuong, 2)->click();
    EXPECT_EQ(env.screenName(), QStringLiteral("PlayChessScene"));
    // Puts the shared client state back to a value neither game writes, so that this test's choice
    // does not reach a later one.
    net::GameStateManager::Instance().GameType = 2;
}

// The explanation of a level is what the player learns of it before playing: the clock the
// server really runs at that level (a move's limit lost games when nobody said it existed), the
// stake the server takes, and for the face-down game what that game is.
TEST_F(LobbyTest, EachExplanationStatesTheServersClockAndStakeOfItsLevel)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer(0));
    ASSERT_TRUE(lobby);
    for (int i = 0; i < lobby::GameChoicePopup::kLevelCount; ++i) {
        SCOPED_TRACE(i);
        const server::ClockRule &clock = server::kClockTable[std::size_t(i)];
        // The table is read by position, so this makes sure row i really describes level i before
        // its times are compared with the texts.
        ASSERT_EQ(clock.timeType, i);
        // duration_cast drops the remainder, so a total of 90 seconds would be looked for as 1
        // minute. The texts can only match the clock exactly while the table holds whole minutes.
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(clock.total).count();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clock.turn).count();
        const QString stake =
            format::Utils::GetMoneyFont(std::int32_t(server::kStakeLevels[std::size_t(i)].goldCost));
        const QString cotuong = lobby->cotuongPopup->texts[i]->text();
        const QString coup = lobby->coupPopup->texts[i]->text();
        // Clock and stake depend on the level and not on the game, so both texts must carry the
        // same three phrases.
        for (const QString &text : {cotuong, coup}) {
            EXPECT_TRUE(text.contains(QStringLiteral("%1 phút cho cả ván").arg(minutes)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("%1 giây cho mỗi nước đi").arg(seconds)))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("cược %1 HUY CHƯƠNG").arg(stake))) << text.toStdString();
        }
        // A limit of exactly 30 seconds still counts as short; from 31 on the wording is left
        // free.
        if (seconds <= 30) // half a minute a move is no leisurely game
            EXPECT_FALSE(cotuong.contains(QStringLiteral("thong thả"))) << cotuong.toStdString();
        // The face-down game says what it is, not what the other game's level is like.
        const QString coupOpening = coup.section(QLatin1Char('\n'), 0, 0);
        // Only the first line of each text is compared, as the lines on clock and stake are meant
        // to agree between the games.
        EXPECT_NE(coupOpening, cotuong.section(QLatin1Char('\n'), 0, 0));
        EXPECT_TRUE(coupOpening.contains(QStringLiteral("úp mặt"))) << coup.toStdString();
        EXPECT_FALSE(cotuong.contains(QStringLiteral("úp"))) << cotuong.toStdString();
        // The entry minimum is a different number from the stake and is asked only of the
        // face-down text. It is read from the popup's own table, so text and table cannot drift
        // apart unnoticed.
        EXPECT_TRUE(coup.contains(QStringLiteral("Cần ít nhất %1 HUY CHƯƠNG")
                                      .arg(format::Utils::GetMoneyFont(std::int32_t(
                                          lobby::GameChoicePopup::kLeastGold[std::size_t(i)])))));
    }
}

TEST_F(LobbyTest, LevelsSwitchedOffByTheServerAreHiddenEachTimeTheChoiceOpens)
{
    net::ReturnTokenData answer = lobbyAnswer();
    net::ClientConfig config;
    // One game loses all five levels and the other only level 3, which shows that the switches are
    // kept apart by game and by level. The switches not named here keep their defaults, which the
    // checks below expect to be on.
    config.CTMode00 = config.CTMode01 = config.CTMode02 = config.CTMode03 = config.CTMode04 = false;
    config.CUMode03 = false;
    answer.Config = config;
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    lobby->btnCoTuong->click();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(level(lobby->cotuongPopup, i)->isActive()) << i;
    lobby->btnCoUp->click();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(level(lobby->coupPopup, i)->isActive(), i != 3) << i;
    // A later configuration is applied when the choice opens again.
    env.controller()->ClientConfig.CUMode03 = true;
    // Closing and reopening is the point of this step: the changed switch is looked at when the
    // choice opens.
    lobby->bottomBar->btnBack->click();
    lobby->btnCoUp->click();
    EXPECT_TRUE(level(lobby->coupPopup, 3)->isActive());
}

// Value is the new balance and replaces the stored one; IncValue only feeds the floating label.
// The cases run in one login and build on each other, 5000 to 5500 and back to 5000.
TEST_F(LobbyTest, BalanceChangesFloatAndTheStoredUserFollows)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer(5000));
    ASSERT_TRUE(lobby);
    lobby::UserInfoItem *bar = lobby->userInfo;
    EXPECT_EQ(bar->gold->text(), QStringLiteral("5K"));
    struct Case
    {
        std::string_view code;
        std::int64_t value, change;
        QString shown, label;
    };
    // These also fix the number formats: 5500 shows as 5.5K without a trailing zero, 1234 as 1.23K
    // with two decimals, and a change of 0 carries no sign.
    const std::vector<Case> cases = {
        {net::OperationCode::NOTIFY_UPDATE_GOLD, 5500, 500, QStringLiteral("5.5K"), QStringLiteral("+500")},
        {net::OperationCode::NOTIFY_UPDATE_GOLD, 5000, -500, QStringLiteral("5K"), QStringLiteral("-500")},
        {net::OperationCode::NOTIFY_UPDATE_GOLD, 5000, 0, QStringLiteral("5K"), QStringLiteral("0")},
        {net::OperationCode::NOTIFY_UPDATE_GEM, 1234, 34, QStringLiteral("1.23K"), QStringLiteral("+34")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        net::UpdateMoneyData money;
        money.Value = c.value;
        money.IncValue = c.change;
        // push() returns only after the controller has announced the message, so the checks can
        // follow without a wait of their own.
        push(c.code, money);
        const bool gold = c.code == net::OperationCode::NOTIFY_UPDATE_GOLD;
        ui::TextElement *label = gold ? bar->addedGold : bar->addedCoin;
        EXPECT_EQ((gold ? bar->gold : bar->coin)->text(), c.shown);
        EXPECT_EQ(gold ? env.controller()->User.Gold : env.controller()->User.Gem, c.value);
        EXPECT_TRUE(label->isActive());
        EXPECT_EQ(label->text(), c.label);
        // Ten hand-made steps of 0.05 s put the label near y = 60. The 0.6 s ticked afterwards
        // bring the total to 1.1 s, by which time it must be gone. No real time passes, so the
        // result does not depend on the machine's speed.
        tick(0.5);
        EXPECT_NEAR(label->position().y(), 60, 1);
        tick(0.6);
        EXPECT_FALSE(label->isActive());
    }
    // A push that does not read changes nothing.
    push(net::OperationCode::NOTIFY_UPDATE_GOLD, std::string("\"lots\""));
    // 5000 is what the third case left behind; the gem case after it does not touch the gold.
    EXPECT_EQ(env.controller()->User.Gold, 5000);
}

TEST_F(LobbyTest, RenameResultLinesAndTheAcceptedName)
{
    lobby::HomeScene *lobby = enter(lobbyAnswer());
    ASSERT_TRUE(lobby);
    lobby::UserInfoItem *bar = lobby->userInfo;
    bar->avatarButton->click();
    ASSERT_TRUE(bar->userDetailInfoPanel->isActive());
    bar->renamePanelButton->click();
    ASSERT_TRUE(bar->userRenamePanel->isActive());

    bar->renameButton->click(); // empty: not sent
    // A request that must not come cannot be waited for, so this gives a stray one a moment to
    // arrive.
    QTest::qWait(50);
    EXPECT_TRUE(requestsOf(net::OperationCode::CHANGE_NAME).empty());
    bar->userRenameInputField->setText(QStringLiteral("Hòa"));
    bar->renameButton->click();
    // Asking for exactly one request also catches one sent late by the empty attempt above.
    ASSERT_TRUE(waitFor([&] { return requestsOf(net::OperationCode::CHANGE_NAME).size() == 1; }));
    EXPECT_EQ(requestsOf(net::OperationCode::CHANGE_NAME)[0], R"({"Text":"Hòa"})");

    struct Case
    {
        std::string_view result;
        QString line;
    };
    for (const Case &c :
         {Case{net::ResultCode::USER_EXISTED, QStringLiteral("Tên người dùng đã tồn tại")},
          Case{net::ResultCode::LIMIT_REACHED, QStringLiteral("Bạn đã quá hạn mức đổi tên")},
          Case{net::ResultCode::LENGTH_INVALID, QStringLiteral("Tên của bạn đã quá 12 ký tự")},
          Case{net::ResultCode::INVALID, QStringLiteral("Tên này không hợp lệ")},
          Case{net::ResultCode::FAILED, QStringLiteral("Đổi tên không thành công")}}) {
        // The hub answers several times although only one rename was sent. Each refusal replaces
        // the line in the panel and leaves it open, so the player can try again.
        reply(net::OperationCode::CHANGE_NAME, c.result);
        EXPECT_EQ(bar->userRenameNotificationText->text(), c.line);
        EXPECT_TRUE(bar->userRenamePanel->isActive());
    }
    // Only the successful answer changes the name, and it must reach the bar, the open details
    // panel and the stored user alike.
    reply(net::OperationCode::CHANGE_NAME, net::ResultCode::SUCCESS, std::string(R"({"Text":"Hòa"})"));
    EXPECT_FALSE(bar->userRenamePanel->isActive());
    EXPECT_EQ(bar->displayName->text(), QStringLiteral("Hòa"));
    EXPECT_EQ(bar->userDetailInfoNameText->text(), QStringLiteral("Hòa"));
    EXPECT_EQ(env.controller()->User.DisplayName, "Hòa");
    EXPECT_EQ(toasts(bar->userDetailInfoPanel), QStringList{QStringLiteral("Đổi tên thành công")});
}

// The two games get different figures, such as 10 wins against 3 and 4 losses against 2, so a tab
// that reads the other game's numbers cannot pass.
TEST_F(LobbyTest, DetailsShowBothGamesResults)
{
    net::ReturnTokenData answer = lobbyAnswer(1234567);
    answer.User->Elo = 1530;
    answer.User->Gem = 42;
    net::DomainUserStat stats;
    stats.HiElo = 1600;
    stats.Win = 10;
    stats.Lose = 4;
    stats.Draw = 1;
    stats.WinUp = 3;
    stats.LoseUp = 2;
    stats.DrawUp = 0;
    answer.Stats = stats;
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    lobby::UserInfoItem *bar = lobby->userInfo;
    bar->avatarButton->click();
    EXPECT_EQ(bar->userDetailInfoIdText->text(), QStringLiteral("4711"));
    // The details panel writes the balance out in full with dots between the thousands, unlike the
    // bar, which shortens 5000 to 5K.
    EXPECT_EQ(bar->userDetailInfoGoldText->text(), QStringLiteral("1.234.567"));
    EXPECT_EQ(bar->userDetailInfoEloText->text(), QStringLiteral("1530"));
    EXPECT_EQ(bar->userDetailInfoHighestEloText->text(), QStringLiteral("1600"));
    EXPECT_EQ(bar->userDetailInfoWinText->text(), QStringLiteral("10"));
    bar->unfaceButton->click();
    EXPECT_EQ(bar->chessTabIndex, 1);
    // The rating belongs to the first tab only, so both rating panels must disappear here and
    // return when that tab is chosen again.
    EXPECT_FALSE(bar->userDetailInfoEloPanel->isActive());
    EXPECT_FALSE(bar->userDetailInfoHighestEloPanel->isActive());
    EXPECT_TRUE(bar->userDetailInfoUnface->isActive());
    EXPECT_EQ(bar->userDetailInfoWinText->text(), QStringLiteral("3"));
    EXPECT_EQ(bar->userDetailInfoLooseText->text(), QStringLiteral("2"));
    bar->chessButton->click();
    EXPECT_TRUE(bar->userDetailInfoEloPanel->isActive());
    EXPECT_EQ(bar->userDetailInfoLooseText->text(), QStringLiteral("4"));
    bar->closeUderDetailButton->click();
    EXPECT_FALSE(bar->userDetailInfoPanel->isActive());
}

TEST_F(LobbyTest, TheAvatarPanelMarksOneAndOnlyTheServerChangesThePicture)
{
    struct Case
    {
        std::int32_t avatarId;
        int marked; // -1: none
        QString picture;
    };
    // An id that has no picture of its own, whether -1 or 99, shows the default picture and marks
    // nothing in the list.
    for (const Case c :
         {Case{3, 3, QStringLiteral("avatars/3")}, Case{-1, -1, QStringLiteral("avatars/default")},
          Case{99, -1, QStringLiteral("avatars/default")}}) {
        SCOPED_TRACE(c.avatarId);
        net::ReturnTokenData answer = lobbyAnswer();
        answer.User->AvatarId = c.avatarId;
        lobby::HomeScene *lobby = enter(answer);
        ASSERT_TRUE(lobby);
        lobby::UserInfoItem *bar = lobby->userInfo;
        EXPECT_EQ(bar->avatar->source(), c.picture);
        bar->avatarButton->click();
        bar->openAvatarPanelButton->click();
        ASSERT_TRUE(bar->changeAvatarPanel->isActive());
        const QList<ui::UiElement *> items = bar->listAvatarItem->items();
        ASSERT_EQ(items.size(), lobby::UserInfoItem::kAvatarCount);
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(qobject_cast<lobby::ChooseAvatarItem *>(items[i])->chooseItemImg->isActive(),
                      i == c.marked);
        // Choosing moves the mark: whatever the login had marked is cleared, and only item 5 stays
        // marked.
        qobject_cast<ui::ButtonElement *>(items[5])->click();
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(qobject_cast<lobby::ChooseAvatarItem *>(items[i])->chooseItemImg->isActive(), i == 5);
        bar->changeAvatarButton->click();
        EXPECT_FALSE(bar->changeAvatarPanel->isActive());
        ASSERT_TRUE(waitFor([&] { return !requestsOf(net::OperationCode::CHANGE_AVATAR).empty(); }));
        // The request carries the item's position in the list, so the order of the items is part
        // of what the server is told.
        EXPECT_EQ(requestsOf(net::OperationCode::CHANGE_AVATAR).back(), R"({"Value":5})");
        EXPECT_EQ(bar->avatar->source(), c.picture) << "unchanged until the server agrees";
        reply(net::OperationCode::CHANGE_AVATAR, net::ResultCode::SUCCESS, std::string(R"({"Value":5})"));
        EXPECT_EQ(bar->avatar->source(), QStringLiteral("avatars/5"));
        // On the details panel it was chosen from, which is still open.
        EXPECT_EQ(toasts(bar->userDetailInfoPanel).last(), QStringLiteral("Đổi avatar thành công !"));
        reply(net::OperationCode::CHANGE_AVATAR, net::ResultCode::SUCCESS, std::string(R"({"Value":400})"));
        // Even an answer marked as a success is ignored when its id has no picture: after 400 the
        // avatar stays at 5.
        EXPECT_EQ(bar->avatar->source(), QStringLiteral("avatars/5"));
        reply(net::OperationCode::CHANGE_AVATAR, net::ResultCode::FAILED);
        // The failure toast appears on the lobby itself, while the success toast above appears on
        // the details panel.
        EXPECT_EQ(toasts().last(), lobby::LobbyTexts::GeneralError);
        // Cancelling marks the login's avatar again.
        bar->OnClickCancelAvatarButton();
        EXPECT_EQ(bar->chosenAvatar, c.avatarId);
        env.controller()->CloseSocket();
        hub.logins.clear();
        // Without this, the wait for CHANGE_AVATAR in the next case would be satisfied by this
        // case's request. The logins are cleared for the same reason, as enter() waits for one.
        hub.requests.clear();
    }
}

TEST_F(LobbyTest, TheInboxMarksMessagesReadOnceAndTheBadgeCounts)
{
    net::ReturnTokenData answer = lobbyAnswer();
    // Exactly the longest preview shown uncut. The letter takes two bytes in UTF-8, so a limit
    // counted in bytes would cut it too early; the second message, one character longer, is cut to
    // 45 characters plus three dots.
    const QString exactly45 = QString(45, QChar(u'ư'));
    answer.SystemNews = std::vector<net::DomainSystemNews>{
        {1, "Một", exactly45.toStdString()},
        {2, "Hai", (exactly45 + QStringLiteral("x")).toStdString()},
    };
    // Set before the login so that the list is already there when the lobby first fills its badge.
    net::GameStateManager::Instance().SetListIdAlreadyRead({QStringLiteral("99")}); // an earlier login's
    lobby::HomeScene *lobby = enter(answer);
    ASSERT_TRUE(lobby);
    lobby::BottomBar *bar = lobby->bottomBar;
    // The expected numbers follow messages minus remembered ids: 2 - 1 = 1 here, then 0 after the
    // first message is read.
    EXPECT_EQ(bar->unreadMessageText->text(), QStringLiteral("1"));
    EXPECT_TRUE(bar->messageBadge->isActive());
    EXPECT_TRUE(bar->friendBadge->isActive());
    EXPECT_EQ(bar->inviteFriendCountText->text(), QStringLiteral("2"));

    bar->btnMessage->click();
    inbox::MessagePopup *popup = lobby->messagePopup;
    ASSERT_TRUE(popup->isActive());
    ASSERT_EQ(popup->content->count(), 2);
    auto *first = qobject_cast<inbox::InboxItem *>(popup->content->itemAt(0));
    auto *second = qobject_cast<inbox::InboxItem *>(popup->content->itemAt(1));
    EXPECT_EQ(first->sender->text(), exactly45);
    EXPECT_EQ(second->sender->text(), exactly45 + QStringLiteral("..."));
    EXPECT_EQ(first->toggleImage->source(), inbox::InboxItem::unReadSprite);

    first->btnView->click();
    EXPECT_TRUE(popup->detailPanel->isActive());
    EXPECT_EQ(popup->detailText->text(), exactly45);
    EXPECT_EQ(first->toggleImage->source(), inbox::InboxItem::readSprite);
    // Once read, a message cannot be switched back to unread, so its toggle is locked.
    EXPECT_FALSE(first->readToggle->isInteractable());
    first->btnView->click(); // already read: not added again
    EXPECT_EQ(env.store().GetString(net::Constant::MESSAGE_READ), QStringLiteral("99,1"));
    EXPECT_EQ(bar->unreadMessageText->text(), QStringLiteral("0"));
    EXPECT_FALSE(bar->messageBadge->isActive());
    // The toggle marks a message as read without opening it, and must store the id just as viewing
    // does.
    second->readToggle->click();
    EXPECT_EQ(env.store().GetString(net::Constant::MESSAGE_READ), QStringLiteral("99,1,2"));
    EXPECT_EQ(bar->unreadMessageText->text(), QStringLiteral("-1"));

    // Hidden and shown again, the rows are the same.
    popup->btnBack->click();
    EXPECT_FALSE(popup->isActive());
    lobby->OnBtnMessageClicked();
    EXPECT_EQ(popup->content->count(), 2);
    // Comparing the pointer shows that the row objects are kept, not rebuilt with the same
    // contents.
    EXPECT_EQ(popup->content->itemAt(0), first);
    // The read list lives in the shared client state and would otherwise carry over into later
    // tests in the same process.
    net::GameStateManager::Instance().SetListIdAlreadyRead({});
}
