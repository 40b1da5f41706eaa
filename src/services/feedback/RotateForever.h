#pragma once

// A spinner: an element that turns without end while it is shown, ten whole turns clockwise
// every 20 seconds (180 degrees a second, linear), each lap starting again from its start angle so
// the restart shows no jump. It turns on the frame clock and stops while hidden, so a hidden
// spinner asks for no frames.

#include "platform/ui/Elements.h"

namespace pavonex::feedback {

class RotateForever : public ui::ImageElement
{
    Q_OBJECT
    // Degrees about the axis out of the screen; negative is clockwise.
    Q_PROPERTY(qreal rotation READ rotation NOTIFY rotationChanged)
public:
    static constexpr double kLapSeconds = 20;
    static constexpr qreal kLapDegrees = -3600;

    explicit RotateForever(ui::UiElement *parent = nullptr, const QString &name = {});

    qreal rotation() const { return rotation_; }

signals:
    void rotationChanged();

private:
    void start();
    void stop();
    void setRotation(qreal degrees);

    qreal rotation_ = 0;
};

} // namespace pavonex::feedback
