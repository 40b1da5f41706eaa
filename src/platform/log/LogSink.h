#pragma once

// Where every log line goes: a Qt message handler that writes each line to stderr and keeps the
// last lines in memory, for the in-app debug console and for tests that search the whole log
// output (for instance for credentials that must never be logged).
//
// Levels: debug (qCDebug, qCInfo) and error (qCWarning, qCCritical, qCFatal). A line reads
// "D pavonex.net: text" or "E pavonex.net: text".

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace pavonex::platform {

enum class LogLevel { Any, Debug, Error };

class LogSink
{
public:
    static constexpr int kDefaultCapacity = 20000;

    // Installs the message handler once; later calls only change the capacity.
    static void install(int capacity = kDefaultCapacity);
    static bool installed();

    static void setEchoToStderr(bool echo);

    // The kept lines, oldest first.
    static QStringList lines();
    // Count of lines ever written; a mark for linesSince().
    static std::uint64_t sequence();
    // The kept lines written after the mark.
    static QStringList linesSince(std::uint64_t mark);
    // True when a kept line of that level written after the mark contains the text.
    static bool containsSince(std::uint64_t mark, const QString &text, LogLevel level = LogLevel::Any);

    // Listeners are called for every line, on the thread that logged it.
    using Listener = std::function<void(const QString &line)>;
    static int addListener(Listener listener);
    static void removeListener(int id);

    // Formats one line as the sink keeps it (used by the handler; public for tests).
    static QString formatLine(QtMsgType type, const char *category, const QString &message);
};

} // namespace pavonex::platform
