/*
 * Runs the server binary as a child process and talks to it over HTTP. start() collects the
 * child's output in m_output and takes the base URL from its listening line; the URL builders and
 * control() prefix their paths with it, so they need a successful start() first. terminate() and
 * kill() just request the end, and waitExit() then waits for it.
 */
#include "process_Support.h"

#include <QRegularExpression>

namespace pavonex::server::testing {

bool ServerProcess::start(const QString &dataDir, const QStringList &extraArgs)
{
    m_output.clear();
    m_baseUrl.clear();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    // extraArgs come last, so a --port given there follows the default 0.
    m_process.start(QStringLiteral(PAVONEX_SERVER_BINARY),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                dataDir, QStringLiteral("--control"), QStringLiteral("--manual-clock"),
                                QStringLiteral("--bot-wait"), QStringLiteral("0")} +
                        extraArgs);
    // The trailing /main is part of the pattern so that a port number cut off between two reads
    // does not match yet.
    static const QRegularExpression listening(QStringLiteral("listening on (http://[0-9.]+:[0-9]+)/main"));
    QRegularExpressionMatch found;
    // An early exit of the child ends the wait too, so a failed start need not take the full 20
    // seconds.
    waitUntil(
        [&] {
            found = listening.match(QString::fromUtf8(m_output));
            return found.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        20000);
    if (!found.hasMatch())
        return false;
    m_baseUrl = found.captured(1);
    return true;
}

ServerProcess::~ServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ServerProcess::guestUrl() const
{
    return hubUrl(QStringLiteral("anon=anon&code=&version=9"));
}

QString ServerProcess::tokenUrl(const std::string &token) const
{
    return hubUrl(QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(token)));
}

HttpResult ServerProcess::control(const QByteArray &method, const QString &pathAndQuery,
                                  const QByteArray &body)
{
    return httpRequest(method, m_baseUrl + pathAndQuery, body);
}

bool ServerProcess::advanceClock(std::chrono::milliseconds step)
{
    return control("POST", QStringLiteral("/control-match/clock?advance=%1").arg(step.count())).status == 200;
}

void ServerProcess::terminate()
{
    m_process.terminate();
}

void ServerProcess::kill()
{
    m_process.kill();
}

int ServerProcess::waitExit(int timeoutMs)
{
    waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

} // namespace pavonex::server::testing
