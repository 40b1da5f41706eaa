#include "account/login/LoginScene.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/device/Device.h"
#include "platform/log/LogCategories.h"
#include "platform/scenes/SceneHost.h"

namespace pavonex::account {

using platform::lcAccount;

namespace {

QPointer<LoginScene> liveLoginScene;

} // namespace

LoginScene::LoginScene(ui::UiElement *parent)
    : scenes::IScene(parent), signalRController(net::SignalRController::Create()),
      startPanel(new ui::UiElement(this, QStringLiteral("startPanel"))),
      loginPanel(new ui::UiElement(this, QStringLiteral("loginPanel"))),
      registerPanel(new ui::UiElement(this, QStringLiteral("registerPanel"))),
      loading(new ui::UiElement(this, QStringLiteral("loading"))),
      versionText(new ui::TextElement(this, QStringLiteral("versionText"))),
      btnPlaynow(new ui::ButtonElement(startPanel, QStringLiteral("btnPlaynow"))),
      logoCoTuong(new ui::UiElement(startPanel, QStringLiteral("logoCoTuong"))),
      logoCoUp(new ui::UiElement(startPanel, QStringLiteral("logoCoUp")))
{
    setObjectName(QStringLiteral("LoginScene"));
    loginPanel->setActive(false);
    registerPanel->setActive(false);
    loading->setActive(false);
    logoCoTuong->setPosition({0, 560});
    logoCoUp->setPosition({0, 300});
    listLogoStartPanel = {logoCoTuong, logoCoUp};
    connect(btnPlaynow, &ui::ButtonElement::clicked, this, &LoginScene::OnBtnPlaynowClicked);
    liveLoginScene = this;
}

LoginScene::~LoginScene() = default; // the subscriptions leave with the screen

LoginScene *LoginScene::Instance()
{
    return liveLoginScene.data();
}

void LoginScene::Start()
{
    layOut();
    if (!signalRController)
        return;
    notifySubscription_ = net::ServerMessageEvent::Subscription(
        signalRController->OnServerNotify,
        [this](const net::ServerMessage &m) { Instance_OnServerNotify(m); });
    responseSubscription_ = net::ServerMessageEvent::Subscription(
        signalRController->OnServerResponse,
        [this](const net::ServerMessage &m) { Instance_OnServerResponse(m); });
    if (signalRController->HubTokenAvailable()) {
        signalRController->TokenLogin();
        loading->setActive(true);
    }
    versionText->setText(QStringLiteral("v%1.%2")
                             .arg(signalRController->device().applicationVersion())
                             .arg(net::kClientProtocolVersion));
    // The store purchases, the install report and the Facebook SDK start here as their parts
    // are added to the screen.
}

// The logos sit lower on tall screens (height / width from 2.15 on).
void LoginScene::layOut()
{
    scenes::SceneHost *host = scenes::SceneHost::instance();
    if (!host || host->screenRatio() < kTallScreenRatio)
        return;
    for (ui::UiElement *logo : listLogoStartPanel)
        logo->setPosition(logo->position() - QPointF(0, kTallScreenLogoDrop));
}

void LoginScene::OnBtnPlaynowClicked()
{
    loading->setActive(true);
    if (signalRController)
        signalRController->AnonLogin();
}

void LoginScene::OnBtnPLXIDClicked()
{
    startPanel->setActive(false);
    loginPanel->setActive(true);
}

void LoginScene::Instance_OnServerNotify(const net::ServerMessage &message)
{
    if (message.OperationCode == net::OperationCode::NOTIFY_RETURN_TOKEN) {
        loading->setActive(false);
        return;
    }
    if (message.OperationCode == net::OperationCode::NOTIFY_UPDATE_PROFILE) {
        std::optional<net::NotifyUpdateProfile> profile = net::readPayload<net::NotifyUpdateProfile>(message);
        if (!profile) {
            qCCritical(lcAccount) << "NOTIFY_UPDATE_PROFILE: dropped a profile that does not read";
            return;
        }
        net::NotifyUpdateProfile shown = *profile;
        if (shown.User)
            shown.User->Token.reset();
        qCWarning(lcAccount).noquote()
            << "NOTIFY_UPDATE_PROFILE : " + QString::fromStdString(net::writeRecord(shown));
        if (!signalRController)
            return;
        if (profile->User)
            signalRController->User = *profile->User;
        if (profile->Stats)
            signalRController->UserStat = *profile->Stats;
        if (profile->OtherInfo)
            signalRController->OtherUser = *profile->OtherInfo;
    }
}

void LoginScene::Instance_OnServerResponse(const net::ServerMessage &)
{
    // The entry screen reacts to no answer.
}

} // namespace pavonex::account
