#include "app/automation/Finger.h"

#include "app/automation/ElementTree.h"
#include "platform/scenes/SceneHost.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace pavonex::app::automation {

namespace {

// How long a finger rests on the glass between press and release.
constexpr int kPressMs = 60;
// A drag: its steps, the time between two, and the rest before the finger lifts (long enough
// that the list sees no speed left to fling with).
constexpr int kDragSteps = 12;
constexpr int kDragStepMs = 16;
constexpr int kDragRestMs = 250;

void sendMouse(QQuickWindow *window, QEvent::Type type, QPointF point, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, point, window->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    // Lists measure a finger's speed from the events' times.
    event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
    QCoreApplication::sendEvent(window, &event);
}

void drag(QQuickWindow *window, const Touch &touch, QPointF delta, const Finger::Done &done)
{
    sendMouse(window, QEvent::MouseButtonPress, touch.point, Qt::LeftButton);
    QPointer<QQuickWindow> guard(window);
    // Step s moves the finger to s/kDragSteps of the way; one more step rests, then it lifts.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [guard, touch, delta, done, step](int s) {
        if (!guard)
            return;
        const QPointF end = touch.point + delta;
        if (s > kDragSteps) {
            sendMouse(guard, QEvent::MouseMove, end, Qt::LeftButton);
            sendMouse(guard, QEvent::MouseButtonRelease, end, Qt::NoButton);
            done(touch);
            *step = nullptr; // breaks the routine's hold on itself
            return;
        }
        sendMouse(guard, QEvent::MouseMove, touch.point + delta * (double(s) / kDragSteps), Qt::LeftButton);
        QTimer::singleShot(s == kDragSteps ? kDragRestMs : kDragStepMs, guard, [step, s] {
            if (*step)
                (*step)(s + 1);
        });
    };
    QTimer::singleShot(kDragStepMs, window, [step] { (*step)(1); });
}

void press(QQuickWindow *window, Touch touch, const Finger::Done &done)
{
    const QPointF global = window->mapToGlobal(touch.point);
    QMouseEvent down(QEvent::MouseButtonPress, touch.point, global, Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QPointer<QQuickWindow> guard(window);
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

namespace {

// Where a finger goes down on the element at path: the centre of its shown part, or a refusal
// when it is missing, hidden or covered.
Touch aimAtElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path)
{
    const ElementTree tree(window, host->activeScene());
    Touch touch;
    touch.path = path;
    const Node *target = tree.find(path);
    if (!target) {
        touch.refusal = 404;
        touch.message = QStringLiteral("no element at ") + path;
        return touch;
    }
    if (!tree.isShown(*target)) {
        touch.refusal = 409;
        touch.message = path + QStringLiteral(" is hidden");
        return touch;
    }
    touch.point =
        tree.windowRect(*target).intersected(QRectF(0, 0, window->width(), window->height())).center();
    touch.enabled = tree.describe(*target).value(QStringLiteral("enabled")).toBool(true);
    QQuickItem *hit = tree.hitTest(touch.point);
    if (hit) {
        const Node *hitNode = tree.nodeOf(hit);
        touch.hitPath = hitNode ? hitNode->path : QString();
        // Covered: what takes the press is drawn above the target and is neither inside it nor
        // one of its ancestors (a disabled button lets the press through to what lies below).
        const int hitIndex = tree.paintIndexOf(hit);
        const bool inside = hitIndex >= target->paintIndex && hitIndex <= target->subtreeEnd;
        bool ancestor = false;
        for (QQuickItem *item = target->item; item && !ancestor; item = item->parentItem())
            ancestor = item == hit;
        if (!inside && !ancestor && hitIndex > target->paintIndex) {
            touch.refusal = 409;
            touch.message =
                QStringLiteral("%1 is covered by %2")
                    .arg(path, touch.hitPath.isEmpty() ? QStringLiteral("an unnamed item") : touch.hitPath);
            return touch;
        }
    }
    return touch;
}

Touch aimAtPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point)
{
    Touch touch;
    touch.point = point;
    if (point.x() < 0 || point.y() < 0 || point.x() >= window->width() || point.y() >= window->height()) {
        touch.refusal = 400;
        touch.message = QStringLiteral("the point is outside the window");
        return touch;
    }
    const ElementTree tree(window, host->activeScene());
    if (QQuickItem *hit = tree.hitTest(point)) {
        const Node *hitNode = tree.nodeOf(hit);
        touch.hitPath = hitNode ? hitNode->path : QString();
    }
    return touch;
}

} // namespace

void Finger::tapElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path, Done done)
{
    const Touch touch = aimAtElement(window, host, path);
    if (touch.refusal)
        return done(touch);
    press(window, touch, done);
}

void Finger::tapPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point, Done done)
{
    const Touch touch = aimAtPoint(window, host, point);
    if (touch.refusal)
        return done(touch);
    press(window, touch, done);
}

void Finger::dragElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path, QPointF delta,
                         Done done)
{
    const Touch touch = aimAtElement(window, host, path);
    if (touch.refusal)
        return done(touch);
    drag(window, touch, delta, done);
}

void Finger::dragPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point, QPointF delta, Done done)
{
    const Touch touch = aimAtPoint(window, host, point);
    if (touch.refusal)
        return done(touch);
    drag(window, touch, delta, done);
}

} // namespace pavonex::app::automation
