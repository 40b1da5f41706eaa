#pragma once

// Plain HTTP/1.1 as the hub port speaks it: one request per connection, a head of a bounded size,
// a body by Content-Length, and an answer that closes the connection.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <string>

namespace pavonex::server {

// Decoded key/value pairs of a URL query, in their order (duplicates kept).
using QueryItems = QList<QPair<QString, QString>>;

// Form-urlencoded decoding: '&' separates pairs, the first '=' splits key and value, '+' is a
// space, %XX is a byte, the bytes are UTF-8. A pair without '=' has an empty value.
QueryItems decodeQuery(QByteArrayView query);
// The first value of key, if any.
std::optional<QString> queryValue(const QueryItems &items, QStringView key);

struct HttpRequest
{
    QByteArray method;                            // as sent, e.g. "POST"
    QString path;                                 // percent-decoded, without the query
    QByteArray rawQuery;                          // as sent, without '?'
    QueryItems query;                             // decoded
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QHostAddress peer;

    QByteArray header(QByteArrayView lowerCaseName) const;
    std::optional<QString> queryValue(QStringView key) const { return server::queryValue(query, key); }
    bool isWebSocketUpgrade() const;
};

struct HttpReply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, e.g. Allow

    static HttpReply json(QByteArray body, int status = 200);
    static HttpReply text(int status, QByteArray body);
    static HttpReply empty(int status) { return text(status, {}); }
};

// JSON bodies: a quoted, escaped text, and the {"error":"…"} answer (HTTP 200 for negotiate).
void appendJsonString(std::string &out, const QString &text);
HttpReply jsonError(const QString &message, int status = 200);

// Reads a request head (request line and headers, up to and including the blank line).
// Returns nothing when it is not a well-formed HTTP/1.x head.
std::optional<HttpRequest> parseRequestHead(QByteArrayView head);

// The whole answer on the wire, with Content-Length and "Connection: close".
QByteArray serializeReply(const HttpReply &reply);

QByteArray reasonPhrase(int status);

} // namespace pavonex::server
