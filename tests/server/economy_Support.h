#pragma once

// Helpers of the economy tests: the real server with the economy module (a wheel draw the test can
// fix), a logged-in guest whose balances the test sets in the database, and receipts of the dev store.

#include "game_Support.h"

#include "platform/store/DevReceipt.h"
#include "server/economy/EconomyModule.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <optional>

namespace pavonex::server::testing {

struct EconomyServer
{
    EconomyServer();
    GameServer *operator->() { return &fixture.server(); }
    GameServer &operator*() { return fixture.server(); }
    economy::EconomyStore &store();

    QDateTime now = QDateTime::currentDateTimeUtc();
    std::optional<std::int64_t> ticket; // the wheel draw's answer when set, else the system CSPRNG
    ServerFixture fixture;
    EconomyModule *module = nullptr;
};

struct Player
{
    Player(ServerFixture &fixture, const QString &query = QStringLiteral("anon=anon&code=&version=9"));
    GameClient client;
    std::int64_t userId = 0;
    net::ReturnTokenData login;
};

void setBalances(GameServer &server, std::int64_t userId, std::int64_t gold, std::int64_t gem);
std::int64_t gold(GameServer &server, std::int64_t userId);
std::int64_t gem(GameServer &server, std::int64_t userId);
// Sum of the ledger's changes of one kind ("gold" or "gem") for a user.
std::int64_t ledgerSum(GameServer &server, std::int64_t userId, const char *column);

// A receipt of the dev store signed with the default key (or the key of another seed).
QString receipt(const QString &productId, const QString &purchaseId,
                const char *seedHex = store::kDefaultDevStoreSeedHex);

} // namespace pavonex::server::testing
