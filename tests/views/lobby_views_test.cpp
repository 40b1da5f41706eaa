// The lobby offscreen in the real root window at the phone shape and at a tall and a wide one:
// presses by objectName through the window reach the lobby's controls, and screenshots of the
// lobby, both stake choices with an explanation, the details, rename and avatar panels and the
// inbox are saved for a look (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "account/login/ClientScenes.h"
#include "account/settings/SettingPanel.h"
#include "economy/EconomyResources.h"
#include "lobby/HomeScene.h"
#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"
#include "services/imagecache/ImageManager.h"
#include "services/popups/Extension.h"
#include "social/SocialResources.h"
#include "support/ViewWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "support/Overlap.h"
#include "support/TextFit.h"

#include <functional>

// Walks through the lobby in the real root window, once for each window size. The fixture points
// the process-wide preference store and image cache at its own members, fills the link with a
// made-up user, news and statistics, and then loads HomeScene, which finds that data in place. The
// test clicks controls by objectName, checks the lobby's own objects for the effect and saves
// pictures along the way. Teardown goes the other way: scene, link, then the shared instances.
Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;

namespace {

// The card of the panel on show: the visible item that says it is one (panelCard).
QQuickItem *shownPanelCard(QQuickItem *item)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->property("panelCard").toBool())
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *card = shownPanelCard(child))
            return card;
    return nullptr;
}

// Used both for the news entry and for the cached file; the two must be the same string for the
// lobby's banner to match the picture stored here.
const QString kBanner = QStringLiteral("http://127.0.0.1:9/banners/tet.png");

// Our own vector banner (transparent rounded corners), put in the image cache as if downloaded
// before.
void cacheBanner(imagecache::ImageManager &images, const QString &url)
{
    QDir().mkpath(images.cacheFolder());
    QFile::remove(images.cachePath(url));
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/assets/banners/1.svg"), images.cachePath(url)));
}

class LobbyViews : public ::testing::TestWithParam<QSize>
{
protected:
    void SetUp() override
    {
        platform::PreferenceStore::setInstance(store.get());
        imagecache::ImageManager::setInstance(&images);
        account::registerClientScenes();
        economy::registerEconomyResources();
        social::registerSocialResources();
        popups::Extension::RegisterResources();
        net::SignalRController::Options options;
        options.preferences = store.get();
        options.device = &device;
        options.attribution = &attribution;
        options.sceneHost = &host;
        options.watchInput = false;
        net::SignalRController *link = net::SignalRController::Create(options);
        link->User.Id = 4711;
        link->User.DisplayName = "Nguyễn Hòa";
        link->User.Gold = 1250000;
        link->User.Gem = 320;
        link->User.Elo = 1530;
        link->User.AvatarId = 3;
        link->UserStat.HiElo = 1612;
        link->UserStat.Win = 128;
        link->UserStat.Lose = 64;
        link->UserStat.Draw = 9;
        link->UserStat.WinUp = 31;
        link->UserStat.LoseUp = 17;
        link->OtherUser.FriendRequests = 2;
        link->DomainNews = {{kBanner.toStdString(), "https://pavonex.example/tet"}};
        link->DomainSystemNews = {
            {1, "Chào mừng đến với CỜ TƯỚNG",
             "Chào mừng bạn! Mỗi tài khoản mới được tặng "
             "HUY CHƯƠNG để vào ngay bàn TÂN BINH."},
            {2, "Luật chơi công bằng", "Hệ thống tự động phát hiện nước đi phạm luật."}};
        cacheBanner(images, kBanner);
        net::GameStateManager::Instance().GameType = 2;

        ASSERT_TRUE(testsupport::showAtShape(engine, host, window, GetParam()));
        lobby = qobject_cast<lobby::HomeScene *>(host.load("HomeScene"));
        ASSERT_TRUE(lobby);
        lobby->listImportantGames = {
            match(41, "Hòa Bình", "Đức Anh", 1, 2),
            match(42, "Cờ Thủ 99", "Bot Tiên", 0, 0),
            match(43, "Minh Quân", "Lan Chi", 1, 4),
        };
        lobby->SetDataToImportantMatchesContent();
        advance(0.5);
    }
    void TearDown() override
    {
        if (host.activeScene())
            host.activeScene()->destroy();
        net::SignalRController::Discard();
        imagecache::ImageManager::setInstance(nullptr);
        platform::PreferenceStore::setInstance(nullptr);
    }

    // Sets just the fields the tests vary; the others keep the defaults of the type.
    static net::SimpleDomainMatch match(std::int64_t id, const char *a, const char *b, std::uint8_t game,
                                        std::uint8_t stake)
    {
        net::SimpleDomainMatch m;
        m.Id = id;
        m.Player1Name = a;
        m.Player2Name = b;
        m.GameType = game;
        m.TimeType = stake;
        return m;
    }

    void advance(double seconds)
    {
        testsupport::runFrames(int(seconds * 50 + 0.5));
        QTest::qWait(30);
    }
    QQuickItem *item(const QString &name) const
    {
        return testsupport::firstNamed(window->contentItem(), name, true);
    }
    // A press at the centre of the visible item of that name, through the window.
    bool tap(const QString &name)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        testsupport::tapCentre(window, target);
        advance(0.1);
        return true;
    }
    void screenshot(const QString &name)
    {
        testsupport::shootAndCheckTexts(
            window, QStringLiteral("lobby-%1-%2").arg(name, testsupport::shapeName(GetParam())));
    }

    // The order of the members counts: attribution is built from *store, so store must stand
    // before it. In reverse, the engine and its window are destroyed first and the temporary
    // folder last.
    QTemporaryDir dir;
    std::unique_ptr<platform::PreferenceStore> store =
        std::make_unique<platform::PreferenceStore>(platform::PreferenceStore::Options{dir.path(), false});
    platform::InstallAttribution attribution{*store};
    platform::Device device{platform::Device::Options{dir.path(), platform::PlatformKind::Other, "1.0"}};
    imagecache::ImageManager images{imagecache::ImageManager::Options{dir.path(), nullptr, 1 << 20}};
    scenes::SceneHost host;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    // Points at the scene loaded into the host and is valid until TearDown() destroys it.
    lobby::HomeScene *lobby = nullptr;
};

} // namespace

TEST_P(LobbyViews, PressesThroughTheWindowReachTheLobbyAndEveryPanelIsDrawn)
{
    EXPECT_EQ(lobby->userInfo->displayName->text(), QStringLiteral("Nguyễn Hòa"));
    ASSERT_TRUE(item("match 41"));
    screenshot("home");

    // A finger drawn leftwards over the banner snaps the carousel one banner on.
    QQuickItem *banner = item("banner 0");
    ASSERT_TRUE(banner);
    const QPoint from = banner->mapToScene(QPointF(banner->width() * 0.8, banner->height() / 2)).toPoint();
    // Four tenths of the banner as it is drawn, whatever the window's shape.
    const int stride = int(banner->mapRectToScene(banner->boundingRect()).width() / 25);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(step * stride, 0)),
                         QPointF(from - QPoint(step * stride, 0)), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window, &move);
        advance(0.02);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(10 * stride, 0));
    advance(0.5);
    EXPECT_EQ(lobby->banners->pageIndex, 1);
    EXPECT_NEAR(lobby->banners->position(), 1.0, 1e-3);

    ASSERT_TRUE(tap("btnCoTuong"));
    ASSERT_TRUE(lobby->cotuongPopup->isActive());
    EXPECT_TRUE(lobby->bottomBar->btnBack->isActive());
    screenshot("cotuong");
    ASSERT_TRUE(tap("level 0"));
    ASSERT_TRUE(lobby->cotuongPopup->tutorial->isActive());
    ASSERT_TRUE(tap("remember"));
    EXPECT_TRUE(lobby->cotuongPopup->remember->isOn());
    screenshot("cotuong-explained");
    ASSERT_TRUE(tap("btnClose"));
    ASSERT_TRUE(tap("btnOtherGame"));
    ASSERT_TRUE(lobby->coupPopup->isActive());
    ASSERT_TRUE(tap("level 4"));
    ASSERT_TRUE(lobby->coupPopup->tutorial->isActive());
    screenshot("coup-explained");
    ASSERT_TRUE(tap("btnClose"));
    ASSERT_TRUE(tap("btnBack"));
    EXPECT_FALSE(lobby->coupPopup->isActive());

    ASSERT_TRUE(tap("avatarButton"));
    ASSERT_TRUE(lobby->userInfo->userDetailInfoPanel->isActive());
    // Grouped the Vietnamese way, as every grouped number of ours.
    EXPECT_EQ(lobby->userInfo->userDetailInfoGoldText->text(), QStringLiteral("1.250.000"));
    screenshot("details");
    const auto where = [this](const QString &name) {
        QQuickItem *at = item(name);
        return at ? at->mapRectToScene(at->boundingRect()) : QRectF();
    };
    // The card's top (the name) and bottom (the buttons) stay where they were between the tabs.
    const QRectF firstName = where("userDetailInfoNameText");
    const QRectF firstButtons = where("renamePanelButton");
    ASSERT_TRUE(tap("unfaceButton"));
    EXPECT_EQ(lobby->userInfo->chessTabIndex, 1);
    EXPECT_EQ(where("userDetailInfoNameText"), firstName) << "the panel stays put between its tabs";
    EXPECT_EQ(where("renamePanelButton"), firstButtons) << "the panel keeps its size between its tabs";
    screenshot("details-coup");

    // The rename's confirmation and a second toast right after it: neither covers the new name or
    // the avatar, and the two do not cover each other.
    popups::Extension::ShowToast(lobby->userInfo->userDetailInfoPanel, QStringLiteral("Đổi tên thành công"));
    advance(0.2);
    popups::Extension::ShowToast(lobby->userInfo->userDetailInfoPanel,
                                 QStringLiteral("Đổi avatar thành công !"));
    advance(0.5);
    QList<QRectF> toasts;
    for (QQuickItem *toast : testsupport::itemsNamed(window->contentItem(), "Toast", true))
        toasts.append(toast->mapRectToScene(QRectF(toast->childrenRect())));
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_FALSE(toasts[0].intersects(toasts[1]));
    for (const QRectF &toast : toasts) {
        EXPECT_FALSE(toast.intersects(where("userDetailInfoNameText")));
        EXPECT_FALSE(toast.intersects(where("userDetailInfoAvatar")));
    }
    screenshot("details-toasts");
    advance(3.5);
    ASSERT_TRUE(tap("renamePanelButton"));
    ASSERT_TRUE(lobby->userInfo->userRenamePanel->isActive());
    lobby->userInfo->userRenameInputField->setText(QStringLiteral("Tướng Quân"));
    lobby->userInfo->userRenameNotificationText->setText(QStringLiteral("Tên người dùng đã tồn tại"));
    advance(0.1);
    screenshot("rename");
    ASSERT_TRUE(tap("cancelRenameButton"));
    ASSERT_TRUE(tap("openAvatarPanelButton"));
    ASSERT_TRUE(lobby->userInfo->changeAvatarPanel->isActive());
    ASSERT_TRUE(tap("avatar 7"));
    EXPECT_EQ(lobby->userInfo->chosenAvatar, 7);
    screenshot("avatars");
    ASSERT_TRUE(tap("cancelAvatarButton"));
    ASSERT_TRUE(tap("closeUderDetailButton"));

    ASSERT_TRUE(tap("btnMessage"));
    ASSERT_TRUE(lobby->messagePopup->isActive());
    screenshot("inbox");
}

// Each banner is drawn from a picture with no alpha channel, made at the width it is shown: its
// transparent rounded corners are laid on the card's frame colour, so nothing under the banner
// is painted again on the frames of a slide.
TEST_P(LobbyViews, TheBannersAreOpaquePictures)
{
    QQuickItem *banner = item("banner 0");
    ASSERT_TRUE(banner);
    auto *picture = banner->findChild<QQuickItem *>("bannerPicture");
    ASSERT_TRUE(picture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picture->property("status").toInt() == 1; }, 10000))
        << "the picture is Ready";
    EXPECT_TRUE(picture->property("source").toUrl().toString().startsWith("image://opaque/"));
    advance(0.1);
    const QImage frame = window->grabWindow();
    // Just inside the picture's top-left corner (4 units in), outside the banner's own rounding.
    // (Near: the frame's edge is drawn smooth.)
    const QColor corner = frame.pixelColor(picture->mapToScene(QPointF(4, 4)).toPoint());
    const QColor gold("#c9a46a");
    EXPECT_LE(std::abs(corner.red() - gold.red()) + std::abs(corner.green() - gold.green()) +
                  std::abs(corner.blue() - gold.blue()),
              36)
        << corner.name().toStdString();
}

// The spinner of the highlighted matches turns clockwise as the player sees it: the point at its
// top moves to the right.
TEST_P(LobbyViews, TheMatchesSpinnerTurnsClockwiseOnScreen)
{
    lobby->matchesSpinner->setActive(true);
    advance(0.02);
    QQuickItem *spinner = item("matchesSpinner");
    ASSERT_TRUE(spinner);
    const QPointF centre = spinner->mapToScene(QPointF(spinner->width() / 2, spinner->height() / 2));
    const QPointF top = spinner->mapToScene(QPointF(spinner->width() / 2, 0));
    advance(0.2);
    const QPointF later = spinner->mapToScene(QPointF(spinner->width() / 2, 0));
    EXPECT_GT(later.x(), top.x() + 1) << "moved right from the top";
    EXPECT_LT(later.y(), centre.y());
}

// The lobby's parts lie side by side, none over another, all inside the window; in a landscape
// window the highlighted matches stand in a column beside the news and the games.
TEST_P(LobbyViews, NoPartOfTheLobbyCoversAnother)
{
    const QStringList parts{"userInfo",
                            "banners",
                            "bannerPages",
                            "btnCoTuong",
                            "btnCoUp",
                            "btnQuest",
                            "btnTournament",
                            "btnMessageShortcut",
                            "importantMatchesContent",
                            "versionText",
                            "bottomBar"};
    for (const QString &fault : testsupport::overlapFaults(window, parts))
        ADD_FAILURE() << fault.toStdString();
    const QRectF shown(QPointF(0, 0), QSizeF(window->size()));
    for (const QString &part : parts) {
        QQuickItem *at = testsupport::findShown(window->contentItem(), part);
        ASSERT_TRUE(at) << part.toStdString();
        EXPECT_TRUE(shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(testsupport::windowRect(at)))
            << part.toStdString();
    }
    const QSize size = GetParam();
    if (size.width() > size.height()) {
        const QRectF matches =
            testsupport::windowRect(testsupport::findShown(window->contentItem(), "importantMatchesContent"));
        for (const char *left : {"banners", "btnCoTuong", "btnCoUp"})
            EXPECT_LE(testsupport::windowRect(testsupport::findShown(window->contentItem(), left)).right(),
                      matches.left())
                << left;
    }
}

// Each label of the bottom bar is drawn whole inside its own button, in the wheel state and in the
// back state, so no two labels run into each other where the type floor makes them large.
TEST_P(LobbyViews, EveryBottomBarLabelStaysInsideItsButton)
{
    const QStringList buttons{"btnBack", "btnGift",      "btnFriend", "btnMessage",
                              "btnShop", "btnTopPlayer", "btnSetting"};
    const auto check = [&](const char *state) {
        SCOPED_TRACE(state);
        QStringList paths;
        int shown = 0;
        for (const QString &name : buttons) {
            QQuickItem *button = testsupport::findShown(window->contentItem(), "bottomBar/" + name);
            if (!button)
                continue;
            ++shown;
            paths << "bottomBar/" + name;
            // The label is the button's own text (the picture's and the badge's lie deeper).
            QQuickItem *label = nullptr;
            for (QQuickItem *child : button->childItems())
                if (child->inherits("QQuickText"))
                    label = child;
            ASSERT_TRUE(label) << name.toStdString();
            const qreal drawn = label->property("contentWidth").toReal();
            const QRectF ink = label->mapRectToScene(
                QRectF((label->width() - drawn) / 2, 0, drawn, label->property("contentHeight").toReal()));
            const QRectF own = testsupport::windowRect(button);
            EXPECT_GE(ink.left(), own.left() - 0.5) << name.toStdString();
            EXPECT_LE(ink.right(), own.right() + 0.5) << name.toStdString();
            EXPECT_LE(ink.bottom(), testsupport::windowRect(item("bottomBar")).bottom() + 0.5)
                << name.toStdString();
        }
        EXPECT_EQ(shown, 6);
        for (const QString &fault : testsupport::overlapFaults(window, paths))
            ADD_FAILURE() << fault.toStdString();
        for (const QString &fault : testsupport::textFaults(window))
            if (fault.startsWith("bottomBar"))
                ADD_FAILURE() << fault.toStdString();
    };
    check("wheel");
    ASSERT_TRUE(tap("btnCoTuong"));
    ASSERT_TRUE(lobby->bottomBar->btnBack->isActive());
    check("back");
    screenshot("bar-back");
}

// Every panel over the lobby keeps a readable measure in a wide window: its card no wider than
// forty body-sized characters, centred, inside the window, and its texts whole.
TEST_P(LobbyViews, EveryPanelOverTheLobbyKeepsAReadableWidth)
{
    struct Panel
    {
        const char *button;
        std::function<void()> close;
    };
    const Panel panels[] = {
        {"btnCoTuong", [this] { tap("btnBack"); }},
        {"btnMessage", [this] { lobby->messagePopup->setActive(false); }},
        {"btnFriend", [this] { lobby->friendPopup->setActive(false); }},
        {"btnTopPlayer", [this] { lobby->topPlayerPopup->setActive(false); }},
        {"btnShop", [this] { lobby->shopPopup->setActive(false); }},
        {"btnSetting",
         [this] {
             for (auto *panel : lobby->findChildren<account::SettingPanel *>())
                 panel->Close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(window->size())).adjusted(-0.5, -0.5, 0.5, 0.5);
    // The type scale's body size, in canvas units.
    const qreal body = 44;
    for (const Panel &panel : panels) {
        SCOPED_TRACE(panel.button);
        ASSERT_TRUE(tap(panel.button));
        advance(0.3);
        QQuickItem *card = shownPanelCard(window->contentItem());
        ASSERT_TRUE(card);
        const QRectF box = testsupport::windowRect(card);
        const qreal pixelsPerUnit = testsupport::windowPixelsPerUnit(card);
        EXPECT_LE(box.width(), 40 * body * pixelsPerUnit + 0.5)
            << box.width() << " px wide, " << box.width() / pixelsPerUnit << " units";
        EXPECT_TRUE(inside.contains(box));
        EXPECT_NEAR(box.center().x(), window->width() / 2.0, 1.0) << "the card is not centred";
        screenshot(QStringLiteral("panel-%1").arg(panel.button));
        panel.close();
        advance(0.3);
    }
}

// The open shop hides the bottom bar; closing it shows the bar again.
TEST_P(LobbyViews, TheOpenShopHidesTheBottomBar)
{
    ASSERT_TRUE(item("bottomBar"));
    ASSERT_TRUE(tap("btnShop"));
    advance(0.2);
    ASSERT_TRUE(lobby->shopPopup && lobby->shopPopup->isActive());
    EXPECT_FALSE(item("bottomBar"));
    screenshot("shop");
    lobby->shopPopup->setActive(false);
    advance(0.2);
    EXPECT_TRUE(item("bottomBar"));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LobbyViews,
    ::testing::Values(QSize(405, 720), QSize(360, 800), QSize(600, 720), QSize(960, 540), QSize(1280, 800),
                      QSize(1920, 1080)),
    [](const ::testing::TestParamInfo<QSize> &info) {
        return QStringLiteral("w%1h%2").arg(info.param.width()).arg(info.param.height()).toStdString();
    });
