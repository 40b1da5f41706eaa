// The lucky wheel against the real server: charges per mode (free spins of the day, extra turns, then
// gold or gems), prizes credited in the same transaction, the mode check, the maintenance switch, the
// prize distribution of the CSPRNG draw, and spins of one user from two connections.

#include "economy_Support.h"

#include "net/OperationCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

// Tickets of the mode-0 table (prizes in id order with weights 8287, 800, 700, ...).
constexpr std::int64_t kMiss = 0;
// The ticket picks a prize by running through the weights: 0 to 8286 fall to the first prize, 8287
// is the first ticket of the second, and 8287 + 800 = 9087 the first of the third. A change of the
// table's weights moves these numbers.
constexpr std::int64_t kMore = 8287;
constexpr std::int64_t kGold1000 = 9087;

// Data keeps its defaults when the answer has none, so a refused spin can be compared without a
// null check.
struct Spin
{
    std::string code;
    net::PlayWheelData data;
};

// The mode is what the client believes is in force; the server compares it with its own setting.
// The index counts the responses of this connection from 0.
Spin spin(Player &player, std::size_t index, std::int64_t mode)
{
    player.client.request(OperationCode::PLAY_WHEEL, net::IntegerMessageData(mode));
    const auto answer = player.client.waitResponse(index);
    Spin result{answer ? answer->ErrorCode.value_or("") : "(none)", {}};
    if (answer && answer->Data)
        if (auto data = net::readRecord<net::PlayWheelData>(*answer->Data))
            result.data = *data;
    return result;
}

void setWheelMode(GameServer &server, std::int32_t mode)
{
    // Works on a copy of the current settings so that everything but the mode stays as it was.
    net::ClientConfig config = server.clientConfig();
    config.WheelMode = mode;
    server.setClientConfig(config);
}

} // namespace

// The steps build on each other, as balances, free spins and extra turns carry over. Gold runs 300
// + 1000 = 1300, then 1100 after a paid spin, stays there for the extra turn and ends at 900 after
// the second paid one.
TEST(EconomyWheel, ChargesFreeSpinsThenExtraTurnsThenThePriceAndCreditsThePrize)
{
    const struct
    {
        const char *name;
        std::int32_t mode;
        std::int64_t ticket;
        std::string code;
        std::string prize;
        std::int64_t gold, gem; // balances afterwards (start: 300 gold, 3 gems)
        std::int32_t freeLeft;  // spins left that cost nothing, as the answer tells
    } steps[] = {
        {"free spin of the day", 0, kGold1000, "SUCCESS", "PRIZE_03", 1300, 3, 0},
        {"paid with gold", 0, kMore, "SUCCESS", "PRIZE_02", 1100, 3, 1},
        {"the extra turn won", 0, kMiss, "SUCCESS", "PRIZE_01", 1100, 3, 0},
        {"paid with gold again", 0, kMiss, "SUCCESS", "PRIZE_01", 900, 3, 0},
        {"gem mode: its own free spin", 1, kMiss, "SUCCESS", "PRIZE_01", 900, 3, 0},
        {"paid with gems", 1, kMiss, "SUCCESS", "PRIZE_01", 900, 1, 0},
        {"gems short", 1, kMiss, "NOT_ENOUGH_MONEY", "", 900, 1, 0},
    };
    EconomyServer server;
    Player player(server.fixture);
    ASSERT_TRUE(player.login.Config);
    EXPECT_EQ(player.login.Config->WheelPrice, 200) << "the login tells what a paid spin costs";
    EXPECT_EQ(player.login.Config->WheelFreeLeft, 1) << "and the free spin of the day";
    setBalances(*server, player.userId, 300, 3);
    std::size_t index = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Has to come before the spin, because a mode other than the server's is refused.
        setWheelMode(*server, step.mode);
        // Fixes the draw, so the balance afterwards depends only on the charge and a known prize.
        server.ticket = step.ticket;
        const Spin result = spin(player, index++, step.mode);
        EXPECT_EQ(result.code, step.code);
        EXPECT_EQ(gold(*server, player.userId), step.gold);
        EXPECT_EQ(gem(*server, player.userId), step.gem);
        // A refused spin has no prize to compare; its balances were already checked above.
        if (step.code == "SUCCESS") {
            EXPECT_EQ(result.data.Prize, step.prize);
            EXPECT_EQ(result.data.FreeLeft, step.freeLeft);
            EXPECT_EQ(result.data.Gold, step.gold);
            EXPECT_EQ(result.data.Mode, step.mode);
            EXPECT_GT(result.data.HistoryId, 0);
        }
    }
    // The net change of the gold is 1000 won less two spins at 200, which is 600. The gem side is
    // the single spin at 2 gems.
    EXPECT_EQ(ledgerSum(*server, player.userId, "gold"), 900 - 300);
    EXPECT_EQ(ledgerSum(*server, player.userId, "gem"), 1 - 3);

    // The next day brings a new free spin.
    setWheelMode(*server, 0);
    // With both balances at 0 only a free spin can succeed. The refusal shows that today's is used
    // up, and the success after the day change that a new one was given.
    setBalances(*server, player.userId, 0, 0);
    EXPECT_EQ(spin(player, index++, 0).code, "NOT_ENOUGH_MONEY");
    server.now = server.now.addDays(1);
    EXPECT_EQ(spin(player, index++, 0).code, "SUCCESS");
}

// Works out the average from the tables instead of drawing, so the result doesn't depend on
// chance. It guards both ends: a wheel that gives away more gold than it takes, and one that pays
// back half its price or less.
TEST(EconomyWheel, PaidSpinsPayBackLessThanTheyCostOnAverage)
{
    EconomyServer server;
    const std::int64_t gemValue = server.store().gemToGoldRate();
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const auto rules = server.store().wheelMode(mode);
        ASSERT_TRUE(rules);
        // A mode without a gold price is charged in gems, which are turned into gold at the
        // exchange rate so that both modes compare in one currency. Two gems at 1000 each count as
        // 2000 gold.
        const std::int64_t cost = rules->goldPrice > 0 ? rules->goldPrice : rules->gemPrice * gemValue;
        ASSERT_GT(cost, 0);
        std::int64_t total = 0;
        double goldWeight = 0;
        double extraWeight = 0;
        for (const auto &prize : server.store().wheelPrizes(mode)) {
            total += prize.weight;
            // Divided by the total weight this gives the mean gold of one draw.
            goldWeight += double(prize.weight) * double(prize.gold);
            // Collects the weight of the prizes that grant another turn. If those made up a fifth
            // of the total, a mean of 100 gold per draw would become 100 / 0.8 = 125 per paid
            // spin.
            extraWeight += prize.extraSpin ? double(prize.weight) : 0.0;
        }
        ASSERT_GT(total, 0);
        // An extra turn is another draw at no cost, so one paid spin pays its draw's mean as often as
        // turns keep coming: mean / (1 - chance of a turn).
        const double perPaidSpin = (goldWeight / double(total)) / (1.0 - extraWeight / double(total));
        EXPECT_LT(perPaidSpin, double(cost)) << "gold paid back per paid spin on average";
        EXPECT_GT(perPaidSpin, 0.5 * double(cost)) << "still worth a try";
    }
}

// A refusal for the wrong mode also tells the right one, so a client can correct itself. Neither
// refusal may charge the player.
TEST(EconomyWheel, AnotherModeIsInvalidWithTheExpectedModeAndMaintenanceAnswersItsMessage)
{
    EconomyServer server;
    Player player(server.fixture);
    setBalances(*server, player.userId, 1000, 0);
    setWheelMode(*server, 1);
    const Spin wrong = spin(player, 0, 0);
    EXPECT_EQ(wrong.code, "INVALID");
    EXPECT_EQ(wrong.data.Mode, 1);

    // The message is percent-encoded UTF-8 in the address and must come back decoded, as the
    // accented text compared below.
    const auto reply = httpRequest(
        "POST",
        server->baseUrl() +
            QStringLiteral("/control-economy/wheel?maintenance=true&message=T%E1%BA%A1m%20ngh%E1%BB%89"));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // Sent directly and not through the helper above, because this answer carries a text record
    // instead of a wheel result.
    player.client.request(OperationCode::PLAY_WHEEL, net::IntegerMessageData(1));
    const auto answer = player.client.waitResponse(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->ErrorCode, "MAINTENANCE");
    const auto text = net::readRecord<net::StringMessageData>(answer->Data.value_or(""));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text, "Tạm nghỉ");
    EXPECT_EQ(gold(*server, player.userId), 1000);

    httpRequest("POST", server->baseUrl() + QStringLiteral("/control-economy/wheel?maintenance=false"));
    // The player has no gems, so this spin in gem mode can only be the free one. Its success shows
    // that the refused requests did not use it up.
    EXPECT_EQ(spin(player, 2, 1).code, "SUCCESS");
}

// Draws through the store itself with the real random source, since a fixed ticket would leave
// nothing to measure. Each mode has its own table and its own count.
TEST(EconomyWheel, SecureDrawsFollowTheWeightsOfTheTable)
{
    EconomyServer server;
    Player player(server.fixture);
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        const auto prizes = server.store().wheelPrizes(mode);
        std::int64_t total = 0;
        for (const auto &prize : prizes)
            total += prize.weight;
        constexpr int kDraws = 40000;
        std::map<std::string, int> seen;
        // Puts all spins of a mode in one outer transaction, together with the balance they draw
        // on.
        server->database().transaction([&] {
            // 2^40 is about 1.1 million million. Even 40000 spins at 200 gold cost only 8 million,
            // so no draw can fail for lack of money.
            setBalances(*server, player.userId, std::int64_t(1) << 40, std::int64_t(1) << 40);
            for (int i = 0; i < kDraws; ++i) {
                const auto result = server.store().spin(player.userId, mode, server.now, economy::secureDraw);
                // Inside the lambda a failed assertion leaves only the lambda; the test itself
                // goes on to the checks below.
                ASSERT_EQ(result.outcome, economy::Outcome::Done);
                ++seen[result.prize];
            }
        });
        // Pearson's chi-square over the prizes; the bound is far in the tail (p < 1e-6 for up to 13
        // degrees of freedom), while a prize drawn with a wrong weight moves it by hundreds.
        double chiSquare = 0;
        for (const auto &prize : prizes) {
            // The expected count is the prize's share of the total weight: a share of 8 in 100
            // comes to 3200 of the 40000 draws.
            const double expected = double(kDraws) * double(prize.weight) / double(total);
            const double diff = seen[prize.prize] - expected;
            chiSquare += diff * diff / expected;
        }
        EXPECT_GE(seen.size() + 1, prizes.size()) << "every prize but perhaps the rarest comes up";
        EXPECT_LT(chiSquare, 50.0);
    }
}

// Two connections compete for the same balance. However their requests interleave, there is gold
// for five paid spins besides the free one, so the totals in the table are fixed even though the
// order is not.
TEST(EconomyWheel, SpinsFromTwoConnectionsOfOneUserChargeEachSpinExactlyOnce)
{
    EconomyServer server;
    server.ticket = kMiss; // no prize, so the balance tells the paid spins
    Player first(server.fixture);
    setBalances(*server, first.userId, 1000, 0); // one free and five paid spins
    const QString again =
        QStringLiteral("gtoken=%1&version=9").arg(QString::fromStdString(*first.login.Token));
    // Uses the first connection's token, so both act for one user.
    GameClient second(server.fixture.hubUrl(again));
    ASSERT_TRUE(second.connect());
    for (int i = 0; i < 5; ++i) {
        first.client.request(OperationCode::PLAY_WHEEL, net::IntegerMessageData(0));
        second.request(OperationCode::PLAY_WHEEL, net::IntegerMessageData(0));
    }
    // Waits for the login answer of the second connection before its other five requests go out;
    // the first five were sent without waiting for it.
    ASSERT_TRUE(second.waitNotify(OperationCode::NOTIFY_RETURN_TOKEN));
    for (int i = 0; i < 5; ++i)
        second.request(OperationCode::PLAY_WHEEL, net::IntegerMessageData(0));
    // Waits only for the second connection. Its ten requests alone are enough to use up the free
    // spin and the gold, so the totals hold whichever connection got the spins.
    ASSERT_TRUE(waitUntil([&] { return second.completions.size() == 10; }));
    ASSERT_TRUE(second.waitResponse(second.responses.size() - 1));

    auto spins = server->database().query("SELECT COUNT(*), SUM(cost) FROM wheel_spins WHERE user_id = ?1");
    spins.bind(1, first.userId);
    ASSERT_TRUE(spins.next());
    // 1000 gold at 200 a spin pays for five, and the free one makes six. The summed cost, the
    // balance and the ledger must all tell the same 1000.
    EXPECT_EQ(spins.integer(0), 6) << "one free spin and as many paid ones as the gold allowed";
    EXPECT_EQ(spins.integer(1), 1000);
    EXPECT_EQ(gold(*server, first.userId), 0);
    EXPECT_EQ(ledgerSum(*server, first.userId, "gold"), -1000);
    int refused = 0;
    for (const auto &answer : second.responses)
        refused += answer.ErrorCode == "NOT_ENOUGH_MONEY";
    // At most six of the second connection's ten spins can succeed, so at least four are refused,
    // and more if the first connection took some.
    EXPECT_GE(refused, 4);
}
