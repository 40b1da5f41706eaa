/*
 * Receives Qt's messages through handleMessage, formats them and keeps the newest ones in a
 * bounded queue. One mutex guards the shared state, and the running count of written lines lets
 * callers mark a moment and later ask what was logged since. Listeners get each line after the
 * lock is released.
 */
#include "platform/log/LogSink.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <deque>
#include <map>

namespace pavonex::platform {

namespace {

// Log lines may come from Qt's own threads; the sink is the one place that locks.
struct SinkState
{
    QMutex mutex;
    std::deque<QString> lines;
    int capacity = LogSink::kDefaultCapacity;
    std::uint64_t written = 0;
    bool installed = false;
    bool echo = true;
    std::map<int, LogSink::Listener> listeners;
    int nextListener = 1;
};

SinkState &state()
{
    static SinkState instance;
    return instance;
}

void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QString line = LogSink::formatLine(type, context.category, message);
    SinkState &s = state();
    std::map<int, LogSink::Listener> listeners;
    bool echo;
    {
        QMutexLocker lock(&s.mutex);
        s.lines.push_back(line);
        while (int(s.lines.size()) > s.capacity)
            s.lines.pop_front();
        ++s.written;
        // Copied so that listeners run without the mutex: one that calls lines() would otherwise
        // deadlock. The price is that a listener removed at this moment on another thread may
        // still receive this line.
        listeners = s.listeners;
        echo = s.echo;
    }
    if (echo) {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
    for (const auto &[id, listener] : listeners)
        listener(line);
    // Comes last, so the fatal line has already been kept, echoed and passed to the listeners.
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void LogSink::install(int capacity)
{
    SinkState &s = state();
    bool first = false;
    {
        QMutexLocker lock(&s.mutex);
        // At least one line is kept, even for a zero or negative capacity. A smaller capacity
        // takes effect when the next line arrives.
        s.capacity = std::max(1, capacity);
        first = !s.installed;
        s.installed = true;
    }
    if (first)
        qInstallMessageHandler(handleMessage);
}

bool LogSink::installed()
{
    QMutexLocker lock(&state().mutex);
    return state().installed;
}

void LogSink::setEchoToStderr(bool echo)
{
    QMutexLocker lock(&state().mutex);
    state().echo = echo;
}

QStringList LogSink::lines()
{
    QMutexLocker lock(&state().mutex);
    return QStringList(state().lines.begin(), state().lines.end());
}

std::uint64_t LogSink::sequence()
{
    QMutexLocker lock(&state().mutex);
    return state().written;
}

QStringList LogSink::linesSince(std::uint64_t mark)
{
    SinkState &s = state();
    QMutexLocker lock(&s.mutex);
    const std::uint64_t kept = s.lines.size();
    const std::uint64_t firstKept = s.written - kept;
    // Turns the mark into an index in the queue. With 25000 written and 20000 kept, firstKept is
    // 5000: mark 24998 gives index 19998 and so the last two lines, while mark 100 gives 0, since
    // the lines before 5000 are gone.
    const std::uint64_t from = mark > firstKept ? mark - firstKept : 0;
    QStringList result;
    for (std::uint64_t i = from; i < kept; ++i)
        result.append(s.lines[i]);
    return result;
}

bool LogSink::containsSince(std::uint64_t mark, const QString &text, LogLevel level)
{
    const QStringList lines = linesSince(mark);
    const QString prefix = level == LogLevel::Error ? QStringLiteral("E ") : QStringLiteral("D ");
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return (level == LogLevel::Any || line.startsWith(prefix)) && line.contains(text);
    });
}

int LogSink::addListener(Listener listener)
{
    QMutexLocker lock(&state().mutex);
    // Ids start at 1, which leaves 0 free to mean no listener, as DebugConsole uses it.
    const int id = state().nextListener++;
    state().listeners.emplace(id, std::move(listener));
    return id;
}

void LogSink::removeListener(int id)
{
    QMutexLocker lock(&state().mutex);
    state().listeners.erase(id);
}

QString LogSink::formatLine(QtMsgType type, const char *category, const QString &message)
{
    const bool error = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    // A null or empty category becomes "default", so a line always has a name between its level
    // letter and the colon.
    const QString name = category && *category ? QString::fromUtf8(category) : QStringLiteral("default");
    return (error ? QStringLiteral("E ") : QStringLiteral("D ")) + name + QStringLiteral(": ") + message;
}

} // namespace pavonex::platform
