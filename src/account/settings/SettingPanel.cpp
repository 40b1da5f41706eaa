/*
 * Runs the settings panel and the rules panels. Switches live in the preference store as 1 or 0:
 * showSwitches() copies them to the screen, and the change handlers write a player's flip back,
 * with showingSwitches_ telling the two apart. Linking an account by password or by Facebook ends
 * in DoLogin(), which gives the resulting user hash to the hub link. Logging out asks first, then
 * logOutNow() ends the sessions and loads the entry screen. registerSettingResources() has to run
 * before these panels can be created by name.
 */
#include "account/settings/SettingPanel.h"

#include "account/identity/IdentityClient.h"
#include "account/login/AccountPanels.h"
#include "account/settings/RulesTexts.h"
#include "net/link/SignalRController.h"
#include "net/state/Constant.h"
#include "platform/clock/FrameClock.h"
#include "platform/facebook/FacebookLogin.h"
#include "platform/links/SystemBrowser.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/UiResources.h"
#include "services/alerts/TurnAlerts.h"
#include "services/popups/Extension.h"
#include "services/sound/SoundsManager.h"

namespace pavonex::account {

using platform::lcAccount;

namespace {

// These names are what is saved on the player's device. Renaming one makes the old setting
// unreadable, and the switch falls back to off.
const QString kSoundKey = QStringLiteral("KEY_SOUND");
const QString kMusicKey = QStringLiteral("KEY_BG_MUSIC");
const QString kFolder = QStringLiteral("account/settings");

// The store the program uses: the hub link's, else the installed one.
platform::PreferenceStore &store()
{
    // Looked up on every call and not cached, because each entry screen makes a fresh controller.
    // Callers should likewise not keep the reference beyond their own work.
    if (net::SignalRController *link = net::SignalRController::Instance())
        return link->preferences();
    return platform::PreferenceStore::instance();
}

ui::ButtonElement *button(ui::UiElement *parent, const QString &name)
{
    return new ui::ButtonElement(parent, name);
}

} // namespace

// Shows the rules of one game at a time. Each game has a segment marker and a text, and the two
// click handlers switch all four elements together so that marker and text agree.
Setting_Luatchoi::Setting_Luatchoi(ui::UiElement *parent, const QString &name)
    : ui::UiElement(parent, name), txtCoTuong(new ui::TextElement(this, QStringLiteral("txtCoTuong"))),
      txtCoUp(new ui::TextElement(this, QStringLiteral("txtCoUp"))),
      segmentCoTuong(new ui::UiElement(this, QStringLiteral("segmentCoTuong"))),
      segmentCoUp(new ui::UiElement(this, QStringLiteral("segmentCoUp"))),
      btnCoTuong(button(this, QStringLiteral("btnCoTuong"))),
      btnCoUp(button(this, QStringLiteral("btnCoUp"))), btnClose(button(this, QStringLiteral("btnClose")))
{
    txtCoTuong->setText(rulesCoTuong());
    txtCoUp->setText(rulesCoUp());
    txtCoTuong->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtCoUp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Uses the click handler to set the opening state, so exactly one game's rules are visible
    // from the start.
    OnBtnCoTuongClicked();
    connect(btnCoTuong, &ui::ButtonElement::clicked, this, &Setting_Luatchoi::OnBtnCoTuongClicked);
    connect(btnCoUp, &ui::ButtonElement::clicked, this, &Setting_Luatchoi::OnBtnCoUpClicked);
    connect(btnClose, &ui::ButtonElement::clicked, this, &Setting_Luatchoi::Close);
}

void Setting_Luatchoi::OnBtnCoTuongClicked()
{
    segmentCoTuong->setActive(true);
    txtCoTuong->setActive(true);
    segmentCoUp->setActive(false);
    txtCoUp->setActive(false);
}

void Setting_Luatchoi::OnBtnCoUpClicked()
{
    segmentCoTuong->setActive(false);
    txtCoTuong->setActive(false);
    segmentCoUp->setActive(true);
    txtCoUp->setActive(true);
}

// Hides the panel without destroying it, so it reopens on the game last chosen: close it on Cờ Úp
// and ShowTutorial() brings Cờ Úp back.
void Setting_Luatchoi::Close()
{
    setActive(false);
}

// chinhsach and linkAccountPopup are parents of elements created after them. Members are
// initialised in declaration order, so the class must keep declaring these two ahead of their
// children.
SettingPanel::SettingPanel(ui::UiElement *parent)
    : ui::UiElement(parent), sound(new ui::ToggleElement(this, QStringLiteral("sound"))),
      background(new ui::ToggleElement(this, QStringLiteral("background"))),
      moveCoordinates(new ui::ToggleElement(this, QStringLiteral("moveCoordinates"))),
      premove(new ui::ToggleElement(this, QStringLiteral("premove"))),
      confirmMove(new ui::ToggleElement(this, QStringLiteral("confirmMove"))),
      turnAlerts(new ui::ToggleElement(this, QStringLiteral("turnAlerts"))),
      setting_luatchoi(new Setting_Luatchoi(this)),
      chinhsach(new ui::UiElement(this, QStringLiteral("chinhsach"))),
      txtChinhSach(new ui::TextElement(chinhsach, QStringLiteral("txtChinhSach"))),
      btnCloseTerm(button(chinhsach, QStringLiteral("btnCloseTerm"))),
      linkAccountPopup(new ui::UiElement(this, QStringLiteral("linkAccountPopup"))),
      username(new ui::InputFieldElement(linkAccountPopup, QStringLiteral("username"))),
      password(new ui::InputFieldElement(linkAccountPopup, QStringLiteral("password"))),
      btnLinkConfirm(button(linkAccountPopup, QStringLiteral("btnLinkConfirm"))),
      btnLinkClose(button(linkAccountPopup, QStringLiteral("btnLinkClose"))),
      btnTutorial(button(this, QStringLiteral("btnTutorial"))),
      btnTerm(button(this, QStringLiteral("btnTerm"))),
      btnSupport(button(this, QStringLiteral("btnSupport"))),
      btnLinkAccount(button(this, QStringLiteral("btnLinkAccount"))),
      btnLinkFacebook(button(this, QStringLiteral("btnLinkFacebook"))),
      btnLogout(button(this, QStringLiteral("btnLogout"))), btnClose(button(this, QStringLiteral("btnClose")))
{
    setting_luatchoi->setActive(false);
    chinhsach->setActive(false);
    linkAccountPopup->setActive(false);
    txtChinhSach->setText(termsText());
    txtChinhSach->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    username->setPlaceholder(QStringLiteral("Tên đăng nhập"));
    password->setPlaceholder(QStringLiteral("Mật khẩu"));
    password->setContentKind(ui::InputFieldElement::ContentKind::Password);

    connect(sound, &ui::ToggleElement::isOnChanged, this, &SettingPanel::OnChangeSound);
    connect(background, &ui::ToggleElement::isOnChanged, this, &SettingPanel::OnChangeBackgroundMusic);
    connect(moveCoordinates, &ui::ToggleElement::isOnChanged, this, &SettingPanel::OnChangeMoveCoordinates);
    // These three settings only need storing, so one shared helper serves them. Sound and music
    // have handlers of their own because the sound manager must also be told.
    storeSwitch(premove, net::Constant::KEY_PREMOVE);
    storeSwitch(confirmMove, net::Constant::KEY_CONFIRM_MOVE);
    storeSwitch(turnAlerts, alerts::TurnAlerts::KEY_TURN_ALERTS);
    connect(btnTutorial, &ui::ButtonElement::clicked, this, &SettingPanel::ShowTutorial);
    connect(btnTerm, &ui::ButtonElement::clicked, this, &SettingPanel::ShowTerm);
    connect(btnCloseTerm, &ui::ButtonElement::clicked, this, &SettingPanel::CloseTerm);
    connect(btnSupport, &ui::ButtonElement::clicked, this, &SettingPanel::Support);
    connect(btnLogout, &ui::ButtonElement::clicked, this, &SettingPanel::Logout);
    connect(btnClose, &ui::ButtonElement::clicked, this, &SettingPanel::Close);
    connect(btnLinkAccount, &ui::ButtonElement::clicked, this, &SettingPanel::OpenLinkAccountPopup);
    connect(btnLinkClose, &ui::ButtonElement::clicked, this, &SettingPanel::CloseLinkAccountPopup);
    connect(btnLinkConfirm, &ui::ButtonElement::clicked, this, &SettingPanel::LinkAccount);
    connect(btnLinkFacebook, &ui::ButtonElement::clicked, this, &SettingPanel::LinkFBAccount);
    // Reads the store again whenever the panel becomes active, so values changed elsewhere in the
    // meantime are shown.
    connect(this, &ui::UiElement::becameActive, this, &SettingPanel::showSwitches);
    // Fills the switches for the first time. The change handlers are already connected here, and
    // showingSwitches_ keeps them from treating this as the player's doing.
    showSwitches();
}

// The switches as stored (a missing key reads as off). Showing them stores nothing.
void SettingPanel::showSwitches()
{
    // setIsOn() can raise isOnChanged, which runs the handlers before it returns. With the flag
    // set they leave at once; without it, merely opening the panel could write to the store and
    // restart the sound update. Every setIsOn() that shows a stored value belongs between the two
    // assignments.
    showingSwitches_ = true;
    // Only the exact value 1 means on; 0, a missing key or any other number shows as off.
    sound->setIsOn(store().GetInt(kSoundKey, 0) == 1);
    background->setIsOn(store().GetInt(kMusicKey, 0) == 1);
    moveCoordinates->setIsOn(store().GetInt(net::Constant::KEY_MOVE_COORDINATES, 0) == 1);
    premove->setIsOn(store().GetInt(net::Constant::KEY_PREMOVE, 0) == 1);
    confirmMove->setIsOn(store().GetInt(net::Constant::KEY_CONFIRM_MOVE, 0) == 1);
    // TurnAlerts decides for itself what a missing key means, so the panel asks it and does not
    // assume off as it does for the others.
    turnAlerts->setIsOn(alerts::TurnAlerts::enabled(store()));
    showingSwitches_ = false;
}

// Saves the flip first and then tells the sound manager, so an update that reads the store finds
// the new value. With no live manager the setting is only stored.
void SettingPanel::OnChangeSound()
{
    if (showingSwitches_)
        return;
    store().SetInt(kSoundKey, sound->isOn() ? 1 : 0);
    store().Save();
    if (sound::SoundsManager *manager = sound::SoundsManager::live())
        manager->update();
}

// Same path as OnChangeSound() with the music key; the one update() call serves both settings.
void SettingPanel::OnChangeBackgroundMusic()
{
    if (showingSwitches_)
        return;
    store().SetInt(kMusicKey, background->isOn() ? 1 : 0);
    store().Save();
    if (sound::SoundsManager *manager = sound::SoundsManager::live())
        manager->update();
}

void SettingPanel::OnChangeMoveCoordinates()
{
    if (showingSwitches_)
        return;
    store().SetInt(net::Constant::KEY_MOVE_COORDINATES, moveCoordinates->isOn() ? 1 : 0);
    store().Save();
}

// A switch of the match's play: stored as 1 or 0 as it is flipped (not while it is being shown).
void SettingPanel::storeSwitch(ui::ToggleElement *toggle, const QString &key)
{
    // The key is captured by value because the connection outlives this call. Passing this as the
    // context object ends the connection when the panel is destroyed.
    connect(toggle, &ui::ToggleElement::isOnChanged, this, [this, toggle, key] {
        if (showingSwitches_)
            return;
        store().SetInt(key, toggle->isOn() ? 1 : 0);
        store().Save();
    });
}

void SettingPanel::ShowTutorial()
{
    setting_luatchoi->setActive(true);
}

void SettingPanel::ShowTerm()
{
    chinhsach->setActive(true);
}

void SettingPanel::CloseTerm()
{
    chinhsach->setActive(false);
}

void SettingPanel::Support()
{
    // The page opens outside the program, so the panel stays as it is; the player hears of it only
    // when the browser could not be opened.
    if (!platform::SystemBrowser::instance().open(QUrl(platform::AppSettings::instance().supportPageUrl)))
        popups::Extension::ShowToast(this, platform::SystemBrowser::notOpenedText());
}

void SettingPanel::Logout()
{
    // The question stays open after this function returns. If the panel is closed or its screen
    // replaced before the answer, the pointer is null and no logout happens.
    QPointer<SettingPanel> self(this);
    // Only a play-now account cannot come back after logout; a server that does not say warns everyone.
    const net::SignalRController *link = net::SignalRController::Instance();
    // With no hub link the kind of account is unknown, so the player gets the guest's question.
    const bool guest = !link || link->ClientConfig.IsGuest;
    popups::Extension::ShowAskPopup(this, popups::Extension::ASK_POPUP_TYPE::YES_NO,
                                    guest ? kLogoutQuestion : kLogoutQuestionLinked, {}, [self] {
                                        if (self)
                                            self->logOutNow();
                                    });
}

// The order matters. The stored keys go first, because the entry screen logs in by itself when it
// finds a hub token; the Facebook session and the socket are closed next; loading the new scene
// comes last, since it destroys this panel and no member may be touched after it.
void SettingPanel::logOutNow()
{
    scenes::SceneHost *host = scenes::SceneHost::instance();
    // On the lobby a guest's only way back is its hub token, which goes now; on the match screen
    // nothing is deleted and the entry screen logs straight back in.
    if (host && host->activeSceneName() == QLatin1String("HomeScene")) {
        // Taken while the link still exists, since store() prefers the link's own preferences.
        // Both deletions are written by the single Save(), which must come before the scene
        // change.
        platform::PreferenceStore &prefs = store();
        prefs.DeleteKey(QString::fromLatin1(net::SignalRController::kHubTokenKey));
        prefs.DeleteKey(QString::fromLatin1(LoginPanel::kPlxHashKey));
        prefs.Save();
    }
    platform::FacebookLogin::instance().LogOut();
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->CloseSocket();
    if (host)
        host->load(QStringLiteral("LoginScene")); // destroys this panel with the screen
}

// Removes the panel for good, unlike the rules, terms and link popups inside it, which are only
// hidden and shown again.
void SettingPanel::Close()
{
    destroy();
}

void SettingPanel::OpenLinkAccountPopup()
{
    linkAccountPopup->setActive(true);
    // Clears what an earlier, cancelled attempt left behind, so an old password does not reappear.
    // The popup is hidden and not rebuilt, so its fields would otherwise keep their text.
    username->setText({});
    password->setText({});
}

void SettingPanel::CloseLinkAccountPopup()
{
    linkAccountPopup->setActive(false);
}

// The order of the pairs decides which toast appears. With both fields empty the player sees only
// the one for the user name.
bool SettingPanel::CheckEmpty()
{
    return checkFieldsEmpty(this, {{username, kToastNoUserName}, {password, kToastNoPassword}});
}

// The popup stays open while the request runs; DoLogin() closes it when the outcome is known.
void SettingPanel::LinkAccount()
{
    if (CheckEmpty())
        return;
    DoLogin(IdentityRequests().loginUrl(username->text(), password->text()));
}

// Gets a Facebook token the way the entry screen does, but uses it to link the current account.
// The panel may be closed during the Facebook dialog, hence the guarded pointer. A cancelled login
// changes nothing and shows no toast.
void SettingPanel::LinkFBAccount()
{
    QPointer<SettingPanel> self(this);
    platform::FacebookLogin::instance().LogInWithReadPermissions(
        {QStringLiteral("public_profile")}, [self](const platform::FacebookLoginResult &result) {
            if (!self)
                return;
            platform::FacebookLogin &facebook = platform::FacebookLogin::instance();
            const auto token = facebook.CurrentAccessToken();
            if (!facebook.IsLoggedIn() || !token) {
                if (result.NoBrowser)
                    popups::Extension::ShowToast(self, platform::SystemBrowser::notOpenedText());
                qCDebug(lcAccount) << "User cancelled login";
                return;
            }
            self->DoLogin(IdentityRequests().facebookExchangeUrl(token->TokenString));
        });
}

// Asks the identity server for a user hash, as a login does, but sends it to the hub as a link
// request, so the player stays in the current session.
void SettingPanel::DoLogin(const QUrl &uri)
{
    clockScope().start(runIdentityRequest(uri, [this](const IdentityOutcome &outcome) {
        if (outcome.kind == IdentityOutcome::Kind::Success) {
            if (net::SignalRController *link = net::SignalRController::Instance())
                link->LinkPlexonID(net::StringMessageData(outcome.userHash.toStdString()));
        } else {
            // The toast belongs to the panel and not to the popup, which closes right after, so
            // the failure stays readable.
            popups::Extension::ShowToast(this, outcome.text);
        }
        // Runs on success and failure alike, so another try starts from OpenLinkAccountPopup()
        // with empty fields. After a Facebook link the popup is normally hidden already and this
        // changes nothing.
        CloseLinkAccountPopup();
    }));
}

// Base of the two single-game rules panels. Subclasses supply the text and the key under which the
// player's "remember" choice is kept.
LuatChoiPanel::LuatChoiPanel(ui::UiElement *parent, const QString &rememberKey, const QString &rules)
    : ui::UiElement(parent), txtRules(new ui::TextElement(this, QStringLiteral("txtRules"))),
      remember(new ui::ToggleElement(this, QStringLiteral("remember"))),
      btnClose(button(this, QStringLiteral("btnClose"))), rememberKey_(rememberKey)
{
    txtRules->setText(rules);
    txtRules->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(btnClose, &ui::ButtonElement::clicked, this, &LuatChoiPanel::OnBtnCloseClicked);
}

// Stores 1 only when the box is ticked. Closing without a tick leaves the key untouched, so it
// does not undo an earlier choice. The box is read before destroy(), as the panel is finished
// after that.
void LuatChoiPanel::OnBtnCloseClicked()
{
    if (remember->isOn()) {
        store().SetInt(rememberKey_, 1);
        store().Save();
    }
    destroy();
}

// Each game has its own key, so ticking the box for Cờ Tướng leaves the Cờ Úp rules unaffected.
LuatChoiCoTuong::LuatChoiCoTuong(ui::UiElement *parent)
    : LuatChoiPanel(parent, QStringLiteral("luatchoicotuong"), rulesCoTuong())
{}

LuatChoiCoUp::LuatChoiCoUp(ui::UiElement *parent)
    : LuatChoiPanel(parent, QStringLiteral("luatchoicoup"), rulesCoUp())
{}

// Ties each panel's name to its class and its view.
void registerSettingResources()
{
    ui::UiResources::add<SettingPanel>(QStringLiteral("Setting"),
                                       ui::UiResources::viewIn(kFolder, QStringLiteral("SettingPanel")));
    // Both rules panels share the view "LuatChoiPanel". What differs, the text and the key, comes
    // from the class, so a change to that view shows in both.
    ui::UiResources::add<LuatChoiCoTuong>(QStringLiteral("LuatChoiCoTuong"),
                                          ui::UiResources::viewIn(kFolder, QStringLiteral("LuatChoiPanel")));
    ui::UiResources::add<LuatChoiCoUp>(QStringLiteral("LuatChoiCoUp"),
                                       ui::UiResources::viewIn(kFolder, QStringLiteral("LuatChoiPanel")));
}

} // namespace pavonex::account
