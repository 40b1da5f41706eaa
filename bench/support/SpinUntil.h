#pragma once

// Shared by the benchmarks that drive processes from an event loop.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace pavonex::bench {

// Runs the event loop until done() or the deadline, looking every `every` (sleeping in between, so an
// in-process server's CPU figure is its own).
inline bool spinUntil(const std::function<bool()> &done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds every = std::chrono::milliseconds(20))
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(every);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace pavonex::bench
