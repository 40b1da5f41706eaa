#pragma once

// The pushing end of the throughput benchmark: a hub endpoint that negotiates, takes the
// WebSocket upgrade and the handshake, and then writes a prepared run of NOTIFY invocations, one
// record per WebSocket message, as fast as the socket takes them. It answers every "ClientRequest"
// call that carries an id with its own argument, in between the pushes. Every client gets the
// same bytes, so what differs between two runs is only the client that reads them.
//
// The HTTP and WebSocket layers are written by hand here (with the shared hub codec for the
// records) because the point is a server that is never the bottleneck: the frames are built once
// and written in large frame-aligned blocks.

#include "platform/hub/HubProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

namespace pavonex::bench {

// count frames, each one text message holding one NOTIFY record.
struct PushFrames
{
    // The argument of push n is argument(n).
    PushFrames(int count, const std::function<std::string(int seq)> &argument);
    // Pushes of about recordSize bytes whose argument is
    // {"OperationCode":…,"Data":"{\"Seq\":n,\"Board\":…}","ErrorCode":…} with n = 0, 1, …
    PushFrames(int count, int recordSize);

    QByteArray bytes;              // all frames back to back
    std::vector<qsizetype> starts; // where frame i starts; starts.back() == bytes.size()
    int recordBytes = 0;           // size of the first record, separator included
};

class PushServer : public QObject
{
    Q_OBJECT
public:
    explicit PushServer(std::shared_ptr<const PushFrames> frames, QObject *parent = nullptr);
    ~PushServer() override;

    bool listen();
    quint16 port() const { return m_tcp.serverPort(); }

private:
    class Peer;
    void onNewConnection();

    std::shared_ptr<const PushFrames> m_frames;
    QTcpServer m_tcp;
    int m_connections = 0;
};

} // namespace pavonex::bench
