#pragma once

// Store purchases of gem packs: declares the two products with their per-store ids, starts purchases,
// and hands every delivered purchase (product id and receipt) to its listeners, the shop, which sends
// the receipt to the game server with "IAP_IOS".
//
// A purchase is completed with the store only once the game server has settled its receipt: credited
// ("SUCCESS"), credited before ("ALREADY_DID") or refused for good ("INVALID"). Until then it stays
// pending with the store, and every time the lobby opens (after each login) the manager sends the
// receipts of all unsettled purchases again; the server credits a purchase once whatever it receives.
// So a crash of the client or the server between payment and credit loses nothing and pays nothing
// twice. Answers to "IAP_IOS" come back in the order the receipts went out on one connection, which is
// how they are matched to their purchases.

#include "net/link/ServerMessageEvent.h"
#include "platform/store/StoreService.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pavonex::net {
class SignalRController;
}

namespace pavonex::economy {

class IAPManager : public store::StoreListener
{
public:
    static constexpr const char *PACK_20 = "plx.pavonex.20KNB";
    static constexpr const char *PACK_50 = "plx.pavonex.50KNB";

    using BuySuccess = std::function<bool(const QString &productId, const QString &receipt)>;
    using BuyFailed = std::function<void(const QString &productId, const QString &reason)>;
    using ListenerId = std::uint64_t;

    // The instance, made on first use with the installed store service (and starting it).
    static IAPManager &Instance();
    // Makes the store the next instance uses (the app installs the dev store; tests a store of theirs).
    using StoreFactory = std::function<std::unique_ptr<store::StoreService>()>;
    static void InstallStore(StoreFactory factory);
    // Drops the instance (tests).
    static void Discard();

    ~IAPManager() override;

    void Initialize() {}
    void BuyProduct(const QString &productId);

    ListenerId AddBuySuccess(BuySuccess listener);
    ListenerId AddBuyFailed(BuyFailed listener);
    void RemoveListener(ListenerId id);

    // Follows the answers of this link and sends every unsettled receipt on it (the lobby calls it
    // when it opens).
    void AttachLink(net::SignalRController &link);

    store::StoreService *controller() const { return m_controller; }
    // Purchases delivered and not yet settled by the server, by purchase id.
    const std::map<QString, store::StorePurchase> &unsettled() const { return m_unsettled; }

    // Store callbacks.
    void onInitialized() override;
    void onInitializeFailed(const QString &reason) override;
    store::ProcessResult onPurchaseDelivered(const store::StorePurchase &purchase) override;
    void onPurchaseFailed(const QString &productId, store::PurchaseFailure reason) override;

    // The tracked revenue of a pack, 0 for other products.
    static std::int64_t trackedRevenue(const QString &productId);
    static std::vector<store::StoreProduct> catalogue();

private:
    explicit IAPManager(std::unique_ptr<store::StoreService> service);
    void sendReceipt(const store::StorePurchase &purchase);
    void onResponse(const net::ServerMessage &message);
    void trackPayment(const store::StorePurchase &purchase);

    std::unique_ptr<store::StoreService> m_service;
    store::StoreService *m_controller = nullptr; // set once initialisation succeeded
    std::vector<std::pair<ListenerId, BuySuccess>> m_onBuySuccess;
    std::vector<std::pair<ListenerId, BuyFailed>> m_onBuyFailed;
    ListenerId m_nextListener = 1;
    std::map<QString, store::StorePurchase> m_unsettled;
    std::deque<QString> m_awaiting; // purchase ids of receipts sent on the current link, in order
    QPointer<net::SignalRController> m_link;
    net::ServerMessageEvent::Subscription m_responses;
};

} // namespace pavonex::economy
