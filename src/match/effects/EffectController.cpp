/*
 * Plays a match effect chosen by number: the table gives its name and length, and the child
 * element of that name is shown until a clock timer hides it. ShowEffect hides the children before
 * it starts the new one, and records the name. The controller registers itself on construction,
 * and Instance() returns the latest one, or null once that is destroyed.
 */
#include "match/effects/EffectController.h"

#include "platform/clock/FrameClock.h"

#include <QPointer>

namespace pavonex::match {

namespace {

QPointer<EffectController> liveController;

struct Entry
{
    const char *trigger;
    double length; // seconds on screen
};
// Index = effect number.
constexpr Entry kEffects[] = {
    {"batdau", 1.6}, {"chieutuong", 1.2}, {"anquan", 0.9},  {"hoa", 2.4},
    {"thang", 2.4},  {"thua", 2.4},       {"sansang", 1.2},
};

} // namespace

AnimatedEffect::AnimatedEffect(ui::UiElement *parent, const QString &name, double length)
    : ui::UiElement(parent, name), length_(length)
{
    setActive(false);
}

void AnimatedEffect::StartAnimation()
{
    platform::ClockScope &scope = clockScope();
    // A restart drops the old timer, which would otherwise end the new run early: a 1.2 s effect
    // restarted after 1 s would vanish 0.2 s later.
    if (completion_)
        scope.cancelTimer(completion_);
    setActive(true);
    ++plays_;
    emit started();
    completion_ = scope.after(length_, [this] {
        // Cleared and hidden before the signal, so a listener may start the effect again from
        // completed() without its new timer or visibility being undone.
        completion_ = 0;
        setActive(false);
        emit completed();
    });
}

EffectController::EffectController(ui::UiElement *parent) : ui::UiElement(parent, QStringLiteral("effects"))
{
    liveController = this;
    for (const Entry &entry : kEffects)
        new AnimatedEffect(this, QString::fromLatin1(entry.trigger), entry.length);
}

EffectController *EffectController::Instance()
{
    return liveController.data();
}

QString EffectController::TriggerOf(int chessEffect)
{
    if (chessEffect < 0 || chessEffect >= int(std::size(kEffects)))
        return {};
    return QString::fromLatin1(kEffects[chessEffect].trigger);
}

AnimatedEffect *EffectController::effect(const QString &trigger) const
{
    for (ui::UiElement *child : childElements()) {
        if (child->objectName() == trigger)
            return qobject_cast<AnimatedEffect *>(child);
    }
    return nullptr;
}

void EffectController::ShowEffect(int chessEffect)
{
    const QString trigger = TriggerOf(chessEffect);
    // An unknown number, such as -1 or 7, leaves the effect on screen untouched.
    if (trigger.isEmpty())
        return;
    // One effect at a time: a new one replaces the one on screen.
    for (ui::UiElement *child : childElements())
        child->setActive(false);
    lastTrigger_ = trigger;
    history_.append(trigger);
    if (AnimatedEffect *animation = effect(trigger))
        animation->StartAnimation();
    emit triggered(trigger);
}

} // namespace pavonex::match
