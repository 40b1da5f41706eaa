#pragma once

// The platform's store-purchase service (Google Play, the Apple store; on the desktop the dev store):
// declared products, purchases started by generic product id, and purchases delivered with their
// receipt. A delivered purchase stays pending with the store until the buyer confirms it, and the
// store delivers pending purchases again (at the next initialisation), so a purchase that was paid
// for is never lost between payment and credit.
//
// Callbacks come on the UI thread, never from inside the call that caused them... except where a
// store decides otherwise; listeners must not assume either.

#include <QHash>
#include <QString>

#include <vector>

namespace pavonex::store {

enum class ProductType { Consumable, NonConsumable };

struct StoreProduct
{
    QString id;                  // the generic id purchases are started with
    QHash<QString, QString> ids; // per-store id by store name ("GooglePlay", "MacAppStore")
    ProductType type = ProductType::Consumable;
    QString storeIdIn(const QString &storeName) const { return ids.value(storeName, id); }
};

struct StorePurchase
{
    QString productId;            // the generic id
    QString storeProductId;       // the id in the store that sold it
    QString purchaseId;           // unique per purchase
    QString receipt;              // what the store signed; checked by the game server
    bool deliveredBefore = false; // delivered again at start, not paid now
};

enum class PurchaseFailure { Unavailable, UserCancelled, ExistingPurchasePending, Unknown };
QString failureText(PurchaseFailure failure);

// What the buyer answers to a delivered purchase.
enum class ProcessResult { Complete, Pending };

class StoreListener
{
public:
    virtual ~StoreListener() = default;
    virtual void onInitialized() = 0;
    virtual void onInitializeFailed(const QString &reason) = 0;
    virtual ProcessResult onPurchaseDelivered(const StorePurchase &purchase) = 0;
    virtual void onPurchaseFailed(const QString &productId, PurchaseFailure reason) = 0;
};

class StoreService
{
public:
    virtual ~StoreService() = default;
    virtual QString storeName() const = 0;
    // Declares the products and starts; answers through the listener (which must outlive the store).
    virtual void initialize(std::vector<StoreProduct> products, StoreListener *listener) = 0;
    virtual void initiatePurchase(const QString &productId) = 0;
    // Ends a pending purchase for good: it is not delivered again.
    virtual void confirmPendingPurchase(const QString &purchaseId) = 0;
};

} // namespace pavonex::store
