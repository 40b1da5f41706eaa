#pragma once

// A stand-in for Facebook's login on the local server, so the desktop client can sign in "with
// Facebook" honestly: a sign-in page lists the test users, and choosing one sends the browser
// back to the client's redirect address with a short-lived access token; fb_login accepts only
// tokens issued here and not yet expired.
//
//   GET /facebook-test/sign-in?redirect_uri=URI&state=S     HTML: one link per test user, and Huỷ
//   GET /facebook-test/authorize?user=NAME&redirect_uri=URI&state=S
//                                   302 to URI?access_token=T&user_id=ID&state=S
//   GET /facebook-test/cancel?redirect_uri=URI&state=S      302 to URI?error=access_denied&state=S
//   GET /facebook-test/token?user=NAME                     {"access_token","user_id","expires_in",
//                                   "permissions":["public_profile"]}
//
// Only loopback peers are answered (403 for others): whoever reaches the provider can sign in as
// any test user, which must stay a thing of this machine. The redirect address must be a loopback
// http address (127.0.0.1 or localhost with a port) or the app's own scheme "pavonex:", so a token
// never travels to another host. A test user named in a request that does not exist yet (letters,
// digits, '_', at most 32) is made on the spot, up to kMaxTestUsers in all; past that only the
// existing ones sign in. Tokens live only in memory, as SHA-256 digests.

#include "server/hub/HttpMessage.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace pavonex::server {

class Database;

class FacebookTestProvider
{
public:
    using Clock = std::function<QDateTime()>;
    static inline const QStringList kTestUsers{QStringLiteral("Lan"), QStringLiteral("Minh"),
                                               QStringLiteral("Hoa")};
    // The most test users, the fixed ones included (the sign-in page lists them all).
    static constexpr int kMaxTestUsers = 32;

    FacebookTestProvider(Database &db, Clock clock, int tokenSeconds);

    // Migrates the provider's table and makes the fixed test users.
    void prepare();

    std::optional<HttpReply> route(const HttpRequest &request);

    // The Facebook user id of a token issued here and not expired.
    std::optional<QString> userOfToken(const QString &accessToken);
    // Issues a token for a test user (made when missing and the list has room); nothing for an
    // invalid name or a new one past the list's end.
    struct Issued
    {
        QString token;
        QString userId;
    };
    std::optional<Issued> issue(const QString &name);

private:
    struct Grant
    {
        QString userId;
        QDateTime expires;
    };
    std::optional<QString> userIdOf(const QString &name, bool create);

    Database &m_db;
    Clock m_clock;
    int m_tokenSeconds;
    QHash<QString, Grant> m_grants; // by token digest
};

// Whether a client's redirect address may receive a token.
bool acceptableRedirect(const QString &uri);

} // namespace pavonex::server
