#pragma once

// The entry screen's two account panels: LoginPanel (user name and password, the way to the
// registration panel, the forgot-password page) and RegisterPanel (user name, password and its
// confirmation). Both check their fields with CheckEmpty(), send one identity-server request and
// run DoLogin on its answer; failures are toasts on the panel, which stays open.

#include "platform/ui/Elements.h"

#include <QUrl>

#include <utility>
#include <vector>

namespace pavonex::account {

// Shows on form the toast of the first empty field (null or ""; blanks count as filled) and
// returns true; false when every field is filled.
bool checkFieldsEmpty(ui::UiElement *form,
                      const std::vector<std::pair<const ui::InputFieldElement *, QString>> &fieldsInOrder);

inline const QString kToastNoUserName = QStringLiteral("Vui lòng nhập user name");
inline const QString kToastNoPassword = QStringLiteral("Vui lòng nhập password");
inline const QString kToastNoConfirmation = QStringLiteral("Vui lòng nhập xác nhận password");

class LoginPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::InputFieldElement *username MEMBER username CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *password MEMBER password CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLogin MEMBER btnLogin CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRegister MEMBER btnRegister CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnForgotPassword MEMBER btnForgotPassword CONSTANT)
public:
    static constexpr const char *kUserHashKey = "UserHash";
    static constexpr const char *kPlxHashKey = "PlxHash";

    explicit LoginPanel(ui::UiElement *parent, const QString &name = QStringLiteral("loginPanel"));

    Q_INVOKABLE void OnBtnLoginClicked();
    Q_INVOKABLE void OnBtnRegisterClicked();
    Q_INVOKABLE void OnBtnBackClicked();
    Q_INVOKABLE void OnClickForgotPasswordClicked();
    bool CheckEmpty();
    void DoLogin(const QUrl &uri);

    ui::InputFieldElement *const username;
    ui::InputFieldElement *const password;
    ui::ButtonElement *const btnLogin;
    ui::ButtonElement *const btnRegister;
    ui::ButtonElement *const btnBack;
    ui::ButtonElement *const btnForgotPassword;
};

class RegisterPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::InputFieldElement *username MEMBER username CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *password MEMBER password CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *confirmPassword MEMBER confirmPassword CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnRegister MEMBER btnRegister CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnBack MEMBER btnBack CONSTANT)
public:
    explicit RegisterPanel(ui::UiElement *parent, const QString &name = QStringLiteral("registerPanel"));

    Q_INVOKABLE void OnBtnRegisterClicked();
    Q_INVOKABLE void OnBtnBackClicked();
    bool CheckEmpty();
    void DoLogin(const QUrl &uri);

    ui::InputFieldElement *const username;
    ui::InputFieldElement *const password;
    ui::InputFieldElement *const confirmPassword;
    ui::ButtonElement *const btnRegister;
    ui::ButtonElement *const btnBack;
};

} // namespace pavonex::account
