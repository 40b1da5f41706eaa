/*
 * Turns log lines arriving on any thread into change signals on the console's own thread. start
 * registers a listener with LogSink and stop removes it; the lines themselves stay in the sink and
 * are read from there.
 */
#include "platform/log/DebugConsole.h"

#include "platform/log/LogSink.h"

#include <QMetaObject>
#include <QPointer>

namespace pavonex::platform {

DebugConsole::DebugConsole(QObject *parent) : QObject(parent) {}

DebugConsole::~DebugConsole()
{
    stop();
}

DebugConsole &DebugConsole::instance()
{
    static DebugConsole console;
    return console;
}

void DebugConsole::start()
{
    if (running_)
        return;
    LogSink::install();
    running_ = true;
    // Lines may come from any thread; the view hears of them once per turn of the event loop.
    auto pending = pending_;
    QPointer<DebugConsole> self(this);
    listener_ = LogSink::addListener([pending, self](const QString &) {
        // The first line posts one event and later lines find the flag set, so a burst of 500
        // lines before the event runs causes one signal.
        if (pending->exchange(true))
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [pending, self] {
                // Cleared before the signal, so a line logged while the view is reading posts a
                // new event and is not missed.
                pending->store(false);
                if (self)
                    emit self->linesChanged();
            },
            Qt::QueuedConnection);
    });
    emit runningChanged();
    emit linesChanged();
}

void DebugConsole::stop()
{
    if (!running_)
        return;
    LogSink::removeListener(listener_);
    listener_ = 0;
    running_ = false;
    emit runningChanged();
}

QStringList DebugConsole::lines() const
{
    return LogSink::lines();
}

} // namespace pavonex::platform
