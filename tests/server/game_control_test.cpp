// The test control surface over HTTP on loopback, by user id: switches, pushes, drops, status and
// records, beside the hub's own routes by connection id.

#include "game_Support.h"

#include "net/OperationCode.h"
#include "server/game/Tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

// The login tests show version 8, version 10 and a missing version refused, so the query must
// carry version=9 or logIn() fails.
const QString kGuest = QStringLiteral("anon=anon&code=&version=9");

struct ControlFixture
{
    // EXPECT is used because GoogleTest's fatal ASSERT macros return from the function and cannot
    // stand in a constructor. If no answer came, value_or() supplies an empty record and userId
    // becomes 0.
    ControlFixture() : client(fixture.hubUrl(kGuest))
    {
        EXPECT_TRUE(client.logIn());
        userId = userIdOf(client.loginAnswer().value_or(net::ReturnTokenData()));
    }
    HttpResult post(const QString &pathAndQuery, const QByteArray &body = {})
    {
        return httpRequest("POST", fixture->baseUrl() + pathAndQuery, body);
    }
    HttpResult get(const QString &pathAndQuery)
    {
        return httpRequest("GET", fixture->baseUrl() + pathAndQuery);
    }
    // The route goes straight after /control/user, so for user 7 an empty route gives
    // /control/user?id=7 and "/notify" gives /control/user/notify?id=7. The id already opens the
    // query, so callers append further keys with &.
    QString user(const char *route) const
    {
        return QStringLiteral("/control/user%1?id=%2").arg(QLatin1String(route)).arg(userId);
    }

    // Must stay declared before client: the client's initialiser asks it for the hub address, and
    // members are destroyed in reverse order, so the client goes before the server.
    ServerFixture fixture;
    GameClient client;
    std::int64_t userId = 0;
};

} // namespace

TEST(GameControl, PushesNotificationsAndAnswersToAUser)
{
    ControlFixture c;
    ASSERT_EQ(
        c.post(c.user("/notify") + QStringLiteral("&code=NOTIFY_UPDATE_GEM"), R"({"Value":9,"IncValue":2})")
            .status,
        200);
    const auto notify = c.client.waitNotify(net::OperationCode::NOTIFY_UPDATE_GEM);
    ASSERT_TRUE(notify);
    EXPECT_EQ(net::readPayload<net::UpdateMoneyData>(*notify)->IncValue, 2);

    ASSERT_EQ(c.post(c.user("/response") + QStringLiteral("&code=PLAY_WHEEL&error=INVALID"), R"({"Mode":1})")
                  .status,
              200);
    // With no error key and no body the answer falls back to SUCCESS and carries no Data, as the
    // last two checks expect.
    ASSERT_EQ(c.post(c.user("/response") + QStringLiteral("&code=SURRENDER")).status, 200);
    // Answers are kept apart from notifies and this client has sent no request, so the two pushed
    // ones are at indexes 0 and 1, in the order of the posts.
    const auto invalid = c.client.waitResponse(0);
    const auto plain = c.client.waitResponse(1);
    ASSERT_TRUE(invalid && plain);
    EXPECT_EQ(invalid->OperationCode, std::string("PLAY_WHEEL"));
    EXPECT_EQ(invalid->ErrorCode, std::string("INVALID"));
    EXPECT_EQ(net::readPayload<net::PlayWheelData>(*invalid)->Mode, 1);
    EXPECT_EQ(plain->ErrorCode, std::string(net::ResultCode::SUCCESS));
    EXPECT_FALSE(plain->Data);
}

TEST(GameControl, RefusesWhatItCannotDo)
{
    ControlFixture c;
    // A body that is not a JSON object, a missing code, an id that is not a number, status value
    // 9, a text for WheelMode and on=maybe give 400. An unknown user or action gives 404, and GET
    // on a route that acts gives 405.
    const struct
    {
        const char *method;
        QString path;
        QByteArray body;
        int status;
    } cases[] = {
        {"POST", c.user("/notify") + QStringLiteral("&code=X"), "not json", 400},
        {"POST", c.user("/notify") + QStringLiteral("&code=X"), "[1]", 400},
        {"POST", c.user("/notify"), "{}", 400},
        {"POST", QStringLiteral("/control/user/notify?id=999&code=X"), "{}", 404},
        {"POST", QStringLiteral("/control/user/abort?id=x"), {}, 400},
        {"GET", QStringLiteral("/control/user?id=999"), {}, 404},
        {"GET", c.user("/abort"), {}, 405},
        {"POST", c.user("/status") + QStringLiteral("&value=9"), {}, 400},
        {"POST", QStringLiteral("/control/config"), R"({"WheelMode":"x"})", 400},
        {"POST", QStringLiteral("/control/maintenance?on=maybe"), {}, 400},
        {"POST", QStringLiteral("/control/user/explode?id=1"), {}, 404},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.path.toStdString());
        const HttpResult result = httpRequest(k.method, c.fixture->baseUrl() + k.path, k.body);
        EXPECT_EQ(result.status, k.status) << result.body.toStdString();
        // fromJson() gives a null document for text that is not JSON, and its object() is empty,
        // so a plain-text or empty body fails here too.
        EXPECT_TRUE(QJsonDocument::fromJson(result.body).object().contains(QStringLiteral("error")));
    }
    EXPECT_TRUE(c.client.notifies.size() == 1) << "nothing but the login answer reached the user";
}

TEST(GameControl, SwitchesGoIntoTheNextLoginAnswer)
{
    ControlFixture c;
    // Starts from the record's defaults and changes four switches. CTMode02 is left alone and must
    // come back true in the login answer below.
    net::ClientConfig config;
    config.CTMode03 = false;
    config.CUMode00 = false;
    config.WheelMode = 2;
    config.IapOn = false;
    ASSERT_EQ(
        c.post(QStringLiteral("/control/config"), QByteArray::fromStdString(net::writeRecord(config))).status,
        200);
    // The body is the message itself, not JSON, and its accented letters check that UTF-8 survives
    // storing and the login answer. Posting it after the config also shows that maintenance leaves
    // the stored switches alone.
    ASSERT_EQ(c.post(QStringLiteral("/control/maintenance?on=true"), "Bảo trì máy chủ").status, 200);

    const HttpResult stored = c.get(QStringLiteral("/control/config"));
    ASSERT_EQ(stored.status, 200);
    const auto read = net::readRecord<net::ClientConfig>(stored.body.toStdString());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->CTMode03);
    EXPECT_TRUE(read->isMaintenance);

    GameClient next(c.fixture.hubUrl(kGuest));
    ASSERT_TRUE(next.logIn());
    const auto answer = next.loginAnswer();
    ASSERT_TRUE(answer && answer->Config);
    EXPECT_FALSE(answer->Config->CTMode03);
    EXPECT_TRUE(answer->Config->CTMode02);
    EXPECT_FALSE(answer->Config->CUMode00);
    EXPECT_EQ(answer->Config->WheelMode, 2);
    EXPECT_FALSE(answer->Config->IapOn);
    EXPECT_TRUE(answer->Config->isMaintenance);
    EXPECT_EQ(answer->Config->MaintenanceMessage, std::string("Bảo trì máy chủ"));

    ASSERT_EQ(c.post(QStringLiteral("/control/maintenance?on=false")).status, 200);
    EXPECT_FALSE(c.fixture->clientConfig().isMaintenance);
    EXPECT_FALSE(c.fixture->clientConfig().CTMode03) << "the other switches stay";
}

TEST(GameControl, StatusRecordsListsAndDrops)
{
    ControlFixture c;
    // Value 1 is Matchmaking: the user record must show the enum and the online list the number 1.
    ASSERT_EQ(c.post(c.user("/status") + QStringLiteral("&value=1")).status, 200);
    const HttpResult record = c.get(c.user(""));
    ASSERT_EQ(record.status, 200);
    const auto user = net::readRecord<net::DomainUser>(record.body.toStdString());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Id, c.userId);
    EXPECT_EQ(user->Status, net::PlayerStatus::Matchmaking);

    const HttpResult online = c.get(QStringLiteral("/control/users"));
    const QJsonArray list = QJsonDocument::fromJson(online.body).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0][QStringLiteral("UserId")].toInteger(), c.userId);
    EXPECT_EQ(list[0][QStringLiteral("Status")].toInt(), 1);
    // The hub's own routes answer beside the game's.
    const HttpResult connections = c.get(QStringLiteral("/control/connections"));
    ASSERT_EQ(connections.status, 200);
    // One client is connected, so the first entry of both lists is the same connection, and the
    // shared id leads from a user to the hub's routes by connection id.
    EXPECT_EQ(QJsonDocument::fromJson(connections.body).array()[0][QStringLiteral("connectionId")].toString(),
              list[0][QStringLiteral("ConnectionId")].toString());

    ASSERT_EQ(c.post(c.user("/abort")).status, 200);
    ASSERT_TRUE(c.client.waitClosed());
    EXPECT_FALSE(c.client.errors.isEmpty()) << "a dropped connection is an error, not a clean close";
    // The client can see the drop before the server has handled it, so wait for the session to go
    // before reading the record and the user list.
    ASSERT_TRUE(waitUntil([&] { return !c.fixture->sessions().isOnline(c.userId); }));
    EXPECT_EQ(c.fixture->userRecord(c.userId)->Status, net::PlayerStatus::Offline);
    EXPECT_EQ(QJsonDocument::fromJson(c.get(QStringLiteral("/control/users")).body).array().size(), 0);
}

TEST(GameControl, RoutesExistOnlyWhenAskedFor)
{
    // Turning control off takes away the hub's connection list as well as the game's routes. The
    // other tests pass no options, so the fixture's default has it on.
    ServerFixture fixture([](GameServerOptions &options) { options.control = false; });
    EXPECT_EQ(httpRequest("GET", fixture->baseUrl() + QStringLiteral("/control/config")).status, 404);
    EXPECT_EQ(httpRequest("GET", fixture->baseUrl() + QStringLiteral("/control/connections")).status, 404);
}

// A hub token in a login form logs in as its user: the connection list shows the start of its
// digest (as the users table keeps it), never the token.
TEST(GameControl, ConnectionsShowADigestOfEachTokenNeverTheToken)
{
    ControlFixture c;
    const std::string token = c.client.loginAnswer().value_or(net::ReturnTokenData()).Token.value_or("");
    ASSERT_FALSE(token.empty());
    GameClient byToken(
        c.fixture.hubUrl(QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(token))));
    ASSERT_TRUE(byToken.logIn());

    const HttpResult list = c.get(QStringLiteral("/control/connections"));
    ASSERT_EQ(list.status, 200);
    EXPECT_FALSE(list.body.contains(QByteArray::fromStdString(token)));
    QStringList shown;
    for (const QJsonValue &connection : QJsonDocument::fromJson(list.body).array()) {
        const QJsonObject query = connection[QStringLiteral("query")].toObject();
        // The guest's first connection may still be listed; its query has no gtoken key, so it
        // adds nothing and one entry is expected.
        if (query.contains(QLatin1String("gtoken")))
            shown << query[QLatin1String("gtoken")].toString();
    }
    // The shown form is sha256: and the first 12 characters of the digest, 19 characters in all.
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("sha256:") + secretDigest(QString::fromStdString(token)).left(12)});
}
