/*
 * Answers the HTTP routes of a small sign-in flow: test users are rows of a database table, and
 * tokens are grants in an in-memory hash. prepare() has to run first, since every later user
 * lookup reads the table it migrates. route() then serves the pages and redirects; its token and
 * authorize branches go through issue(), which resolves the name with userIdOf() and stores a
 * grant that userOfToken() can look up until it expires. The hash is used without a lock, so calls
 * belong on one thread, and a restart forgets the tokens but not the users.
 */
#include "server/identity/FacebookTestProvider.h"

#include "server/game/Database.h"
#include "server/game/ServerLog.h"
#include "server/game/Tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace pavonex::server {

namespace {

// Test users get ids far from real-looking ones.
constexpr qint64 kFirstUserId = 900000000001;

bool validName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    return pattern.match(name).hasMatch();
}

// Also escapes double quotes, so the result fits the double-quoted attributes of the sign-in page
// as well as its text.
QByteArray htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The redirect address with the given query pairs added.
QByteArray redirectWith(const QString &uri, const QList<QPair<QString, QString>> &pairs)
{
    // Pairs already in the client's address are kept and the new ones follow them. Values are
    // percent-encoded first because QUrlQuery expects encoded text: a state of "a&b=c" is added as
    // "a%26b%3Dc" and stays one value instead of splitting into two pairs.
    QUrl url(uri);
    QUrlQuery query(url);
    for (const auto &[key, value] : pairs)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url.toEncoded();
}

HttpReply redirect(const QByteArray &location)
{
    HttpReply reply = HttpReply::text(302, {});
    reply.headers.append({QByteArrayLiteral("Location"), location});
    return reply;
}

// The body goes into the page as it is, so callers must escape whatever comes from a request or
// the database.
HttpReply page(int status, const QByteArray &body)
{
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                 "content=\"width=device-width\"><title>Facebook (test)</title><style>"
                 "body{font-family:sans-serif;background:#f0f2f5;margin:0;padding:24px}"
                 "main{max-width:420px;margin:auto;background:#fff;border-radius:12px;padding:24px}"
                 "a{display:block;margin:12px 0;padding:14px;border-radius:8px;background:#1877f2;"
                 "color:#fff;text-decoration:none;text-align:center;font-weight:bold}"
                 "a.cancel{background:#e4e6eb;color:#050505}</style></head><body><main>" +
                 body + "</main></body></html>";
    return reply;
}

} // namespace

bool acceptableRedirect(const QString &uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    // The app's own scheme is accepted before the port and host checks, which apply only to http.
    if (url.scheme() == QLatin1String("pavonex"))
        return true;
    if (url.scheme() != QLatin1String("http") || url.port() <= 0 || !url.userInfo().isEmpty())
        return false;
    return url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
}

FacebookTestProvider::FacebookTestProvider(Database &db, Clock clock, int tokenSeconds)
    : m_db(db), m_clock(std::move(clock)), m_tokenSeconds(tokenSeconds)
{}

void FacebookTestProvider::prepare()
{
    m_db.migrate("facebook_test", {"CREATE TABLE facebook_test_users ("
                                   " id INTEGER PRIMARY KEY,"
                                   " name TEXT NOT NULL UNIQUE);"});
    for (const QString &name : kTestUsers)
        userIdOf(name, true);
}

// Finds a user's id, or adds the user when create is set. The id is the row id plus kFirstUserId,
// so row 1 becomes 900000000002; changing that constant would change the id of every stored user.
std::optional<QString> FacebookTestProvider::userIdOf(const QString &name, bool create)
{
    if (!validName(name))
        return std::nullopt;
    {
        auto found = m_db.query("SELECT id FROM facebook_test_users WHERE name = ?");
        found.bind(1, name);
        if (found.next())
            return QString::number(kFirstUserId + found.integer(0));
    }
    if (!create)
        return std::nullopt;
    {
        auto count = m_db.query("SELECT COUNT(*) FROM facebook_test_users");
        // Checked only for names not found above, so existing users still sign in when the list is
        // full. With 31 rows one more is added; with 32 it is refused.
        if (count.next() && count.integer(0) >= kMaxTestUsers) {
            qCWarning(lcServer) << "facebook test provider: no new test user, the list is full";
            return std::nullopt;
        }
    }
    m_db.query("INSERT INTO facebook_test_users (name) VALUES (?)").bindAll(name).run();
    return QString::number(kFirstUserId + m_db.lastInsertId());
}

std::optional<FacebookTestProvider::Issued> FacebookTestProvider::issue(const QString &name)
{
    const std::optional<QString> userId = userIdOf(name, true);
    if (!userId)
        return std::nullopt;
    // Expired grants go when new ones are made, so the table stays small.
    const QDateTime now = m_clock();
    // erase() returns the next entry, so the iterator advances only when the grant is kept.
    for (auto it = m_grants.begin(); it != m_grants.end();)
        it = it->expires <= now ? m_grants.erase(it) : std::next(it);
    Issued issued{newSecretToken(), *userId};
    // Keyed by digest, so the plain token exists only in the returned value. Earlier grants of the
    // same user stay valid beside the new one.
    m_grants.insert(secretDigest(issued.token), Grant{*userId, now.addSecs(m_tokenSeconds)});
    return issued;
}

std::optional<QString> FacebookTestProvider::userOfToken(const QString &accessToken)
{
    // Looking a token up does not use it up: it works repeatedly until its expiry. With 60
    // seconds, a token issued at 12:00:00 is refused from 12:01:00 on; its entry stays until the
    // next issue() sweeps it.
    if (accessToken.isEmpty())
        return std::nullopt;
    const auto it = m_grants.constFind(secretDigest(accessToken));
    if (it == m_grants.constEnd() || it->expires <= m_clock())
        return std::nullopt;
    return it->userId;
}

std::optional<HttpReply> FacebookTestProvider::route(const HttpRequest &request)
{
    // Nothing is returned only for paths outside the prefix, leaving them to other handlers; under
    // it, every request gets an answer, errors included.
    if (!request.path.startsWith(QLatin1String("/facebook-test/")))
        return std::nullopt;
    if (request.method != "GET")
        return jsonError(QStringLiteral("GET only"), 405);
    if (!request.peer.isLoopback()) {
        qCWarning(lcServer).noquote() << "facebook test provider: refused peer" << request.peer.toString();
        return jsonError(QStringLiteral("loopback only"), 403);
    }
    const QString action = request.path.mid(int(qstrlen("/facebook-test/")));
    const QString user = request.queryValue(u"user").value_or(QString());
    // Handled before the redirect check because this route answers directly with JSON and takes no
    // redirect_uri.
    if (action == QLatin1String("token")) {
        if (!validName(user))
            return jsonError(QStringLiteral("user: letters, digits and _, at most 32"), 400);
        const auto issued = issue(user);
        // The name was validated above, so an empty result here means the list is full.
        if (!issued)
            return jsonError(QStringLiteral("no room for a new test user"), 409);
        QJsonObject answer{{QStringLiteral("access_token"), issued->token},
                           {QStringLiteral("user_id"), issued->userId},
                           {QStringLiteral("expires_in"), m_tokenSeconds},
                           {QStringLiteral("permissions"), QJsonArray{QStringLiteral("public_profile")}}};
        return HttpReply::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }

    const QString redirectUri = request.queryValue(u"redirect_uri").value_or(QString());
    const QString state = request.queryValue(u"state").value_or(QString());
    // Must precede the branches below, which redirect to this address or build links from it. A
    // bad address therefore gets a page, not a redirect, and an unknown action without a good
    // address gets this 400 rather than the final 404.
    if (!acceptableRedirect(redirectUri))
        return page(400, "<h1>Địa chỉ quay lại không hợp lệ</h1>");
    if (action == QLatin1String("sign-in")) {
        QByteArray body = "<h1>Đăng nhập Facebook (thử nghiệm)</h1><p>Chọn người dùng thử:</p>";
        // Builds a link that carries redirect_uri and state on to the next route. The address is
        // percent-encoded so that an "&" in its own query stays part of it; the finished link is
        // then HTML-escaped for the href. An empty name leaves out "user", as the cancel link
        // needs.
        auto forward = [&](const QString &path, const QString &name) {
            QUrlQuery query;
            if (!name.isEmpty())
                query.addQueryItem(QStringLiteral("user"), name);
            query.addQueryItem(QStringLiteral("redirect_uri"),
                               QString::fromLatin1(QUrl::toPercentEncoding(redirectUri)));
            query.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
            return htmlEscaped(path + QLatin1Char('?') + query.query(QUrl::FullyEncoded));
        };
        auto names = m_db.query("SELECT name FROM facebook_test_users ORDER BY id");
        while (names.next()) {
            const QString name = names.text(0);
            body += "<a id=\"user-" + htmlEscaped(name) + "\" href=\"" +
                    forward(QStringLiteral("/facebook-test/authorize"), name) + "\">" + htmlEscaped(name) +
                    "</a>";
        }
        body += "<a class=\"cancel\" id=\"cancel\" href=\"" +
                forward(QStringLiteral("/facebook-test/cancel"), {}) + "\">Huỷ</a>";
        return page(200, body);
    }
    if (action == QLatin1String("authorize")) {
        const auto issued = issue(user);
        // Covers both an invalid name and a new one when the list is full.
        if (!issued)
            return page(400, "<h1>Người dùng thử không hợp lệ</h1>");
        // Logs the user id only, never the token.
        qCDebug(lcServer).noquote() << "facebook test provider: signed in test user" << issued->userId;
        return redirect(redirectWith(redirectUri, {{QStringLiteral("access_token"), issued->token},
                                                   {QStringLiteral("user_id"), issued->userId},
                                                   {QStringLiteral("state"), state}}));
    }
    if (action == QLatin1String("cancel"))
        return redirect(redirectWith(redirectUri, {{QStringLiteral("error"), QStringLiteral("access_denied")},
                                                   {QStringLiteral("state"), state}}));
    return jsonError(QStringLiteral("no such route"), 404);
}

} // namespace pavonex::server
