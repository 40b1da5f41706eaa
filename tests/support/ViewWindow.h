#pragma once

// The client's root window for view tests, opened offscreen the way the app opens it, and what
// every view test does with it: tap an item as a finger would, save a screenshot for a look
// (PAVONEX_SCREENSHOT_DIR, else <temp>/pavonex-views).

#include "platform/scenes/SceneHost.h"
#include "platform/ui/ViewEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace pavonex::testsupport {

// Main.qml over the screen host, with the interface's font and the views' engine; null when it
// did not load.
inline QQuickWindow *openRootWindow(QQmlApplicationEngine &engine, scenes::SceneHost &host)
{
    QGuiApplication::setFont(QFont("DejaVu Sans"));
    ui::prepareViewEngine(engine);
    engine.setInitialProperties({{"sceneHost", QVariant::fromValue<QObject *>(&host)}});
    engine.load(QUrl("qrc:/Pavonex/app/Main.qml"));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    return qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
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
