#pragma once

// Helpers of the game server tests: the real server in process on a free loopback port with its own
// data folder, and a client on the real hub connection that keeps every ServerMessage it receives.

#include "net/OperationCode.h"
#include "net/records/RecordJson.h"
#include "platform/hub/HubConnection.h"
#include "server/game/GameServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::server::testing {

// Spins the event loop until done() is true or timeoutMs passed; returns done().
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// A game server on 127.0.0.1 with a free port, in a temporary data folder that outlives restarts.
class ServerFixture
{
public:
    explicit ServerFixture(std::function<void(GameServerOptions &)> adjust = {});
    ~ServerFixture();

    GameServer &server() { return *m_server; }
    GameServer *operator->() { return m_server.get(); }
    QString dataDir() const { return m_dir.path(); }
    // The hub address with a query (as the client builds it, nothing percent-encoded).
    QString hubUrl(const QString &query) const;
    // Stops this server and starts a new one on the same data folder.
    void restart();

private:
    void startServer();

    QTemporaryDir m_dir;
    std::function<void(GameServerOptions &)> m_adjust;
    std::unique_ptr<GameServer> m_server;
};

// A client connection and everything the server sent it.
class GameClient
{
public:
    explicit GameClient(const QString &url);
    ~GameClient();

    // Starts and waits for the connection and its login answer (false when either does not come).
    bool logIn(int timeoutMs = 5000);
    // Starts and waits for the connection only.
    bool connect(int timeoutMs = 5000);
    bool waitClosed(int timeoutMs = 5000);

    // "ClientRequest" with an envelope; completions are counted.
    void request(std::string_view operationCode, std::optional<std::string> dataJson = std::nullopt);
    template <class Payload>
    void request(std::string_view operationCode, const Payload &payload)
    {
        request(operationCode, std::optional<std::string>(net::writeRecord(payload)));
    }
    // "ClientRequest" with any argument text.
    void requestRaw(const std::string &argumentJson);

    // The first message at or after index `from` with that operation code.
    std::optional<net::ServerMessage> waitNotify(std::string_view operationCode, std::size_t from = 0);
    std::optional<net::ServerMessage> waitResponse(std::size_t index);
    // The login answer this connection got.
    std::optional<net::ReturnTokenData> loginAnswer();

    hub::HubConnection &connection() { return *m_hub; }
    std::vector<net::ServerMessage> notifies;
    std::vector<net::ServerMessage> responses;
    std::vector<std::string> completions; // results of the "ClientRequest" calls, in order
    QStringList errors;
    bool closed = false;

private:
    std::unique_ptr<hub::HubConnection> m_hub;
};

// The user id of a login answer (0 when it has none).
std::int64_t userIdOf(const net::ReturnTokenData &answer);

struct HttpResult
{
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};
// A plain HTTP request to the server (loopback), waited for.
HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = {});

} // namespace pavonex::server::testing
