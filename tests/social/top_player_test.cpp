// The leaderboard screen in the lobby of a real local server: both rankings as the users table
// orders them, the rows' ranks, values and backgrounds, the tab looks, and what reopening does.

#include "social/social_ClientSupport.h"

#include "social/friends/FriendPopup.h"
#include "social/friends/FriendTexts.h"
#include "social/leaderboard/TopPlayerController.h"
#include "social/profile/ProfilePopup.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::ClientFixture;
using pavonex::testing::OtherPlayer;
using pavonex::testing::waitFor;
using social::TopPlayerController;
using social::TopPlayerItem;

namespace {

class TopPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Elo order: P3 P1 me P2 P0 (me at the client's 1000); gold order P0 P2 P1 P3 me.
        const int elos[] = {900, 1500, 990, 1234567};
        // The gold order differs from the Elo order, so a ranking sorted by the wrong column shows
        // up in the names.
        const int golds[] = {90000, 7000, 8000, 5000};
        for (int i = 0; i < 4; ++i) {
            players.push_back(fixture.guest(QStringLiteral("P%1").arg(i)));
            fixture.setElo(players.back().id, elos[i]);
            fixture.setGold(players.back().id, golds[i]);
        }
        // Puts the client's own player last by gold. Its Elo is left as the server gave it, which
        // places it third.
        fixture.setGold(fixture.myId(), 10);
    }

    // Reads the names in the order of the rows on the screen. The board must have been opened, and
    // each item must be a TopPlayerItem, since the cast is not checked here.
    QStringList names() const
    {
        QStringList out;
        for (ui::UiElement *item : board->content->items())
            out << qobject_cast<TopPlayerItem *>(item)->nameText->text();
        return out;
    }
    TopPlayerItem *row(int index) const
    {
        return qobject_cast<TopPlayerItem *>(board->content->itemAt(index));
    }
    // The first call has the lobby make the popup; later calls make the same one active again.
    // True means that a leaderboard answer arrived, so this suits only an opening that asks the
    // server. Where nothing is asked, a test calls setActive itself and then settle().
    bool open()
    {
        return fixture.roundTrip(
            [&] {
                if (!board)
                    board = qobject_cast<TopPlayerController *>(
                        fixture.openPopup(QStringLiteral("TopPlayerPopup")));
                else
                    board->setActive(true);
            },
            net::OperationCode::GET_LEADERBOARD);
    }
    // Any answer asked after this point comes after every earlier one.
    void settle()
    {
        // The friend list is asked for because its answer adds no leaderboard rows. Once it has
        // arrived, a leaderboard answer asked for earlier would have arrived too, so a row count
        // read afterwards is final.
        ASSERT_TRUE(
            fixture.roundTrip([&] { fixture.link().ListFriend(); }, net::OperationCode::LIST_FRIENDS));
    }

    // Declared before the players, so that on teardown their connections close before the server
    // goes.
    ClientFixture fixture;
    std::vector<OtherPlayer> players;
    // Made under the lobby, which the fixture holds, so it is not deleted here. Null until the
    // first open().
    TopPlayerController *board = nullptr;
};

TEST_F(TopPlayerTest, OpensOnTheEloRankingWithMedalsAndAlternatingRows)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->isCoTuong());
    const QString me = QString::fromStdString(fixture.link().User.DisplayName.value_or(""));
    EXPECT_EQ(names(), (QStringList{"P3", "P1", me, "P2", "P0"}));

    struct Case
    {
        // Counted from 0, while the rank and the row's object name count from 1: index 3 is rank
        // "4" and "row 4".
        int index;
        bool picture;
        QString rank; // the picture's name or the text
        QString value;
        QString background;
    };
    // The backgrounds go by rank and not by index, so index 0, rank 1, takes the odd one. The
    // third value is the client's own 1000, which nothing in the setup changed.
    const Case cases[] = {
        {0, true, "leaderboard/rank1", "1234567", TopPlayerItem::oddBG},
        {1, true, "leaderboard/rank2", "1500", TopPlayerItem::evenBG},
        {2, true, "leaderboard/rank3", "1000", TopPlayerItem::oddBG},
        {3, false, "4", "990", TopPlayerItem::evenBG},
        {4, false, "5", "900", TopPlayerItem::oddBG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        TopPlayerItem *item = row(c.index);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->rankImage->isActive(), c.picture);
        EXPECT_EQ(item->rankText->isActive(), !c.picture);
        // Only one of the two rank elements is active, so the expected string is compared with the
        // picture's source for the first three rows and with the text for the rest.
        EXPECT_EQ(c.picture ? item->rankImage->source() : item->rankText->text(), c.rank);
        EXPECT_EQ(item->valueText->text(), c.value) << "a plain integer, no separators";
        EXPECT_EQ(item->background->source(), c.background);
        EXPECT_EQ(item->objectName(), QStringLiteral("row %1").arg(c.index + 1));
        EXPECT_EQ(item->isMe(), c.index == 2) << "only the player's own row is marked";
    }
    // Checks the record behind the row as well, since a press on the row needs the right player's
    // id.
    EXPECT_EQ(row(0)->user().Id, players[3].id);

    EXPECT_TRUE(board->eloHeading->isActive());
    EXPECT_FALSE(board->goldHeading->isActive());
    // The chosen tab is the one that cannot be pressed. Its picture is on and its label has
    // disableColor, while the other tab's label has enableColor.
    EXPECT_FALSE(board->coTuongBtn->isInteractable());
    EXPECT_TRUE(board->coUpBtn->isInteractable());
    EXPECT_TRUE(board->coTuongImage->isActive());
    EXPECT_FALSE(board->coUpImage->isActive());
    EXPECT_EQ(board->coTuongLabel->color(), TopPlayerController::disableColor);
    EXPECT_EQ(board->coUpLabel->color(), TopPlayerController::enableColor);
}

TEST_F(TopPlayerTest, GoldTabReplacesTheRowsAndPressingTheChosenTabSendsNothing)
{
    ASSERT_TRUE(open());
    // The round trip waits for the answer to this press, so the names below are those of the gold
    // ranking.
    ASSERT_TRUE(fixture.roundTrip([&] { board->coUpBtn->click(); }, net::OperationCode::GET_LEADERBOARD));
    const QString me = QString::fromStdString(fixture.link().User.DisplayName.value_or(""));
    EXPECT_EQ(names(), (QStringList{"P0", "P2", "P1", "P3", me}));
    EXPECT_EQ(row(0)->valueText->text(), QStringLiteral("90000"));
    EXPECT_FALSE(board->isCoTuong());
    EXPECT_TRUE(board->goldHeading->isActive());
    EXPECT_FALSE(board->eloHeading->isActive());
    EXPECT_FALSE(board->coUpBtn->isInteractable());
    EXPECT_TRUE(board->coTuongBtn->isInteractable());
    EXPECT_EQ(board->coUpLabel->color(), TopPlayerController::disableColor);
    EXPECT_EQ(board->coTuongLabel->color(), TopPlayerController::enableColor);

    // Asked again, the rows would be appended twice over.
    board->OnClickCoUpButton();
    // The handler was called directly because the chosen tab's button takes no press, so it is the
    // handler's own check that is tested. Waiting here gives a second answer time to arrive: it
    // would make ten rows of the five.
    settle();
    EXPECT_EQ(board->content->count(), 5);
}

TEST_F(TopPlayerTest, ReopeningKeepsTheEloRowsAndReloadsAfterGold)
{
    ASSERT_TRUE(open());
    board->btnBack->click();
    EXPECT_FALSE(board->isActive());
    // Above the 1234567 of P3, so P0 would move from last to first as soon as the ranking was
    // asked for again.
    fixture.setElo(players[0].id, 5000000);
    // Made active directly and not through open(), which would wait for a leaderboard answer that
    // is not expected here.
    board->setActive(true);
    settle();
    EXPECT_EQ(board->content->count(), 5);
    EXPECT_EQ(row(0)->nameText->text(), QStringLiteral("P3")) << "the old rows, nothing asked";

    ASSERT_TRUE(fixture.roundTrip([&] { board->coUpBtn->click(); }, net::OperationCode::GET_LEADERBOARD));
    board->btnBack->click();
    // Closed on the gold tab, the board returns to Elo and asks again, so open() gets its answer.
    // P0 now comes first with the rating set above, and the count of five shows that the gold rows
    // were replaced.
    ASSERT_TRUE(open());
    EXPECT_TRUE(board->isCoTuong());
    EXPECT_EQ(row(0)->nameText->text(), QStringLiteral("P0")) << "reloaded from the table";
    EXPECT_EQ(board->content->count(), 5);
}

TEST_F(TopPlayerTest, ARowPressOpensThatPlayersProfileOnTheLeaderboard)
{
    ASSERT_TRUE(open());
    TopPlayerItem *second = row(1);
    ASSERT_TRUE(second);
    // The press asks the server for the profile, and the popup is looked for only after that
    // answer has arrived.
    ASSERT_TRUE(fixture.roundTrip([&] { second->click(); }, net::OperationCode::GET_USER_PROFILE));
    social::ProfilePopup *profile = nullptr;
    // Looks among the board's own popups, so a profile opened under the lobby would not be found.
    for (ui::UiElement *popup : board->popups())
        if (auto *made = qobject_cast<social::ProfilePopup *>(popup))
            profile = made;
    ASSERT_TRUE(profile) << "shown on the leaderboard screen";
    EXPECT_EQ(profile->nameText->text(), QStringLiteral("P1"));
    EXPECT_EQ(profile->idText->text(), QStringLiteral("Id: %1").arg(players[1].id));
}

// A profile opened from the leaderboard: a stranger can be asked as a friend, a friend who is
// free can be challenged through the friends screen's challenge, and one's own shows neither.
TEST_F(TopPlayerTest, AProfileOffersToAskAStrangerAndToChallengeAFreeFriend)
{
    // Done before any profile is opened, so that the friend list a profile asks for already holds
    // P3.
    fixture.befriend(fixture.myId(), players[3].id);
    ASSERT_TRUE(open());
    // Presses a row and returns the profile it opens, or null if the row or the answer is missing.
    // With several profiles on the board the last in the list wins, which is the newest. If the
    // add button is showing, it also waits for a friend list answer with an empty call, because
    // the profile has sent that request itself and the buttons depend on its result.
    auto profileOf = [&](int index) -> social::ProfilePopup * {
        TopPlayerItem *item = row(index);
        if (!item || !fixture.roundTrip([&] { item->click(); }, net::OperationCode::GET_USER_PROFILE))
            return nullptr;
        social::ProfilePopup *profile = nullptr;
        for (ui::UiElement *popup : board->popups())
            if (auto *made = qobject_cast<social::ProfilePopup *>(popup))
                profile = made;
        // The friend list it asked for on opening.
        if (profile && profile->btnAddFriend->isActive())
            fixture.roundTrip([] {}, net::OperationCode::LIST_FRIENDS);
        return profile;
    };

    social::ProfilePopup *stranger = profileOf(1); // P1
    ASSERT_TRUE(stranger);
    EXPECT_TRUE(stranger->btnAddFriend->isActive());
    EXPECT_FALSE(stranger->btnChallenge->isActive());
    ASSERT_TRUE(fixture.roundTrip([&] { stranger->btnAddFriend->click(); }, net::OperationCode::ADD_FRIEND));
    // A request can be sent once: the button goes when the answer arrives, and the toast stands on
    // the profile itself.
    EXPECT_FALSE(stranger->btnAddFriend->isActive());
    EXPECT_EQ(ClientFixture::toasts(stranger), QStringList{social::FriendTexts::RequestSent});
    stranger->btnClose->click();

    // Index 2 is the client's own row in the Elo order.
    social::ProfilePopup *own = profileOf(2);
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->btnAddFriend->isActive());
    EXPECT_FALSE(own->btnChallenge->isActive());
    own->btnClose->click();

    // Held in a QPointer because the test checks at the end that the profile has been destroyed.
    QPointer<social::ProfilePopup> friendProfile = profileOf(0); // P3, a friend, online and free
    ASSERT_TRUE(friendProfile);
    EXPECT_FALSE(friendProfile->btnAddFriend->isActive());
    ASSERT_TRUE(friendProfile->btnChallenge->isActive());
    ASSERT_TRUE(friendProfile->btnChallenge->click());
    // The challenge belongs to the friends screen, which is looked for under the lobby and not on
    // the leaderboard.
    auto *friends = qobject_cast<social::FriendPopup *>(fixture.lobby()->findElement("FriendPopup"));
    ASSERT_TRUE(friends);
    EXPECT_TRUE(friends->isActive());
    EXPECT_TRUE(friends->challengePopup->isActive());
    EXPECT_TRUE(friends->challengeDescription->text().contains("P3"));
    // An object released with deleteLater() lives until its deferred delete event is handled.
    // Sending those events here makes the check below independent of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(friendProfile) << "the profile gives way to the challenge";
}

TEST_F(TopPlayerTest, FailedOrUnreadableAnswersAddNoRows)
{
    ASSERT_TRUE(open());
    const int before = board->content->count();
    // The first three codes come with a readable list of one player, so a row would be added if
    // the code were ignored. The last has the right code but a number where the list should be.
    for (const char *code : {"FAILED", "INVALID", "", "SUCCESS"}) {
        SCOPED_TRACE(code);
        net::ServerMessage message;
        message.OperationCode = std::string(net::OperationCode::GET_LEADERBOARD);
        message.ErrorCode = std::string(code);
        // The "SUCCESS" case carries no readable record: dropped with a log line.
        message.Data = std::string(code) == "SUCCESS" ? "{\"List\":7}" : "{\"List\":[{\"Id\":1}]}";
        // Handed straight to the board without the server, so the count can be compared at once.
        // It has to stay the same after each case, as the board is not opened again in between.
        board->OnServerResponse(message);
        EXPECT_EQ(board->content->count(), before);
    }
}

} // namespace
