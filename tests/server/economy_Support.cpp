/*
 * Gives economy tests a server with the economy module added and a clock and draw they control,
 * plus logged-in players. Balances are set and read directly in the users table, while ledgerSum
 * adds up economy_ledger, so a test can compare the two.
 */
#include "economy_Support.h"

#include <gtest/gtest.h>

namespace pavonex::server::testing {

EconomyServer::EconomyServer()
    : fixture([this](GameServerOptions &options) {
          options.featureModules = false;
          // Read at each call, so a test moves the server's time by assigning the field.
          options.clock = [this] { return now; };
      })
{
    EconomyOptions options;
    // A set ticket fixes every draw until it is cleared.
    options.draw = [this](std::int64_t total) { return ticket ? *ticket : economy::secureDraw(total); };
    auto economyModule = std::make_unique<EconomyModule>(options);
    // Taken before the move, which hands ownership to the server.
    module = economyModule.get();
    fixture->addModule(std::move(economyModule));
}

economy::EconomyStore &EconomyServer::store()
{
    return module->store();
}

Player::Player(ServerFixture &fixture, const QString &query) : client(fixture.hubUrl(query))
{
    EXPECT_TRUE(client.logIn());
    login = client.loginAnswer().value_or(net::ReturnTokenData());
    userId = userIdOf(login);
}

// Writes no ledger row, so balance and ledger sum may differ afterwards.
void setBalances(GameServer &server, std::int64_t userId, std::int64_t goldValue, std::int64_t gemValue)
{
    server.database()
        .query("UPDATE users SET gold = ?2, gem = ?3 WHERE id = ?1")
        .bindAll(userId, goldValue, gemValue)
        .run();
}

namespace {
std::int64_t column(GameServer &server, std::int64_t userId, Sql sql)
{
    auto q = server.database().query(sql);
    q.bind(1, userId);
    // -1 marks a missing user, as 0 is a real balance.
    return q.next() ? q.integer(0) : -1;
}
} // namespace

std::int64_t gold(GameServer &server, std::int64_t userId)
{
    return column(server, userId, "SELECT gold FROM users WHERE id = ?1");
}

std::int64_t gem(GameServer &server, std::int64_t userId)
{
    return column(server, userId, "SELECT gem FROM users WHERE id = ?1");
}

std::int64_t ledgerSum(GameServer &server, std::int64_t userId, const char *which)
{
    // Any other text selects gems. A sum returns a row even without entries, hence 0 and not -1.
    if (std::string_view(which) == "gold")
        return column(server, userId, "SELECT COALESCE(SUM(gold), 0) FROM economy_ledger WHERE user_id = ?1");
    return column(server, userId, "SELECT COALESCE(SUM(gem), 0) FROM economy_ledger WHERE user_id = ?1");
}

QString receipt(const QString &productId, const QString &purchaseId, const char *seedHex)
{
    const auto keys = store::DevStoreKeys::fromSeedHex(QString::fromLatin1(seedHex));
    EXPECT_TRUE(keys);
    return signDevReceipt({productId, purchaseId, QStringLiteral("2026-12-24T10:00:00Z")}, *keys);
}

} // namespace pavonex::server::testing
