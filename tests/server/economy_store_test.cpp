// Store receipts against the real server: the Ed25519 check with the dev store's public key, the
// product, and gems credited exactly once per purchase id, also across a restart of the server.

#include "economy_Support.h"

#include "net/OperationCode.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

// Receipts signed from this seed are well formed but carry a signature of another key than the
// default one, so the key alone decides whether they count.
const char *kOtherSeed = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Sends the product id apart from the receipt, so a test can let the two disagree. The index
// counts the responses of this connection from 0.
std::string send(Player &player, std::size_t index, const QString &productId, const QString &receiptText)
{
    player.client.request(OperationCode::IAP_IOS,
                          net::IosIapData(productId.toStdString(), receiptText.toStdString()));
    const auto answer = player.client.waitResponse(index);
    return answer ? answer->ErrorCode.value_or("") : "(none)";
}

// The receipt with one character of its payload changed (still valid base64url).
QString tampered(QString text)
{
    // The payload is the part between the first and the second dot, so this picks its eighth
    // character.
    const qsizetype at = text.indexOf(u'.') + 8;
    // Choosing between two letters guarantees a change: an A turns into B, anything else into A.
    text[at] = text[at] == u'A' ? u'B' : u'A';
    return text;
}

} // namespace

// The refused receipts come first and must leave the gems at 0. The same good receipt is then
// credited, which shows that the failed attempts with altered copies of it did not use up its
// purchase id.
TEST(EconomyStore, ReceiptsAreCheckedAndCreditedOncePerPurchase)
{
    const QString good20 = receipt(QStringLiteral("plx.pavonex.20KNB"), QStringLiteral("p-1"));
    // Issued under the spelling with small letters but sent under the other one below, so both ids
    // have to lead to the same pack.
    const QString good50 = receipt(QStringLiteral("plx.pavonex.50knb"), QStringLiteral("p-2"));
    const QString foreign = receipt(QStringLiteral("plx.pavonex.50KNB"), QStringLiteral("p-3"), kOtherSeed);
    // Properly signed with the default key, so only the product can be the reason for its refusal.
    const QString unknown = receipt(QStringLiteral("plx.pavonex.999KNB"), QStringLiteral("p-4"));
    const struct
    {
        const char *name;
        QString productId;
        QString receipt;
        std::string code;
        // A running total: 20 after the first pack, 70 after the second, unchanged by a replay.
        std::int64_t gems; // gems afterwards
    } cases[] = {
        {"truncated signature", "plx.pavonex.20KNB", good20.left(good20.size() - 4), "INVALID", 0},
        {"payload only", "plx.pavonex.20KNB", good20.section(u'.', 0, 1), "INVALID", 0},
        {"empty", "plx.pavonex.20KNB", QString(), "INVALID", 0},
        {"not a receipt", "plx.pavonex.20KNB", QStringLiteral("{\"receipt\":1}"), "INVALID", 0},
        {"payload changed", "plx.pavonex.20KNB", tampered(good20), "INVALID", 0},
        {"signed with another key", "plx.pavonex.50KNB", foreign, "INVALID", 0},
        {"sent as another product", "plx.pavonex.50KNB", good20, "INVALID", 0},
        {"unknown product", "plx.pavonex.999KNB", unknown, "INVALID", 0},
        {"good", "plx.pavonex.20KNB", good20, "SUCCESS", 20},
        {"replayed", "plx.pavonex.20KNB", good20, "ALREADY_DID", 20},
        {"per-store id of the other pack", "plx.pavonex.50KNB", good50, "SUCCESS", 70},
        {"replayed under the per-store id", "plx.pavonex.50knb", good50, "ALREADY_DID", 70},
    };
    EconomyServer server;
    Player player(server.fixture);
    // Set once and not for each case, because the expected gems build up over the table.
    setBalances(*server, player.userId, 0, 0);
    std::size_t index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before sending, so that the push of the first pack can't stand in for that of the
        // second.
        const std::size_t notifies = player.client.notifies.size();
        EXPECT_EQ(send(player, index++, c.productId, c.receipt), c.code);
        EXPECT_EQ(gem(*server, player.userId), c.gems);
        if (c.code == "SUCCESS") {
            const auto pushed = player.client.waitNotify(OperationCode::NOTIFY_UPDATE_GEM, notifies);
            ASSERT_TRUE(pushed);
            const auto money = net::readRecord<net::UpdateMoneyData>(pushed->Data.value_or(""));
            ASSERT_TRUE(money);
            EXPECT_EQ(money->Value, c.gems);
        }
    }
    // The ledger must agree with the balance: 20 + 50, with no entry for a replay that changes
    // anything.
    EXPECT_EQ(ledgerSum(*server, player.userId, "gem"), 70);

    // Another user cannot take the gems of a receipt credited before.
    Player other(server.fixture);
    // The purchase id is spent for everyone, not just for the user who was credited.
    EXPECT_EQ(send(other, 0, QStringLiteral("plx.pavonex.20KNB"), good20), "ALREADY_DID");
    EXPECT_EQ(gem(*server, other.userId), 0);
}

// The replay comes after the restart, so the record of the purchase must outlive the server that
// credited it.
TEST(EconomyStore, ACreditedPurchaseStaysCreditedOnceAcrossARestart)
{
    ServerFixture fixture; // the real server with every feature module
    const QString text = receipt(QStringLiteral("plx.pavonex.50KNB"), QStringLiteral("restart-1"));
    QString token;
    std::int64_t userId = 0;
    {
        // The scope ends the first player's connection before the restart; only the user id and
        // the token are carried on.
        Player player(fixture);
        userId = player.userId;
        token = QString::fromStdString(*player.login.Token);
        // Starting from 1 gem makes the expected 51 differ from a balance that was merely set to
        // the size of the pack.
        setBalances(fixture.server(), userId, 0, 1);
        EXPECT_EQ(send(player, 0, QStringLiteral("plx.pavonex.50KNB"), text), "SUCCESS");
    }
    fixture.restart();
    Player back(fixture, QStringLiteral("gtoken=%1&version=9").arg(token));
    // The token issued before the restart must lead to the same user, otherwise the balance checks
    // below would look at someone else.
    ASSERT_EQ(back.userId, userId);
    EXPECT_EQ(back.login.User->Gem, 51);
    EXPECT_EQ(send(back, 0, QStringLiteral("plx.pavonex.50KNB"), text), "ALREADY_DID");
    EXPECT_EQ(gem(fixture.server(), userId), 51);
}

// The store's public key is a setting of the server: given another store's key, receipts the
// development seed signs (the seed is in the source) are forged ones, and that store's receipts count.
TEST(EconomyStore, ReceiptsAreCheckedWithTheKeyTheServerIsGiven)
{
    // Derives the key pair from the seed; only the public half goes into the server's options
    // below. The assertion guards the dereference in the options callback.
    const auto other = store::DevStoreKeys::fromSeedHex(QString::fromLatin1(kOtherSeed));
    ASSERT_TRUE(other);
    ServerFixture fixture([&](GameServerOptions &options) {
        options.storePublicKeyHex = QString::fromLatin1(other->publicKey.toHex());
    });
    Player player(fixture);
    setBalances(fixture.server(), player.userId, 0, 0);
    // The default seed signs this one, so a server that still accepted the built-in key would
    // credit it.
    EXPECT_EQ(send(player, 0, QStringLiteral("plx.pavonex.20KNB"),
                   receipt(QStringLiteral("plx.pavonex.20KNB"), QStringLiteral("dev-signed"))),
              "INVALID");
    EXPECT_EQ(gem(fixture.server(), player.userId), 0);
    // The product is the same as before and only the signing seed differs, which ties the changed
    // result to the key.
    EXPECT_EQ(send(player, 1, QStringLiteral("plx.pavonex.20KNB"),
                   receipt(QStringLiteral("plx.pavonex.20KNB"), QStringLiteral("store-signed"), kOtherSeed)),
              "SUCCESS");
    EXPECT_EQ(gem(fixture.server(), player.userId), 20);
}
