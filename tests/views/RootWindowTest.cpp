// The root window offscreen: a screen with a toast and dialog popups over it, pressed by
// objectName like a user would, with screenshots for a look (PAVONEX_SCREENSHOT_DIR, else
// <temp>/pavonex-views).

#include "app/WindowClock.h"
#include "platform/clock/FrameClock.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"
#include "services/popups/Extension.h"
#include "support/ViewWindow.h"

#include <QCoreApplication>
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

#include <cstdint>
#include <functional>
#include <memory>

// Drives popups and toasts through a real QML root window and checks both the C++ objects and the
// items drawn for them. The fixture loads an empty scene into a host, opens the window on that
// host, and finds items by name. Time moves only when a test ticks the main frame clock, except in
// the pacing test, where the window drives the clock. Popup objects are watched through QPointer,
// which turns null on destruction, while their items may wait for a deferred delete that the tests
// flush before looking again.
Q_IMPORT_QML_PLUGIN(PavonexPlugin)

using namespace pavonex;
using popups::Extension;

namespace {

class RootWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scene name has to be registered before the host can load it; TearDown removes it
        // again so that the next test registers it afresh.
        scenes::SceneHost::registerScene<scenes::IScene>("ViewTestScene", {});
        scene = host.load("ViewTestScene");
        ASSERT_TRUE(scene);
        window = testsupport::openRootWindow(engine, host);
        ASSERT_TRUE(window);
    }
    void TearDown() override { ui::UiResources::remove("ViewTestScene"); }

    void advance(double seconds)
    {
        // Adding 0.5 rounds to the nearest whole tick, so a product just under an integer loses
        // none: 2.5 s gives 125 ticks of 0.02 s.
        for (int i = 0; i < int(seconds * 50 + 0.5); ++i)
            platform::FrameClock::main().tick(0.02);
        QCoreApplication::processEvents();
    }
    // Items by objectName in the visual tree, in drawing order (later ones on top).
    QList<QQuickItem *> items(const QString &name) const
    {
        // Hidden items are included, which lets a test find a button and then check that it is not
        // visible.
        return testsupport::itemsNamed(window->contentItem(), name, false);
    }
    QQuickItem *item(const QString &name) const
    {
        // The first match is the lowest in drawing order, so with stacked popups this returns the
        // bottom one's item; use items().constLast() for the top one.
        const QList<QQuickItem *> found = items(name);
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    QPointF centreOf(QQuickItem *target) const
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    }
    void tap(QQuickItem *target) { testsupport::tapCentre(window, target); }
    void screenshot(const QString &name)
    {
        // The grabbed image is in device pixels, hence the factor in the size check: a ratio of 2
        // gives 810 x 1440.
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(405, 720) * window->devicePixelRatio());
        const QString path = testsupport::screenshotPath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    // Members are destroyed in reverse order, so the engine goes before the host that its root
    // window was opened on.
    scenes::SceneHost host;
    QPointer<scenes::IScene> scene;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

TEST_F(RootWindowTest, AToastOverADialogPopupAndAPressOnOk)
{
    int okRuns = 0;
    QPointer<popups::DialogPopup> popup = Extension::ShowAskPopup(
        scene->popupParent(), Extension::ASK_POPUP_TYPE::OK,
        "Bạn đã đăng nhập ở máy khác, bạn có muốn đăng nhập lại ko?", [&] { ++okRuns; });
    Extension::ShowToast(scene->popupParent(), "Bạn không đủ điều kiện tham gia sàn đấu !");
    advance(1);

    QQuickItem *ok = item("okBtn");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->isVisible());
    ASSERT_TRUE(item("yesBtn") && item("cancelBtn"));
    EXPECT_FALSE(item("yesBtn")->isVisible());
    EXPECT_FALSE(item("cancelBtn")->isVisible());

    // The toast sits 360 design units (at 0.375 px per unit) above the middle of the window.
    QQuickItem *toast = item("Toast");
    ASSERT_TRUE(toast);
    // 360 design units are 135 px, so the expected centre is 360 - 135 = 225 px from the top.
    EXPECT_NEAR(centreOf(toast).y(), 720 / 2 - 360 * 0.375, 1.0);
    EXPECT_NEAR(centreOf(toast).x(), 405 / 2.0, 1.0);
    screenshot("toast-over-dialog");

    tap(ok);
    EXPECT_EQ(okRuns, 1);
    EXPECT_FALSE(popup);
    // processEvents() does not by itself run deleteLater() requests made at this level, so they
    // are sent explicitly before checking that the button has gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item("okBtn"), nullptr);
    ASSERT_TRUE(item("Toast"));
    screenshot("toast-after-ok");

    // Together with the first second this makes 3.5 s, just past the toast's end.
    advance(2.5); // the toast has gone at 3.4 s
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(item("Toast"), nullptr);
}

TEST_F(RootWindowTest, CancelClosesAYesNoPopupAndItsCardBlocksTouchesUnderneath)
{
    // Both popups count into the same variable, so 0 after the cancel shows that neither yes
    // action ran.
    int yesRuns = 0;
    QPointer<popups::DialogPopup> under = Extension::ShowAskPopup(
        scene->popupParent(), Extension::ASK_POPUP_TYPE::YES_NO, "Dưới", [] {}, [&] { ++yesRuns; });
    QPointer<popups::DialogPopup> top =
        Extension::ShowAskPopup(scene->popupParent(), Extension::ASK_POPUP_TYPE::YES_NO,
                                "Bạn có muốn thoát khỏi trận đấu?", {}, [&] { ++yesRuns; });
    QCoreApplication::processEvents();
    screenshot("yes-no-dialog");

    // Both popups have a cancel button at the same place: the tap reaches only the upper one.
    QQuickItem *cancel = items("cancelBtn").constLast();
    ASSERT_TRUE(cancel && cancel->isVisible());
    tap(cancel);
    EXPECT_FALSE(top);
    ASSERT_TRUE(under);
    EXPECT_EQ(yesRuns, 0);

    // Clears what the closed popup left for deferred deletion, so the next lookup and tap concern
    // the lower popup alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QQuickItem *yes = item("yesBtn");
    ASSERT_TRUE(yes);
    tap(yes);
    EXPECT_EQ(yesRuns, 1);
    EXPECT_FALSE(under);
}

TEST_F(RootWindowTest, LoadingAnotherScreenRemovesTheOldScreensPopupsFromTheWindow)
{
    Extension::ShowAskPopup(scene->popupParent(), Extension::ASK_POPUP_TYPE::OK, "x");
    QCoreApplication::processEvents();
    ASSERT_TRUE(item("okBtn"));
    host.load("ViewTestScene");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(item("okBtn"), nullptr);
    // The second load replaced the scene, so the new one is asked for its popup parent instead of
    // the fixture's pointer.
    Extension::ShowToast(host.activeScene()->popupParent(), "mới");
    QCoreApplication::processEvents();
    EXPECT_TRUE(item("Toast"));
}

TEST_F(RootWindowTest, AnOkActionThatChangesScreensTearsDownTheViewItWasPressedIn)
{
    // The action replaces the scene while the press on its own popup's button is still being
    // handled. The old scene is gone once the tap returns, but its items are checked only after
    // the deferred deletes.
    Extension::ShowAskPopup(scene->popupParent(), Extension::ASK_POPUP_TYPE::OK, "Mất kết nối",
                            [this] { host.load("ViewTestScene"); });
    QCoreApplication::processEvents();
    QQuickItem *ok = item("okBtn");
    ASSERT_TRUE(ok);
    tap(ok);
    EXPECT_FALSE(scene);
    ASSERT_TRUE(host.activeScene());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(item("okBtn"), nullptr);
    EXPECT_TRUE(item("ViewTestScene"));
}

TEST_F(RootWindowTest, EitherPacingRunsAToastToItsEndThenStopsDrawing)
{
    // Frames pacing draws every tick; timer pacing draws only the ticks that change something
    // (the fade in and the fade out, not the seconds shown between).
    const struct
    {
        app::ClockPacing pacing;
        const char *name;
        int fewestFrames;
    } cases[] = {{app::ClockPacing::Frames, "frames", 17}, {app::ClockPacing::Timer, "timer", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each tick is a fifth of a second of (made-up) real time.
        double now = 0;
        // The time source adds 0.2 at every read, so the toast's length depends on ticks, not on
        // the machine's speed. It refers to a local declared earlier, which therefore outlives the
        // driver.
        const auto driver = app::driveClockFromWindow(
            window, platform::FrameClock::main(), [&now] { return now += 0.2; }, c.pacing);
        int frames = 0;
        const auto counting =
            QObject::connect(window, &QQuickWindow::afterAnimating, window, [&frames] { ++frames; });
        // The main clock is shared and keeps its count between cases, so only the difference is
        // meaningful.
        const std::uint64_t ticksBefore = platform::FrameClock::main().frameCount();

        QPointer<popups::Toast> toast = Extension::ShowToast(scene->popupParent(), "Đang tìm đối thủ");
        // Waiting runs the event loop, which lets the window drive the clock; the limit of 2000
        // turns keeps a toast that never ends from hanging the test.
        for (int spin = 0; spin < 2000 && toast; ++spin)
            QTest::qWait(1);
        EXPECT_FALSE(toast);
        EXPECT_GE(platform::FrameClock::main().frameCount() - ticksBefore, 17u); // 3.4 s at 0.2 s a tick
        EXPECT_GE(frames, c.fewestFrames);
        EXPECT_TRUE(driver->sleeping());

        const int framesAtEnd = frames;
        QTest::qWait(50);
        // One further frame is tolerated after the toast's end; continued drawing during the 50 ms
        // would exceed it.
        EXPECT_LE(frames, framesAtEnd + 1);
        // The window outlives this iteration but the counter does not, so the connection must end
        // here.
        QObject::disconnect(counting);
    }
}

} // namespace
