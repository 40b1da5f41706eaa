#pragma once

// The desktop's store: an honest stand-in for the phone stores. A purchase asks the user to confirm
// (a dialog given by the app), then is delivered with a receipt signed by the dev store's Ed25519 key,
// which the local game server checks with the matching public key. Delivered purchases are kept in a
// file of the data folder until they are confirmed, and delivered again when the store starts the
// next time: a crash between payment and credit loses nothing. The file holds receipts (public data),
// never the key.

#include "platform/store/DevReceipt.h"
#include "platform/store/StoreService.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pavonex::store {

class DevStore : public QObject, public StoreService
{
    Q_OBJECT
public:
    // Asks the user whether to buy the product; calls answer(true) to pay, answer(false) to cancel.
    using Confirm = std::function<void(const StoreProduct &product, std::function<void(bool)> answer)>;

    // seedHex: the signing key's seed (a setting); folder: where the pending purchases are kept.
    DevStore(const QString &seedHex, const QString &folder, Confirm confirm, QObject *parent = nullptr);

    QString storeName() const override { return QStringLiteral("DevStore"); }
    void initialize(std::vector<StoreProduct> products, StoreListener *listener) override;
    void initiatePurchase(const QString &productId) override;
    void confirmPendingPurchase(const QString &purchaseId) override;

    // The purchases delivered and not confirmed, oldest first.
    const std::vector<StorePurchase> &pending() const { return m_pending; }
    QString pendingFile() const { return m_file; }

private:
    void deliver(const StorePurchase &purchase);
    void loadPending();
    bool savePending();
    const StoreProduct *product(const QString &productId) const;

    std::optional<DevStoreKeys> m_keys;
    QString m_file;
    Confirm m_confirm;
    StoreListener *m_listener = nullptr;
    std::vector<StoreProduct> m_products;
    std::vector<StorePurchase> m_pending;
    bool m_asking = false;
};

} // namespace pavonex::store
