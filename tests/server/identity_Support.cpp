#include "identity_Support.h"

#include "services/format/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pavonex::server::testing {

QString Signed::query() const
{
    QString signedText;
    QUrlQuery q;
    for (const auto &[name, value] : fields) {
        signedText += value;
        q.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    if (!fieldNotSigned.isEmpty()) {
        q.removeQueryItem(fields.front().first);
        q.addQueryItem(fields.front().first, fieldNotSigned);
    }
    q.addQueryItem(QStringLiteral("partner"), partner);
    q.addQueryItem(QStringLiteral("timestamp"), timestamp);
    if (!dropToken)
        q.addQueryItem(QStringLiteral("token"),
                       format::Utils::CreateMD5(signedText + partner + timestamp + key));
    return q.toString(QUrl::FullyEncoded);
}

Signed signedLogin(const QString &name, const QString &password)
{
    return Signed{{{QStringLiteral("username"), name},
                   {QStringLiteral("password"), format::Utils::CreateMD5(password)}}};
}

Signed signedRegistration(const QString &name, const QString &password)
{
    const QString digest = format::Utils::CreateMD5(password);
    return Signed{{{QStringLiteral("username"), name},
                   {QStringLiteral("password"), digest},
                   {QStringLiteral("confirm_password"), digest}}};
}

int answerCode(const QByteArray &body)
{
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    return answer.value(QStringLiteral("error_code")).toInt(-1);
}

PeerRequest::PeerRequest(const QString &from, quint16 port, const QString &pathAndQuery)
    : m_socket(std::make_unique<QTcpSocket>())
{
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] { m_received += m_socket->readAll(); });
    QObject::connect(m_socket.get(), &QTcpSocket::disconnected, [this] {
        m_received += m_socket->readAll();
        m_finished = true;
    });
    EXPECT_TRUE(m_socket->bind(QHostAddress(from))) << from.toStdString();
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    m_socket->write("GET " + pathAndQuery.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

PeerRequest::~PeerRequest() = default;

bool PeerRequest::wait(int timeoutMs)
{
    return waitUntil([this] { return m_finished; }, timeoutMs);
}

QByteArray PeerRequest::body() const
{
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : m_received.mid(end + 4);
}

void PeerRequest::abort()
{
    m_socket->abort();
}

int identityCall(const QString &from, quint16 port, const char *route, const Signed &request)
{
    PeerRequest call(from, port,
                     QStringLiteral("/api/api_game/") + QLatin1String(route) + QLatin1Char('?') +
                         request.query());
    EXPECT_TRUE(call.wait()) << "no answer from the identity API";
    return answerCode(call.body());
}

} // namespace pavonex::server::testing
