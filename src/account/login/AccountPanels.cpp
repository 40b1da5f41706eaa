#include "account/login/AccountPanels.h"

#include "account/identity/IdentityClient.h"
#include "account/login/LoginScene.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/links/SystemBrowser.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "services/popups/Extension.h"

namespace pavonex::account {

using platform::lcAccount;

namespace {

// The new field is a child of the panel passed as parent. The secret flag switches it to password
// content; otherwise the element's default kind stays.
ui::InputFieldElement *field(ui::UiElement *parent, const QString &name, const QString &placeholder,
                             bool secret)
{
    auto *input = new ui::InputFieldElement(parent, name);
    input->setPlaceholder(placeholder);
    if (secret)
        input->setContentKind(ui::InputFieldElement::ContentKind::Password);
    return input;
}

// Switches the entry screen's panels: hides one, shows the other.
template <typename Pick>
void switchPanels(Pick from, Pick to)
{
    // The scene is looked up at click time, so a panel used without a live entry screen does
    // nothing here instead of dereferencing null.
    LoginScene *scene = LoginScene::Instance();
    if (!scene)
        return;
    from(*scene)->setActive(false);
    to(*scene)->setActive(true);
}

// These three small functions name a panel for switchPanels(), which calls them once it has a
// scene. They share one signature so that both arguments deduce the same Pick type.
ui::UiElement *startOf(LoginScene &scene)
{
    return scene.startPanel;
}
ui::UiElement *loginOf(LoginScene &scene)
{
    return scene.loginPanel;
}
ui::UiElement *registerOf(LoginScene &scene)
{
    return scene.registerPanel;
}

} // namespace

bool checkFieldsEmpty(ui::UiElement *form,
                      const std::vector<std::pair<const ui::InputFieldElement *, QString>> &fieldsInOrder)
{
    // The caller's order decides which toast appears, and the loop stops at the first gap. With
    // user name and password both empty, just the user name toast is shown. A null field pointer
    // counts as empty.
    for (const auto &[input, toast] : fieldsInOrder) {
        if (!input || input->text().isEmpty()) {
            popups::Extension::ShowToast(form, toast);
            return true;
        }
    }
    return false;
}

// The const pointers are set here once and the elements are created as children of the panel, so
// the connections below can rely on them being non-null.
LoginPanel::LoginPanel(ui::UiElement *parent, const QString &name)
    : ui::UiElement(parent, name),
      username(field(this, QStringLiteral("username"), QStringLiteral("Tên đăng nhập"), false)),
      password(field(this, QStringLiteral("password"), QStringLiteral("Mật khẩu"), true)),
      btnLogin(new ui::ButtonElement(this, QStringLiteral("btnLogin"))),
      btnRegister(new ui::ButtonElement(this, QStringLiteral("btnRegister"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      btnForgotPassword(new ui::ButtonElement(this, QStringLiteral("btnForgotPassword")))
{
    connect(btnLogin, &ui::ButtonElement::clicked, this, &LoginPanel::OnBtnLoginClicked);
    connect(btnRegister, &ui::ButtonElement::clicked, this, &LoginPanel::OnBtnRegisterClicked);
    connect(btnBack, &ui::ButtonElement::clicked, this, &LoginPanel::OnBtnBackClicked);
    connect(btnForgotPassword, &ui::ButtonElement::clicked, this, &LoginPanel::OnClickForgotPasswordClicked);
}

bool LoginPanel::CheckEmpty()
{
    return checkFieldsEmpty(this, {{username, kToastNoUserName}, {password, kToastNoPassword}});
}

void LoginPanel::OnBtnLoginClicked()
{
    if (CheckEmpty())
        return;
    // A fresh IdentityRequests is built for each click, so the request uses the app settings as
    // they are at that moment.
    DoLogin(IdentityRequests().loginUrl(username->text(), password->text()));
}

void LoginPanel::DoLogin(const QUrl &uri)
{
    // The lambda uses this without a guard because the routine runs on the panel's clock scope and
    // is cancelled when the panel is destroyed. Starting it on a longer-lived scope would break
    // that.
    clockScope().start(runIdentityRequest(uri, [this](const IdentityOutcome &outcome) {
        // Refused and Failed are treated alike: the text explains the problem, and the panel stays
        // open with its input for another try.
        if (outcome.kind != IdentityOutcome::Kind::Success) {
            popups::Extension::ShowToast(this, outcome.text);
            return;
        }
        // Both the preferences and the hub login hang on the controller, so without it the hash is
        // dropped and nothing is stored.
        net::SignalRController *link = net::SignalRController::Instance();
        if (!link) {
            qCCritical(lcAccount) << "Account login answered with no hub link to log in on";
            return;
        }
        platform::PreferenceStore &store = link->preferences();
        // The same hash goes under both keys, and Save() runs before the hub login starts, so the
        // stored values do not depend on how that login ends.
        store.SetString(QLatin1String(kUserHashKey), outcome.userHash);
        store.SetString(QLatin1String(kPlxHashKey), outcome.userHash);
        store.Save();
        link->PLXIDLogin(outcome.userHash);
    }));
}

void LoginPanel::OnBtnRegisterClicked()
{
    switchPanels(loginOf, registerOf);
}

void LoginPanel::OnBtnBackClicked()
{
    switchPanels(loginOf, startOf);
}

void LoginPanel::OnClickForgotPasswordClicked()
{
    if (!platform::SystemBrowser::instance().open(IdentityRequests().forgotPasswordUrl()))
        popups::Extension::ShowToast(this, platform::SystemBrowser::notOpenedText());
}

RegisterPanel::RegisterPanel(ui::UiElement *parent, const QString &name)
    : ui::UiElement(parent, name),
      username(field(this, QStringLiteral("username"), QStringLiteral("Tên đăng nhập"), false)),
      password(field(this, QStringLiteral("password"), QStringLiteral("Mật khẩu"), true)),
      confirmPassword(
          field(this, QStringLiteral("confirmPassword"), QStringLiteral("Nhập lại mật khẩu"), true)),
      btnRegister(new ui::ButtonElement(this, QStringLiteral("btnRegister"))),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack")))
{
    connect(btnRegister, &ui::ButtonElement::clicked, this, &RegisterPanel::OnBtnRegisterClicked);
    connect(btnBack, &ui::ButtonElement::clicked, this, &RegisterPanel::OnBtnBackClicked);
}

bool RegisterPanel::CheckEmpty()
{
    return checkFieldsEmpty(this, {{username, kToastNoUserName},
                                   {password, kToastNoPassword},
                                   {confirmPassword, kToastNoConfirmation}});
}

void RegisterPanel::OnBtnRegisterClicked()
{
    if (CheckEmpty())
        return;
    // The confirmation has been checked for being filled but not for matching the password; both
    // values go into the request.
    DoLogin(IdentityRequests().registrationUrl(username->text(), password->text(), confirmPassword->text()));
}

void RegisterPanel::DoLogin(const QUrl &uri)
{
    // As in LoginPanel::DoLogin(), the panel's clock scope bounds the request and makes the bare
    // this usable.
    clockScope().start(runIdentityRequest(uri, [this](const IdentityOutcome &outcome) {
        if (outcome.kind != IdentityOutcome::Kind::Success) {
            popups::Extension::ShowToast(this, outcome.text);
            return;
        }
        // Registration leads straight into a hub login with the returned hash, so the user does
        // not have to type the new account in again.
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->PLXIDLogin(outcome.userHash);
        else
            qCCritical(lcAccount) << "Registration answered with no hub link to log in on";
    }));
}

void RegisterPanel::OnBtnBackClicked()
{
    // Back leads one step up, to the login panel, whereas the login panel's own back button leads
    // to the start panel.
    switchPanels(registerOf, loginOf);
}

} // namespace pavonex::account
