// The Facebook test provider of the local server, on a real database: it answers loopback peers
// only, and the list of test users that requests may grow stays bounded.

#include "server/game/Database.h"
#include "server/identity/FacebookTestProvider.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavonex::server;

namespace {

class Provider
{
public:
    Provider()
        : m_db(QDir(m_dir.path()).filePath(QStringLiteral("pavonex.sqlite"))),
          provider(
              m_db, [] { return QDateTime::currentDateTimeUtc(); }, 600)
    {
        provider.prepare();
    }

    HttpReply get(const QString &action, const QString &query,
                  const QString &peer = QStringLiteral("127.0.0.1"))
    {
        HttpRequest request;
        request.method = "GET";
        request.path = QStringLiteral("/facebook-test/") + action;
        request.query = decodeQuery(query.toUtf8());
        request.peer = QHostAddress(peer);
        const auto reply = provider.route(request);
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(HttpReply::empty(0));
    }

private:
    QTemporaryDir m_dir;
    Database m_db;

public:
    FacebookTestProvider provider;
};

const QString kBack = QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A4711%2Fback&state=s1");

TEST(FacebookTestProvider, AnswersLoopbackPeersOnly)
{
    Provider fb;
    struct Route
    {
        const char *action;
        QString query;
        int loopbackStatus;
    };
    const Route routes[] = {
        {"sign-in", kBack, 200},
        {"authorize", QStringLiteral("user=Lan&") + kBack, 302},
        {"cancel", kBack, 302},
        {"token", QStringLiteral("user=Lan"), 200},
    };
    const QString peers[] = {
        QStringLiteral("127.0.0.1"),       QStringLiteral("127.0.0.42"), QStringLiteral("::1"),
        QStringLiteral("192.0.2.7"),       QStringLiteral("10.0.0.3"),   QStringLiteral("2001:db8::5"),
        QStringLiteral("::ffff:192.0.2.7")};
    for (const Route &route : routes) {
        for (const QString &peer : peers) {
            SCOPED_TRACE(std::string(route.action) + " from " + peer.toStdString());
            const HttpReply reply = fb.get(QLatin1String(route.action), route.query, peer);
            const bool loopback = QHostAddress(peer).isLoopback();
            EXPECT_EQ(reply.status, loopback ? route.loopbackStatus : 403);
            if (!loopback) {
                EXPECT_FALSE(reply.body.contains("access_token"));
                EXPECT_TRUE(reply.headers.isEmpty()) << "no redirect";
            }
        }
    }
}

TEST(FacebookTestProvider, MakesNewTestUsersOnlyUpToItsListsEnd)
{
    Provider fb;
    const int room = FacebookTestProvider::kMaxTestUsers - int(FacebookTestProvider::kTestUsers.size());
    for (int i = 0; i < room; ++i)
        ASSERT_EQ(fb.get(QStringLiteral("token"), QStringLiteral("user=Guest%1").arg(i)).status, 200) << i;

    EXPECT_EQ(fb.get(QStringLiteral("token"), QStringLiteral("user=OneMore")).status, 409);
    EXPECT_EQ(fb.get(QStringLiteral("authorize"), QStringLiteral("user=OneMore&") + kBack).status, 400);
    EXPECT_FALSE(fb.provider.issue(QStringLiteral("OneMore")).has_value());
    EXPECT_EQ(fb.get(QStringLiteral("token"), QStringLiteral("user=Guest0")).status, 200)
        << "an existing one";
    EXPECT_EQ(fb.get(QStringLiteral("authorize"), QStringLiteral("user=Hoa&") + kBack).status, 302);

    const QByteArray page = fb.get(QStringLiteral("sign-in"), kBack).body;
    EXPECT_EQ(page.count("href=\"/facebook-test/authorize"), FacebookTestProvider::kMaxTestUsers);
    EXPECT_FALSE(page.contains("OneMore"));
}

} // namespace
