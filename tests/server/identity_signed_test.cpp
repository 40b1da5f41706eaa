// The identity API's signed requests, over loopback: a login and a registration are answered only
// when the partner, the timestamp and the token over their fields and the partner key agree; and the
// game account of a registered name is called by it.

#include "game_Support.h"
#include "identity_Support.h"
#include "net/OperationCode.h"
#include "services/format/Utils.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

// The call must be qualified: inside this namespace an unqualified answerCode would find only this
// overload, which hides the one brought in by the using directive.
int answerCode(const HttpResult &reply)
{
    return pavonex::server::testing::answerCode(reply.body);
}

// Each row of the table goes to both routes, so login and registration are held to the same rules
// for partner, timestamp and token.
TEST(IdentitySignedRequests, AreAnsweredOnlyWhenPartnerTimestampAndTokenAgree)
{
    ServerFixture server;
    const QString pw = format::Utils::CreateMD5(QStringLiteral("secret1"));
    // Both password fields carry the same digest, so a registration is not refused for a mismatch
    // between them. Every call builds a new Signed, which a case may then alter without touching
    // the next one.
    const auto registration = [&](const QString &name) {
        return Signed{{{QStringLiteral("username"), name},
                       {QStringLiteral("password"), pw},
                       {QStringLiteral("confirm_password"), pw}}};
    };
    const auto login = [&](const QString &name) {
        return Signed{{{QStringLiteral("username"), name}, {QStringLiteral("password"), pw}}};
    };
    // The query is built from the request as it stands here, so a case's change must be applied
    // before sending.
    const auto send = [&](const char *route, const Signed &request) {
        return httpRequest("GET", server->baseUrl() + QStringLiteral("/api/api_game/") +
                                      QLatin1String(route) + QLatin1Char('?') + request.query());
    };
    // The login rows that expect 0 need an account to log in to, so "lan" is registered first and
    // the test stops if that fails.
    ASSERT_EQ(answerCode(send("register", registration(QStringLiteral("lan")))), 0);

    constexpr int kBadRequest = 1;
    struct Case
    {
        const char *what;
        std::function<void(Signed &)> change;
        int code; // for both routes: 0 answered, 1 refused unread
    };
    // The timestamp rows fix the range at both ends: 0 and 999 are accepted, -1 and 1000 refused.
    // "07" lies within the range but is refused for its leading zero.
    const Case cases[] = {
        {"as the client signs it", [](Signed &) {}, 0},
        {"timestamp 0", [](Signed &s) { s.timestamp = QStringLiteral("0"); }, 0},
        {"timestamp 999", [](Signed &s) { s.timestamp = QStringLiteral("999"); }, 0},
        {"token of another key", [](Signed &s) { s.key = QStringLiteral("otherkey1234"); }, kBadRequest},
        {"no token", [](Signed &s) { s.dropToken = true; }, kBadRequest},
        {"another partner", [](Signed &s) { s.partner = QStringLiteral("9"); }, kBadRequest},
        {"timestamp 1000", [](Signed &s) { s.timestamp = QStringLiteral("1000"); }, kBadRequest},
        {"timestamp -1", [](Signed &s) { s.timestamp = QStringLiteral("-1"); }, kBadRequest},
        {"timestamp 07", [](Signed &s) { s.timestamp = QStringLiteral("07"); }, kBadRequest},
        {"name changed after signing", [](Signed &s) { s.fieldNotSigned = QStringLiteral("mai"); },
         kBadRequest},
        {"password not a digest",
         [](Signed &s) {
             // Changes every field but the name, so a registration's password and its confirmation
             // stay equal and the refusal comes from the missing digest.
             for (auto &field : s.fields)
                 if (field.first != QLatin1String("username"))
                     field.second = QStringLiteral("secret1");
         },
         kBadRequest},
    };
    // Gives each registration its own name, new1 for the first row, new2 for the second, so an
    // accepted row never leaves a later one with a taken name.
    int fresh = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Signed in = login(QStringLiteral("lan"));
        c.change(in);
        EXPECT_EQ(answerCode(send("login", in)), c.code) << "login";
        Signed up = registration(QStringLiteral("new%1").arg(++fresh));
        c.change(up);
        EXPECT_EQ(answerCode(send("register", up)), c.code) << "registration";
    }
}

// Registers over HTTP, then logs in to the hub with the returned hash to see which display name
// the game account was given.
TEST(IdentityRegisteredName, IsTheDisplayNameOfItsGameAccountWhenTheRulesAllowIt)
{
    ServerFixture server;
    const QString pw = format::Utils::CreateMD5(QStringLiteral("secret1"));
    // A guest who renamed himself first holds one name.
    GameClient renamer(server.hubUrl(QStringLiteral("anon=anon&code=&version=9")));
    ASSERT_TRUE(renamer.logIn());
    ASSERT_TRUE(renamer.loginAnswer() && renamer.loginAnswer()->Config);
    EXPECT_TRUE(renamer.loginAnswer()->Config->IsGuest);
    renamer.request(net::OperationCode::CHANGE_NAME, net::StringMessageData("TranMai"));
    const auto renamed = renamer.waitResponse(0);
    ASSERT_TRUE(renamed);
    // The "tranmai" row below depends on this rename: if it had failed, that name would still be
    // free.
    ASSERT_EQ(renamed->ErrorCode, "SUCCESS");

    // The names kept have 11 and 12 characters and the one that is too long has 16, so the rows
    // show that there is a limit without fixing its exact value.
    const struct
    {
        const char *registered;
        bool keepsIt; // else Guest + id
    } cases[] = {
        {"tuanhoang88", true},
        {"lan.nguyen_1", true},
        {"nguyenvanthanh99", false}, // a valid account name, longer than a display name may be
        {"tranmai", false},          // taken by the renamed guest, without regard to case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.registered);
        const Signed up{{{QStringLiteral("username"), QString::fromLatin1(c.registered)},
                         {QStringLiteral("password"), pw},
                         {QStringLiteral("confirm_password"), pw}}};
        const auto reply =
            httpRequest("GET", server->baseUrl() + QStringLiteral("/api/api_game/register?") + up.query());
        const QJsonObject body = QJsonDocument::fromJson(reply.body).object();
        // Registration succeeds for every row; a name unfit for display changes only what the game
        // account is called.
        ASSERT_EQ(body.value(QStringLiteral("status")).toString(), QStringLiteral("success"));
        const QString hash = body.value(QStringLiteral("user_hash")).toString();
        GameClient client(server.hubUrl(QStringLiteral("token=%1&code=&version=9").arg(hash)));
        ASSERT_TRUE(client.logIn());
        const auto answer = client.loginAnswer();
        ASSERT_TRUE(answer && answer->User);
        // The id is known only from the login answer, so the fallback is built from it: an account
        // with id 7 must be called "Guest7".
        const std::string expected =
            c.keepsIt ? std::string(c.registered) : "Guest" + std::to_string(answer->User->Id);
        EXPECT_EQ(answer->User->DisplayName, expected);
        ASSERT_TRUE(answer->Config);
        // Holds for the fallback rows too: an account called Guest plus its id is still a
        // registered one.
        EXPECT_FALSE(answer->Config->IsGuest) << "a registered account is no guest";
    }
}

} // namespace
