// The "LỊCH SỬ" list offscreen in the real root window at the phone shape, a tall one and a wide
// one: opened from the lobby's details panel and from one's own profile, every row's text fits,
// a tap on a row opens that match, and screenshots are saved for a look (PAVONEX_SCREENSHOT_DIR,
// else <temp>/pavonex-views).

#include "history/HistoryStore.h"
#include "lobby/HomeScene.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "services/imagecache/ImageManager.h"
#include "services/popups/Extension.h"
#include "social/profile/ProfilePopup.h"
#include "support/TextFit.h"
#include "support/ViewWindow.h"
#include "tests/history/history_Support.h"

#include "account/login/ClientScenes.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

// A statically linked QML plugin has to be imported by name, or the engine cannot find its types.
Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;

namespace {

// Serves both as the signed-in user's id and as the viewer of every stored record, so that the
// list shows them all.
constexpr std::int64_t kMe = 4711;

// Runs the real lobby scene against a temporary history; the parameter is the window size. Each
// test starts with the lobby on screen and forty matches stored.
class HistoryViews : public ::testing::TestWithParam<QSize>
{
protected:
    // The order matters: the shared instances come first, then the link with its user, then the
    // matches, and only then the window and the lobby scene that use them.
    void SetUp() override
    {
        platform::PreferenceStore::setInstance(store.get());
        imagecache::ImageManager::setInstance(&images);
        history::HistoryStore::setInstance(&matches);
        account::registerClientScenes();
        popups::Extension::RegisterResources();
        social::registerProfileResources();
        net::SignalRController::Options options;
        // The link is given pointers to fixture members, so TearDown discards it while they still
        // exist.
        options.preferences = store.get();
        options.device = &device;
        options.attribution = &attribution;
        options.sceneHost = &host;
        options.watchInput = false;
        net::SignalRController *link = net::SignalRController::Create(options);
        link->User.Id = kMe;
        link->User.DisplayName = "Nguyễn Hòa";
        link->User.Elo = 1530;
        net::GameStateManager::Instance().GameType = 2;
        fillHistory();

        // Takes the place of the replay screen: a tapped row leaves its record in opened, where
        // the test can look at it.
        history::GameRecordHooks::setReplayOpener([this](const history::GameRecord &r) { opened = r; });
        ASSERT_TRUE(testsupport::showAtShape(engine, host, window, GetParam()));
        lobby = qobject_cast<lobby::HomeScene *>(host.load("HomeScene"));
        ASSERT_TRUE(lobby);
        advance(0.5);
    }
    // Undoes SetUp while the members are still alive. The opener captures this fixture, and the
    // scene is destroyed before the link and the shared instances are withdrawn.
    void TearDown() override
    {
        history::GameRecordHooks::setReplayOpener({});
        if (host.activeScene())
            host.activeScene()->destroy();
        net::SignalRController::Discard();
        history::HistoryStore::setInstance(nullptr);
        imagecache::ImageManager::setInstance(nullptr);
        platform::PreferenceStore::setInstance(nullptr);
    }

    // Forty matches of every kind, with the longest names a player can choose, so a few pages.
    void fillHistory()
    {
        const QStringList names{"Bot Tiên", "Trần Quốc Khánh", "Lê Thị Thu Uyên", "CaoThủ_Hà_Nội"};
        for (int i = 0; i < 40; ++i) {
            // Games of 0 to 4 plies in turn. The last record, i = 39, gets 39 % 5 = 4 moves, the
            // number the row test expects.
            history::GameRecord r = testsupport::sampleRecord(i % 5);
            r.matchId = 500 + i;
            r.gameType = i % 3 == 0 ? 0 : 1;
            r.viewerId = kMe;
            // The player sits at Red for even i and at Black for odd i, so rows are drawn from
            // both sides.
            const bool red = i % 2 == 0;
            (red ? r.redId : r.blackId) = kMe;
            (red ? r.blackId : r.redId) = 90 + i;
            (red ? r.redName : r.blackName) = "Nguyễn Hòa";
            (red ? r.blackName : r.redName) = names[i % names.size()];
            r.watched = i % 7 == 6;
            r.result = QStringList{"1-0", "0-1", "1/2-1/2", "*"}[i % 4];
            r.goldChange = (i % 4 < 2) == red ? 1234500 : -1234500;
            r.eloChange = (i % 4 < 2) == red ? 14 : -11;
            // Each match ends a day after the one before, so the last one added is also the latest
            // by date and ids.back() is the top row.
            r.ended = r.ended.addDays(i);
            ids.push_back(matches.add(r));
        }
    }

    void advance(double seconds)
    {
        // Fifty frames to the second; the added half rounds to the nearest whole frame, so 0.1 s
        // gives 5 and 0.5 s gives 25. The short wait then lets Qt handle its pending events.
        testsupport::runFrames(int(seconds * 50 + 0.5));
        QTest::qWait(30);
    }
    QQuickItem *item(const QString &name) const { return testsupport::shownItem(window, name); }
    // Gives false when no such item is shown, so callers wrap it in ASSERT_TRUE. The frames run
    // afterwards let the scene react before the next step.
    bool tap(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        testsupport::tapCentre(window, target);
        advance(0.1);
        return true;
    }
    // Also checks that the texts fit. The shape is part of the name, so the three window sizes do
    // not overwrite each other's pictures.
    void screenshot(const QString &name)
    {
        testsupport::shootAndCheckTexts(
            window, QStringLiteral("history-%1-%2").arg(name, testsupport::shapeName(GetParam())));
    }

    // Declared first and so destroyed last, because the members below keep their files in this
    // folder.
    QTemporaryDir dir;
    std::unique_ptr<platform::PreferenceStore> store =
        std::make_unique<platform::PreferenceStore>(platform::PreferenceStore::Options{dir.path(), false});
    history::HistoryStore matches{history::HistoryStore::Options{dir.path()}};
    platform::InstallAttribution attribution{*store};
    platform::Device device{platform::Device::Options{dir.path(), platform::PlatformKind::Other, "1.0"}};
    imagecache::ImageManager images{imagecache::ImageManager::Options{dir.path(), nullptr, 1 << 20}};
    scenes::SceneHost host;
    // Declared after the host and the shared objects, so the engine is torn down before them.
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    lobby::HomeScene *lobby = nullptr;
    std::vector<std::int64_t> ids;
    std::optional<history::GameRecord> opened;
};

TEST_P(HistoryViews, TheDetailsPanelListsTheMatchesNewestFirstAndARowOpensItsMatch)
{
    ASSERT_TRUE(tap("avatarButton"));
    ASSERT_TRUE(tap("historyButton"));
    history::HistoryList *list = lobby->userInfo->historyList;
    ASSERT_TRUE(list->isActive());
    ASSERT_EQ(list->rows->count(), history::HistoryList::kPageRows) << "one page at first";
    // Row 0 must be the match added last.
    EXPECT_EQ(qobject_cast<history::HistoryRow *>(list->rows->itemAt(0))->recordId(), ids.back());
    screenshot("details");

    // The newest row, drawn at the top, opens its match with every move.
    const QString newest = QStringLiteral("historyRow%1").arg(ids.back());
    ASSERT_TRUE(tap(newest));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->id, ids.back());
    // Lists from the store come without moves, so four moves here show that the tap opened the
    // full record and not the list's copy.
    EXPECT_EQ(opened->moves.size(), 4u);

    // Scrolling to the end reads the older page.
    auto *rows = qobject_cast<QQuickItem *>(item("historyRows"));
    ASSERT_TRUE(rows);
    // Every jump to the end makes the list read one more page, and the frames in between give it
    // time to do so. Three jumps after the first page are enough for all forty.
    for (int page = 1; page < 4; ++page) {
        // positionViewAtEnd belongs to the QML view and has no C++ declaration to call, hence the
        // call by name.
        QMetaObject::invokeMethod(rows, "positionViewAtEnd");
        advance(0.2);
    }
    EXPECT_EQ(list->rows->count(), 40);

    ASSERT_TRUE(tap("btnCloseHistory"));
    EXPECT_FALSE(list->isActive());
}

TEST_P(HistoryViews, OnesOwnProfileOpensTheSameList)
{
    net::SignalRController *link = net::SignalRController::Instance();
    // The signed-in user's own data makes this one's own profile, which has the history button.
    popups::Extension::ShowProfile(lobby, link->User, link->UserStat);
    advance(0.3);
    ASSERT_TRUE(tap("btnHistory"));
    screenshot("profile");
    EXPECT_TRUE(item(QStringLiteral("historyRow%1").arg(ids.back())));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HistoryViews, ::testing::Values(QSize(405, 720), QSize(360, 800), QSize(960, 540)),
    [](const ::testing::TestParamInfo<QSize> &info) {
        // Test names allow only letters and digits, so 405 by 720 becomes w405h720.
        return QStringLiteral("w%1h%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });

} // namespace
