#pragma once

// Hands dynamic links from a second launch of the client to the one already running, as a phone
// delivers a link to the open app: the first client listens on a local socket named after the
// user's data folder; a later one connects, writes its link (one line of UTF-8) and quits.

#include <QObject>
#include <QString>

class QLocalServer;

namespace pavonex::platform {

class LinkChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxLinkBytes = 8192;

    // name: the socket's name (see nameFor).
    explicit LinkChannel(QString name, QObject *parent = nullptr);
    ~LinkChannel() override;

    // A socket name for a data folder: the same folder, the same running client.
    static QString nameFor(const QString &dataFolder);

    // Sends the link to a running client; false when none answers.
    bool handOver(const QString &link, int waitMs = 1000) const;

    // Starts listening; every link received goes to DynamicLinks::instance().deliver().
    bool listen();

private:
    QString name_;
    QLocalServer *server_ = nullptr;
};

} // namespace pavonex::platform
