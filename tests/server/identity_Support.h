#pragma once

// Helpers of the identity API tests: signed requests as the client makes them, and plain HTTP
// requests sent from a chosen loopback address, so that a test can be several peers at once.

#include "game_Support.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

class QTcpSocket;

namespace pavonex::server::testing {

// The partner key of the server's defaults.
inline const QString kPartnerKey = QStringLiteral("pavonexlocal");

// One signed request: its fields in signing order, then partner, timestamp and token.
struct Signed
{
    QList<std::pair<QString, QString>> fields;
    QString partner = QStringLiteral("8");
    QString timestamp = QStringLiteral("7");
    QString key = kPartnerKey; // the key the token is made with
    bool dropToken = false;    // no token at all
    QString fieldNotSigned;    // a field sent with this value instead of the signed one

    QString query() const;
};

// A login and a registration with the MD5 digest of the password, as the client signs them.
Signed signedLogin(const QString &name, const QString &password);
Signed signedRegistration(const QString &name, const QString &password);

// error_code of an identity answer (-1 when it is not one).
int answerCode(const QByteArray &body);

// A GET on the server's port from a loopback address of its own (127.0.0.2 is another peer than
// 127.0.0.1), started at once; the answer is read as it comes.
class PeerRequest
{
public:
    PeerRequest(const QString &from, quint16 port, const QString &pathAndQuery);
    ~PeerRequest();

    bool wait(int timeoutMs = 10000); // until the answer is complete
    bool finished() const { return m_finished; }
    QByteArray body() const; // after the head
    void abort();            // the client goes away before its answer

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_finished = false;
};

// A signed identity request from a peer, waited for; its error_code.
int identityCall(const QString &from, quint16 port, const char *route, const Signed &request);

} // namespace pavonex::server::testing
