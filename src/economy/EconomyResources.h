#pragma once

// Registers the economy's popups of the lobby ("ShopPopup", "MinigamePopup") with their views, and
// the desktop dev store as the store of store purchases. Inline, so that the app and the tests that
// call it link every popup whatever the order of the libraries.

#include "account/login/LoginScene.h"
#include "economy/shop/IAPManager.h"
#include "economy/shop/ShopController.h"
#include "economy/wheel/MinigamePopup.h"
#include "net/link/SignalRController.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/store/DevStore.h"
#include "platform/ui/UiResources.h"
#include "services/popups/Extension.h"

#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace pavonex::economy {

// The dev store's purchase dialog: a yes/no question on the active screen; a dialog that goes away
// unanswered (the screen changed) cancels.
inline void askToBuy(const store::StoreProduct &product, std::function<void(bool)> answer)
{
    scenes::SceneHost *host = scenes::SceneHost::instance();
    scenes::IScene *scene = host ? host->activeScene() : nullptr;
    if (!scene) {
        answer(false);
        return;
    }
    const QString gems =
        product.id.endsWith(QLatin1String("50KNB")) ? QStringLiteral("50") : QStringLiteral("20");
    auto answered = std::make_shared<bool>(false);
    auto reply = [answered, answer](bool pay) {
        if (*answered)
            return;
        *answered = true;
        answer(pay);
    };
    popups::DialogPopup *dialog = popups::Extension::ShowAskPopup(
        scene->popupParent(), popups::AskPopupType::YES_NO,
        QStringLiteral("CỬA HÀNG THỬ NGHIỆM\nMua gói %1 KIM NGUYÊN BẢO ?").arg(gems), {},
        [reply] { reply(true); }, [reply] { reply(false); });
    if (!dialog) {
        reply(false);
        return;
    }
    QObject::connect(dialog, &QObject::destroyed, [reply] { reply(false); });
}

inline void registerEconomyResources()
{
    using ui::UiResources;
    UiResources::add<ShopController>(
        QStringLiteral("ShopPopup"),
        UiResources::viewIn(QStringLiteral("economy/shop"), QStringLiteral("ShopPopup")));
    UiResources::add<MinigamePopup>(
        QStringLiteral("MinigamePopup"),
        UiResources::viewIn(QStringLiteral("economy/wheel"), QStringLiteral("MinigamePopup")));
    IAPManager::InstallStore([]() -> std::unique_ptr<store::StoreService> {
        const auto &options = net::SignalRController::defaultOptions();
        platform::PreferenceStore &prefs =
            options.preferences ? *options.preferences : platform::PreferenceStore::instance();
        return std::make_unique<store::DevStore>(platform::AppSettings::instance().devStoreSeed,
                                                 QFileInfo(prefs.filePath()).absolutePath(), askToBuy);
    });
    // The store starts with the entry screen, so purchases left pending by an earlier run are
    // delivered before the player reaches the shop.
    account::LoginScene::setStoreStarter([] { IAPManager::Instance().Initialize(); });
}

} // namespace pavonex::economy
