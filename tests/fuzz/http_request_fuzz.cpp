// The head of an HTTP request on the hub port (negotiate, identity, tracking, pictures, control),
// and the query of an address as the hub's login reads it.
//
// Properties: a head that reads has a method, a path from the root and lower-case header names;
// its query is the decoding of its raw query; an answer can be written for any request.

#include "FuzzSupport.h"

#include "server/hub/HttpMessage.h"

using namespace pavonex;
using namespace pavonex::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::quietLogs();
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QueryItems items = decodeQuery(bytes);
    if (!items.isEmpty())
        (void)queryValue(items, items.last().first);

    const std::optional<HttpRequest> request = parseRequestHead(bytes);
    if (!request)
        return 0;
    FUZZ_CHECK(!request->method.isEmpty());
    FUZZ_CHECK(request->path.startsWith(u'/'));
    FUZZ_CHECK(request->query == decodeQuery(request->rawQuery));
    for (const auto &[name, value] : request->headers)
        FUZZ_CHECK(name == name.toLower());
    (void)request->isWebSocketUpgrade();
    (void)request->header("content-length");
    (void)request->queryValue(u"id");

    const HttpReply reply = jsonError(request->path, 400);
    FUZZ_CHECK(serializeReply(reply).contains("\r\n\r\n"));
    return 0;
}
