/*
 * Carries one client call from the hub to the handler registered for its operation code, and sends
 * an answer itself when the call is turned away earlier. dispatch() runs the checks in a fixed
 * order: request limit, readable envelope, logged-in user, maintenance, known code. Refusals
 * before that point go through answerUnrouted(), as no Request exists yet; afterwards answers go
 * through Request::respond(). The flag behind m_answered links the two sides, telling dispatch()
 * after a throw whether an answer is still owed.
 */
#include "server/game/Dispatcher.h"

#include "net/OperationCode.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"

#include <simdjson.h>

namespace pavonex::server {

Request::Request(GameServer &server, std::int64_t userId, QString connectionId, std::string operationCode,
                 std::optional<std::string> data)
    : m_server(&server), m_userId(userId), m_connectionId(std::move(connectionId)),
      m_operationCode(std::move(operationCode)), m_data(std::move(data)),
      m_answered(std::make_shared<bool>(false))
{}

namespace {

// The OperationCode of an argument that is not a whole ClientRequest (e.g. a number where a text is
// due), so that the failure reaches the handler of that operation on the client.
std::optional<std::string> salvageOperationCode(const std::string &argumentJson)
{
    // The parser keeps its buffers between calls on a thread. What it returns points into them and
    // is valid only until the next parse.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::string_view code;
    // The || stops before root is read when the text does not parse. A root that is no object, or
    // a code such as 7, ends in an error here and gives nullopt.
    if (parser.parse(argumentJson).get(root) != simdjson::SUCCESS ||
        root["OperationCode"].get_string().get(code) != simdjson::SUCCESS)
        return std::nullopt;
    // Copied out because the view refers to the parser's memory.
    return std::string(code);
}

} // namespace

void Request::respond(std::string_view errorCode, std::optional<std::string> dataJson) const
{
    *m_answered = true;
    m_server->respondToConnection(m_connectionId, m_operationCode, errorCode, std::move(dataJson));
}

void Dispatcher::registerHandler(std::string_view operationCode, RequestHandler handler)
{
    const auto [it, inserted] = m_handlers.insert_or_assign(std::string(operationCode), std::move(handler));
    if (!inserted)
        qCWarning(lcServer).noquote() << "handler of" << QString::fromStdString(it->first) << "replaced";
}

bool Dispatcher::hasHandler(std::string_view operationCode) const
{
    return m_handlers.contains(std::string(operationCode));
}

void Dispatcher::refusePayload(const Request &request, const std::string &error)
{
    // An empty error means the request had no Data: registerHandler's wrapper then never calls
    // readRecord, which would have filled it.
    qCWarning(lcServer).noquote() << "request" << QString::fromStdString(request.operationCode()) << "of user"
                                  << request.userId() << "refused: its payload does not read:"
                                  << QString::fromStdString(error.empty() ? "no Data" : error);
    request.respond(net::ResultCode::FAILED);
}

void Dispatcher::answerUnrouted(const QString &connectionId, const std::optional<std::string> &operationCode,
                                std::string_view errorCode)
{
    net::ServerMessage answer;
    answer.OperationCode = operationCode;
    answer.ErrorCode = std::string(errorCode);
    m_server.hub().sendResponse(connectionId, net::writeRecord(answer));
}

bool Dispatcher::takeToken(const QString &connectionId)
{
    const RequestLimit &limit = m_server.options().requestLimit;
    const std::int64_t nowMs = m_server.now().toMSecsSinceEpoch();
    // A connection's first request creates its bucket, already full.
    auto it = m_buckets.find(connectionId);
    if (it == m_buckets.end())
        it = m_buckets.insert(connectionId, RateBucket::full(limit, nowMs));
    RateBucket &bucket = it.value();
    if (bucket.take(limit, nowMs))
        return true;
    // Compares with exactly 1, so later refusals of the same run add no line.
    if (bucket.refused == 1)
        qCWarning(lcServer) << "connection" << connectionId << "is over its request limit: refusing requests";
    // The request that triggers the close still returns false and is answered. Don't use bucket
    // after closeConnection(): it refers into m_buckets, and forget() removes that entry.
    if (bucket.refused >= limit.closeAfter) {
        qCWarning(lcServer) << "connection" << connectionId << "closed: it kept over its request limit";
        m_server.hub().closeConnection(connectionId, QStringLiteral("Too many requests"));
    }
    return false;
}

void Dispatcher::dispatch(const QString &connectionId, const std::string &argumentJson,
                          HubServer::Completion completion)
{
    // The client does not read the completion; it only must come.
    struct CompleteOnExit
    {
        HubServer::Completion &completion;
        // Runs on every return below. Being declared first it is destroyed last, so the completion
        // follows whatever the handler sent before returning.
        ~CompleteOnExit() { completion.sendResult("null"); }
    } completeOnExit{completion};

    // Comes before parsing, so malformed requests use up tokens too.
    if (!takeToken(connectionId)) {
        answerUnrouted(connectionId, salvageOperationCode(argumentJson), net::ResultCode::FAILED);
        return;
    }
    std::string error;
    const auto envelope = net::readRecord<net::ClientRequest>(argumentJson, &error);
    if (!envelope || !envelope->OperationCode) {
        qCWarning(lcServer).noquote() << "request on" << connectionId << "refused: not a ClientRequest:"
                                      << QString::fromStdString(error.empty() ? "no OperationCode" : error);
        answerUnrouted(connectionId, salvageOperationCode(argumentJson), net::ResultCode::FAILED);
        return;
    }
    const std::string &code = *envelope->OperationCode;
    // Checked ahead of maintenance: a connection without a user gets FAILED even while the switch
    // is on.
    const auto userId = m_server.sessions().userOf(connectionId);
    if (!userId) {
        qCWarning(lcServer).noquote() << "request" << QString::fromStdString(code) << "on" << connectionId
                                      << "refused: no user logged in there";
        answerUnrouted(connectionId, code, net::ResultCode::FAILED);
        return;
    }
    if (m_server.switches().maintenance()) {
        answerUnrouted(connectionId, code, net::ResultCode::MAINTENANCE);
        return;
    }
    const auto handler = m_handlers.find(code);
    if (handler == m_handlers.end()) {
        qCDebug(lcServer).noquote() << "request" << QString::fromStdString(code) << "of user" << *userId
                                    << "has no handler";
        answerUnrouted(connectionId, code, net::ResultCode::FAILED);
        return;
    }
    // Holds its own copies of code and Data, so a handler may keep a copy of the request after
    // envelope is gone.
    const Request request(m_server, *userId, connectionId, code, envelope->Data);
    try {
        handler->second(request);
    } catch (const std::exception &e) {
        qCCritical(lcServer).noquote()
            << "request" << QString::fromStdString(code) << "of user" << *userId << "failed:" << e.what();
        // Also true if a copy of the request was used to answer. A handler that returns without
        // answering gets nothing sent here, as it may answer later.
        if (!request.answered())
            request.respond(net::ResultCode::FAILED);
    }
}

} // namespace pavonex::server
