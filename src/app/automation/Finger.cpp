#include "app/automation/Finger.h"

#include "app/automation/ElementTree.h"
#include "platform/scenes/SceneHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <vector>

// QtGui's entry for synthetic mouse input, exported for QtTest; declared here as QtTest does.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace pavonex::app::automation {

namespace {

// How long a finger rests on the glass between press and release.
constexpr int kPressMs = 60;
// A drag: its steps, the time between two, and the rest before the finger lifts (long enough
// that the list sees no speed left to fling with).
constexpr int kDragSteps = 12;
constexpr int kDragStepMs = 16;
constexpr int kDragRestMs = 250;

// A monotonic clock for the events' times, in milliseconds.
int eventTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return int(clock.elapsed());
}

// The finger of a drag: goes down, moves a step per timer tick, rests, lifts, then reports and
// goes. Its events enter through QtGui's input path for synthetic mouse input (the one QtTest
// uses), so the window keeps the press position and a list sees the finger move away from it.
class Drag : public QObject
{
public:
    Drag(QQuickWindow *window, Touch touch, QPointF delta, Finger::Done done)
        : QObject(window), window_(window), touch_(std::move(touch)), delta_(delta), done_(std::move(done))
    {
        send(QEvent::MouseButtonPress, touch_.point, Qt::LeftButton);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Drag::step);
        timer_.start(kDragStepMs);
    }

private:
    void send(QEvent::Type type, QPointF point, Qt::MouseButtons buttons)
    {
        // The button that changed: none on a move.
        const Qt::MouseButton changed = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        qt_handleMouseEvent(window_, point, window_->mapToGlobal(point), buttons, changed, type,
                            Qt::NoModifier, eventTime());
    }
    void step()
    {
        ++steps_;
        const QPointF end = touch_.point + delta_;
        if (steps_ > kDragSteps) {
            send(QEvent::MouseMove, end, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, end, Qt::NoButton);
            done_(touch_);
            deleteLater();
            return;
        }
        send(QEvent::MouseMove, touch_.point + delta_ * (double(steps_) / kDragSteps), Qt::LeftButton);
        timer_.start(steps_ == kDragSteps ? kDragRestMs : kDragStepMs);
    }

    QQuickWindow *window_;
    Touch touch_;
    QPointF delta_;
    Finger::Done done_;
    QTimer timer_;
    int steps_ = 0;
};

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

void drag(QQuickWindow *window, const Touch &touch, QPointF delta, const Finger::Done &done)
{
    new Drag(window, touch, delta, done);
}

} // namespace

namespace {

// Lists and layouts place what they hold when they are polished, just before the next frame. A
// press aimed between a change of their rows and that frame would find new rows still stacked
// where they were made, one covering the other: every container of the item is polished first,
// the outermost first, as the frame would.
void polishContainersOf(QQuickItem *item)
{
    std::vector<QQuickItem *> chain;
    for (; item; item = item->parentItem())
        chain.push_back(item);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        (*it)->ensurePolished();
}

// Where a finger goes down on the element at path: the centre of its shown part, or a refusal
// when it is missing, hidden or covered.
Touch aimAtElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path)
{
    if (const Node *first = ElementTree(window, host->activeScene()).find(path))
        polishContainersOf(first->item);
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
