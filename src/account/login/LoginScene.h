#pragma once

// The entry screen "LoginScene": the start panel with the play-now button, the waiting overlay
// shown while a login runs, and the version label. It makes the fresh SignalRController of this
// visit, logs in at once with the stored hub token when there is one, and otherwise waits for the
// play-now button. The login answer itself is handled by the controller, which opens the next
// screen; this screen only hides its overlay on it.

#include "net/link/SignalRController.h"
#include "platform/scenes/IScene.h"
#include "platform/ui/Elements.h"

#include <QList>
#include <QPointer>

namespace pavonex::account {

class LoginScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::UiElement *startPanel MEMBER startPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *loginPanel MEMBER loginPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *registerPanel MEMBER registerPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *loading MEMBER loading CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *versionText MEMBER versionText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnPlaynow MEMBER btnPlaynow CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *logoCoTuong MEMBER logoCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *logoCoUp MEMBER logoCoUp CONSTANT)
public:
    static constexpr qreal kTallScreenRatio = 2.15;
    static constexpr qreal kTallScreenLogoDrop = 70;

    explicit LoginScene(ui::UiElement *parent = nullptr);
    ~LoginScene() override;

    // The live entry screen, or null when none exists.
    static LoginScene *Instance();

    void Start() override;

    // Play-now: shows the overlay, then logs in as a guest.
    Q_INVOKABLE void OnBtnPlaynowClicked();
    // The account button: from the start panel to the account login panel.
    Q_INVOKABLE void OnBtnPLXIDClicked();

    // The controller made with this screen (null once something discarded it).
    const QPointer<net::SignalRController> signalRController;

    ui::UiElement *const startPanel;
    ui::UiElement *const loginPanel;
    ui::UiElement *const registerPanel;
    ui::UiElement *const loading;
    ui::TextElement *const versionText;
    ui::ButtonElement *const btnPlaynow;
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
