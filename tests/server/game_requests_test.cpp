// Routing of "ClientRequest" calls against the real server over loopback: envelopes and payloads that
// do not read, unknown codes, maintenance, handlers of feature modules (answers, pushes to another
// user, rollback of a failed handler) and the daily counter.

#include "game_Support.h"

#include "net/OperationCode.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

// Each simulated guest logs in with this same query, yet the tests count on every login getting a
// user of its own: two players of one fixture must have separate counters.
const QString kGuest = QStringLiteral("anon=anon&code=&version=9");
const std::string kBannerNews = "BANNER_NEWS";

// A client that is already logged in when the constructor returns. The checks there are EXPECT
// because a gtest ASSERT returns from the enclosing function, which a constructor does not allow;
// a failed login is therefore reported and the test body still runs.
struct LoggedIn
{
    explicit LoggedIn(ServerFixture &fixture) : client(fixture.hubUrl(kGuest))
    {
        EXPECT_TRUE(client.logIn());
        userId = userIdOf(client.loginAnswer().value_or(net::ReturnTokenData()));
    }
    GameClient client;
    std::int64_t userId = 0;
};

// Reads the count from the running server instead of through a request, so a test can check what
// was kept independently of what was answered. It uses the server's own now(), so the day asked
// for is the day the server is on.
std::int64_t bannerCount(ServerFixture &fixture, std::int64_t userId)
{
    return fixture->activity().dailyCount(userId, QString::fromStdString(kBannerNews), fixture->now());
}

} // namespace

// A repeated call is no error: both requests get SUCCESS, but the second leaves the count at 1.
// The second player and the next day guard against a counter kept without the user or without the
// date in its key.
TEST(GameRequests, DailyCounterCountsOncePerUserAndDay)
{
    ServerFixture fixture;
    LoggedIn player(fixture);
    LoggedIn other(fixture);
    player.client.request(net::OperationCode::DAILY_COUNTER, net::StringMessageData(kBannerNews));
    player.client.request(net::OperationCode::DAILY_COUNTER, net::StringMessageData(kBannerNews));
    // waitResponse() takes the position of an answer on this connection, counted from 0, so the
    // two requests are answered at 0 and 1.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto response = player.client.waitResponse(i);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->OperationCode, std::string(net::OperationCode::DAILY_COUNTER));
        EXPECT_EQ(response->ErrorCode, std::string(net::ResultCode::SUCCESS));
        EXPECT_FALSE(response->Data);
    }
    EXPECT_EQ(bannerCount(fixture, player.userId), 1);
    EXPECT_EQ(bannerCount(fixture, other.userId), 0);
    // Moving only the date by one day must find an untouched counter, which shows that the count
    // of 1 belongs to today.
    EXPECT_EQ(fixture->activity().dailyCount(player.userId, QString::fromStdString(kBannerNews),
                                             fixture->now().addDays(1)),
              0);
}

// Rows go from an envelope that cannot be read, through an unknown code, to payloads the handler's
// type or its own checks refuse. All must give FAILED without data, and none may touch a counter.
TEST(GameRequests, WhatDoesNotReadIsAnsweredFailedAndChangesNothing)
{
    const struct
    {
        const char *name;
        std::string argument;
        // Set as soon as OperationCode itself reads as text, even when a sibling field has the
        // wrong type or no handler has that code. With nullopt the answer must carry no code at
        // all, as for "42" or a numeric OperationCode.
        std::optional<std::string> echoedCode;
    } cases[] = {
        {"number", "42", std::nullopt},
        {"text", "\"DAILY_COUNTER\"", std::nullopt},
        {"array", "[]", std::nullopt},
        {"no code", R"({"Data":null,"Code":"","Version":9})", std::nullopt},
        {"code of a wrong type", R"({"OperationCode":7,"Data":null})", std::nullopt},
        {"other field of a wrong type", R"({"OperationCode":"DAILY_COUNTER","Data":null,"Code":0})",
         "DAILY_COUNTER"},
        {"unknown code", R"({"OperationCode":"NO_SUCH_THING","Data":null,"Code":"","Version":9})",
         "NO_SUCH_THING"},
        {"payload not JSON", R"({"OperationCode":"DAILY_COUNTER","Data":"BANNER_NEWS"})", "DAILY_COUNTER"},
        {"payload of a wrong type", R"({"OperationCode":"DAILY_COUNTER","Data":"{\"Text\":5}"})",
         "DAILY_COUNTER"},
        {"payload missing", R"({"OperationCode":"DAILY_COUNTER","Data":null})", "DAILY_COUNTER"},
        {"payload not an object", R"({"OperationCode":"DAILY_COUNTER","Data":"[\"BANNER_NEWS\"]"})",
         "DAILY_COUNTER"},
        {"empty counter name", R"({"OperationCode":"DAILY_COUNTER","Data":"{\"Text\":\"  \"}"})",
         "DAILY_COUNTER"},
        {"a counter the client does not keep",
         R"({"OperationCode":"DAILY_COUNTER","Data":"{\"Text\":\"X1\"}"})", "DAILY_COUNTER"},
    };
    // One server and one connection serve all rows, so row i is answered at position i. It also
    // means a row that broke the connection would show up in the rows after it.
    ServerFixture fixture;
    LoggedIn player(fixture);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Sends the text as it stands; the typed request() used elsewhere builds a well-formed
        // envelope and could not produce these rows.
        player.client.requestRaw(cases[i].argument);
        const auto response = player.client.waitResponse(i);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->ErrorCode, std::string(net::ResultCode::FAILED));
        EXPECT_EQ(response->OperationCode, cases[i].echoedCode);
        EXPECT_FALSE(response->Data);
    }
    // Every call was completed, and the connection lives on.
    ASSERT_TRUE(waitUntil([&] { return player.client.completions.size() == std::size(cases); }));
    // The hub call itself completes with null even for a refused request; the failure is told only
    // by the separate response message.
    for (const std::string &completion : player.client.completions)
        EXPECT_EQ(completion, "null");
    EXPECT_FALSE(player.client.closed);
    EXPECT_EQ(bannerCount(fixture, player.userId), 0);
    // The refused name "X1" is looked up as well, because bannerCount() would not notice a counter
    // created under another name.
    EXPECT_EQ(fixture->activity().dailyCount(player.userId, QStringLiteral("X1"), fixture->now()), 0);
}

// Maintenance is switched on before the login, since the login answer is where the client first
// learns of it. Logging in must keep working meanwhile.
TEST(GameRequests, MaintenanceAnswersEveryRequestAndShowsInTheLoginAnswer)
{
    ServerFixture fixture;
    // Text outside ASCII, so the comparison with toStdString() also checks that the message
    // survives the trip as UTF-8.
    const QString message = QStringLiteral("Hệ thống đang bảo trì đến 10:00");
    fixture->setMaintenance(true, message);
    LoggedIn player(fixture);
    const auto answer = player.client.loginAnswer();
    ASSERT_TRUE(answer && answer->Config);
    EXPECT_TRUE(answer->Config->isMaintenance);
    EXPECT_EQ(answer->Config->MaintenanceMessage, message.toStdString());

    // "NO_SUCH_THING" gets FAILED in normal running but MAINTENANCE here, and FIND_GAME is sent
    // with a payload that is not its own. Maintenance must therefore be decided before the handler
    // is looked up or the payload is read.
    const std::string_view codes[] = {net::OperationCode::DAILY_COUNTER, net::OperationCode::FIND_GAME,
                                      "NO_SUCH_THING"};
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        player.client.request(codes[i], net::StringMessageData(kBannerNews));
        const auto response = player.client.waitResponse(i);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->OperationCode, std::string(codes[i]));
        EXPECT_EQ(response->ErrorCode, std::string(net::ResultCode::MAINTENANCE));
    }
    EXPECT_EQ(bannerCount(fixture, player.userId), 0);

    // The same connection goes on without a new login. Its three refused requests took positions 0
    // to 2, so this answer is at std::size(codes), which is 3. The count of 1 afterwards shows the
    // refused call was not kept for later.
    fixture->setMaintenance(false, QString());
    player.client.request(net::OperationCode::DAILY_COUNTER, net::StringMessageData(kBannerNews));
    const auto after = player.client.waitResponse(std::size(codes));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->ErrorCode, std::string(net::ResultCode::SUCCESS));
    EXPECT_EQ(bannerCount(fixture, player.userId), 1);
}

namespace {

// A feature module as later features are built: a table of its own, a handler with a payload that
// writes it and pushes to another user, and a handler that fails half way.
class GiftModule : public GameModule
{
public:
    // The table is created before the handlers that insert into it are registered.
    void install(GameServer &server) override
    {
        server.database().migrate("gift_test", {"CREATE TABLE gifts (to_user INTEGER NOT NULL)"});
        // The payload type given here is read before the handler runs, so the lambda starts with a
        // filled record and needs no check for unreadable data.
        server.dispatcher().registerHandler<net::IntegerMessageData>(
            "GIFT_TEST", [](const Request &request, const net::IntegerMessageData &to) {
                GameServer &game = request.server();
                game.database().query("INSERT INTO gifts (to_user) VALUES (?1)").bind(1, to.Value).run();
                net::UpdateMoneyData gold;
                gold.Value = 1;
                // The push goes to the user named in the payload, the answer to the one who asked.
                // A push that could not be delivered turns the answer into FAILED, and the return
                // keeps the request from being answered twice.
                if (!game.notifyUser(to.Value, net::OperationCode::NOTIFY_UPDATE_GOLD, gold)) {
                    request.respond(net::ResultCode::FAILED);
                    return;
                }
                request.respond(net::ResultCode::SUCCESS, to);
            });
        // Registered without a payload type, so the request needs no data. The handler never
        // responds itself: the FAILED the test expects has to come from the dispatcher when the
        // exception reaches it.
        server.dispatcher().registerHandler("BROKEN_TEST", [](const Request &request) {
            GameServer &game = request.server();
            game.database().transaction([&] {
                game.database()
                    .query("INSERT INTO gifts (to_user) VALUES (?1)")
                    .bind(1, request.userId())
                    .run();
                // Thrown after the insert has run but inside the transaction, so there is a row to
                // roll back.
                throw DatabaseError("disk on fire");
            });
        });
    }
};

// COUNT(*) gives a row even for an empty table, so 0 means no gifts, while -1 means the query gave
// nothing.
std::int64_t giftCount(ServerFixture &fixture)
{
    auto q = fixture->database().query("SELECT COUNT(*) FROM gifts");
    return q.next() ? q.integer(0) : -1;
}

} // namespace

TEST(GameRequests, ModuleHandlersAnswerPushToOthersAndRollBackWhenTheyFail)
{
    ServerFixture fixture;
    fixture->addModule(std::make_unique<GiftModule>());
    LoggedIn giver(fixture);
    LoggedIn receiver(fixture);

    giver.client.request("GIFT_TEST", net::IntegerMessageData(receiver.userId));
    const auto answer = giver.client.waitResponse(0);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ErrorCode, std::string(net::ResultCode::SUCCESS));
    EXPECT_EQ(net::readPayload<net::IntegerMessageData>(*answer)->Value, receiver.userId);
    // Waited for on the receiver's connection, not the giver's. A push carries no ErrorCode, which
    // is what sets it apart from an answer.
    const auto pushed = receiver.client.waitNotify(net::OperationCode::NOTIFY_UPDATE_GOLD);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(net::readPayload<net::UpdateMoneyData>(*pushed)->Value, 1);
    EXPECT_FALSE(pushed->ErrorCode);

    giver.client.request("BROKEN_TEST");
    const auto broken = giver.client.waitResponse(1);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->OperationCode, std::string("BROKEN_TEST"));
    EXPECT_EQ(broken->ErrorCode, std::string(net::ResultCode::FAILED));
    // The one row is the gift sent before; without the rollback the count would be 2.
    EXPECT_EQ(giftCount(fixture), 1) << "the failed handler's row was rolled back";

    // Data is passed ready-made here: valid JSON whose Value is text where an integer is due. The
    // count staying at 1 shows the handler did not start, as its first step is the insert.
    giver.client.request("GIFT_TEST", std::optional<std::string>(R"({"Value":"x"})"));
    const auto unreadable = giver.client.waitResponse(2);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->ErrorCode, std::string(net::ResultCode::FAILED));
    EXPECT_EQ(giftCount(fixture), 1);
}
