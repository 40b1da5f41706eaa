#pragma once

// A player panel of the match screen: name, avatar, the total time left and, while that player is
// to move, three countdowns on the frame clock: the total clock (one step a second), a ring that
// drains over the turn time (100 steps) and the last nine seconds of the turn as a pulsing number.
// The three run as one routine on one timeline counted from the turn's start, so a second and a
// ring step that fall together are drawn in one frame, and the steps do not drift apart with the
// lateness of each wake-up.
// Beside the total, the seconds left for this move are shown as a number for the whole turn, so
// the limit of a move is in sight long before its last seconds.
// The server owns the real clocks; the panel only counts between two of its clock messages.

#include "platform/ui/Elements.h"

#include <cstdint>
#include <memory>

// Kept out of the moc's sight: it cannot read the coroutine headers.
namespace pavonex::platform {
class Routine;
class TweenHandle;
} // namespace pavonex::platform

namespace pavonex::match {

class PlayerInfo : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *totalTime MEMBER totalTime CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *lastTime MEMBER lastTime CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *turnClock MEMBER turnClock CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *loadingRoundTime MEMBER loadingRoundTime CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *avatar MEMBER avatar CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *avatarButton MEMBER avatarButton CONSTANT)
    Q_PROPERTY(bool counting READ isCounting NOTIFY countingChanged)
public:
    static constexpr int kAvatarCount = 16;

    PlayerInfo(ui::UiElement *parent, const QString &name);
    ~PlayerInfo() override;

    // The longest clock a panel counts or shows. The server's clocks are outside values: one past
    // this, below zero or not a number is clamped into 0..kMaxClockSeconds (NaN to 0) with a log
    // line, so no conversion to whole minutes and seconds can overflow.
    static constexpr double kMaxClockSeconds = 7 * 24 * 3600;
    static double ClampedSeconds(double seconds);

    // "m:ss", both truncated toward zero, of the clamped seconds.
    static QString TimeText(double seconds);
    // The turn seconds as a plain number in its shortest form ("9", "8.5").
    static QString SecondsText(double seconds);
    // The seconds left for a move, whole ones truncated toward zero, with their unit ("28s").
    static QString TurnClockText(double seconds);

    void ResetTime(double total);
    void SetUserAvatarInfo(int avatarId);
    void StartCountDown(double total, double turn);
    void StopCountDown();
    bool isCounting() const { return countDown_ != 0; }

    ui::TextElement *const totalTime;
    ui::TextElement *const lastTime;
    ui::TextElement *const turnClock; // the seconds left for this move, shown while counting
    ui::TextElement *const displayName;
    ui::ImageElement *const loadingRoundTime;
    ui::ImageElement *const avatar;
    ui::ButtonElement *const avatarButton;

    int listAvatarSprite = kAvatarCount; // number of avatar pictures
    bool isMe = true;
    double currentTurnTime = 0;

signals:
    void countingChanged();
    // The last seconds of a turn began (the low-time tick of the sound layer listens).
    void lastSecondTick(double secondsLeft);

private:
    // The total clock, the ring and the turn's seconds of one StartCountDown, as one routine.
    platform::Routine CountDown(double total, double turnTime, std::uint64_t start);
    // One step of each part; the step functions return false once their part has ended.
    bool ClockStep(long long &m, long long &s);
    bool RoundTimeStep(double step);
    void LastTimeStep(double t);
    // Hides the ring and the turn's numbers and ends the pulse.
    void hideTurn();
    void stopPulse();

    std::uint64_t countDown_ = 0; // the running routine, 0 when idle
    std::uint64_t starts_ = 0;    // StartCountDown calls so far: tells the current routine apart
    std::unique_ptr<platform::TweenHandle> sequence_; // the pulse
};

} // namespace pavonex::match
