#pragma once

// The entry screen "LoginScene": the start panel with the play-now, account and Facebook buttons,
// the account login and registration panels, the waiting overlay shown while a login runs, and the
// version label. It makes the fresh SignalRController of this visit, logs in at once with the
// stored hub token when there is one, and otherwise waits for a button. The login answer itself is
// handled by the controller, which opens the next screen; this screen only hides its overlay on it.
// It also starts the platform services: the Facebook layer, the store purchases, the dynamic-link
// service, and the install report two seconds after it starts.

#include "account/login/AccountPanels.h"
#include "net/link/SignalRController.h"
#include "platform/facebook/FacebookLogin.h"
#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace pavonex::account {

class LoginScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *startPanel MEMBER startPanel CONSTANT)
    Q_PROPERTY(pavonex::account::LoginPanel *loginPanel MEMBER loginPanel CONSTANT)
    Q_PROPERTY(pavonex::account::RegisterPanel *registerPanel MEMBER registerPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *loading MEMBER loading CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *versionText MEMBER versionText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPlaynow MEMBER btnPlaynow CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPLXID MEMBER btnPLXID CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnFacebook MEMBER btnFacebook CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *logoCoTuong MEMBER logoCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *logoCoUp MEMBER logoCoUp CONSTANT)
public:
    static constexpr qreal kTallScreenRatio = 2.15;
    static constexpr qreal kTallScreenLogoDrop = 70;
    static constexpr double kInstallReportDelay = 2.0;

    explicit LoginScene(ui::UiElement *parent = nullptr);
    ~LoginScene() override;

    // The live entry screen, or null when none exists.
    static LoginScene *Instance();
    // What starts the store purchases as the entry screen starts (the economy installs it: the
    // store layer sits above this one). None: nothing is started.
    static void setStoreStarter(std::function<void()> starter);

    void Start() override;

    // Play-now: shows the overlay, then logs in as a guest.
    Q_INVOKABLE void OnBtnPlaynowClicked();
    // The account button: from the start panel to the account login panel.
    Q_INVOKABLE void OnBtnPLXIDClicked();
    // The Facebook button: the Facebook login, then the identity exchange of its access token.
    Q_INVOKABLE void OnBtnFacebookClicked();
    void AuthCallback(const platform::FacebookLoginResult &result);
    void DoLogin(const QUrl &uri);
    void InitCallback();
    void OnVisibilityChanged(bool isGameShown);
    // The install check (first run only), scheduled 2 s after the screen starts.
    void PLXTracking();

    // The controller made with this screen (null once something discarded it).
    const QPointer<net::SignalRController> signalRController;

    ui::UiElement *const startPanel;
    LoginPanel *const loginPanel;
    RegisterPanel *const registerPanel;
    ui::UiElement *const loading;
    ui::TextElement *const versionText;
    ui::ButtonElement *const btnPlaynow;
    ui::ButtonElement *const btnPLXID;
    ui::ButtonElement *const btnFacebook;
    ui::UiElement *const logoCoTuong;
    ui::UiElement *const logoCoUp;
    // The logos of the start panel, moved down on tall screens.
    QList<ui::UiElement *> listLogoStartPanel;

private:
    void layOut();
    void Instance_OnServerNotify(const net::ServerMessage &message);
    void Instance_OnServerResponse(const net::ServerMessage &message);

    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
};

} // namespace pavonex::account
