#pragma once

// The one source of time for matches: clocks, turn deadlines, the wait before a bot joins, bot
// thinking time, cooldowns. The server runs on the QTimer-based clock; tests drive a manual one by
// hand, so no test waits for a match clock in real time.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace pavonex::server {

class MatchClock
{
public:
    using Milliseconds = std::chrono::milliseconds;
    using TimerId = std::uint64_t; // 0 is never a timer
    using Callback = std::function<void()>;

    virtual ~MatchClock() = default;

    // Time since some fixed start of this clock.
    virtual Milliseconds now() const = 0;
    // Runs callback once, delay from now (0: as soon as the current work is done, never inside this
    // call). Timers due at the same moment run in the order they were scheduled.
    virtual TimerId schedule(Milliseconds delay, Callback callback) = 0;
    // Forgets a timer that has not run yet; nothing happens for one that ran or was cancelled.
    virtual void cancel(TimerId id) = 0;
};

// Real time: a steady clock and one single-shot QTimer per scheduled callback.
class RealMatchClock : public QObject, public MatchClock
{
public:
    explicit RealMatchClock(QObject *parent = nullptr);
    ~RealMatchClock() override;

    Milliseconds now() const override;
    TimerId schedule(Milliseconds delay, Callback callback) override;
    void cancel(TimerId id) override;

private:
    QElapsedTimer m_elapsed;
    TimerId m_nextId = 1;
    QHash<TimerId, QTimer *> m_timers;
};

// Time that moves only when a test says so.
class ManualMatchClock : public MatchClock
{
public:
    Milliseconds now() const override { return m_now; }
    TimerId schedule(Milliseconds delay, Callback callback) override;
    void cancel(TimerId id) override;

    // Moves time forward by step, running every timer that falls due on the way at its own moment
    // (now() tells that moment while it runs), timers scheduled meanwhile included.
    void advance(Milliseconds step);
    // Runs what is due now (timers of delay 0).
    void runDue() { advance(Milliseconds(0)); }
    std::size_t pendingTimers() const { return m_timers.size(); }

private:
    Milliseconds m_now{0};
    TimerId m_nextId = 1;
    // By (due time, id): the id keeps the order of scheduling among equal due times.
    std::map<std::pair<Milliseconds, TimerId>, Callback> m_timers;
    QHash<TimerId, Milliseconds> m_dueOf;
};

} // namespace pavonex::server
