// The daily relief against the real server: gold granted to a player below the smallest stake, a
// bounded number of times a day, told by the answer and the balance push, recorded in the ledger; and
// the starting gold of a new account as a setting of the server.

#include "economy_Support.h"

#include "net/OperationCode.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

// A result that never needs a null check: the code is "(none)" when no answer came, and data keeps
// its default values when the answer carried none or it could not be read.
struct Claim
{
    std::string code;
    net::ReliefData data;
};

// The index is the position of the answer among all responses this connection has received,
// counted from 0. A caller must therefore raise it by one for each request, refused ones included.
Claim claim(Player &player, std::size_t index)
{
    player.client.request(OperationCode::CLAIM_RELIEF);
    const auto answer = player.client.waitResponse(index);
    // Keeps two cases apart in a failed expectation: "(none)" means no answer arrived, an empty
    // code means an answer without one.
    Claim result{answer ? answer->ErrorCode.value_or("") : "(none)", {}};
    if (answer && answer->Data)
        if (auto data = net::readRecord<net::ReliefData>(*answer->Data))
            result.data = *data;
    return result;
}

// COUNT(*) yields a row even when nothing matches, so 0 means no entries. The -1 can't be mistaken
// for a count.
std::int64_t ledgerRows(GameServer &server, std::int64_t userId, const char *kind)
{
    auto q = server.database().query("SELECT COUNT(*) FROM economy_ledger WHERE user_id = ?1 AND kind = ?2");
    q.bindAll(userId, std::string_view(kind));
    return q.next() ? q.integer(0) : -1;
}

} // namespace

// The steps share one player and one server, so their order matters: the claims used up carry over
// from step to step while the gold is set afresh. The three grants of the first day leave 2, 1 and
// 0; the refusal between them uses up no claim.
TEST(EconomyRelief, GrantsGoldBelowTheSmallestStakeAFewTimesADay)
{
    const struct
    {
        const char *name;
        std::int64_t goldBefore;
        int daysLater;
        std::string code;
        std::int64_t goldAfter;
        // Compared for granted steps only; the 0 of a refused step is a filler.
        std::int32_t left;
    } steps[] = {
        {"after a lost first match", 1000, 0, "SUCCESS", 3000, 2},
        {"gold enough for the smallest stake", 2000, 0, "INVALID", 2000, 0},
        {"nothing left", 0, 0, "SUCCESS", 2000, 1},
        {"just below the stake", 1999, 0, "SUCCESS", 3999, 0},
        {"the day's claims used", 0, 0, "LIMIT_REACHED", 0, 0},
        {"a new day", 0, 1, "SUCCESS", 2000, 2},
    };
    EconomyServer server;
    Player player(server.fixture);
    ASSERT_TRUE(player.login.Config);
    EXPECT_EQ(player.login.Config->ReliefGold, 2000) << "the login announces the relief";
    EXPECT_EQ(player.login.Config->ReliefBelow, 2000);
    EXPECT_EQ(player.login.Config->ReliefLeft, 3);
    std::size_t index = 0;
    int granted = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Resets the gold so that each result stands alone: 1999 plus the relief of 2000 gives
        // 3999, whatever the step before left.
        setBalances(*server, player.userId, step.goldBefore, 0);
        // The shift adds up, so a step with 1 starts a new day for itself and for all steps after
        // it.
        server.now = server.now.addDays(step.daysLater);
        // Counted before the claim, so the wait below can't be satisfied by the push of an earlier
        // step.
        const std::size_t pushesBefore = player.client.notifies.size();
        const Claim result = claim(player, index++);
        EXPECT_EQ(result.code, step.code);
        EXPECT_EQ(gold(*server, player.userId), step.goldAfter);
        if (step.code != "SUCCESS")
            continue;
        ++granted;
        EXPECT_EQ(result.data.Gold, 2000);
        EXPECT_EQ(result.data.Left, step.left);
        const auto push = player.client.waitNotify(OperationCode::NOTIFY_UPDATE_GOLD, pushesBefore);
        ASSERT_TRUE(push);
        const auto money = net::readRecord<net::UpdateMoneyData>(push->Data.value_or(""));
        ASSERT_TRUE(money);
        EXPECT_EQ(money->Value, step.goldAfter);
        EXPECT_EQ(money->IncValue, 2000);
    }
    // Four of the six steps are granted, and the refused ones must leave no ledger entry.
    EXPECT_EQ(ledgerRows(*server, player.userId, "daily_relief"), granted);
}

TEST(EconomyRelief, AmountAndClaimsADayAreSettingsAndZeroSwitchesItOff)
{
    EconomyServer server;
    const auto set = [&](const QString &query) {
        return httpRequest("POST", server->baseUrl() + QStringLiteral("/control-economy/relief?") + query)
            .status;
    };
    EXPECT_EQ(set(QStringLiteral("gold=-5&perDay=1")), 400);
    EXPECT_EQ(set(QStringLiteral("gold=abc&perDay=1")), 400);
    // An assertion rather than an expectation, since everything below relies on these settings
    // being in force.
    ASSERT_EQ(set(QStringLiteral("gold=5000&perDay=1")), 200);

    // Logs in after the change because the login answer is where a client learns the amount and
    // the claims left.
    Player player(server.fixture);
    ASSERT_TRUE(player.login.Config);
    EXPECT_EQ(player.login.Config->ReliefGold, 5000);
    EXPECT_EQ(player.login.Config->ReliefLeft, 1);
    setBalances(*server, player.userId, 0, 0);
    const Claim first = claim(player, 0);
    EXPECT_EQ(first.code, "SUCCESS");
    EXPECT_EQ(first.data.Gold, 5000);
    EXPECT_EQ(first.data.Left, 0);

    // Only the amount is zero here. With three claims a day and one taken, the limit isn't
    // reached, so the refusal must come from the amount.
    ASSERT_EQ(set(QStringLiteral("gold=0&perDay=3")), 200);
    setBalances(*server, player.userId, 0, 0);
    EXPECT_EQ(claim(player, 1).code, "FAILED");
    EXPECT_EQ(gold(*server, player.userId), 0);
    Player later(server.fixture);
    ASSERT_TRUE(later.login.Config);
    EXPECT_EQ(later.login.Config->ReliefGold, 0) << "a client shows no relief";
}

TEST(EconomyRelief, StartingGoldOfANewAccountIsASettingOfTheServer)
{
    // Two different amounts, each with a server of its own, so a fixed starting balance could not
    // pass both rounds.
    for (const std::int64_t starting : {std::int64_t(2000), std::int64_t(5000)}) {
        SCOPED_TRACE(starting);
        ServerFixture fixture([starting](GameServerOptions &options) {
            // Without the feature modules the amount has to come from the server's own option.
            options.featureModules = false;
            options.newUserGold = starting;
        });
        Player player(fixture);
        ASSERT_TRUE(player.login.User);
        EXPECT_EQ(player.login.User->Gold, starting);
    }
}
