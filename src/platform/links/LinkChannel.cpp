/*
 * Passes a link between two processes over a local socket: handOver sends, listen receives. Both
 * sides must build the same name_ from the same folder text. handOver has to be tried first and
 * listen called only when it fails, because listen takes over a name already in use.
 */
#include "platform/links/LinkChannel.h"

#include "platform/links/DynamicLinks.h"
#include "platform/log/LogCategories.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace pavonex::platform {

LinkChannel::LinkChannel(QString name, QObject *parent) : QObject(parent), name_(std::move(name)) {}

LinkChannel::~LinkChannel() = default;

QString LinkChannel::nameFor(const QString &dataFolder)
{
    // The folder is hashed as spelled, so two spellings of one folder give two names; 16 hex
    // digits keep the name short.
    return QStringLiteral("pavonex-links-") +
           QString::fromLatin1(
               QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

bool LinkChannel::handOver(const QString &link, int waitMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(link.toUtf8().left(kMaxLinkBytes) + '\n');
    socket.flush();
    // The wait reports false when nothing is left to write, so an already empty buffer is checked
    // first and counts as sent.
    const bool written = socket.bytesToWrite() == 0 || socket.waitForBytesWritten(waitMs);
    socket.disconnectFromServer();
    return written;
}

bool LinkChannel::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left behind by a client that crashed: nobody answered on it (handOver failed).
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_)) {
            qCCritical(lcPlatform).noquote() << "Link channel not open:" << server_->errorString();
            return false;
        }
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                // The longest valid message is 8192 bytes plus the newline, 8193 in all; more than
                // that without a line end cannot become a valid link. A shorter partial line waits
                // for the next readyRead.
                if (socket->bytesAvailable() > kMaxLinkBytes + 1 && !socket->canReadLine()) {
                    qCWarning(lcPlatform) << "Link channel: dropped an oversized link";
                    socket->abort();
                    return;
                }
                while (socket->canReadLine()) {
                    const QString link = QString::fromUtf8(socket->readLine(kMaxLinkBytes + 2)).trimmed();
                    DynamicLinks::instance().deliver(link);
                }
            });
        }
    });
    return true;
}

} // namespace pavonex::platform
