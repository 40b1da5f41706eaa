/*
 * Turns the bytes of a request head into an HttpRequest, and an HttpReply back into bytes, without
 * touching a socket. Parsing splits off the request line, decodes path and query and stores header
 * names in lower case, which the lookups rely on. Body and peer are left unset for the caller to
 * fill in. The JSON helpers build reply bodies as text.
 */
#include "server/hub/HttpMessage.h"

#include "platform/hub/HubProtocol.h"

namespace pavonex::server {

namespace {

QString decodeComponent(QByteArray bytes, bool plusIsSpace)
{
    // Has to come before the percent-decoding: in "a+b%2Bc" the bare plus becomes a space while
    // %2B still yields a plus, giving "a b+c".
    if (plusIsSpace)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

QueryItems decodeQuery(QByteArrayView query)
{
    QueryItems items;
    for (const QByteArrayView pair : QByteArray(query.data(), query.size()).split('&')) {
        if (pair.isEmpty())
            continue;
        // "a=b=c" gives the key "a" with the value "b=c", and "=x" gives an empty key.
        const qsizetype eq = pair.indexOf('=');
        const QByteArrayView key = eq < 0 ? pair : pair.first(eq);
        const QByteArrayView value = eq < 0 ? QByteArrayView() : pair.sliced(eq + 1);
        items.append({decodeComponent(key.toByteArray(), true), decodeComponent(value.toByteArray(), true)});
    }
    return items;
}

std::optional<QString> queryValue(const QueryItems &items, QStringView key)
{
    for (const auto &[k, v] : items)
        if (k == key)
            return v;
    return std::nullopt;
}

QByteArray HttpRequest::header(QByteArrayView lowerCaseName) const
{
    // The comparison is exact and works because parseRequestHead() stores the names in lower case;
    // a name passed in with capitals finds nothing. Of a repeated header the first value is
    // returned.
    for (const auto &[name, value] : headers)
        if (name == lowerCaseName)
            return value;
    return {};
}

bool HttpRequest::isWebSocketUpgrade() const
{
    // The header may list several protocols, so a match anywhere in its value is enough.
    return header("upgrade").toLower().contains("websocket");
}

HttpReply HttpReply::json(QByteArray body, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

HttpReply HttpReply::text(int status, QByteArray body)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

void appendJsonString(std::string &out, const QString &text)
{
    // Held in a variable because the view passed on points into it.
    const QByteArray utf8 = text.toUtf8();
    hub::appendJsonString(out, std::string_view(utf8.constData(), utf8.size()));
}

HttpReply jsonError(const QString &message, int status)
{
    std::string body = "{\"error\":";
    appendJsonString(body, message);
    body += '}';
    return HttpReply::json(QByteArray::fromStdString(body), status);
}

std::optional<HttpRequest> parseRequestHead(QByteArrayView head)
{
    // Lines are cut at '\n' and trimmed later, which takes off the '\r'; a bare '\n' is therefore
    // accepted as a line end too.
    const QList<QByteArray> lines = QByteArray(head.data(), head.size()).split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    // Single spaces are expected: "GET  / HTTP/1.1" with two of them splits into four parts and is
    // turned down.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || requestLine[0].isEmpty() ||
        !requestLine[1].startsWith('/'))
        return std::nullopt;
    HttpRequest request;
    request.method = requestLine[0];
    const QByteArray &target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    // The query is cut off before decoding, so a %3F in the path stays part of the path. A plus is
    // kept as it is, since it stands for a space just in the query.
    request.path = decodeComponent(question < 0 ? target : target.left(question), false);
    if (question >= 0) {
        request.rawQuery = target.mid(question + 1);
        request.query = decodeQuery(request.rawQuery);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        // No colon, or one in first place, means a line without a header name, and the whole head
        // is rejected for it.
        if (colon <= 0)
            return std::nullopt;
        // Cut at the first colon, so "Host: a:80" keeps the value "a:80".
        request.headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return request;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    default:
        return "Status";
    }
}

QByteArray serializeReply(const HttpReply &reply)
{
    QByteArray out;
    // The extra bytes leave room for the head; this saves reallocations and sets no limit.
    out.reserve(reply.body.size() + 160);
    out += "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // Copied as given: a header that is already written here, such as Content-Length, would appear
    // twice if a handler added it.
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    return out;
}

} // namespace pavonex::server
