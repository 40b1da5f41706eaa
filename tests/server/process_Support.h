#pragma once

// The real pavonex-server as a process of its own, for what only a process shows: its stop signals,
// its exit code, and a kill -9 in the middle of its work. It runs with the control surface and match
// clocks that move only when the test says so (POST /control-match/clock), so nothing waits in real
// time.

#include "game_Support.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace pavonex::server::testing {

class ServerProcess
{
public:
    // Starts the server on a free port with its data in dataDir; false when it did not come up.
    bool start(const QString &dataDir, const QStringList &extraArgs = {});
    ~ServerProcess();

    QString baseUrl() const { return m_baseUrl; } // http://127.0.0.1:PORT
    QString hubUrl(const QString &query) const { return m_baseUrl + QStringLiteral("/main?") + query; }
    QString guestUrl() const;
    QString tokenUrl(const std::string &token) const;

    HttpResult control(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {});
    // Moves the match clocks on.
    bool advanceClock(std::chrono::milliseconds step);

    void terminate(); // SIGTERM
    void kill();      // SIGKILL
    // Waits for the process to end; its exit code, or -1 when it crashed or did not end.
    int waitExit(int timeoutMs = 10000);
    QString output() const { return QString::fromUtf8(m_output); } // what it wrote so far

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_baseUrl;
};

} // namespace pavonex::server::testing
