#include "match/panels/PlayerInfo.h"

#include "platform/clock/FrameClock.h"
#include "platform/vibration/Vibration.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace pavonex::match {

Q_DECLARE_LOGGING_CATEGORY(lcMatch)

namespace {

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
    if (avatarId >= 0 && avatarId < listAvatarSprite)
        avatar->setSource(QStringLiteral("avatars/%1").arg(avatarId));
}

void PlayerInfo::StartCountDown(double total, double turn)
{
    total = checkedClock(total, "total time");
    turn = checkedClock(turn, "turn time");
    currentTurnTime = turn;
    platform::ClockScope &scope = clockScope();
    coTotal_ = scope.start(CountDownClock(total));
    coTurn_ = scope.start(CountDownRoundTime(turn));
    coLastTime_ = scope.start(CountDownLastTime(turn));
    emit countingChanged();
}

void PlayerInfo::StopCountDown()
{
    platform::ClockScope &scope = clockScope();
    const bool was = isCounting();
    if (coTotal_) {
        scope.stop(std::exchange(coTotal_, 0));
    }
    if (coTurn_) {
        scope.stop(std::exchange(coTurn_, 0));
        loadingRoundTime->setActive(false);
        loadingRoundTime->setFillAmount(1);
    }
    if (coLastTime_) {
        scope.stop(std::exchange(coLastTime_, 0));
        turnClock->setActive(false);
        lastTime->setActive(false);
        lastTime->setScale(1);
        stopPulse();
    }
    if (was)
        emit countingChanged();
}

void PlayerInfo::stopPulse()
{
    if (sequence_)
        sequence_->kill();
    sequence_.reset();
}

platform::Routine PlayerInfo::CountDownClock(double seconds)
{
    platform::FrameClock &clock = clockScope().clock();
    seconds = ClampedSeconds(seconds);
    auto s = static_cast<long long>(std::fmod(seconds, 60));
    auto m = static_cast<long long>(seconds / 60);
    if (m < 0)
        co_return;
    while (true) {
        if (s < 0) {
            if (m <= 0)
                co_return;
            s = 59;
            --m;
        }
        totalTime->setText(QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0')));
        co_await clock.wait(1);
        --s;
    }
}

platform::Routine PlayerInfo::CountDownRoundTime(double turnTime)
{
    platform::FrameClock &clock = clockScope().clock();
    const double step = turnTime / 100;
    while (loadingRoundTime->fillAmount() > 0) {
        if (currentTurnTime >= 14 && currentTurnTime <= 15 && isMe) {
            currentTurnTime = 0;
            platform::Vibration::instance().Vibrate();
        }
        loadingRoundTime->setActive(true);
        // Whole hundredths, so 100 steps empty the ring exactly.
        loadingRoundTime->setFillAmount(
            std::max(0.0, std::round(loadingRoundTime->fillAmount() * 100 - 1) / 100));
        currentTurnTime -= step;
        co_await clock.wait(step);
    }
}

platform::Routine PlayerInfo::CountDownLastTime(double turnTime)
{
    platform::FrameClock &clock = clockScope().clock();
    double t = turnTime;
    if (t < 0)
        co_return;
    while (true) {
        if (t <= 9) {
            lastTime->setActive(true);
            if (!sequence_ || !sequence_->isActive()) {
                // A punch of the number's scale: ten decaying swings a second, again and again.
                sequence_ = std::make_unique<platform::TweenHandle>(
                    clockScope()
                        .tween(0.f, 1.f, 1.0,
                               [this](float p) {
                                   const double swing = std::sin(p * 10 * M_PI) * (1 - p);
                                   lastTime->setScale(1 + 1.1 * swing);
                               })
                        .setEase(platform::Ease::Linear)
                        .setLoops(-1));
            }
            emit lastSecondTick(t);
        }
        lastTime->setText(SecondsText(t));
        turnClock->setText(TurnClockText(t));
        turnClock->setActive(true);
        co_await clock.wait(1);
        t -= 1;
        if (t <= 0) {
            // The turn ran out: this routine ends here, the two others are stopped.
            coLastTime_ = 0;
            turnClock->setActive(false);
            lastTime->setActive(false);
            lastTime->setScale(1);
            stopPulse();
            StopCountDown();
            co_return;
        }
    }
}

} // namespace pavonex::match
