/*
 * Runs callbacks after a delay, either on Qt's event loop or on a time moved by hand. Both clocks
 * take a timer off their books before its callback runs, so the callback may schedule again or
 * cancel its own id without harm.
 */
#include "server/match/MatchClock.h"

#include <QTimer>

namespace pavonex::server {

RealMatchClock::RealMatchClock(QObject *parent) : QObject(parent)
{
    m_elapsed.start();
}

RealMatchClock::~RealMatchClock()
{
    for (QTimer *timer : std::as_const(m_timers))
        delete timer;
}

MatchClock::Milliseconds RealMatchClock::now() const
{
    return Milliseconds(m_elapsed.elapsed());
}

MatchClock::TimerId RealMatchClock::schedule(Milliseconds delay, Callback callback)
{
    const TimerId id = m_nextId++;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)]() {
        QTimer *fired = m_timers.take(id);
        // The timer is still emitting its signal here, so deleting it directly would destroy it
        // under its own call; deleteLater waits for the event loop.
        if (!fired)
            return;
        fired->deleteLater();
        callback();
    });
    m_timers.insert(id, timer);
    timer->start(int(std::max<std::int64_t>(0, delay.count())));
    return id;
}

void RealMatchClock::cancel(TimerId id)
{
    if (QTimer *timer = m_timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

MatchClock::TimerId ManualMatchClock::schedule(Milliseconds delay, Callback callback)
{
    const TimerId id = m_nextId++;
    const Milliseconds due = m_now + std::max(delay, Milliseconds(0));
    m_timers.emplace(std::make_pair(due, id), std::move(callback));
    m_dueOf.insert(id, due);
    return id;
}

void ManualMatchClock::cancel(TimerId id)
{
    const auto due = m_dueOf.find(id);
    if (due == m_dueOf.end())
        return;
    m_timers.erase(std::make_pair(due.value(), id));
    m_dueOf.erase(due);
}

void ManualMatchClock::advance(Milliseconds step)
{
    const Milliseconds target = m_now + std::max(step, Milliseconds(0));
    // Looks up the earliest timer afresh each round, because a callback may add or cancel some.
    // Advancing 250 from 0 with a timer at 100 that schedules 50 more runs both, at 100 and 150,
    // then ends at 250.
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto first = m_timers.begin();
        m_now = std::max(m_now, first->first.first);
        Callback callback = std::move(first->second);
        m_dueOf.remove(first->first.second);
        m_timers.erase(first);
        callback();
    }
    m_now = target;
}

} // namespace pavonex::server
