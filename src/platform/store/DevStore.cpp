/*
 * Acts as a store on the desktop: it asks for confirmation, signs a receipt and hands the purchase
 * to a listener. A paid purchase goes into m_pending and the JSON file before delivery, and stays
 * there until the listener answers Complete or confirmPendingPurchase() names it. The next
 * initialize() delivers what is left again, so a listener can see one purchase several times and
 * must tell repeats by purchaseId. initialize() has to run before any purchase, since it supplies
 * the products and the listener.
 */
#include "platform/store/DevStore.h"

#include "platform/log/LogCategories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>

namespace pavonex::store {

using platform::lcPlatform;

QString failureText(PurchaseFailure failure)
{
    switch (failure) {
    case PurchaseFailure::Unavailable:
        return QStringLiteral("PurchasingUnavailable");
    case PurchaseFailure::UserCancelled:
        return QStringLiteral("UserCancelled");
    case PurchaseFailure::ExistingPurchasePending:
        return QStringLiteral("ExistingPurchasePending");
    // Leaves the switch so that Unknown and any value outside the enum share the final return.
    case PurchaseFailure::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

// A bad seed does not fail here; it leaves m_keys empty, which initialize() reports and
// initiatePurchase() answers with Unavailable.
DevStore::DevStore(const QString &seedHex, const QString &folder, Confirm confirm, QObject *parent)
    : QObject(parent), m_keys(DevStoreKeys::fromSeedHex(seedHex)),
      m_file(QDir(folder).filePath(QStringLiteral("pending-purchases.json"))), m_confirm(std::move(confirm))
{
    QDir().mkpath(folder);
}

void DevStore::initialize(std::vector<StoreProduct> products, StoreListener *listener)
{
    // Kept even when the key turns out bad, so that later purchase attempts still have a listener
    // to report to.
    m_products = std::move(products);
    m_listener = listener;
    if (!m_keys) {
        listener->onInitializeFailed(QStringLiteral("the dev store key is not 64 hexadecimal digits"));
        return;
    }
    loadPending();
    listener->onInitialized();
    // What was delivered before and never confirmed comes again.
    std::vector<StorePurchase> again = m_pending;
    // Walks a copy, because a Complete answer makes deliver() erase from m_pending, which would
    // invalidate the iterators of a loop over it.
    for (StorePurchase &purchase : again) {
        purchase.deliveredBefore = true;
        deliver(purchase);
    }
}

// The returned pointer leads into m_products and holds only until initialize() replaces the list.
const StoreProduct *DevStore::product(const QString &productId) const
{
    for (const StoreProduct &p : m_products)
        if (p.id == productId)
            return &p;
    return nullptr;
}

void DevStore::initiatePurchase(const QString &productId)
{
    // Before initialize() there is no one to report to, so the request is dropped.
    if (!m_listener)
        return;
    const StoreProduct *wanted = product(productId);
    if (!wanted || !m_keys) {
        m_listener->onPurchaseFailed(productId, PurchaseFailure::Unavailable);
        return;
    }
    // Only one question is open at a time; a second request fails at once instead of waiting.
    if (m_asking || !m_confirm) {
        m_listener->onPurchaseFailed(productId, m_asking ? PurchaseFailure::ExistingPurchasePending
                                                         : PurchaseFailure::Unavailable);
        return;
    }
    // Set before the call because m_confirm may answer from inside it. Set afterwards, the flag
    // would stay true and block later purchases.
    m_asking = true;
    // Copied, since the answer may come after initialize() has replaced the list that wanted
    // points into.
    const StoreProduct chosen = *wanted;
    // The guarded pointer lets an answer that arrives after the store is destroyed end without
    // touching it.
    m_confirm(chosen, [self = QPointer<DevStore>(this), chosen](bool pay) {
        if (!self)
            return;
        // Cleared before the listener hears the outcome, so the listener can start another
        // purchase from its callback.
        self->m_asking = false;
        if (!pay) {
            self->m_listener->onPurchaseFailed(chosen.id, PurchaseFailure::UserCancelled);
            return;
        }
        StorePurchase purchase;
        purchase.productId = chosen.id;
        purchase.storeProductId = chosen.storeIdIn(self->storeName());
        purchase.purchaseId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The receipt names the product by storeProductId, not by productId.
        purchase.receipt = signDevReceipt({purchase.storeProductId, purchase.purchaseId,
                                           QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                                          *self->m_keys);
        // Paid: on disk before anyone hears of it.
        self->m_pending.push_back(purchase);
        // A failed write does not hold back the delivery: the purchase is paid for and still in
        // m_pending.
        if (!self->savePending())
            qCCritical(lcPlatform) << "dev store: purchase" << purchase.purchaseId << "not kept on disk";
        self->deliver(purchase);
    });
}

void DevStore::deliver(const StorePurchase &purchase)
{
    // With any other answer the purchase stays pending until confirmPendingPurchase() is called
    // for it.
    if (m_listener->onPurchaseDelivered(purchase) == ProcessResult::Complete)
        confirmPendingPurchase(purchase.purchaseId);
}

// An unknown or already confirmed id removes nothing, and the file is then not rewritten.
void DevStore::confirmPendingPurchase(const QString &purchaseId)
{
    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const StorePurchase &p) { return p.purchaseId == purchaseId; });
    if (m_pending.size() != before)
        savePending();
}

void DevStore::loadPending()
{
    m_pending.clear();
    QFile file(m_file);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(lcPlatform) << "dev store: pending purchases not readable:" << file.errorString();
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // Also true when parsing fails, because that gives a null document.
    if (!document.isArray()) {
        // Kept aside for a person to look at, so the next purchase does not write over it.
        file.close();
        // The time in milliseconds keeps this name apart from files set aside earlier.
        const QString aside =
            m_file + QStringLiteral(".unreadable-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        QFile::rename(m_file, aside);
        qCCritical(lcPlatform) << "dev store: pending purchases file does not read; moved to" << aside;
        return;
    }
    for (const QJsonValue &value : document.array()) {
        // An entry that is not an object turns into an empty one and is dropped by the field test
        // below.
        const QJsonObject o = value.toObject();
        StorePurchase purchase{o.value(QStringLiteral("ProductId")).toString(),
                               o.value(QStringLiteral("StoreProductId")).toString(),
                               o.value(QStringLiteral("PurchaseId")).toString(),
                               o.value(QStringLiteral("Receipt")).toString()};
        if (purchase.productId.isEmpty() || purchase.purchaseId.isEmpty() || purchase.receipt.isEmpty()) {
            qCWarning(lcPlatform) << "dev store: a pending purchase without its fields dropped";
            continue;
        }
        m_pending.push_back(std::move(purchase));
    }
}

bool DevStore::savePending()
{
    QJsonArray array;
    for (const StorePurchase &p : m_pending)
        array.append(QJsonObject{{QStringLiteral("ProductId"), p.productId},
                                 {QStringLiteral("StoreProductId"), p.storeProductId},
                                 {QStringLiteral("PurchaseId"), p.purchaseId},
                                 {QStringLiteral("Receipt"), p.receipt}});
    // QSaveFile writes to a temporary file that replaces the old one at commit(), so a crash
    // midway leaves the previous list whole.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    // commit() also fails after an earlier write error, so the result of write() needs no test of
    // its own.
    return file.commit();
}

} // namespace pavonex::store
