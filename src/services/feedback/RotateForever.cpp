/*
 * Turns an image with a looping tween that runs while the element is active. Activity signals
 * start and stop it, and the constructor starts it itself when the element is already active.
 */
#include "services/feedback/RotateForever.h"

#include "platform/clock/FrameClock.h"

namespace pavonex::feedback {

RotateForever::RotateForever(ui::UiElement *parent, const QString &name) : ui::ImageElement(parent, name)
{
    connect(this, &ui::UiElement::becameActive, this, &RotateForever::start);
    connect(this, &ui::UiElement::becameInactive, this, &RotateForever::stop);
    if (isActiveInHierarchy())
        start();
}

void RotateForever::start()
{
    // Drops the previous tween, so repeated starts do not stack.
    stop();
    clockScope()
        .tween(0.0f, float(kLapDegrees), kLapSeconds, [this](float degrees) { setRotation(degrees); })
        .setEase(platform::Ease::Linear)
        .setLoops(-1, platform::LoopType::Restart);
}

void RotateForever::stop()
{
    // Ends everything in this clock scope, not just the turn.
    clockScope().stopAll();
    setRotation(0);
}

void RotateForever::setRotation(qreal degrees)
{
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    emit rotationChanged();
}

} // namespace pavonex::feedback
