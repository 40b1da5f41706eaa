/*
 * Runs the entry screen's logins, which end at the SignalRController the constructor makes: the
 * stored hub token and play-now go to it directly, while Facebook first trades its access token
 * for a user hash in DoLogin(). The constructor builds the elements and hooks up the platform
 * services; Start() then subscribes to the server's messages before it begins a token login. The
 * waiting overlay is the state these paths share: they raise it, and a failed identity request or
 * NOTIFY_RETURN_TOKEN takes it down. The controller can be discarded while the screen lives, so
 * signalRController is tested before each use.
 */
#include "account/login/LoginScene.h"

#include "account/identity/IdentityClient.h"
#include "account/tracking/Tracking.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/links/DynamicLinks.h"
#include "platform/links/SystemBrowser.h"
#include "platform/log/LogCategories.h"
#include "platform/scenes/SceneHost.h"
#include "services/popups/Extension.h"

namespace pavonex::account {

using platform::lcAccount;

namespace {

// A QPointer turns null by itself when the screen is destroyed, so the destructor has nothing to
// reset and Instance() cannot return a dangling pointer.
QPointer<LoginScene> liveLoginScene;

} // namespace

// Members are initialised in the order the class declares them, not the order written here.
// startPanel must stay declared before the buttons and logos, which take it as their parent.
LoginScene::LoginScene(ui::UiElement *parent)
    : scenes::IScene(parent), signalRController(net::SignalRController::Create()),
      startPanel(new ui::UiElement(this, QStringLiteral("startPanel"))), loginPanel(new LoginPanel(this)),
      registerPanel(new RegisterPanel(this)), loading(new ui::UiElement(this, QStringLiteral("loading"))),
      versionText(new ui::TextElement(this, QStringLiteral("versionText"))),
      btnPlaynow(new ui::ButtonElement(startPanel, QStringLiteral("btnPlaynow"))),
      btnPLXID(new ui::ButtonElement(startPanel, QStringLiteral("btnPLXID"))),
      btnFacebook(new ui::ButtonElement(startPanel, QStringLiteral("btnFacebook"))),
      logoCoTuong(new ui::UiElement(startPanel, QStringLiteral("logoCoTuong"))),
      logoCoUp(new ui::UiElement(startPanel, QStringLiteral("logoCoUp")))
{
    setObjectName(QStringLiteral("LoginScene"));
    loginPanel->setActive(false);
    registerPanel->setActive(false);
    loading->setActive(false);
    // Starting places for ordinary screens; layOut() shifts them from here on tall ones.
    logoCoTuong->setPosition({0, 560});
    logoCoUp->setPosition({0, 300});
    listLogoStartPanel = {logoCoTuong, logoCoUp};
    connect(btnPlaynow, &ui::ButtonElement::clicked, this, &LoginScene::OnBtnPlaynowClicked);
    connect(btnPLXID, &ui::ButtonElement::clicked, this, &LoginScene::OnBtnPLXIDClicked);
    connect(btnFacebook, &ui::ButtonElement::clicked, this, &LoginScene::OnBtnFacebookClicked);

    platform::FacebookLogin &facebook = platform::FacebookLogin::instance();
    // The Facebook layer outlives this screen. A later visit, for example after a logout, finds it
    // initialised and only reports the activation; the first visit waits for InitCallback() to do
    // that.
    if (facebook.IsInitialized()) {
        facebook.ActivateApp();
    } else {
        // Both callbacks can arrive after the player has left the screen, so they hold a guarded
        // pointer and do nothing once it is null.
        QPointer<LoginScene> self(this);
        facebook.Init(
            [self] {
                if (self)
                    self->InitCallback();
            },
            [self](bool shown) {
                if (self)
                    self->OnVisibilityChanged(shown);
            });
    }
    liveLoginScene = this;

    // The dynamic-link service: once it reports ready, links go to the first-link reader.
    QPointer<LoginScene> self(this);
    platform::DynamicLinks::instance().checkDependencies([self](const QString &status) {
        if (!self)
            return;
        if (status != QLatin1String("available")) {
            qCCritical(lcAccount).noquote() << "Dynamic links unavailable:" << status;
            return;
        }
        qCDebug(lcAccount) << "Dynamic link service ready";
        // The handler stays installed after this screen is gone, and a link may arrive at any
        // later moment. With the screen alive it uses the screen's own controller; afterwards it
        // falls back to whichever controller is current. The preferences and platform name are
        // read when the link arrives, not when the handler is installed.
        platform::DynamicLinks::instance().setHandler([self](const QString &link) {
            net::SignalRController *controller =
                self ? self->signalRController.data() : net::SignalRController::Instance();
            if (!controller) {
                qCWarning(lcAccount) << "Dynamic link received with no preference store to keep it";
                return;
            }
            OnDynamicLink(controller->preferences(), controller->device().platform(), link);
        });
    });
}

LoginScene::~LoginScene() = default; // the subscriptions leave with the screen

LoginScene *LoginScene::Instance()
{
    return liveLoginScene.data();
}

namespace {
// The static is created on the first call, so a starter can be installed before any entry screen
// exists and is kept from one visit to the next.
std::function<void()> &storeStarter()
{
    static std::function<void()> starter;
    return starter;
}
} // namespace

// Replaces the earlier starter. Start() reads it, so a change made after that takes effect on the
// next visit.
void LoginScene::setStoreStarter(std::function<void()> starter)
{
    storeStarter() = std::move(starter);
}

// Without a controller only the layout is done: the version label, the store purchases and the
// install report are all skipped.
void LoginScene::Start()
{
    layOut();
    if (!signalRController)
        return;
    // Subscribed before TokenLogin() below, so that no answer to it can come before anyone
    // listens. The subscriptions are members because they have to last as long as the screen.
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
    // Runs on every visit to the entry screen, not once per program run, so the starter has to
    // cope with repeated calls.
    if (storeStarter())
        storeStarter()();
    qCDebug(lcAccount) << "delay calling 2s";
    clockScope().after(kInstallReportDelay, [this] { PLXTracking(); });
}

// The controller is tested again because two seconds have passed since Start(). The account::
// prefix is needed: inside the class the bare name finds this member, which hides the free
// function that does the work.
void LoginScene::PLXTracking()
{
    if (!signalRController)
        return;
    account::PLXTracking(signalRController->preferences(), signalRController->device(), clockScope(),
                         signalRController->LinkCampaign(), signalRController->LinkSource());
}

void LoginScene::OnBtnFacebookClicked()
{
    QPointer<LoginScene> self(this);
    platform::FacebookLogin::instance().LogInWithReadPermissions(
        {QStringLiteral("public_profile")}, [self](const platform::FacebookLoginResult &result) {
            if (self)
                self->AuthCallback(result);
        });
}

// Success is judged by the Facebook layer's own state, a login plus a current token; the result
// only explains a failure. The overlay is not up yet at that point, so the early return has
// nothing to hide. Of the failures, only a browser that did not open is told to the player.
void LoginScene::AuthCallback(const platform::FacebookLoginResult &result)
{
    platform::FacebookLogin &facebook = platform::FacebookLogin::instance();
    const std::optional<platform::FacebookAccessToken> token = facebook.CurrentAccessToken();
    if (!facebook.IsLoggedIn() || !token) {
        if (!result.Error.isEmpty())
            qCWarning(lcAccount).noquote() << "Facebook login failed:" << result.Error;
        if (result.NoBrowser)
            popups::Extension::ShowToast(this, platform::SystemBrowser::notOpenedText());
        qCDebug(lcAccount) << "User cancelled login";
        return;
    }
    DoLogin(IdentityRequests().facebookExchangeUrl(token->TokenString));
    loading->setActive(true);
    qCDebug(lcAccount).noquote() << "Facebook user id" << token->UserId;
    for (const QString &permission : token->Permissions)
        qCDebug(lcAccount).noquote() << "Facebook permission" << permission;
}

// Gets the user hash for the given address and passes it to the controller. On success the overlay
// stays up, since the hub login is still running; Instance_OnServerNotify() hides it when the
// token arrives. On failure no such message will follow, so it is hidden here and the outcome's
// text is shown.
void LoginScene::DoLogin(const QUrl &uri)
{
    clockScope().start(runIdentityRequest(uri, [this](const IdentityOutcome &outcome) {
        if (outcome.kind != IdentityOutcome::Kind::Success) {
            loading->setActive(false);
            popups::Extension::ShowToast(this, outcome.text);
            return;
        }
        if (signalRController)
            signalRController->PLXIDLogin(outcome.userHash);
        else
            loading->setActive(false);
    }));
}

void LoginScene::InitCallback()
{
    platform::FacebookLogin &facebook = platform::FacebookLogin::instance();
    if (facebook.IsInitialized()) {
        qCDebug(lcAccount) << "Success to Initialize the Facebook SDK";
        facebook.ActivateApp();
    } else {
        qCDebug(lcAccount) << "Failed to Initialize the Facebook SDK";
    }
}

// Stops game time while the Facebook layer covers the game (scale 0) and restores it to normal
// speed afterwards (scale 1).
void LoginScene::OnVisibilityChanged(bool isGameShown)
{
    if (signalRController)
        signalRController->device().setTimeScale(isGameShown ? 1 : 0);
}

// The logos sit lower on tall screens (height / width from 2.15 on).
void LoginScene::layOut()
{
    // A 1080 x 2340 screen has a ratio of about 2.17 and gets the shift; 1080 x 1920, about 1.78,
    // does not. With no host the ratio is unknown and the logos stay put.
    scenes::SceneHost *host = scenes::SceneHost::instance();
    if (!host || host->screenRatio() < kTallScreenRatio)
        return;
    // A smaller y is lower here: 560 becomes 490 and 300 becomes 230. The shift is relative to the
    // current position, so a second call would move the logos again.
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

// Handles two codes and ignores the rest. The token message matters here only as the sign that the
// login wait is over.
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
        // The log gets a copy with the user's token removed, while the untouched profile goes to
        // the controller below. Clearing it in the profile itself would hand the controller a user
        // without a token.
        net::NotifyUpdateProfile shown = *profile;
        if (shown.User)
            shown.User->Token.reset();
        qCWarning(lcAccount).noquote()
            << "NOTIFY_UPDATE_PROFILE : " + QString::fromStdString(net::writeRecord(shown));
        if (!signalRController)
            return;
        // Each part is optional. One that is missing from the message leaves the controller's
        // earlier value as it was.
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
