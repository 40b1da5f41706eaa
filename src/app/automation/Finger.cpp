/*
 * Turns a path or a window point into a mouse press and a later release. Each tap builds a fresh
 * ElementTree and checks the target against it; a refusal calls done at once and sends no event,
 * while an accepted tap goes through press, which returns before the release has been sent.
 */
#include "app/automation/Finger.h"

#include "app/automation/ElementTree.h"
#include "platform/scenes/SceneHost.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

namespace pavonex::app::automation {

namespace {

// How long a finger rests on the glass between press and release.
constexpr int kPressMs = 60;

void press(QQuickWindow *window, Touch touch, const Finger::Done &done)
{
    const QPointF global = window->mapToGlobal(touch.point);
    QMouseEvent down(QEvent::MouseButtonPress, touch.point, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QPointer<QQuickWindow> guard(window);
    // The touch is captured by value because the caller's copy is gone when the timer fires. The
    // window is the timer's context as well, so if it is destroyed in between, neither the release
    // nor done runs.
    QTimer::singleShot(kPressMs, window, [guard, touch, global, done] {
        if (!guard)
            return;
        QMouseEvent up(QEvent::MouseButtonRelease, touch.point, global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &up);
        done(touch);
    });
}

} // namespace

void Finger::tapElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path, Done done)
{
    const ElementTree tree(window, host->activeScene());
    Touch touch;
    touch.path = path;
    const Node *target = tree.find(path);
    if (!target) {
        touch.refusal = 404;
        touch.message = QStringLiteral("no element at ") + path;
        return done(touch);
    }
    // Hidden is checked before the point is computed, since the centre below needs a part of the
    // element inside the window.
    if (!tree.isShown(*target)) {
        touch.refusal = 409;
        touch.message = path + QStringLiteral(" is hidden");
        return done(touch);
    }
    // In a window 400 wide, an element from x 350 to 450 is tapped at 375, the middle of its
    // visible part.
    touch.point =
        tree.windowRect(*target).intersected(QRectF(0, 0, window->width(), window->height())).center();
    // A disabled element is not refused: the press is sent all the same and the caller learns of
    // the state through this flag.
    touch.enabled = tree.describe(*target).value(QStringLiteral("enabled")).toBool(true);
    QQuickItem *hit = tree.hitTest(touch.point);
    if (hit) {
        const Node *hitNode = tree.nodeOf(hit);
        touch.hitPath = hitNode ? hitNode->path : QString();
        // Covered: what takes the press is drawn above the target and is neither inside it nor
        // one of its ancestors (a disabled button lets the press through to what lies below).
        const int hitIndex = tree.paintIndexOf(hit);
        // With a target range of 5 to 9, a hit at 7 is inside, one at 12 covers the target unless
        // it is an ancestor, and one at 3 lies below and does not stop the tap.
        const bool inside = hitIndex >= target->paintIndex && hitIndex <= target->subtreeEnd;
        bool ancestor = false;
        for (QQuickItem *item = target->item; item && !ancestor; item = item->parentItem())
            ancestor = item == hit;
        if (!inside && !ancestor && hitIndex > target->paintIndex) {
            touch.refusal = 409;
            touch.message =
                QStringLiteral("%1 is covered by %2")
                    .arg(path, touch.hitPath.isEmpty() ? QStringLiteral("an unnamed item") : touch.hitPath);
            return done(touch);
        }
    }
    press(window, touch, done);
}

void Finger::tapPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point, Done done)
{
    Touch touch;
    touch.point = point;
    // The right and bottom edges are outside: a width of 400 accepts x from 0 up to, but not
    // including, 400.
    if (point.x() < 0 || point.y() < 0 || point.x() >= window->width() || point.y() >= window->height()) {
        touch.refusal = 400;
        touch.message = QStringLiteral("the point is outside the window");
        return done(touch);
    }
    const ElementTree tree(window, host->activeScene());
    // The hit is looked up for the report alone; a press that no item would take is still sent,
    // with an empty hitPath.
    if (QQuickItem *hit = tree.hitTest(point)) {
        const Node *hitNode = tree.nodeOf(hit);
        touch.hitPath = hitNode ? hitNode->path : QString();
    }
    press(window, touch, done);
}

} // namespace pavonex::app::automation
