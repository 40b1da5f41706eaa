#pragma once

// Routes "ClientRequest" calls to the handlers that feature modules register by operation code.
//
// Every call gets its hub completion (null) once routing is done, whatever happens; the real answer
// is a "RESPONSE" the handler sends through its Request. Before any handler runs:
//   - an argument that does not read as a ClientRequest, or has no OperationCode, is answered "FAILED"
//     (with its OperationCode when it has one as text);
//   - a connection that has no logged-in user is answered "FAILED";
//   - while the maintenance switch is on, every request is answered "MAINTENANCE";
//   - an operation code without handler is answered "FAILED";
//   - past the connection's request limit (GameServerOptions::requestLimit) a request is answered
//     "FAILED" (one log line per burst), and a connection that goes on past it is closed.
// A handler that throws (e.g. a DatabaseError, after its transaction rolled back) gets "FAILED" sent
// for it unless it had answered already.

#include "net/records/RecordJson.h"
#include "server/game/RateBucket.h"
#include "server/hub/HubServer.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pavonex::server {

class GameServer;

// One request being handled: who sent it, what it carries, and its answer. Copies share whether it
// was answered, so a handler may keep one and answer later.
class Request
{
public:
    Request(GameServer &server, std::int64_t userId, QString connectionId, std::string operationCode,
            std::optional<std::string> data);

    GameServer &server() const { return *m_server; }
    std::int64_t userId() const { return m_userId; }
    const QString &connectionId() const { return m_connectionId; }
    const std::string &operationCode() const { return m_operationCode; }
    const std::optional<std::string> &data() const { return m_data; } // the payload's JSON text

    // A "RESPONSE" with this request's operation code to the connection that sent it.
    void respond(std::string_view errorCode, std::optional<std::string> dataJson = std::nullopt) const;
    template <class Payload>
    void respond(std::string_view errorCode, const Payload &payload) const
    {
        respond(errorCode, std::optional<std::string>(net::writeRecord(payload)));
    }
    bool answered() const { return *m_answered; }

private:
    GameServer *m_server;
    std::int64_t m_userId;
    QString m_connectionId;
    std::string m_operationCode;
    std::optional<std::string> m_data;
    std::shared_ptr<bool> m_answered;
};

using RequestHandler = std::function<void(const Request &request)>;

class Dispatcher
{
public:
    explicit Dispatcher(GameServer &server) : m_server(server) {}

    // The handler of one operation code; a second registration replaces the first (with a log line).
    void registerHandler(std::string_view operationCode, RequestHandler handler);
    // A handler whose request carries a payload record: a `Data` that does not read as Payload (or
    // is null) is answered "FAILED" and the handler does not run.
    template <class Payload, class Handler>
    void registerHandler(std::string_view operationCode, Handler handler)
    {
        registerHandler(operationCode, [handler = std::move(handler)](const Request &request) {
            std::string error;
            const auto payload =
                request.data() ? net::readRecord<Payload>(*request.data(), &error) : std::optional<Payload>();
            if (!payload) {
                refusePayload(request, error);
                return;
            }
            handler(request, *payload);
        });
    }
    bool hasHandler(std::string_view operationCode) const;
    // A connection ended: its request limit goes.
    void forget(const QString &connectionId) { m_buckets.remove(connectionId); }

    // The hub's "ClientRequest" handler.
    void dispatch(const QString &connectionId, const std::string &argumentJson,
                  HubServer::Completion completion);

private:
    static void refusePayload(const Request &request, const std::string &error);
    void answerUnrouted(const QString &connectionId, const std::optional<std::string> &operationCode,
                        std::string_view errorCode);

    // Takes a token of the connection's bucket; false when it is empty (the request is refused).
    bool takeToken(const QString &connectionId);

    GameServer &m_server;
    std::unordered_map<std::string, RequestHandler> m_handlers;
    QHash<QString, RateBucket> m_buckets; // by connection id
};

} // namespace pavonex::server
