#pragma once

// A finger on the window: a press and, a moment later, a release at a point, sent to the window
// as mouse events so that hit-testing, press feedback and disabled buttons behave as for a
// person. Used by the automation surface and by the autoplay modes, so both tap the same way.
// A drag presses, moves the finger in small steps over a few frames, rests and lifts, so a list
// follows the finger by that distance and does not fling on.

#include <QPointF>
#include <QString>

#include <functional>

class QQuickWindow;

namespace pavonex::scenes {
class SceneHost;
}

namespace pavonex::app::automation {

struct Touch
{
    // 0 when the tap was made; else the refusal's HTTP-like status (404 no such element, 409
    // hidden or covered, 400 outside the window).
    int refusal = 0;
    QString message;
    QString path;    // the element tapped, when tapped by path
    QPointF point;   // where, in window coordinates
    QString hitPath; // the element that took the press, empty when none did
    bool enabled = true;
};

class Finger
{
public:
    using Done = std::function<void(const Touch &)>;

    // Taps the centre of the shown part of the element at path (on the live screen), or refuses.
    // done runs after the release, or at once on a refusal.
    static void tapElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path, Done done);
    // Taps a window point.
    static void tapPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point, Done done);
    // Drags by delta from the centre of the shown part of the element at path, or from a point.
    static void dragElement(QQuickWindow *window, scenes::SceneHost *host, const QString &path, QPointF delta,
                            Done done);
    static void dragPoint(QQuickWindow *window, scenes::SceneHost *host, QPointF point, QPointF delta,
                          Done done);
};

} // namespace pavonex::app::automation
