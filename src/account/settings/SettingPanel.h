#pragma once

// The settings panel ("Setting", shown with Extension::ShowSetting over the lobby or the match
// screen): the sound and music switches, the form of the match screen's move list, the rules viewer of both
// games, the terms, the support page, linking the game account to an identity account (by user name and
// password, or by Facebook) and logout. It destroys itself when closed.
//
// Also the two stand-alone rules panels "LuatChoiCoTuong" and "LuatChoiCoUp", whose `remember`
// toggle stores that the player has read them.

#include "platform/ui/Elements.h"

#include <QUrl>

namespace pavonex::account {

// The rules viewer: two tabs, each with its marker and its text.
class Setting_Luatchoi : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *txtCoTuong MEMBER txtCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtCoUp MEMBER txtCoUp CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *segmentCoTuong MEMBER segmentCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *segmentCoUp MEMBER segmentCoUp CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoTuong MEMBER btnCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoUp MEMBER btnCoUp CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
public:
    explicit Setting_Luatchoi(ui::UiElement *parent,
                              const QString &name = QStringLiteral("setting_luatchoi"));

    Q_INVOKABLE void OnBtnCoTuongClicked();
    Q_INVOKABLE void OnBtnCoUpClicked();
    Q_INVOKABLE void Close();

    ui::TextElement *const txtCoTuong;
    ui::TextElement *const txtCoUp;
    ui::UiElement *const segmentCoTuong;
    ui::UiElement *const segmentCoUp;
    ui::ButtonElement *const btnCoTuong;
    ui::ButtonElement *const btnCoUp;
    ui::ButtonElement *const btnClose;
};

class SettingPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ToggleElement *sound MEMBER sound CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *background MEMBER background CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *moveCoordinates MEMBER moveCoordinates CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *premove MEMBER premove CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *confirmMove MEMBER confirmMove CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *turnAlerts MEMBER turnAlerts CONSTANT)
    Q_PROPERTY(pavonex::account::Setting_Luatchoi *setting_luatchoi MEMBER setting_luatchoi CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *chinhsach MEMBER chinhsach CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *txtChinhSach MEMBER txtChinhSach CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCloseTerm MEMBER btnCloseTerm CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *linkAccountPopup MEMBER linkAccountPopup CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *username MEMBER username CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *password MEMBER password CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLinkConfirm MEMBER btnLinkConfirm CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLinkClose MEMBER btnLinkClose CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnTutorial MEMBER btnTutorial CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnTerm MEMBER btnTerm CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSupport MEMBER btnSupport CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLinkAccount MEMBER btnLinkAccount CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLinkFacebook MEMBER btnLinkFacebook CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnLogout MEMBER btnLogout CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
public:
    static inline const QString kLogoutQuestion =
        QStringLiteral("Nếu bạn đăng nhập bằng tài khoản chơi ngay, khi đăng xuất ra bạn sẽ không thể vào "
                       "lại tài khoản này.\n"
                       " Bạn có chắc là muốn đăng xuất?");
    static inline const QString kLogoutQuestionLinked = QStringLiteral("Bạn có chắc là muốn đăng xuất?");

    explicit SettingPanel(ui::UiElement *parent = nullptr);

    Q_INVOKABLE void OnChangeSound();
    Q_INVOKABLE void OnChangeBackgroundMusic();
    // The match screen's move list in the coordinate form ("Mã h9-g7") when ticked, else in the
    // Vietnamese notation ("M2.3").
    Q_INVOKABLE void OnChangeMoveCoordinates();
    Q_INVOKABLE void ShowTutorial();
    Q_INVOKABLE void ShowTerm();
    Q_INVOKABLE void CloseTerm();
    Q_INVOKABLE void Support();
    Q_INVOKABLE void Logout();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void OpenLinkAccountPopup();
    Q_INVOKABLE void CloseLinkAccountPopup();
    Q_INVOKABLE void LinkAccount();
    Q_INVOKABLE void LinkFBAccount();
    bool CheckEmpty();
    void DoLogin(const QUrl &uri);

    ui::ToggleElement *const sound;
    ui::ToggleElement *const background;
    ui::ToggleElement *const moveCoordinates;
    // Premove and the second tap before a move are off unless ticked; the turn alerts (a window
    // behind others is called back) are on unless unticked.
    ui::ToggleElement *const premove;
    ui::ToggleElement *const confirmMove;
    ui::ToggleElement *const turnAlerts;
    Setting_Luatchoi *const setting_luatchoi;
    ui::UiElement *const chinhsach;
    ui::TextElement *const txtChinhSach;
    ui::ButtonElement *const btnCloseTerm;
    ui::UiElement *const linkAccountPopup;
    ui::InputFieldElement *const username;
    ui::InputFieldElement *const password;
    ui::ButtonElement *const btnLinkConfirm;
    ui::ButtonElement *const btnLinkClose;
    ui::ButtonElement *const btnTutorial;
    ui::ButtonElement *const btnTerm;
    ui::ButtonElement *const btnSupport;
    ui::ButtonElement *const btnLinkAccount;
    ui::ButtonElement *const btnLinkFacebook;
    ui::ButtonElement *const btnLogout;
    ui::ButtonElement *const btnClose;

    // Shows the switches as stored (a missing key reads as off); stores nothing. Runs whenever the
    // panel becomes visible.
    void showSwitches();

private:
    void storeSwitch(ui::ToggleElement *toggle, const QString &key);
    void logOutNow();
    bool showingSwitches_ = false;
};

// A stand-alone rules panel: one game's rules and a "remember" toggle.
class LuatChoiPanel : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *txtRules MEMBER txtRules CONSTANT)
    Q_PROPERTY(pavonex::ui::ToggleElement *remember MEMBER remember CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
public:
    LuatChoiPanel(ui::UiElement *parent, const QString &rememberKey, const QString &rules);

    Q_INVOKABLE void OnBtnCloseClicked();

    ui::TextElement *const txtRules;
    ui::ToggleElement *const remember;
    ui::ButtonElement *const btnClose;

private:
    QString rememberKey_;
};

class LuatChoiCoTuong : public LuatChoiPanel
{
    Q_OBJECT
public:
    explicit LuatChoiCoTuong(ui::UiElement *parent = nullptr);
};

class LuatChoiCoUp : public LuatChoiPanel
{
    Q_OBJECT
public:
    explicit LuatChoiCoUp(ui::UiElement *parent = nullptr);
};

// Registers "Setting", "LuatChoiCoTuong" and "LuatChoiCoUp".
void registerSettingResources();

} // namespace pavonex::account
