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
#include "support/ViewWindow.h"

#include <QCoreApplication>
#include <QDir>

#include <QFont>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <algorithm>

#include <gtest/gtest.h>

#include "support/Overlap.h"
#include "support/TextFit.h"

#include <functional>

Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;

namespace {

class EconomyViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        window = testsupport::openRootWindow(engine, host);
        ASSERT_TRUE(window);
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
    // The first item of that name in the window; hidden ones too when shownOnly is false.
    QQuickItem *item(const QString &name, bool shownOnly = true) const
    {
        return testsupport::firstNamed(window->contentItem(), name, shownOnly);
    }
    void tap(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        testsupport::tapCentre(window, target);
        QCoreApplication::processEvents();
    }
    // Scrolls the list that holds target so that target is in sight, as a finger would.
    void bringIntoView(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        QQuickItem *list = target->parentItem();
        while (list && !list->inherits("QQuickFlickable"))
            list = list->parentItem();
        ASSERT_TRUE(list);
        auto *content = list->property("contentItem").value<QQuickItem *>();
        ASSERT_TRUE(content);
        const qreal top = target->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
        list->setProperty("contentY", std::clamp<qreal>(top - list->height() / 4, 0, most));
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
    void screenshot(const QString &name) { testsupport::shootAndCheckTexts(window, name); }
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

// A screen that makes the shop as it is made and hides it at once, as the lobby does with its
// feature popups.
class ShopScene : public scenes::IScene
{
public:
    explicit ShopScene(ui::UiElement *parent)
        : IScene(parent), shop(ui::UiResources::instantiate<economy::ShopController>("ShopPopup", this))
    {
        if (shop)
            shop->setActive(false);
    }
    economy::ShopController *shop;
};

const struct
{
    const char *name;
    int width, height;
} kShapes[] = {{"phone", 405, 720}, {"tall", 360, 800}, {"wide", 600, 720}, {"landscape", 960, 540}};

} // namespace

TEST_F(EconomyViews, ShopTabsAndRentPanelAtEveryShape)
{
    auto *shop = ui::UiResources::instantiate<economy::ShopController>("ShopPopup", scene);
    ASSERT_TRUE(shop);
    shop->setActive(false);
    shop->setActive(true);
    const struct
    {
        const char *name;
        int width, height;
    } shopShapes[] = {{"phone", 405, 720}, {"tall", 360, 800}, {"wide", 600, 720}, {"landscape", 960, 540}};
    for (const auto &s : shopShapes) {
        SCOPED_TRACE(s.name);
        shape(s.width, s.height);
        tap(item("btnTabSecond"));
        EXPECT_EQ(shop->shopTabState, economy::ShopController::KIM_NGUYEN_BAO);
        EXPECT_TRUE(item("btnPack50"));
        EXPECT_FALSE(item("theme 0")) << "the themes are paid in gold, not with the gem packs";
        screenshot(QStringLiteral("shop-gems-%1").arg(s.name));
        shop->OnClickChoosePanel(0);
        EXPECT_TRUE(item("offer 3")) << "the last offer row is on the gold tab";
        // Each offer's points, fitted to their box, stand apart from its gold.
        for (int n = 0; n < 4; ++n) {
            QQuickItem *row = item(QStringLiteral("offer %1").arg(n));
            ASSERT_TRUE(row);
            QQuickItem *points = nullptr, *gold = nullptr;
            for (QQuickItem *child : row->findChildren<QQuickItem *>()) {
                points = child->objectName() == "xpointText" ? child : points;
                gold = child->objectName() == "totalText" ? child : gold;
            }
            ASSERT_TRUE(points && gold);
            const QRectF pointsBox = testsupport::windowRect(points);
            const qreal pointsEnd = pointsBox.left() + points->property("contentWidth").toReal() *
                                                           pointsBox.width() / points->width();
            EXPECT_GE(testsupport::windowRect(gold).left() - pointsEnd, 4)
                << row->objectName().toStdString() << ": the points run into the gold";
        }
        EXPECT_TRUE(item("balanceGold") && item("balanceGem"));
        screenshot(QStringLiteral("shop-gold-%1").arg(s.name));
        bringIntoView(item("btnGemExchange"));
        screenshot(QStringLiteral("shop-gold-exchange-%1").arg(s.name));
        // The rent button of the first theme row, pressed through the window.
        QQuickItem *row = item("theme 0");
        ASSERT_TRUE(row);
        bringIntoView(row);
        screenshot(QStringLiteral("shop-themes-%1").arg(s.name));
        // Every word on a theme card, the chosen one's mark too, is drawn inside its card's border.
        for (int n = 0; QQuickItem *card = item(QStringLiteral("theme %1").arg(n)); ++n) {
            const qreal border = QQmlProperty::read(card, "border.width").toReal() *
                                 testsupport::windowRect(card).width() / card->width();
            const QRectF cardBox = testsupport::windowRect(card).adjusted(border, 0, -border, 0);
            for (QQuickItem *child : card->findChildren<QQuickItem *>()) {
                if (!child->inherits("QQuickText") || !testsupport::shownInWindow(child) ||
                    child->property("text").toString().isEmpty())
                    continue;
                const QRectF box = testsupport::windowRect(child);
                const qreal drawn =
                    child->property("contentWidth").toReal() * box.width() / std::max(1.0, child->width());
                const bool centred = child->property("horizontalAlignment").toInt() == Qt::AlignHCenter;
                const qreal left = centred ? box.center().x() - drawn / 2 : box.left();
                EXPECT_GE(left, cardBox.left() - 0.5) << card->objectName().toStdString() << ": "
                                                      << child->property("text").toString().toStdString();
                EXPECT_LE(left + drawn, cardBox.right() + 0.5)
                    << card->objectName().toStdString() << ": "
                    << child->property("text").toString().toStdString();
            }
        }
        QQuickItem *buy = nullptr;
        for (QQuickItem *child : row->findChildren<QQuickItem *>())
            if (child->objectName() == "btnBuy" && child->isVisible())
                buy = child;
        bringIntoView(buy);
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
        // The title and the cost stand on plates of their own, whole, clear of the ring's slots:
        // the lobby's banners underneath never show through their words.
        for (const auto &[plate, words] :
             {std::pair{"titlePlate", "title"}, std::pair{"costPlate", "spinCost"}}) {
            // The cost shows only once the server told what a spin costs.
            if (std::string_view(plate) == "costPlate" && !item(plate))
                continue;
            ASSERT_TRUE(item(plate) && item(words)) << plate;
            EXPECT_TRUE(testsupport::windowRect(item(plate)).contains(testsupport::windowRect(item(words))))
                << words;
            EXPECT_TRUE(
                QRectF(QPointF(0, 0), QSizeF(window->size())).contains(testsupport::windowRect(item(plate))))
                << plate;
        }
        // (The slots' square boxes meet at the corners; their discs do not.)
        for (const char *plate : {"titlePlate", "costPlate"})
            for (int slot = 0; slot < 12; ++slot)
                for (const QString &fault :
                     testsupport::overlapFaults(window, {plate, QStringLiteral("slot %1").arg(slot)}))
                    ADD_FAILURE() << fault.toStdString();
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

// A hidden popup costs nothing until it opens: the shop's view (its panels and a dozen board
// pictures) is built the first time the shop shows, and kept when it closes, so a second opening
// finds the panels as they were.
TEST_F(EconomyViews, TheShopsViewIsBuiltWhenItFirstOpensAndKeptAfterItCloses)
{
    scenes::SceneHost::registerScene<ShopScene>("ShopScene", {});
    auto *shopScene = static_cast<ShopScene *>(host.load("ShopScene"));
    ASSERT_TRUE(shopScene && shopScene->shop);
    economy::ShopController *shop = shopScene->shop;
    QCoreApplication::processEvents();
    EXPECT_EQ(item("panelVang", false), nullptr) << "the hidden shop's view was built";

    shop->setActive(true);
    QCoreApplication::processEvents();
    const QPointer<QQuickItem> gold = item("panelVang");
    ASSERT_TRUE(gold) << "the opened shop shows no gold panel";
    shop->setActive(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(item("panelVang", false), gold.data()) << "closing the shop dropped its view";
    shop->setActive(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(item("panelVang"), gold.data());
    ui::UiResources::remove("ShopScene");
}

// The board art is 900 x 1000: a picture is drawn at the size it is shown at, and not at all while
// the layout around it has not given it a size yet (a size of 0 would draw the whole art, some
// 3.6 MB, for each theme card of the shop).
TEST_F(EconomyViews, ABoardPictureIsDrawnOnlyAtTheSizeItIsShownAt)
{
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Pavonex
        Item {
            BoardPicture { width: parent.width; height: width * 0.8; source: "boards/3" }
        })",
                      QUrl("qrc:/board-picture-test.qml"));
    std::unique_ptr<QObject> root(component.beginCreate(engine.rootContext()));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickItem *art = nullptr;
    for (QQuickItem *child : root->findChildren<QQuickItem *>())
        if (child->inherits("QQuickImage"))
            art = child;
    ASSERT_TRUE(art);
    // Every size the picture was drawn at, as the image's own size.
    qreal widest = 0;
    QObject::connect(art, &QQuickItem::implicitWidthChanged,
                     [&] { widest = std::max(widest, art->implicitWidth()); });
    component.completeCreate();
    QCoreApplication::processEvents();
    EXPECT_EQ(widest, 0) << "drawn before it had a size";

    root->setProperty("width", 240);
    QCoreApplication::processEvents();
    EXPECT_EQ(art->property("status").toInt(), 1) << "the art is not ready"; // Image.Ready
    // Drawn to cover the 240 x 192 box with the art's proportions: 240 wide.
    EXPECT_GT(widest, 0);
    EXPECT_LE(widest, 240);
    // Shown smaller later (another window shape): drawn again at the new size.
    root->setProperty("width", 120);
    QCoreApplication::processEvents();
    EXPECT_GT(art->implicitWidth(), 0);
    EXPECT_LE(art->implicitWidth(), 120);
}
