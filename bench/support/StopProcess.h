#pragma once

// Shared by the benchmarks that start programs of their own.

#include <QProcess>

namespace pavonex::bench {

// Asks a started program to end (SIGTERM), and kills it when it has not within five seconds.
inline void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace pavonex::bench
