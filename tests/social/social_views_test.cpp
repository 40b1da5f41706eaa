// The friends and leaderboard screens in the real window, offscreen, at three window shapes: rows
// fed with the server's records, presses through the window reaching the elements, and
// screenshots for a look (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "app/WindowClock.h"
#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "platform/clock/FrameClock.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"
#include "services/popups/Extension.h"
#include "social/SocialResources.h"
#include "social/friends/FriendPopup.h"
#include "social/leaderboard/TopPlayerController.h"
#include "social/profile/ProfilePopup.h"
#include "support/ViewWindow.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "support/TextFit.h"

// Names the QML module's plugin so that a static build links it in; without this the linker may
// drop it and the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using social::FriendPopup;
using social::TopPlayerController;

namespace {

struct Shape
{
    // Becomes part of the test's name and of the screenshot's, so it has to be unique and made of
    // letters and digits.
    const char *name;
    QSize size;
};
// Three portrait shapes and one landscape. "wide" is the broadest of the portrait ones at 5:6,
// "tall" the narrowest at 9:20, and "phone" and "landscape" are 9:16 and 16:9.
const Shape kShapes[] = {
    {"phone", {405, 720}}, {"tall", {360, 800}}, {"wide", {600, 720}}, {"landscape", {960, 540}}};

// Builds a successful server message around ready JSON. The tests hand it straight to a screen's
// OnServerResponse, so no server takes part.
net::ServerMessage answer(std::string_view code, const std::string &data)
{
    net::ServerMessage message;
    message.OperationCode = std::string(code);
    message.ErrorCode = std::string(net::ResultCode::SUCCESS);
    message.Data = data;
    return message;
}

net::DomainFriend friendRecord(std::int64_t id, std::uint8_t status, const char *name,
                               net::PlayerStatus online, int avatar)
{
    net::DomainFriend record(id, status, std::string(name), 5000, 0, avatar);
    // The constructor call does not cover the online state, so it is set afterwards.
    record.OnlineStatus = online;
    return record;
}

class SocialViewsTest : public ::testing::TestWithParam<Shape>
{
protected:
    // The order matters: popups and the scene are made by resource name, so the names are
    // registered first, and the window can show the host only once the scene is loaded.
    void SetUp() override
    {
        popups::Extension::RegisterResources();
        social::registerSocialResources();
        scenes::SceneHost::registerScene<scenes::IScene>("SocialViewScene", {});
        scene = host.load("SocialViewScene");
        ASSERT_TRUE(scene);
        ASSERT_TRUE(testsupport::showAtShape(engine, host, window, GetParam().size));
    }
    void TearDown() override { ui::UiResources::remove("SocialViewScene"); }

    // As the lobby makes its feature popups: by name under the lobby, hidden, then shown.
    template <class Popup>
    Popup *open(const QString &resource)
    {
        auto *popup = ui::UiResources::instantiate<Popup>(resource, scene);
        if (popup) {
            // Switched off and on again so that the popup goes through a real change to active, as
            // it does when the lobby opens it.
            popup->setActive(false);
            popup->setActive(true);
        }
        settle();
        return popup;
    }
    // Runs a few frames so that the QML items can follow a change in the elements before a test
    // looks for them.
    void settle() { testsupport::runFrames(5); }
    QQuickItem *item(const QString &name) const
    {
        return testsupport::firstNamed(window->contentItem(), name, true);
    }
    // The visible item of that name inside the visible item of another name.
    QQuickItem *itemIn(const QString &outer, const QString &name) const
    {
        // Rows repeat the same button names, so a button is looked for inside its own row.
        return testsupport::firstNamed(item(outer), name, true);
    }
    void tap(QQuickItem *target)
    {
        // A failed assertion here leaves only this helper; the calling test goes on, with its
        // failure already recorded.
        ASSERT_TRUE(target);
        testsupport::tapCentre(window, target);
        settle();
    }
    void screenshot(const QString &name)
    {
        settle();
        EXPECT_TRUE(testsupport::saveScreenshot(window, name + "-" + GetParam().name)) << name.toStdString();
        // Each text fault becomes a failure of its own without stopping the test, so one run
        // reports the faults of all the screenshots it reaches.
        for (const QString &fault : testsupport::textFaults(window))
            ADD_FAILURE() << name.toStdString() << ": " << fault.toStdString();
    }

    // Members are destroyed in reverse order, so the engine goes before the scene host declared
    // ahead of it.
    scenes::SceneHost host;
    QPointer<scenes::IScene> scene;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

TEST_P(SocialViewsTest, FriendsScreenTabsRowsAndChallenge)
{
    auto *popup = open<FriendPopup>("FriendPopup");
    ASSERT_TRUE(popup);
    screenshot("friends-empty");

    net::SearchUserData found;
    found.Users.emplace();
    // The first pair is spelled out to give the list its type. The second name is long on purpose
    // for the row, as each screenshot also checks how the text fits.
    for (const auto &[id, name] :
         {std::pair{11, "Lan Anh"}, {12, "Lân Nguyễn Thị Phương Thảo Linh"}, {13, "Lam"}}) {
        net::DomainUser user;
        user.Id = id;
        user.DisplayName = name;
        user.AvatarId = id % 16;
        found.Users->push_back(user);
    }
    popup->searchInput->setText("lan");
    popup->OnServerResponse(answer(net::OperationCode::SEARCH_USER, net::writeRecord(found)));
    settle();
    ASSERT_TRUE(item("friend 11"));
    EXPECT_TRUE(itemIn("friend 11", "btnAddFriend"));
    screenshot("friends-search");

    // One list serves two tabs: the accepted friends are looked for on the friends tab and the one
    // with status ASKED on the pending tab, so the screen itself has to sort them.
    net::ListFriendData list;
    list.Friends = std::vector<net::DomainFriend>{
        friendRecord(21, net::FriendStatus::ACCEPTED, "Hùng", net::PlayerStatus::Waiting, 3),
        friendRecord(22, net::FriendStatus::ACCEPTED, "Mai", net::PlayerStatus::Playing, 4),
        friendRecord(23, net::FriendStatus::ACCEPTED, "Tú", net::PlayerStatus::Offline, 5),
        friendRecord(24, net::FriendStatus::ASKED, "Tuấn Hoàng Nguyễn", net::PlayerStatus::Waiting, 6),
    };
    // The friends tab through the window; its answer as the server would send it.
    tap(item("friendTabBtn"));
    EXPECT_EQ(popup->currentTab(), FriendPopup::TAB::LIST_FRIEND_TAB);
    popup->OnServerResponse(answer(net::OperationCode::LIST_FRIENDS, net::writeRecord(list)));
    settle();
    EXPECT_FALSE(item("friend 11")) << "search rows are gone";
    ASSERT_TRUE(item("friend 21"));
    // A waiting friend can be challenged, while one who is playing gets no such button.
    EXPECT_TRUE(itemIn("friend 21", "btnChallenger"));
    EXPECT_FALSE(itemIn("friend 22", "btnChallenger"));
    screenshot("friends-list");

    tap(itemIn("friend 21", "btnChallenger"));
    ASSERT_TRUE(popup->challengePopup->isActive());
    tap(item("stake 2"));
    EXPECT_EQ(popup->chosenStake(), 2);
    screenshot("friends-challenge");
    tap(item("btnChallengeCancel"));
    // Cancelling closes the inner challenge popup; the friends screen stays open for the next tab.
    EXPECT_FALSE(popup->challengePopup->isActive());

    tap(item("pendingTabBtn"));
    popup->OnServerResponse(answer(net::OperationCode::LIST_FRIENDS, net::writeRecord(list)));
    settle();
    ASSERT_TRUE(item("friend 24"));
    EXPECT_TRUE(itemIn("friend 24", "btnAccept"));
    EXPECT_TRUE(itemIn("friend 24", "btnReject"));
    screenshot("friends-pending");

    tap(item("btnClose"));
    EXPECT_FALSE(popup->isActive());
}

TEST_P(SocialViewsTest, LeaderboardRows)
{
    auto *board = open<TopPlayerController>("TopPlayerPopup");
    ASSERT_TRUE(board);
    net::GetLeaderboardData data;
    data.List.emplace();
    const char *names[] = {"Đại Kiện Tướng", "Minh Quân", "Hùng", "Cao Thủ Cờ Úp", "Mai", "Tú", "Khoa",
                           "Lan Anh",        "Bảo",       "Vy"};
    // Twenty rows from ten names: from the eleventh on the index is added, so i = 12 gives the
    // third name followed by 12. Elo falls from 2600 to 1517 and gold from 1234567 to 474567, so
    // the same order suits both rankings.
    for (int i = 0; i < 20; ++i) {
        net::SimpleDomainUser user;
        user.Id = 100 + i;
        user.DisplayName = std::string(names[i % 10]) + (i >= 10 ? " " + std::to_string(i) : "");
        user.Elo = 2600 - i * 57;
        user.Gold = 1234567 - i * 40000;
        data.List->push_back(user);
    }
    board->OnServerResponse(answer(net::OperationCode::GET_LEADERBOARD, net::writeRecord(data)));
    settle();
    ASSERT_TRUE(item("row 1"));
    // Row 4 is checked beside row 1 because the first three ranks are drawn as pictures and the
    // fourth is the first drawn as text.
    ASSERT_TRUE(item("row 4"));
    screenshot("leaderboard-elo");

    // The tap only switches the tab here; the rows for it come from the answer handed over below.
    tap(item("coUpBtn"));
    EXPECT_FALSE(board->isCoTuong());
    board->OnServerResponse(answer(net::OperationCode::GET_LEADERBOARD, net::writeRecord(data)));
    settle();
    screenshot("leaderboard-gold");
    tap(item("btnBack"));
    EXPECT_FALSE(board->isActive());
}

TEST_P(SocialViewsTest, ProfileKeepsItsTabsAlikeAndDrawsItsCoins)
{
    net::DomainUser user;
    user.Id = 5150;
    user.DisplayName = "Trần Văn Hoà";
    user.Gold = 6400;
    user.Gem = 1200;
    user.Elo = 1650;
    user.AvatarId = 2;
    net::DomainUserStat stats;
    stats.HiElo = 1700;
    stats.Win = 1234;
    stats.WinUp = 5;
    // ShowProfile makes the popup by resource name, so the profile has to be registered before the
    // call.
    social::registerProfileResources();
    ui::UiElement *profile = popups::Extension::ShowProfile(scene, user, stats);
    ASSERT_TRUE(profile);
    settle();
    // Grouped the Vietnamese way.
    QQuickItem *gold = item("gold");
    ASSERT_TRUE(gold);
    // Read from the QML item and not from the element, so this checks the text as it is drawn.
    EXPECT_EQ(gold->property("text").toString(), QStringLiteral("6.400"));
    QQuickItem *coTuong = item("coTuongBtn");
    QQuickItem *coUp = item("coUpBtn");
    ASSERT_TRUE(coTuong && coUp);
    EXPECT_EQ(coTuong->width(), coUp->width()) << "the two tabs are alike";
    screenshot("profile");
    tap(coUp);
    screenshot("profile-coup");
    tap(item("btnClose"));
}

// Runs each of the three tests once per shape, twelve runs in all.
INSTANTIATE_TEST_SUITE_P(Shapes, SocialViewsTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
