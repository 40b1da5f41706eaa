// The shop and the lucky wheel offscreen at three window shapes, pressed through the window like a
// user would, with screenshots for a look (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "economy/EconomyResources.h"
#include "net/link/SignalRController.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;

namespace {

class EconomyViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QGuiApplication::setFont(QFont("DejaVu Sans"));
        prefs = std::make_unique<platform::PreferenceStore>(
            platform::PreferenceStore::Options{dir.path(), false});
        device = std::make_unique<platform::Device>(platform::Device::Options{dir.path()});
        attribution = std::make_unique<platform::InstallAttribution>(*prefs);
        net::SignalRController::Options options;
        options.preferences = prefs.get();
        options.device = device.get();
        options.attribution = attribution.get();
        options.sceneHost = &host;
        options.watchInput = false;
        net::SignalRController::setDefaultOptions(options);
        link = net::SignalRController::Create();
        // What a login answer gives the shop: the offers, the prices, a rented and chosen theme.
        link->ClientConfig.ExchangePrices = std::vector<net::ExchangeXpItem>{
            {1, 100, 10000, 0}, {2, 500, 50000, 5000}, {3, 1000, 100000, 15000}, {4, 5000, 500000, 100000}};
        std::vector<net::ItemPrice> prices;
        for (int t = 1; t <= 9; ++t)
            for (const auto &[days, factor] : {std::pair{3, 1}, {7, 2}, {30, 6}})
                prices.push_back({t, 500 * t * factor, days});
        link->ClientConfig.ItemPrices = prices;
        link->Items = {net::DomainUserItem(2, net::DateTime{2030, 1, 1}),
                       net::DomainUserItem(4, net::DateTime{2030, 1, 1})};
        link->User.BoardThemeId = 4;

        economy::registerEconomyResources();
        scenes::SceneHost::registerScene<scenes::IScene>("ViewTestScene", {});
        scene = host.load("ViewTestScene");
        ASSERT_TRUE(scene);
        ui::prepareViewEngine(engine);
        engine.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&host)}});
        engine.load(QUrl("qrc:/Pavonex/app/Main.qml"));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        if (scene)
            scene->destroy();
        economy::IAPManager::Discard();
        net::SignalRController::Discard();
        net::SignalRController::setDefaultOptions({});
        ui::UiResources::remove("ViewTestScene");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void shape(int width, int height)
    {
        window->resize(width, height);
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = nullptr;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *at) {
            if (!found && at->objectName() == name && at->isVisible())
                found = at;
            for (QQuickItem *child : at->childItems())
                visit(child);
        };
        visit(window->contentItem());
        return found;
    }
    void tap(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QCoreApplication::processEvents();
    }
    void screenshot(const QString &name)
    {
        QString folder = qEnvironmentVariable("PAVONEX_SCREENSHOT_DIR");
        if (folder.isEmpty())
            folder = QDir::temp().filePath("pavonex-views");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(folder).filePath(name + ".png")));
    }
    void advance(double seconds)
    {
        for (int i = 0; i < int(seconds * 50 + 0.5); ++i)
            platform::FrameClock::main().tick(0.02);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<platform::PreferenceStore> prefs;
    std::unique_ptr<platform::Device> device;
    std::unique_ptr<platform::InstallAttribution> attribution;
    net::SignalRController *link = nullptr;
    scenes::SceneHost host;
    QPointer<scenes::IScene> scene;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

const struct
{
    const char *name;
    int width, height;
} kShapes[] = {{"phone", 405, 720}, {"tall", 360, 800}, {"wide", 600, 800}};

} // namespace

TEST_F(EconomyViews, ShopTabsAndRentPanelAtEveryShape)
{
    auto *shop = ui::UiResources::instantiate<economy::ShopController>("ShopPopup", scene);
    ASSERT_TRUE(shop);
    shop->setActive(false);
    shop->setActive(true);
    for (const auto &s : kShapes) {
        SCOPED_TRACE(s.name);
        shape(s.width, s.height);
        shop->OnClickChoosePanel(0);
        EXPECT_TRUE(item("offer 3")) << "the last offer row is on the gold tab";
        screenshot(QStringLiteral("shop-gold-%1").arg(s.name));
        tap(item("btnTabSecond"));
        EXPECT_EQ(shop->shopTabState, economy::ShopController::KIM_NGUYEN_BAO);
        screenshot(QStringLiteral("shop-gems-%1").arg(s.name));
        // The rent button of the first theme row, pressed through the window.
        QQuickItem *row = item("theme 0");
        ASSERT_TRUE(row);
        QQuickItem *buy = nullptr;
        for (QQuickItem *child : row->findChildren<QQuickItem *>())
            if (child->objectName() == "btnBuy" && child->isVisible())
                buy = child;
        tap(buy);
        EXPECT_TRUE(shop->hirePanel->isActive());
        tap(item("btnDay30"));
        EXPECT_EQ(shop->hireDayIndex, economy::ShopController::THIRTY_DAYS);
        screenshot(QStringLiteral("shop-rent-%1").arg(s.name));
        tap(item("btnCloseHire"));
        EXPECT_FALSE(shop->hirePanel->isActive());
        shop->OpenLinkAccountPopup();
        screenshot(QStringLiteral("shop-link-%1").arg(s.name));
        shop->OnClickCloseLinkAccount();
    }
}

TEST_F(EconomyViews, WheelAtEveryShapeWithTheChipAtRestAndItsBurst)
{
    auto *wheel = ui::UiResources::instantiate<economy::MinigamePopup>("MinigamePopup", scene);
    ASSERT_TRUE(wheel);
    wheel->setActive(false);
    wheel->setActive(true);
    for (const auto &s : kShapes) {
        SCOPED_TRACE(s.name);
        shape(s.width, s.height);
        EXPECT_TRUE(item("btnSpin"));
        EXPECT_TRUE(item("slot 11"));
        screenshot(QStringLiteral("wheel-%1").arg(s.name));
    }
    // A drawn prize: the chip runs and comes to rest on the slot with its burst.
    net::ServerMessage answer;
    answer.OperationCode = "PLAY_WHEEL";
    answer.ErrorCode = "SUCCESS";
    answer.Data = R"({"Mode":0,"HistoryId":1,"Gold":11000,"Prize":"PRIZE_06"})";
    wheel->OnServerResponse(answer);
    advance(12 * 0.1 * 47 / 12 + 5 * 0.2 + 0.3);
    EXPECT_EQ(wheel->lastIndex, 5);
    screenshot("wheel-prize-phone");
    advance(1);
    screenshot("wheel-message-phone");
}
