#include "match/panels/PlayerInfo.h"

#include "platform/clock/FrameClock.h"
#include "platform/vibration/Vibration.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace pavonex::match {

Q_DECLARE_LOGGING_CATEGORY(lcMatch)

namespace {

// The turn ring empties in this many equal steps over the turn.
constexpr double kRingSteps = 100;

// A clock from the server, clamped, with a log line when it was out of range.
double checkedClock(double seconds, const char *what)
{
    const double clamped = PlayerInfo::ClampedSeconds(seconds);
    if (!(clamped == seconds))
        qCWarning(lcMatch) << "a" << what << "of" << seconds << "s is out of range, counted as" << clamped;
    return clamped;
}

} // namespace

PlayerInfo::PlayerInfo(ui::UiElement *parent, const QString &name)
    : ui::UiElement(parent, name), totalTime(new ui::TextElement(this, QStringLiteral("totalTime"))),
      lastTime(new ui::TextElement(this, QStringLiteral("lastTime"))),
      turnClock(new ui::TextElement(this, QStringLiteral("turnClock"))),
      displayName(new ui::TextElement(this, QStringLiteral("displayName"))),
      loadingRoundTime(new ui::ImageElement(this, QStringLiteral("loadingRoundTime"))),
      avatar(new ui::ImageElement(this, QStringLiteral("avatar"))),
      avatarButton(new ui::ButtonElement(this, QStringLiteral("avatarButton")))
{
    lastTime->setActive(false);
    turnClock->setActive(false);
    loadingRoundTime->setActive(false);
    avatar->setSource(QStringLiteral("avatars/default"));
    totalTime->setText(TimeText(0));
}

PlayerInfo::~PlayerInfo() = default;

double PlayerInfo::ClampedSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    return std::clamp(seconds, 0.0, kMaxClockSeconds);
}

QString PlayerInfo::TimeText(double seconds)
{
    seconds = ClampedSeconds(seconds);
    const auto m = static_cast<long long>(seconds / 60);
    const auto s = static_cast<long long>(std::fmod(seconds, 60));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString PlayerInfo::SecondsText(double seconds)
{
    return QString::number(seconds, 'g', 15);
}

QString PlayerInfo::TurnClockText(double seconds)
{
    // A server's absurd turn (negative, not a number, beyond any game) still reads as a number.
    const double shown = seconds > 0 ? std::min(seconds, 1e9) : 0;
    return QStringLiteral("%1s").arg(static_cast<long long>(shown));
}

void PlayerInfo::ResetTime(double total)
{
    totalTime->setText(TimeText(checkedClock(total, "total time")));
}

void PlayerInfo::SetUserAvatarInfo(int avatarId)
{
    // An id outside 0 to `listAvatarSprite` - 1 leaves the present picture in place.
    if (avatarId >= 0 && avatarId < listAvatarSprite)
        avatar->setSource(QStringLiteral("avatars/%1").arg(avatarId));
}

void PlayerInfo::StartCountDown(double total, double turn)
{
    total = checkedClock(total, "total time");
    turn = checkedClock(turn, "turn time");
    currentTurnTime = turn;
    countDown_ = clockScope().start(CountDown(total, turn, ++starts_));
    emit countingChanged();
}

void PlayerInfo::StopCountDown()
{
    if (!countDown_)
        return;
    clockScope().stop(std::exchange(countDown_, 0));
    hideTurn();
    emit countingChanged();
}

void PlayerInfo::hideTurn()
{
    loadingRoundTime->setActive(false);
    loadingRoundTime->setFillAmount(1);
    turnClock->setActive(false);
    lastTime->setActive(false);
    lastTime->setScale(1);
    stopPulse();
}

void PlayerInfo::stopPulse()
{
    if (sequence_)
        sequence_->kill();
    sequence_.reset();
}

bool PlayerInfo::ClockStep(long long &m, long long &s)
{
    if (s < 0) {
        if (m <= 0)
            return false;
        s = 59;
        --m;
    }
    totalTime->setText(QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0')));
    return true;
}

bool PlayerInfo::RoundTimeStep(double step)
{
    if (loadingRoundTime->fillAmount() <= 0)
        return false;
    if (currentTurnTime >= 14 && currentTurnTime <= 15 && isMe) {
        currentTurnTime = 0;
        platform::Vibration::instance().Vibrate();
    }
    loadingRoundTime->setActive(true);
    // Whole steps of the ring, so its steps empty it exactly.
    loadingRoundTime->setFillAmount(
        std::max(0.0, std::round(loadingRoundTime->fillAmount() * kRingSteps - 1) / kRingSteps));
    currentTurnTime -= step;
    return true;
}

void PlayerInfo::LastTimeStep(double t)
{
    // The number is only touched while it shows: a hidden text that changes still costs a frame.
    if (t <= 9) {
        lastTime->setText(SecondsText(t));
        lastTime->setActive(true);
        if (!sequence_ || !sequence_->isActive()) {
            // A punch of the number's scale: ten decaying swings a second, again and again.
            sequence_ =
                std::make_unique<platform::TweenHandle>(clockScope()
                                                            .tween(0.f, 1.f, 1.0,
                                                                   [this](float p) {
                                                                       const double swing =
                                                                           std::sin(p * 10 * M_PI) * (1 - p);
                                                                       lastTime->setScale(1 + 1.1 * swing);
                                                                   })
                                                            .setEase(platform::Ease::Linear)
                                                            .setLoops(-1));
        }
        emit lastSecondTick(t);
    }
    turnClock->setText(TurnClockText(t));
    turnClock->setActive(true);
}

platform::Routine PlayerInfo::CountDown(double total, double turnTime, std::uint64_t start)
{
    platform::FrameClock &clock = clockScope().clock();
    // Every step is due at a time counted from here, not from the (late) wake-up of the step
    // before: the seconds stay counted from the start, and steps that fall together are done in
    // the same tick.
    const double begin = clock.timeNow();
    // Steps due within a frame of each other are done together and drawn by one frame.
    constexpr double kSameFrame = 1.0 / 60;

    total = ClampedSeconds(total);
    auto s = static_cast<long long>(std::fmod(total, 60));
    auto m = static_cast<long long>(total / 60);
    bool clockRuns = m >= 0; // the total clock; stays at 0:00 once there
    const double ringStep = turnTime / kRingSteps;
    bool ringRuns = true; // until the ring is empty
    long long ringSteps = 0;
    long long seconds = 0; // the steps of the total clock and of the turn's seconds so far
    double t = turnTime;   // the turn's seconds left
    // While the ring runs, a second is shown on the ring step nearest it (at most half a step,
    // 0.15 s of a 30 s turn, early or late): the clocks then never cost a frame of their own. The
    // turn's last second falls on the ring's last step, so the turn still ends on time.
    const auto secondDue = [&](long long n) {
        if (ringStep > 0 && ringRuns) {
            const double step = std::round(double(n) / ringStep);
            if (step <= kRingSteps)
                return step * ringStep;
        }
        return double(n);
    };

    while (true) {
        const double now = clock.timeNow();
        // At most one step of each part per tick: a late tick catches up on the ticks after it.
        if (ringRuns && begin + double(ringSteps) * ringStep <= now + kSameFrame) {
            ringRuns = RoundTimeStep(ringStep);
            ++ringSteps;
        }
        if (begin + secondDue(seconds) <= now + kSameFrame) {
            if (seconds > 0) {
                --s;
                t -= 1;
            }
            if (clockRuns)
                clockRuns = ClockStep(m, s);
            if (t <= 0 && seconds > 0) {
                // The turn ran out: the panel stops itself. A set of countdowns started before
                // the current one (two StartCountDown without a stop) stops the current one.
                const bool current = start == starts_;
                if (current)
                    countDown_ = 0;
                hideTurn();
                StopCountDown();
                if (current)
                    emit countingChanged();
                co_return;
            }
            LastTimeStep(t);
            ++seconds;
        }
        double next = begin + secondDue(seconds);
        if (ringRuns)
            next = std::min(next, begin + double(ringSteps) * ringStep);
        co_await clock.wait(next - clock.timeNow());
    }
}

} // namespace pavonex::match
