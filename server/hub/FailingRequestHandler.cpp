/*
 * Answers a request with a failure in two steps: a RESPONSE record that echoes the operation code,
 * sent by connection id, and then a null result through the completion. Both are queued on the
 * same session, so the client sees them in that order.
 */
#include "server/hub/FailingRequestHandler.h"

#include "platform/hub/HubProtocol.h"

#include <simdjson.h>

namespace pavonex::server {

namespace {

// The request's OperationCode as JSON text: the string itself, or null when there is none.
std::string operationCodeJson(const std::string &argumentJson)
{
    // Kept per thread so that its buffers are reused. The string in code is a view into them, so
    // it has to be copied into json before this thread parses again.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::string_view code;
    if (parser.parse(argumentJson).get(root) != simdjson::SUCCESS ||
        root["OperationCode"].get_string().get(code) != simdjson::SUCCESS)
        return "null";
    std::string json;
    hub::appendJsonString(json, code);
    return json;
}

} // namespace

HubServer::RequestHandler failingRequestHandler(HubServer &server)
{
    return [&server](const QString &connectionId, const std::string &argumentJson,
                     HubServer::Completion completion) {
        server.sendResponse(connectionId, "{\"OperationCode\":" + operationCodeJson(argumentJson) +
                                              ",\"Data\":null,\"ErrorCode\":\"FAILED\"}");
        completion.sendResult("null");
    };
}

} // namespace pavonex::server
