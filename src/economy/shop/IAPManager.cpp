/*
 * Carries a store purchase from the buy request to its confirmation, with m_unsettled as the
 * record of what is paid but not settled. A delivery is stored there, offered to the buy
 * listeners, and its id joins m_awaiting once one of them has taken it. Each IAP_IOS answer takes
 * the id at the front of that queue; a settled one leaves the map and is confirmed with the store.
 * InstallStore has to run before the first Instance call, because the factory is read only when an
 * instance is made.
 */
#include "economy/shop/IAPManager.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/device/Device.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"

#include <algorithm>

namespace pavonex::economy {

using platform::lcEconomy;

namespace {

std::unique_ptr<IAPManager> &instanceSlot()
{
    static std::unique_ptr<IAPManager> instance;
    return instance;
}

IAPManager::StoreFactory &installedStore()
{
    static IAPManager::StoreFactory factory;
    return factory;
}

bool isSettled(const std::string &code)
{
    return code == net::ResultCode::SUCCESS || code == net::ResultCode::ALREADY_DID ||
           code == net::ResultCode::INVALID;
}

} // namespace

IAPManager &IAPManager::Instance()
{
    auto &slot = instanceSlot();
    // With no factory installed the manager still exists, without a service, and BuyProduct then
    // ends in onPurchaseFailed.
    if (!slot)
        slot.reset(new IAPManager(installedStore() ? installedStore()() : nullptr));
    return *slot;
}

void IAPManager::InstallStore(StoreFactory factory)
{
    installedStore() = std::move(factory);
}

void IAPManager::Discard()
{
    instanceSlot().reset();
}

std::vector<store::StoreProduct> IAPManager::catalogue()
{
    std::vector<store::StoreProduct> products;
    for (const char *id : {PACK_20, PACK_50}) {
        store::StoreProduct product;
        product.id = QString::fromLatin1(id);
        // Google Play gets plx.pavonex.20KNB as plx.pavonex.20knb. trackedRevenue compares
        // exactly, so it knows just the mixed-case form.
        product.ids.insert(QStringLiteral("GooglePlay"), product.id.toLower());
        product.ids.insert(QStringLiteral("MacAppStore"), product.id);
        product.type = store::ProductType::Consumable;
        products.push_back(std::move(product));
    }
    return products;
}

std::int64_t IAPManager::trackedRevenue(const QString &productId)
{
    if (productId == QLatin1String(PACK_20))
        return 23000;
    if (productId == QLatin1String(PACK_50))
        return 45000;
    // Zero also makes trackPayment return without a report.
    return 0;
}

IAPManager::IAPManager(std::unique_ptr<store::StoreService> service) : m_service(std::move(service))
{
    if (!m_service) {
        onInitializeFailed(QStringLiteral("no store service on this platform"));
        return;
    }
    // m_controller stays null until the store reports success through onInitialized, so a purchase
    // asked for earlier fails as unavailable.
    m_service->initialize(catalogue(), this);
}

IAPManager::~IAPManager() = default;

void IAPManager::onInitialized()
{
    m_controller = m_service.get();
    qCDebug(lcEconomy) << "IAP Initialized.";
}

void IAPManager::onInitializeFailed(const QString &reason)
{
    qCCritical(lcEconomy).noquote() << QStringLiteral("IAP Initialize Failed Error: %1").arg(reason);
}

void IAPManager::BuyProduct(const QString &productId)
{
    qCDebug(lcEconomy).noquote() << "Buy " + productId;
    if (!m_controller) {
        // Without a store the purchase fails at once, so the shop does not wait for ever.
        onPurchaseFailed(productId, store::PurchaseFailure::Unavailable);
        return;
    }
    m_controller->initiatePurchase(productId);
}

// Both kinds of listener draw on one counter that starts at 1, so an id belongs to one listener
// and callers can use 0 for "none".
IAPManager::ListenerId IAPManager::AddBuySuccess(BuySuccess listener)
{
    m_onBuySuccess.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

IAPManager::ListenerId IAPManager::AddBuyFailed(BuyFailed listener)
{
    m_onBuyFailed.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void IAPManager::RemoveListener(ListenerId id)
{
    std::erase_if(m_onBuySuccess, [id](const auto &entry) { return entry.first == id; });
    std::erase_if(m_onBuyFailed, [id](const auto &entry) { return entry.first == id; });
}

store::ProcessResult IAPManager::onPurchaseDelivered(const store::StorePurchase &purchase)
{
    qCDebug(lcEconomy).noquote() << "Doing IAP Process " + purchase.productId;
    // Read before the map is written, or every delivery would look known and no payment would be
    // tracked.
    const bool known = m_unsettled.count(purchase.purchaseId) > 0 || purchase.deliveredBefore;
    m_unsettled[purchase.purchaseId] = purchase;
    // A purchase delivered again (at start) was tracked when it was paid.
    if (!known)
        trackPayment(purchase);
    // A copy: a listener may remove itself.
    const auto listeners = m_onBuySuccess;
    bool handled = false;
    // The call stands left of the || so that later listeners still run after one has returned
    // true.
    for (const auto &[id, listener] : listeners)
        handled = listener(purchase.productId, purchase.receipt) || handled;
    // A listener that returns true sends the receipt itself, so just the id is queued here. If
    // none takes the purchase, it stays in m_unsettled and goes out with the next AttachLink.
    if (handled && m_link)
        m_awaiting.push_back(purchase.purchaseId);
    // Completed with the store once the server has settled it (onResponse).
    return store::ProcessResult::Pending;
}

void IAPManager::onPurchaseFailed(const QString &productId, store::PurchaseFailure reason)
{
    qCDebug(lcEconomy).noquote() << "Purchase failed " + productId;
    const auto listeners = m_onBuyFailed;
    for (const auto &[id, listener] : listeners)
        listener(productId, store::failureText(reason));
}

void IAPManager::AttachLink(net::SignalRController &link)
{
    m_link = &link;
    m_awaiting.clear(); // answers of an earlier connection never come
    m_responses = net::ServerMessageEvent::Subscription(
        link.OnServerResponse, [this](const net::ServerMessage &message) { onResponse(message); });
    for (const auto &[id, purchase] : m_unsettled)
        sendReceipt(purchase);
}

void IAPManager::sendReceipt(const store::StorePurchase &purchase)
{
    if (!m_link)
        return;
    qCDebug(lcEconomy).noquote() << "sending the receipt of an unsettled purchase of" << purchase.productId;
    m_link->GetIAPIOS(net::IosIapData(purchase.productId.toStdString(), purchase.receipt.toStdString()));
    m_awaiting.push_back(purchase.purchaseId);
}

void IAPManager::onResponse(const net::ServerMessage &message)
{
    if (message.OperationCode != net::OperationCode::IAP_IOS || m_awaiting.empty())
        return;
    const QString purchaseId = m_awaiting.front();
    // The id leaves the queue whatever the answer says, or later answers would be matched to the
    // wrong purchase: with A and B waiting, a failed answer for A must still leave B in front. A
    // itself stays in m_unsettled.
    m_awaiting.pop_front();
    const std::string code = message.ErrorCode.value_or(std::string());
    if (!isSettled(code)) {
        qCWarning(lcEconomy).noquote() << "receipt not settled by the server (" +
                                              QString::fromStdString(code) +
                                              "); sent again at the next lobby";
        return;
    }
    if (code == net::ResultCode::INVALID)
        qCWarning(lcEconomy) << "the server refused a receipt for good; the purchase is dropped";
    // A refused receipt ends here like a credited one, since sending it again would bring the same
    // refusal.
    m_unsettled.erase(purchaseId);
    if (m_controller)
        m_controller->confirmPendingPurchase(purchaseId);
}

void IAPManager::trackPayment(const store::StorePurchase &purchase)
{
    const std::int64_t revenue = trackedRevenue(purchase.productId);
    const auto &options = net::SignalRController::defaultOptions();
    platform::Device &device = options.device ? *options.device : platform::Device::instance();
    if (device.platform() != platform::PlatformKind::IOS || revenue == 0)
        return;
    // m_link turns null when its controller is destroyed. The current instance then serves
    // instead, and with neither the report carries user id 0.
    net::SignalRController *link = m_link ? m_link.data() : net::SignalRController::Instance();
    platform::PreferenceStore &prefs =
        options.preferences ? *options.preferences : platform::PreferenceStore::instance();
    net::TrackingReport report;
    report.app = QStringLiteral("PAVONEX");
    report.action = QStringLiteral("PAYMENT");
    report.uid = link ? QString::number(link->User.Id) : QStringLiteral("0");
    report.revenue = revenue;
    report.did = device.uniqueIdentifier();
    report.campaign = prefs.GetString(QString::fromLatin1(net::SignalRController::kLinkCampaignKey));
    report.source = prefs.GetString(QString::fromLatin1(net::SignalRController::kLinkSourceKey));
    if (options.loginTracker && link)
        options.loginTracker(*link, report);
    else
        qCDebug(lcEconomy).noquote() << "tracking report" << report.action << "revenue" << report.revenue;
}

} // namespace pavonex::economy
