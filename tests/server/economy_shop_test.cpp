// The shop's operations against the real server and database: offers and prices of the login answer,
// partner points exchanged for gold, board themes rented, chosen and expiring, gems exchanged for gold.

#include "economy_Support.h"

#include "net/OperationCode.h"
#include "server/game/Tokens.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;
using net::ResultCode;

namespace {

// The account hash as a client sends it. The users table holds its digest instead, while the
// store's points are set and read with this plain form.
const QString kPartnerHash = QStringLiteral("identity-user-hash-0001");

// Gives "(none)" for a missing answer, so a timeout fails a comparison with a readable text
// instead of dereferencing nothing.
std::string codeOf(const std::optional<net::ServerMessage> &message)
{
    return message ? message->ErrorCode.value_or(std::string()) : std::string("(none)");
}

} // namespace

// The order of the price list is a contract, since a rental request names a price only by its
// position. Nine themes with three rentals each make the 27 entries.
TEST(EconomyShop, LoginAnswerCarriesTheOffersAndThreePricesPerThemeInDayOrder)
{
    EconomyServer server;
    Player player(server.fixture);
    ASSERT_TRUE(player.login.Config);
    const auto &prices = player.login.Config->ItemPrices;
    ASSERT_TRUE(prices);
    ASSERT_EQ(prices->size(), 27u);
    for (std::size_t i = 0; i < prices->size(); ++i) {
        SCOPED_TRACE(i);
        // Entry 5, for example, has 5 / 3 + 1 = 2 and 5 % 3 = 2, which is theme 2 for 30 days.
        EXPECT_EQ((*prices)[i].ItemId, std::int32_t(i / 3 + 1));
        constexpr std::int32_t kDays[] = {3, 7, 30};
        EXPECT_EQ((*prices)[i].Day, kDays[i % 3]);
        EXPECT_GT((*prices)[i].Price, 0);
        // The first entry of a theme is skipped because the one before it is the 30 day price of
        // another theme.
        if (i % 3) {
            EXPECT_GT((*prices)[i].Price, (*prices)[i - 1].Price) << "a longer rental costs more";
        }
    }
    const auto &offers = player.login.Config->ExchangePrices;
    ASSERT_TRUE(offers);
    ASSERT_EQ(offers->size(), 4u);
    EXPECT_EQ((*offers)[1].XPoint, 500);
    EXPECT_EQ((*offers)[1].Gold + (*offers)[1].Bonus, 55000);
}

// Each stage logs in again, since the points are read from the login answer. The value -1 stands
// both for a player with no linked account and for a linked account without stored points.
TEST(EconomyShop, LoginAnswerCarriesThePointsOfTheLinkedIdentityAccount)
{
    EconomyServer server;
    Player guest(server.fixture);
    ASSERT_TRUE(guest.login.Config);
    EXPECT_EQ(guest.login.Config->XPoints, -1) << "a player with no identity account linked";
    ASSERT_TRUE(guest.login.Token);
    const QString token = QString::fromStdString(*guest.login.Token);
    // Logs in as the same user with the guest's token. A login answer without a config gives -2,
    // which differs from the -1 of an account without points.
    const auto relogin = [&] {
        Player again(server.fixture, QStringLiteral("gtoken=%1&version=9").arg(token));
        return again.login.Config ? again.login.Config->XPoints : -2;
    };
    (*server)
        .database()
        .query("UPDATE users SET identity_hash = ?1 WHERE id = ?2")
        .bindAll(secretDigest(kPartnerHash), guest.userId)
        .run();
    EXPECT_EQ(relogin(), -1) << "linked, but this server keeps no points for the account";
    server.store().setXPoints(kPartnerHash, 1234);
    EXPECT_EQ(relogin(), 1234);
    server.store().setXPoints(QStringLiteral("another-account"), 99);
    EXPECT_EQ(relogin(), 1234) << "only the linked account's points";
}

// Every case sets points and balances anew, so the cases don't build on each other; only the
// response counter and the ledger run on. The malformed and out of range offers come with plenty
// of points, so a refusal can't be put down to a lack of them.
TEST(EconomyShop, PartnerPointExchangeAnswersAndBalances)
{
    const struct
    {
        const char *name;
        // Kept as raw JSON because some cases, such as 2^63 or a text in place of a number, can't
        // be expressed through a typed record.
        std::string payload; // XpointExchangeData as JSON; %H is the hash of the account
        std::int64_t points;
        std::string code;
        std::int64_t goldGained;
        std::int64_t pointsLeft;
    } cases[] = {
        {"first offer", R"({"ProductIdx":0,"Hash":"%H"})", 150, "SUCCESS", 10000, 50},
        {"offer with bonus", R"({"ProductIdx":1,"Hash":"%H"})", 500, "SUCCESS", 55000, 0},
        {"too few points", R"({"ProductIdx":2,"Hash":"%H"})", 999, "NOT_ENOUGH_MONEY", 0, 999},
        {"no points at all", R"({"ProductIdx":0,"Hash":"%H"})", 0, "NOT_ENOUGH_MONEY", 0, 0},
        {"unknown account", R"({"ProductIdx":0,"Hash":"someone-else"})", 500, "TOKEN_INVALID", 0, 500},
        {"empty hash", R"({"ProductIdx":0,"Hash":""})", 500, "TOKEN_INVALID", 0, 500},
        {"no hash", R"({"ProductIdx":0,"Hash":null})", 500, "TOKEN_INVALID", 0, 500},
        {"offer past the end", R"({"ProductIdx":4,"Hash":"%H"})", 100000, "FAILED", 0, 100000},
        {"negative offer", R"({"ProductIdx":-1,"Hash":"%H"})", 100000, "FAILED", 0, 100000},
        {"largest 32-bit offer", R"({"ProductIdx":2147483647,"Hash":"%H"})", 100000, "FAILED", 0, 100000},
        {"offer of 2^63", R"({"ProductIdx":9223372036854775808,"Hash":"%H"})", 100000, "FAILED", 0, 100000},
        {"offer as text", R"({"ProductIdx":"0","Hash":"%H"})", 100000, "FAILED", 0, 100000},
    };
    EconomyServer server;
    Player player(server.fixture);
    // Counts on through all cases, as they share one connection and its list of responses.
    std::size_t responses = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.store().setXPoints(kPartnerHash, c.points);
        // Small balances other than zero show that an exchange adds to the gold and leaves the
        // gems alone: the first offer must end at 7 + 10000 = 10007 gold and 3 gems.
        setBalances(*server, player.userId, 7, 3);
        std::string payload = c.payload;
        // The cases with a foreign, empty or null hash have no placeholder and are sent as
        // written.
        if (const auto at = payload.find("%H"); at != std::string::npos)
            payload.replace(at, 2, kPartnerHash.toStdString());
        // Remembers where this case's pushes begin, since pushes of earlier cases stay in the
        // list.
        const std::size_t notifies = player.client.notifies.size();
        player.client.request(OperationCode::XPOINT_EXCHANGE2, std::optional<std::string>(payload));
        const auto answer = player.client.waitResponse(responses++);
        EXPECT_EQ(codeOf(answer), c.code);
        EXPECT_EQ(gold(*server, player.userId), 7 + c.goldGained);
        EXPECT_EQ(gem(*server, player.userId), 3);
        // Read back from the store to show that a refused exchange takes no points, even when the
        // hash in the request was wrong.
        EXPECT_EQ(server.store().xpoints(kPartnerHash), c.pointsLeft);
        // An exchange that reached the account tells the points it has now; the others tell nothing.
        const bool tells = c.code == "SUCCESS" || c.code == "NOT_ENOUGH_MONEY";
        // Empty both when no answer came and when the answer has no readable number, so the check
        // below also covers an answer that must stay silent.
        const auto told = answer ? net::readPayload<net::IntegerMessageData>(*answer) : std::nullopt;
        EXPECT_EQ(told.has_value(), tells);
        if (told && tells) {
            EXPECT_EQ(told->Value, c.pointsLeft);
        }
        if (c.goldGained) {
            const auto pushed = player.client.waitNotify(OperationCode::NOTIFY_UPDATE_GOLD, notifies);
            ASSERT_TRUE(pushed);
            const auto money = net::readRecord<net::UpdateMoneyData>(pushed->Data.value_or(""));
            ASSERT_TRUE(money);
            EXPECT_EQ(money->Value, 7 + c.goldGained);
            EXPECT_EQ(money->IncValue, c.goldGained);
        }
    }
    // Only the two successful exchanges count, 65000 in all. The balances set before each case
    // must not show up in this sum.
    EXPECT_EQ(ledgerSum(*server, player.userId, "gold"), 10000 + 55000);
}

// The value sent is a position in the price list counted from 1. Position 26 is entry 25, and 25 /
// 3 + 1 = 9 with 25 % 3 = 1 gives theme 9 for 7 days.
TEST(EconomyShop, RentChargesThePriceOfItsPositionOnceAndStoresTheExpiry)
{
    const struct
    {
        const char *name;
        std::int64_t value;
        std::int64_t gold;
        std::string code;
        std::int32_t itemId;
        int days;
    } cases[] = {
        {"theme 1 for 3 days", 1, 600, "SUCCESS", 1, 3},
        {"theme 2 for 30 days", 6, 5000, "SUCCESS", 2, 30},
        {"theme 9 for 7 days", 26, 10000, "SUCCESS", 9, 7},
        {"gold one short", 26, 9999, "NOT_ENOUGH_MONEY", 0, 0},
        {"position 0", 0, 100000, "FAILED", 0, 0},
        {"past the last theme", 28, 100000, "FAILED", 0, 0},
        {"negative", -3, 100000, "FAILED", 0, 0},
        {"huge", std::numeric_limits<std::int64_t>::max(), 100000, "FAILED", 0, 0},
    };
    EconomyServer server;
    // The expected charge comes from the store's own list, so the test checks that the position
    // picks the right price rather than repeating the amounts.
    const std::vector<net::ItemPrice> prices = server.store().itemPrices();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new guest for each case: no earlier rental can be extended or found in the table, and
        // the answer is the first of its connection.
        Player player(server.fixture);
        setBalances(*server, player.userId, c.gold, 0);
        player.client.request(OperationCode::RENT_ITEM, net::IntegerMessageData(c.value));
        const auto answer = player.client.waitResponse(0);
        EXPECT_EQ(codeOf(answer), c.code);
        // The list is indexed only for successful cases. Positions such as 0, -3 or the largest
        // 64-bit value would reach outside it.
        const std::int64_t price = c.code == "SUCCESS" ? prices[std::size_t(c.value - 1)].Price : 0;
        EXPECT_EQ(gold(*server, player.userId), c.gold - price);
        auto held = server->database().query("SELECT item_id, expires_at FROM user_items WHERE user_id = ?1");
        held.bind(1, player.userId);
        // A refused rental must leave no row behind, not even when the player was just one gold
        // short.
        if (c.code != "SUCCESS") {
            EXPECT_FALSE(held.next());
            continue;
        }
        ASSERT_TRUE(held.next());
        EXPECT_EQ(held.integer(0), c.itemId);
        const auto data = net::readRecord<net::RentItemData>(answer->Data.value_or(""));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->ItemId, c.itemId);
        // The test's clock stands still between request and check, so the expiry can be compared
        // to the millisecond.
        const auto expiry = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(server.now.addDays(c.days).toMSecsSinceEpoch()));
        EXPECT_EQ(data->ExpiredTime.toSystemTime(), expiry);
    }
}

// A second rental of the same theme is added to the end of the first instead of replacing it. With
// the clock standing still, 3 and 7 days make 10 days from now.
TEST(EconomyShop, RentingAgainExtendsTheRunningRental)
{
    EconomyServer server;
    Player player(server.fixture);
    setBalances(*server, player.userId, 100000, 0);
    player.client.request(OperationCode::RENT_ITEM, net::IntegerMessageData(4)); // theme 2, 3 days
    player.client.request(OperationCode::RENT_ITEM, net::IntegerMessageData(5)); // theme 2, 7 days
    // Waiting for the second answer means both are in the list, so the entry with index 1 can be
    // read directly below.
    ASSERT_EQ(codeOf(player.client.waitResponse(1)), "SUCCESS");
    const auto data = net::readRecord<net::RentItemData>(player.client.responses[1].Data.value_or(""));
    ASSERT_TRUE(data);
    const auto tenDays = std::chrono::system_clock::time_point(
        std::chrono::milliseconds(server.now.addDays(10).toMSecsSinceEpoch()));
    EXPECT_EQ(data->ExpiredTime.toSystemTime(), tenDays);
    // 800 and 1600 are the prices of theme 2 for 3 and 7 days; extending a rental gives no
    // discount.
    EXPECT_EQ(gold(*server, player.userId), 100000 - 800 - 1600);
}

// Expiry is checked on two paths, a selection request and a login. Each must clear the theme by
// itself, which is why the test puts the expired theme back between them.
TEST(EconomyShop, OnlyAHeldUnexpiredThemeIsChosenAndAnExpiredOneFallsBackToTheFreeBoard)
{
    EconomyServer server;
    Player player(server.fixture);
    setBalances(*server, player.userId, 100000, 0);
    std::size_t answers = 0;
    // Shares its counter with the rental request below. Any further request on this connection has
    // to raise the counter too, or later waits would read the wrong answer.
    const auto select = [&](std::int64_t theme) {
        player.client.request(OperationCode::SELECT_BOARD_THEME, net::IntegerMessageData(theme));
        return player.client.waitResponse(answers++);
    };
    // Theme 3 exists but isn't rented yet, 10 lies past the nine themes, and 2^31 is one more than
    // a signed 32-bit number can hold.
    for (const std::int64_t notHeld :
         {std::int64_t(3), std::int64_t(10), std::int64_t(-1), std::int64_t(1) << 31})
        EXPECT_EQ(codeOf(select(notHeld)), "FAILED") << notHeld;

    player.client.request(OperationCode::RENT_ITEM, net::IntegerMessageData(7)); // theme 3, 3 days
    ASSERT_EQ(codeOf(player.client.waitResponse(answers++)), "SUCCESS");
    const auto chosen = select(3);
    ASSERT_EQ(codeOf(chosen), "SUCCESS");
    EXPECT_EQ(net::readRecord<net::IntegerMessageData>(chosen->Data.value_or(""))->Value, 3);
    // The stored record is checked as well as the answer, since later logins take the theme from
    // there.
    EXPECT_EQ(server->users().user(player.userId)->BoardThemeId, 3);

    // Every record that carries the theme: the login answer and the user record of the control surface.
    const QString again =
        QStringLiteral("gtoken=%1&version=9").arg(QString::fromStdString(*player.login.Token));
    {
        Player back(server.fixture, again);
        EXPECT_EQ(back.login.User->BoardThemeId, 3);
        ASSERT_TRUE(back.login.Items);
        ASSERT_EQ(back.login.Items->size(), 1u);
        EXPECT_EQ((*back.login.Items)[0].ItemId, 3);
        // The last login below uses the token that this login returned.
        const QString token = QString::fromStdString(*back.login.Token);

        // One second past the end of the 3 day rental.
        server.now = server.now.addDays(3).addSecs(1);
        back.client.request(OperationCode::SELECT_BOARD_THEME, net::IntegerMessageData(3));
        EXPECT_EQ(codeOf(back.client.waitResponse(0)), "FAILED");
        EXPECT_EQ(server->users().user(player.userId)->BoardThemeId, 0) << "the request saw the expiry";

        // The refused request above has already reset the theme to 0. Writing 3 back gives the
        // login an expired choice of its own to drop; without this the next check would pass for
        // the wrong reason.
        server->database()
            .query("UPDATE users SET board_theme_id = 3 WHERE id = ?1")
            .bind(1, player.userId)
            .run();
        Player later(server.fixture, QStringLiteral("gtoken=%1&version=9").arg(token));
        EXPECT_EQ(later.login.User->BoardThemeId, 0) << "the login saw the expiry";
        EXPECT_TRUE(later.login.Items && later.login.Items->empty());
        // Read after the login, so it shows that the cleared theme was saved and not merely left
        // out of the login answer.
        const auto record =
            httpRequest("GET", server->baseUrl() + QStringLiteral("/control/user?id=%1").arg(player.userId));
        EXPECT_TRUE(record.body.contains("\"BoardThemeId\":0")) << record.body.toStdString();
    }
}

// The sweep must work without a request or login of the players concerned, and must spare a theme
// whose rental still runs. Both players choose theme 1 and differ only in how long they hold it.
TEST(EconomyShop, ExpiredChosenThemesAreDroppedForEveryone)
{
    EconomyServer server;
    Player a(server.fixture);
    Player b(server.fixture);
    for (Player *p : {&a, &b}) {
        setBalances(*server, p->userId, 100000, 0);
        p->client.request(OperationCode::RENT_ITEM, net::IntegerMessageData(p == &a ? 1 : 2)); // 3 and 7 days
        p->client.request(OperationCode::SELECT_BOARD_THEME, net::IntegerMessageData(1));
        // Index 1 is the answer to the selection; the rental before it has index 0.
        EXPECT_EQ(codeOf(p->client.waitResponse(1)), "SUCCESS");
    }
    // Day 5 lies between the two expiries: the 3 day rental is over and the 7 day one has two days
    // left.
    server.now = server.now.addDays(5);
    server.module->sweepThemes();
    EXPECT_EQ(server->users().user(a.userId)->BoardThemeId, 0);
    EXPECT_EQ(server->users().user(b.userId)->BoardThemeId, 1);
}

// Asking for one gem more than held is answered as a lack of money, while zero, negative and
// extreme amounts are refused as such. The largest 64-bit value times the rate of 1000 would not
// fit in 64 bits.
TEST(EconomyShop, GemsExchangeForGoldAtTheRate)
{
    const struct
    {
        std::int64_t gems;
        std::int64_t held;
        std::string code;
    } cases[] = {
        {3, 5, "SUCCESS"},
        {5, 5, "SUCCESS"},
        {6, 5, "NOT_ENOUGH_MONEY"},
        {0, 5, "FAILED"},
        {-2, 5, "FAILED"},
        {std::numeric_limits<std::int64_t>::max(), 5, "FAILED"},
        {std::numeric_limits<std::int64_t>::min(), 5, "FAILED"},
    };
    EconomyServer server;
    Player player(server.fixture);
    const std::int64_t rate = server.store().gemToGoldRate();
    EXPECT_EQ(rate, 1000);
    std::size_t answers = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gems);
        // Exchanging 3 of 5 gems must end with 2 gems and 10 + 3 * 1000 = 3010 gold.
        setBalances(*server, player.userId, 10, c.held);
        player.client.request(OperationCode::EXCHANGE_GEM_TO_GOLD, net::IntegerMessageData(c.gems));
        EXPECT_EQ(codeOf(player.client.waitResponse(answers++)), c.code);
        const bool done = c.code == "SUCCESS";
        EXPECT_EQ(gem(*server, player.userId), done ? c.held - c.gems : c.held);
        EXPECT_EQ(gold(*server, player.userId), done ? 10 + c.gems * rate : 10);
    }
}

// The requests run in order against one account, and a refused one must leave the points as the
// last accepted one set them.
TEST(EconomyShop, ControlRouteSetsPartnerPointsOnlyToWholeNumbersFromZero)
{
    const struct
    {
        const char *body;
        int status;
    } cases[] = {
        {R"({"Hash":"h-1","Points":7})", 200},
        {R"({"Hash":"h-1","Points":0})", 200},
        {R"({"Hash":"h-1","Points":-1})", 400},
        {R"({"Hash":"h-1","Points":9223372036854775808})", 400},
        {R"({"Hash":"h-1","Points":1.5})", 400},
        {R"({"Hash":"h-1","Points":"5"})", 400},
        {R"({"Points":5})", 400},
        {R"({"Hash":"  ","Points":5})", 400},
        {"not json", 400},
    };
    EconomyServer server;
    const QString url = server->baseUrl() + QStringLiteral("/control-economy/xpoint");
    // Goes to 7 and then to 0 with the two accepted bodies, and stays 0 for the rest.
    std::int64_t expected = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const auto reply = httpRequest("POST", url, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (c.status == 200)
            expected = QJsonDocument::fromJson(c.body).object().value("Points").toInteger();
        // An account without stored points gives -1, which can't pass for the expected 0.
        EXPECT_EQ(server.store().xpoints(QStringLiteral("h-1")).value_or(-1), expected)
            << "refused: unchanged";
    }
    const auto read = httpRequest("GET", url, R"({"Hash":"h-1"})");
    EXPECT_EQ(read.body, "{\"Points\":0}");
    // An unknown account is told apart from a known one with 0 points, which the request above
    // reads as a normal answer.
    EXPECT_EQ(httpRequest("GET", url, R"({"Hash":"nobody"})").status, 404);
}
