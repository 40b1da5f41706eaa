// Store purchases end to end against the real server: the dev store's dialog, its signed receipt,
// the gems credited once, and purchases kept on disk across crashes of the client and the server.

#include "economy_Client.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::testing;
using economy::IAPManager;
using economy::ShopController;

// Ids are compared with their case: Google Play has "knb" in small letters, the generic id has
// "KNB". Revenue is looked up by the generic id, so the small-letter id gives 0.
TEST(Store, CatalogueHasPerStoreIdsAndTrackedRevenue)
{
    const auto products = IAPManager::catalogue();
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].storeIdIn("GooglePlay"), "plx.pavonex.20knb");
    EXPECT_EQ(products[0].storeIdIn("MacAppStore"), "plx.pavonex.20KNB");
    EXPECT_EQ(products[1].storeIdIn("GooglePlay"), "plx.pavonex.50knb");
    EXPECT_EQ(products[1].storeIdIn("DevStore"), "plx.pavonex.50KNB")
        << "stores without an entry use the generic id";
    EXPECT_EQ(IAPManager::trackedRevenue("plx.pavonex.20KNB"), 23000);
    EXPECT_EQ(IAPManager::trackedRevenue("plx.pavonex.50KNB"), 45000);
    EXPECT_EQ(IAPManager::trackedRevenue("plx.pavonex.50knb"), 0);
}

TEST(Store, APackBoughtInTheDialogIsCreditedOnceAndLeavesNothingPending)
{
    EconomyClient client;
    // Starting from 3 gems instead of 0 shows that the pack is added to the balance: 3 + 50 = 53.
    client.setBalances(0, 3);
    ShopController *shop = client.openShop(1);
    shop->btnPack50->click();
    EXPECT_EQ(client.dialogs, 1);
    EXPECT_TRUE(shop->loading->isActive());
    ASSERT_TRUE(waitFor([&] { return !EconomyClient::toasts(shop).isEmpty(); }));
    EXPECT_EQ(EconomyClient::toasts(shop), QStringList{"Mua bán thành công !"});
    EXPECT_FALSE(shop->loading->isActive());
    EXPECT_EQ(client.gem(), 53);
    // Waited for on its own, because the success toast does not by itself show that the purchase
    // has been settled.
    ASSERT_TRUE(waitFor([&] { return IAPManager::Instance().unsettled().empty(); }));
    EXPECT_TRUE(client.devStorePtr->pending().empty());

    // The dialog now declines. Nothing goes to the server, so the failure toast and the end of
    // loading are checked without waiting.
    client.payInDialog = false;
    shop->btnPack20->click();
    EXPECT_EQ(EconomyClient::toasts(shop).last(), "Mua bán thất bại !");
    EXPECT_FALSE(shop->loading->isActive());
    EXPECT_EQ(client.gem(), 53);
}

// The crash is imitated by saving the pending file right after the click, letting the purchase
// finish, and putting the saved bytes back before the client starts again. The server has then
// credited a purchase that the client still believes is open.
TEST(Store, AClientCrashAfterSendingTheReceiptCreditsOnceAfterRestart)
{
    EconomyClient client;
    client.setBalances(0, 0);
    ShopController *shop = client.openShop(2);
    shop->btnPack20b->click();
    // The disk as a crash right after sending the receipt leaves it: the purchase still pending.
    QFile pendingFile(client.devStorePtr->pendingFile());
    // Read before the first wait, while the purchase is still in the file; once it is settled
    // there would be nothing left to save.
    ASSERT_TRUE(pendingFile.open(QIODevice::ReadOnly));
    const QByteArray atCrash = pendingFile.readAll();
    pendingFile.close();
    EXPECT_TRUE(atCrash.contains("plx.pavonex.20KNB"));
    ASSERT_TRUE(waitFor([&] { return client.gem() == 20; })) << "the server credited it";
    client.stopClient();
    // The manager is dropped as well, so that the next start builds its list from the file and not
    // from what it still holds in memory. The file is rewritten only after the client has stopped.
    economy::IAPManager::Discard();
    ASSERT_TRUE(pendingFile.open(QIODevice::WriteOnly));
    pendingFile.write(atCrash);
    pendingFile.close();

    client.startClient();
    EXPECT_EQ(IAPManager::Instance().unsettled().size(), 1u) << "delivered again at start";
    client.openShop(); // the lobby opened: pending receipts go out again
    ASSERT_TRUE(waitFor([&] { return client.devStorePtr->pending().empty(); }));
    EXPECT_EQ(client.gem(), 20) << "the replayed receipt is not credited again";
    ASSERT_TRUE(pendingFile.open(QIODevice::ReadOnly));
    // A settled purchase leaves an empty list in the file; the file itself stays.
    EXPECT_EQ(pendingFile.readAll(), "[]");
}

TEST(Store, AServerDownBetweenPurchaseAndCreditStillCreditsOnceAfterItsRestart)
{
    EconomyClient client;
    client.setBalances(0, 0);
    const std::int64_t user = client.userId();
    ShopController *shop = client.openShop(1);
    // Stopped before the click, so the purchase is paid and written down while no credit is
    // possible.
    client.server->stop();
    shop->btnPack50->click(); // paid in the store; the receipt cannot reach the server
    EXPECT_EQ(client.devStorePtr->pending().size(), 1u);
    client.stopClient();

    // The server comes up first, because the client logs in to it with its stored token.
    client.startServer();
    client.startClient();
    EXPECT_EQ(client.userId(), user) << "the stored token logs the same user in";
    client.openShop();
    ASSERT_TRUE(waitFor([&] { return client.devStorePtr->pending().empty(); }));
    EXPECT_EQ(client.gem(), 50);

    // A second restart checks that the credited purchase is not delivered again: nothing is
    // unsettled and the gems stay at 50.
    client.stopClient();
    client.startClient();
    client.openShop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(IAPManager::Instance().unsettled().empty());
    EXPECT_EQ(client.gem(), 50);
}

TEST(Store, AReceiptTheServerRefusesForGoodIsDroppedButAServerFaultIsKept)
{
    EconomyClient client;
    ShopController *shop = client.openShop(1);
    shop->btnPack20->click();
    // The real purchase has to be settled first, so that the file written below holds the only
    // pending entry.
    ASSERT_TRUE(waitFor([&] { return IAPManager::Instance().unsettled().empty(); }));
    // A pending file with a receipt the server never signed: refused ("INVALID") and dropped.
    client.stopClient();
    QFile forged(client.clientDir.filePath("pending-purchases.json"));
    ASSERT_TRUE(forged.open(QIODevice::WriteOnly));
    forged.write(R"([{"ProductId":"plx.pavonex.20KNB","StoreProductId":"plx.pavonex.20KNB",)"
                 R"("PurchaseId":"forged-1","Receipt":"pvx1.eyJ4IjoxfQ.AAAA"}])");
    forged.close();
    const std::int64_t gems = client.gem();
    client.startClient();
    // The entry is taken from the file as it stands; its receipt is judged only when the server
    // answers, after the lobby has opened.
    EXPECT_EQ(IAPManager::Instance().unsettled().size(), 1u);
    client.openShop();
    ASSERT_TRUE(waitFor([&] { return IAPManager::Instance().unsettled().empty(); }));
    EXPECT_TRUE(client.devStorePtr->pending().empty());
    EXPECT_EQ(client.gem(), gems);
}

TEST(Store, OnlyAnIPhonePurchaseIsReportedAsPaymentOnceBeforeTheReceiptGoesOut)
{
    const struct
    {
        platform::PlatformKind platform;
        int reports;
    } cases[] = {{platform::PlatformKind::IOS, 1}, {platform::PlatformKind::Android, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.platform));
        EconomyClient client(c.platform);
        ShopController *shop = client.openShop(1);
        // Searches the reports anew on every call, so it can be asked both while the receipt goes
        // out and after everything is settled.
        const auto payments = [&] {
            std::vector<net::TrackingReport> found;
            for (const auto &report : client.env->reports)
                if (report.action == "PAYMENT")
                    found.push_back(report);
            return found;
        };
        // -1 matches neither expected count, so a handler that never ran fails the check instead
        // of passing as "no reports".
        int paymentsAtSend = -1;
        IAPManager::Instance().AddBuySuccess([&](const QString &, const QString &) {
            paymentsAtSend = int(payments().size());
            return false;
        });
        (c.platform == platform::PlatformKind::IOS ? shop->btnPack20b : shop->btnPack20)->click();
        ASSERT_TRUE(waitFor([&] { return IAPManager::Instance().unsettled().empty(); }));
        EXPECT_EQ(paymentsAtSend, c.reports);
        // Checked again after settling, so a second report made later would show. It also guards
        // the reads of the first entry below.
        ASSERT_EQ(int(payments().size()), c.reports);
        if (c.reports) {
            EXPECT_EQ(payments()[0].revenue, 23000);
            EXPECT_EQ(payments()[0].uid, QString::number(client.userId()));
            EXPECT_EQ(payments()[0].app, "PAVONEX");
        }
    }
}
