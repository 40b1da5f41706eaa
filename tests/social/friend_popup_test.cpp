// The friends screen in the lobby of a real local server: its tabs, the rows it builds from each
// answer, the answers' toasts, the request count, and the challenge popup.

#include "social/social_ClientSupport.h"

#include "lobby/HomeScene.h"
#include "server/social/FriendStore.h"

#include "social/friends/FriendPopup.h"
#include "social/friends/FriendTexts.h"

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::ClientFixture;
using pavonex::testing::OtherPlayer;
using pavonex::testing::waitFor;
using social::FriendCell;
using social::FriendPopup;

namespace {

// Each test gets its own client fixture and a friends popup opened through it. Steps that talk to
// the server go through roundTrip, which runs the action and reports whether the named operation
// was answered, so the checks after it see the finished rows.
class FriendPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        popup = qobject_cast<FriendPopup *>(fixture.openPopup(QStringLiteral("FriendPopup")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // popup without a null check.
        ASSERT_TRUE(popup);
    }

    // The popup's lists hold guarded pointers that turn null when a row is destroyed, so their
    // size alone does not tell how many rows there are. This keeps only the rows still alive, in
    // their order.
    QList<FriendCell *> live(const QList<QPointer<FriendCell>> &cells)
    {
        QList<FriendCell *> out;
        for (const auto &cell : cells)
            if (cell)
                out << cell.data();
        return out;
    }
    // Types the text and presses the search tab, which searches for a text that is not empty.
    bool search(const QString &text)
    {
        popup->searchInput->setText(text);
        return fixture.roundTrip([&] { popup->searchTabBtn->click(); }, net::OperationCode::SEARCH_USER);
    }
    // Works for the friends tab and the requests tab alike: both send LIST_FRIENDS, and the popup
    // picks the rows for its tab from the answer.
    bool openTab(ui::ButtonElement *tab)
    {
        return fixture.roundTrip([&] { tab->click(); }, net::OperationCode::LIST_FRIENDS);
    }
    static std::vector<std::string> codesOf(const OtherPlayer &player)
    {
        std::vector<std::string> codes;
        for (const auto &message : player.client->notifies)
            codes.push_back(message.OperationCode.value_or(""));
        return codes;
    }

    ClientFixture fixture;
    FriendPopup *popup = nullptr;
};

TEST_F(FriendPopupTest, OpensOnAnEmptySearchTabWhateverWasLeft)
{
    OtherPlayer lan = fixture.guest(QStringLiteral("Lan"));
    fixture.befriend(fixture.myId(), lan.id);
    ASSERT_TRUE(openTab(popup->friendTabBtn));
    ASSERT_EQ(live(popup->friendCells()).size(), 1);
    // Leaves a row, a text and another tab behind, so that the reopening below has something to
    // reset.
    popup->searchInput->setText(QStringLiteral("abc"));

    // Closing hides the popup and does not destroy it, so the same object is shown again below.
    popup->btnClose->click();
    EXPECT_FALSE(popup->isActive());
    EXPECT_TRUE(live(popup->friendCells()).isEmpty()) << "hiding destroys the rows";
    EXPECT_EQ(popup->friendContent->count(), 0);

    popup->setActive(true);
    EXPECT_EQ(popup->currentTab(), FriendPopup::TAB::SEARCH_FRIEND_TAB);
    EXPECT_TRUE(popup->searchInput->text().isEmpty());
    EXPECT_TRUE(popup->searchHeader->isActive());
    EXPECT_FALSE(popup->friendHeader->isActive());
    EXPECT_TRUE(popup->searchPanel->isActive());
    EXPECT_FALSE(popup->friendPanel->isActive());
    EXPECT_FALSE(popup->pendingPanel->isActive());
}

TEST_F(FriendPopupTest, TabLookFollowsTheTab)
{
    struct Case
    {
        ui::ButtonElement *const FriendPopup::*button;
        FriendPopup::TAB tab;
        bool search, friends, pending; // headers
    };
    const Case cases[] = {
        {&FriendPopup::friendTabBtn, FriendPopup::TAB::LIST_FRIEND_TAB, false, true, false},
        {&FriendPopup::pendingTabBtn, FriendPopup::TAB::PENDING_FRIEND_TAB, false, false, true},
        {&FriendPopup::searchTabBtn, FriendPopup::TAB::SEARCH_FRIEND_TAB, true, false, false},
    };
    for (const Case &c : cases) {
        (popup->*c.button)->click();
        // Checked right after the press, with no wait for the server: the look depends on the tab
        // and not on an answer.
        EXPECT_EQ(popup->currentTab(), c.tab);
        EXPECT_EQ(popup->searchHeader->isActive(), c.search);
        EXPECT_EQ(popup->friendHeader->isActive(), c.friends);
        EXPECT_EQ(popup->pendingHeader->isActive(), c.pending);
        EXPECT_EQ(popup->searchPanel->isActive(), c.search);
        // Both list panels show on either list tab.
        EXPECT_EQ(popup->friendPanel->isActive(), !c.search);
        EXPECT_EQ(popup->pendingPanel->isActive(), !c.search);
    }
}

TEST_F(FriendPopupTest, SearchRowsAskForFriendshipWithTheAnswersToasts)
{
    OtherPlayer lanAnh = fixture.guest(QStringLiteral("Lan Anh"));
    OtherPlayer lan = fixture.guest(QStringLiteral("Lân"));
    fixture.befriend(fixture.myId(), lan.id);
    // The search ignores case and accents: LAN finds both "Lan Anh" and "Lân".
    ASSERT_TRUE(search(QStringLiteral("LAN")));

    const QList<FriendCell *> rows = live(popup->searchFriendCells());
    ASSERT_EQ(rows.size(), 2);
    for (FriendCell *row : rows) {
        SCOPED_TRACE(row->addNameText->text().toStdString());
        // One of the two players is a friend already, yet both rows say NOT_FRIEND: a search row
        // does not show the relation, and only the answer to the request tells it.
        EXPECT_EQ(row->domainFriend().Status, net::FriendStatus::NOT_FRIEND);
        EXPECT_EQ(row->cellStatus(), FriendCell::CELL_STATUS::NOT_FRIEND);
        // Every result can be asked, a friend too.
        EXPECT_TRUE(row->btnAddFriend->isActive());
        EXPECT_TRUE(row->addNameText->isActive());
        EXPECT_FALSE(row->nameText->isActive());
        EXPECT_FALSE(row->btnChallenger->isActive());
        EXPECT_FALSE(row->btnAccept->isActive());
    }
    // The order of the two rows is not assumed; one is found by its id and the other is whichever
    // remains.
    FriendCell *toLanAnh = rows[0]->domainFriend().FriendId == lanAnh.id ? rows[0] : rows[1];
    FriendCell *toLan = toLanAnh == rows[0] ? rows[1] : rows[0];
    EXPECT_EQ(toLanAnh->addNameText->text(), QStringLiteral("Lan Anh"));

    // A first request, one to a friend, and one to a player renamed meanwhile (silent).
    ASSERT_TRUE(fixture.roundTrip([&] { toLanAnh->btnAddFriend->click(); }, net::OperationCode::ADD_FRIEND));
    EXPECT_FALSE(toLanAnh->btnAddFriend->isActive()) << "stays hidden until the rows are rebuilt";
    EXPECT_EQ(ClientFixture::toasts(popup), QStringList{social::FriendTexts::RequestSent});
    EXPECT_TRUE(lanAnh.client->waitNotify(net::OperationCode::NOTIFY_ASK_FRIEND));

    ASSERT_TRUE(fixture.roundTrip([&] { toLan->btnAddFriend->click(); }, net::OperationCode::ADD_FRIEND));
    EXPECT_EQ(ClientFixture::toasts(popup),
              (QStringList{social::FriendTexts::RequestSent, social::FriendTexts::AlreadyFriends}));

    ASSERT_TRUE(search(QStringLiteral("lan anh")));
    ASSERT_EQ(live(popup->searchFriendCells()).size(), 1) << "a new answer replaces the rows";
    // Renamed on the server after the row was built, so the row still carries the old name. Its
    // request is answered, but the toasts stay at the two from before.
    fixture.rename(lanAnh.id, QStringLiteral("Someone Else"));
    FriendCell *stale = live(popup->searchFriendCells()).first();
    ASSERT_TRUE(fixture.roundTrip([&] { stale->btnAddFriend->click(); }, net::OperationCode::ADD_FRIEND));
    EXPECT_EQ(ClientFixture::toasts(popup).size(), 2);
}

TEST_F(FriendPopupTest, ListTabsSplitFriendsAndRequestsWithTheChallengeForIdleFriendsOnly)
{
    OtherPlayer idle = fixture.guest(QStringLiteral("A Idle"));
    OtherPlayer playing = fixture.guest(QStringLiteral("B Playing"));
    OtherPlayer opponent = fixture.guest(QStringLiteral("C Opponent"));
    OtherPlayer asking = fixture.guest(QStringLiteral("D Asking"));
    OtherPlayer offline = fixture.guest(QStringLiteral("E Offline"));
    for (const OtherPlayer *p : {&idle, &playing, &offline})
        fixture.befriend(fixture.myId(), p->id);
    server::FriendStore(fixture.server->database()).ask(asking.id, fixture.myId());
    // The opponent is there only to be matched with the second friend. The block makes that player
    // neither friend nor request, so no row is expected: three friends and one request remain out
    // of five players.
    server::FriendStore(fixture.server->database()).block(opponent.id, fixture.myId());
    // Both ask for a game with the same data, so the server can pair them. The notice has to
    // arrive before the list is asked for, or the friend might not count as playing yet.
    playing.client->request(net::OperationCode::FIND_GAME, net::FindGameRequestData(1, 0));
    opponent.client->request(net::OperationCode::FIND_GAME, net::FindGameRequestData(1, 0));
    ASSERT_TRUE(playing.client->waitNotify(net::OperationCode::NOTIFY_MATCHMAKING_DONE));
    offline.client.reset();
    // The server learns of the closed connection in its own time, so the test waits until the
    // player counts as offline.
    ASSERT_TRUE(waitFor([&] { return !fixture.server->sessions().isOnline(offline.id); }));

    ASSERT_TRUE(openTab(popup->friendTabBtn));
    const QList<FriendCell *> friends = live(popup->friendCells());
    ASSERT_EQ(friends.size(), 3);
    EXPECT_TRUE(live(popup->pendingFriendCells()).isEmpty());
    EXPECT_EQ(popup->friendContent->count(), 3);
    const std::pair<QString, bool> expected[] = {{QStringLiteral("A Idle"), true},
                                                 {QStringLiteral("B Playing"), false},
                                                 {QStringLiteral("E Offline"), false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].first.toStdString());
        EXPECT_EQ(friends[i]->nameText->text(), expected[i].first);
        EXPECT_TRUE(friends[i]->nameText->isActive());
        EXPECT_FALSE(friends[i]->addNameText->isActive());
        // Playing and offline friends keep their rows but lose the challenge button; it shows for
        // the idle one alone.
        EXPECT_EQ(friends[i]->btnChallenger->isActive(), expected[i].second);
        EXPECT_FALSE(friends[i]->btnAddFriend->isActive());
    }
    EXPECT_EQ(friends[1]->statusText->text(), social::FriendTexts::statusOf(net::PlayerStatus::Playing));

    ASSERT_TRUE(openTab(popup->pendingTabBtn));
    EXPECT_TRUE(live(popup->friendCells()).isEmpty()) << "the other tab's rows are gone";
    const QList<FriendCell *> pending = live(popup->pendingFriendCells());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0]->nameText->text(), QStringLiteral("D Asking"));
    EXPECT_TRUE(pending[0]->btnAccept->isActive());
    EXPECT_TRUE(pending[0]->btnReject->isActive());
    EXPECT_FALSE(pending[0]->btnChallenger->isActive());

    // A list answer that arrives on the search tab removes every row and makes none.
    ASSERT_TRUE(search(QStringLiteral("A Id")));
    ASSERT_EQ(live(popup->searchFriendCells()).size(), 1);
    // Called directly, because pressing a list tab would leave the search tab first.
    ASSERT_TRUE(fixture.roundTrip([&] { popup->GetListFriend(); }, net::OperationCode::LIST_FRIENDS));
    EXPECT_TRUE(live(popup->searchFriendCells()).isEmpty());
    EXPECT_TRUE(live(popup->friendCells()).isEmpty());
    EXPECT_TRUE(live(popup->pendingFriendCells()).isEmpty());
}

TEST_F(FriendPopupTest, AnsweringARequestLowersTheCountAndRebuildsTheTab)
{
    auto *lobby = qobject_cast<lobby::HomeScene *>(fixture.lobby());
    ASSERT_TRUE(lobby);
    lobby::BottomBar *bar = lobby->bottomBar;
    OtherPlayer first = fixture.guest(QStringLiteral("First"));
    OtherPlayer second = fixture.guest(QStringLiteral("Second"));
    server::FriendStore store(fixture.server->database());
    store.ask(first.id, fixture.myId());
    store.ask(second.id, fixture.myId());
    // The requests were written straight into the store, so the count held by the client is set by
    // hand to match the two of them, and the badge is redrawn from it.
    fixture.link().OtherUser.FriendRequests = 2;
    bar->ResetFriendRequest();
    ASSERT_TRUE(bar->friendBadge->isActive());

    ASSERT_TRUE(openTab(popup->pendingTabBtn));
    QList<FriendCell *> pending = live(popup->pendingFriendCells());
    ASSERT_EQ(pending.size(), 2);
    // The answer comes, then the list it asks for redraws the tab.
    ASSERT_TRUE(fixture.roundTrip([&] { pending[0]->btnAccept->click(); }, net::OperationCode::LIST_FRIENDS));
    EXPECT_EQ(fixture.link().OtherUser.FriendRequests, 1);
    EXPECT_EQ(bar->inviteFriendCountText->text(), QStringLiteral("1")) << "the badge is redrawn";
    // The rows were rebuilt, so the old pointers are dead and the list has to be fetched again.
    pending = live(popup->pendingFriendCells());
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0]->domainFriend().FriendId, second.id);
    EXPECT_EQ(store.relation(fixture.myId(), first.id), server::Relation::Friends);

    ASSERT_TRUE(fixture.roundTrip([&] { pending[0]->btnReject->click(); }, net::OperationCode::LIST_FRIENDS));
    EXPECT_EQ(fixture.link().OtherUser.FriendRequests, 0);
    EXPECT_FALSE(bar->friendBadge->isActive());
    EXPECT_TRUE(live(popup->pendingFriendCells()).isEmpty());
    EXPECT_EQ(store.relation(fixture.myId(), second.id), server::Relation::None);

    // An answer to nothing still lowers the count: the server's code is not read.
    ASSERT_TRUE(fixture.roundTrip([&] { popup->OnAcceptFriend(second.id, true); },
                                  net::OperationCode::ACCEPT_FRIEND));
    // The count goes down by one without a floor, from 0 to -1, and the badge stays hidden below
    // 1.
    EXPECT_EQ(fixture.link().OtherUser.FriendRequests, -1);
    EXPECT_FALSE(bar->friendBadge->isActive());
}

TEST_F(FriendPopupTest, ChallengePopupSendsTheChosenGameAndStake)
{
    OtherPlayer lan = fixture.guest(QStringLiteral("Lan"));
    fixture.befriend(fixture.myId(), lan.id);
    // Set on both sides, so the stakes do not depend on what a new guest starts with.
    fixture.setGold(fixture.myId(), 100000);
    fixture.setGold(lan.id, 100000);
    ASSERT_TRUE(openTab(popup->friendTabBtn));

    struct Case
    {
        const char *what;
        ui::ButtonElement *const FriendPopup::*press;
        int stake; // -1: left as it is
        bool sent;
        // Expected in the notice that the challenged player gets; unused when nothing is sent.
        std::uint8_t game;
        std::uint8_t timeType;
    };
    // The stake is a position among the toggles and comes back as timeType: the untouched popup
    // sends 0, and pressing toggle 1 sends 1. The game button decides the game code, 1 for
    // btnCoTuong and 0 for btnCoUp.
    const Case cases[] = {
        {"cancel", &FriendPopup::btnChallengeCancel, -1, false, 0, 0},
        {"CỜ TƯỚNG at the first stake", &FriendPopup::btnCoTuong, -1, true, 1, 0},
        {"CỜ ÚP at the second stake", &FriendPopup::btnCoUp, 1, true, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(openTab(popup->friendTabBtn)) << "fresh rows with the challenge button";
        // value(0) gives null for an empty list, so a missing row fails the check below instead of
        // reading past the end.
        FriendCell *row = live(popup->friendCells()).value(0);
        ASSERT_TRUE(row && row->btnChallenger->isActive());
        // The press hides the row's own button and opens the challenge popup with this friend
        // remembered. The button does not come back by itself, so each case reopens the tab.
        row->btnChallenger->click();
        EXPECT_FALSE(row->btnChallenger->isActive());
        ASSERT_TRUE(popup->challengePopup->isActive());
        EXPECT_EQ(
            popup->challengeDescription->text(),
            QStringLiteral(
                "Bạn đang mời người chơi Lan một trận đấu giao hữu.\n Hãy chọn loại cờ bạn muốn chơi !"));
        ASSERT_TRUE(popup->challengedFriend());
        if (c.stake >= 0)
            popup->stakeToggles().at(c.stake)->click();
        // Taken before the press, so waitNotify looks only at notices from this case and not at
        // one left by an earlier case.
        const std::size_t mark = lan.client->notifies.size();
        if (c.sent) {
            ASSERT_TRUE(fixture.roundTrip([&] { (popup->*c.press)->click(); },
                                          net::OperationCode::REQUEST_FRIENDLY_MATCH));
            const auto notice = lan.client->waitNotify(net::OperationCode::NOTIFY_REQUEST_MATCH, mark);
            ASSERT_TRUE(notice && notice->Data);
            const auto data = net::readRecord<net::NotifyRequestMatchData>(*notice->Data);
            ASSERT_TRUE(data && data->Friend);
            // From the challenged side, the friend in the notice is the challenger.
            EXPECT_EQ(data->Friend->FriendId, fixture.myId());
            EXPECT_EQ(data->GameType, c.game);
            EXPECT_EQ(data->TimeType, c.timeType);
            // Lan says no, so the next case finds her free.
            net::AcceptFriendlyMatchData no;
            no.FriendId = fixture.myId();
            no.GameType = c.game;
            no.TimeType = c.timeType;
            // As with the notices, counted before the request so that only the new answer ends the
            // wait.
            const std::size_t answers = lan.client->responses.size();
            lan.client->request(net::OperationCode::ACCEPT_FRIENDLY_MATCH, no);
            ASSERT_TRUE(lan.client->waitResponse(answers));
        } else {
            (popup->*c.press)->click();
        }
        // Cancelling and sending end alike: the popup is hidden and the friend forgotten.
        EXPECT_FALSE(popup->challengePopup->isActive());
        EXPECT_FALSE(popup->challengedFriend());
    }
}

} // namespace
