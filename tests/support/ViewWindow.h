#pragma once

// The client's root window for view tests, opened offscreen the way the app opens it, and what
// every view test does with it: fix it to a window shape, find items by objectName, tap an item as
// a finger would, let the frame clock run a few frames, save a screenshot for a look
// (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "platform/clock/FrameClock.h"
#include "platform/scenes/IScene.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"
#include "support/TextFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pavonex::testsupport {

// Main.qml over the screen host, with the interface's font and the views' engine, shown; null when
// it did not load or show.
inline QQuickWindow *openRootWindow(QQmlApplicationEngine &engine, scenes::SceneHost &host)
{
    QGuiApplication::setFont(QFont("DejaVu Sans"));
    ui::prepareViewEngine(engine);
    engine.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&host)}});
    engine.load(QUrl("qrc:/Pavonex/app/Main.qml"));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

// The root window at a fixed shape (a phone's user cannot resize it), opened the first time it is
// asked for and kept for the next shapes; true once it is shown and the screen host knows the shape.
inline bool showAtShape(QQmlApplicationEngine &engine, scenes::SceneHost &host, QQuickWindow *&window,
                        QSize shape)
{
    if (!window) {
        window = openRootWindow(engine, host);
        if (!window)
            return false;
    }
    window->setMinimumSize(shape);
    window->setMaximumSize(shape);
    window->resize(shape);
    return QTest::qWaitFor([&] { return host.screenSize() == QSizeF(shape); });
}

// The screen on the host goes, and with it everything it deleted later: the next test starts with
// no screen of this one's still answering the clock.
inline void destroyActiveScene(scenes::SceneHost &host)
{
    if (host.activeScene())
        host.activeScene()->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Frames of the frame clock, each followed by the events it caused, as the window would see them.
inline void runFrames(int frames, double seconds = 0.02)
{
    for (int i = 0; i < frames; ++i) {
        platform::FrameClock::main().tick(seconds);
        QCoreApplication::processEvents();
    }
}

inline void polishAll(QQuickItem *item)
{
    item->ensurePolished();
    for (QQuickItem *child : item->childItems())
        polishAll(child);
}

// A few frames of the clock (ticks of 1/50 s each), each followed by its events and with every
// list and layout placed as the next drawn frame would place them: on a loaded machine the window
// may not draw between two steps, and a list that has not been polished still holds its rows
// where they were made.
inline void settleWindow(QQuickWindow *window, int frames = 5, int ticksPerFrame = 2)
{
    for (int i = 0; i < frames; ++i) {
        for (int t = 0; t < ticksPerFrame; ++t)
            platform::FrameClock::main().tick(0.02);
        QCoreApplication::processEvents();
        polishAll(window->contentItem());
        QCoreApplication::processEvents();
    }
}

// Where a screenshot of this name goes; the folder is made.
inline QString screenshotPath(const QString &name)
{
    QString folder = qEnvironmentVariable("PAVONEX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath("pavonex-views");
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + ".png");
}

// The window as drawn now, after the events waiting; null on failure.
inline QImage grabNow(QQuickWindow *window)
{
    QCoreApplication::processEvents();
    return window->grabWindow();
}

// The window as drawn now saved as the screenshot of that name; false when nothing was drawn or saved.
inline bool saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QImage image = grabNow(window);
    return !image.isNull() && image.save(screenshotPath(name));
}

// The screenshot of that name saved, and every text drawn in the window checked: each fault a
// failure of the test, under that name.
inline void shootAndCheckTexts(QQuickWindow *window, const QString &name)
{
    EXPECT_TRUE(saveScreenshot(window, name)) << name.toStdString();
    for (const QString &fault : textFaults(window))
        ADD_FAILURE() << name.toStdString() << ": " << fault.toStdString();
}

// A window shape as screenshots are named by it, "405x720".
inline QString shapeName(QSize shape)
{
    return QStringLiteral("%1x%2").arg(shape.width()).arg(shape.height());
}

// The item's box in window coordinates.
inline QRectF windowRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The item is shown and its whole box lies in the window, give or take slack pixels.
inline bool wholeInWindow(const QQuickWindow *window, const QQuickItem *item, qreal slack = 0.5)
{
    return item && item->isVisible() &&
           QRectF(QPointF(0, 0), window->size())
               .adjusted(-slack, -slack, slack, slack)
               .contains(windowRect(item));
}

// Every item of that objectName below root, in the order of the item tree (the order they are
// drawn in, later ones on top); only the visible ones when visibleOnly.
inline QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name, bool visibleOnly)
{
    QList<QQuickItem *> found;
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *at) {
        for (QQuickItem *child : at->childItems()) {
            if (child->objectName() == name && (!visibleOnly || child->isVisible()))
                found.append(child);
            visit(child);
        }
    };
    if (root)
        visit(root);
    return found;
}

// The first item of that objectName below root in tree order, null for none.
inline QQuickItem *firstNamed(QQuickItem *root, const QString &name, bool visibleOnly)
{
    QQuickItem *found = nullptr;
    std::function<bool(QQuickItem *)> visit = [&](QQuickItem *at) {
        for (QQuickItem *child : at->childItems()) {
            if (child->objectName() == name && (!visibleOnly || child->isVisible())) {
                found = child;
                return true;
            }
            if (visit(child))
                return true;
        }
        return false;
    };
    if (root)
        visit(root);
    return found;
}

// The item at a path of objectNames ("PlayChessScene/btnDraw"), each the first of its name found
// anywhere below the one before; those that pass `accept` only, when given.
inline QQuickItem *findPath(QQuickItem *root, const QString &path,
                            const std::function<bool(QQuickItem *)> &accept = {})
{
    QQuickItem *at = root;
    for (const QString &name : path.split(u'/')) {
        QQuickItem *next = nullptr;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            for (QQuickItem *child : item->childItems()) {
                if (next)
                    return;
                if (child->objectName() == name && (!accept || accept(child)))
                    next = child;
                else
                    visit(child);
            }
        };
        visit(at);
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

// A finger's tap at the centre of the item.
inline void tapCentre(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

// The first item of that objectName that is shown (it and every item above it visible), in the
// order of the item tree; null when there is none.
inline QQuickItem *shownItem(QQuickWindow *window, const QString &name)
{
    std::function<QQuickItem *(QQuickItem *)> visit = [&](QQuickItem *at) -> QQuickItem * {
        if (!at->isVisible() || at->opacity() <= 0.01)
            return nullptr;
        if (at->objectName() == name)
            return at;
        for (QQuickItem *child : at->childItems())
            if (QQuickItem *found = visit(child))
                return found;
        return nullptr;
    };
    return visit(window->contentItem());
}

} // namespace pavonex::testsupport
