#pragma once

// The user info bar at the top of the lobby: avatar, name, gold and gems, with a floating label
// for every change the server announces, and its three panels: details (rating, results of both
// games), renaming and the avatar choice. The numbers change only on the server's word.

#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#endif
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/Records.h"
#endif
#include "history/HistoryList.h"
#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"

namespace pavonex::lobby {

class UserInfoItem;

// One picture of the avatar panel; its avatar id is its place in the panel's list.
class ChooseAvatarItem : public ui::ButtonElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *picture MEMBER picture CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *chooseItemImg MEMBER chooseItemImg CONSTANT)
public:
    explicit ChooseAvatarItem(ui::UiElement *parent = nullptr);

    void OnClickChooseThisAvatar();
    // Shows the mark exactly when the bar's chosen avatar is this one.
    void SetData();

    ui::ImageElement *const picture;
    ui::ImageElement *const chooseItemImg;

private:
    UserInfoItem *bar() const;
};

class UserInfoItem : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::ImageElement *avatar MEMBER avatar CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *avatarButton MEMBER avatarButton CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *gold MEMBER gold CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *coin MEMBER coin CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *addedGold MEMBER addedGold CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *addedCoin MEMBER addedCoin CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *addGoldButton MEMBER addGoldButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *addCoinButton MEMBER addCoinButton CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *userDetailInfoPanel MEMBER userDetailInfoPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *closeUderDetailButton MEMBER closeUderDetailButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *userDetailInfoAvatar MEMBER userDetailInfoAvatar CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoNameText MEMBER userDetailInfoNameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoIdText MEMBER userDetailInfoIdText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoTitleText MEMBER userDetailInfoTitleText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoMoneyText MEMBER userDetailInfoMoneyText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoGoldText MEMBER userDetailInfoGoldText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *chessButton MEMBER chessButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *unfaceButton MEMBER unfaceButton CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *userDetailInfoChess MEMBER userDetailInfoChess CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *userDetailInfoUnface MEMBER userDetailInfoUnface CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *userDetailInfoEloPanel MEMBER userDetailInfoEloPanel CONSTANT)
    Q_PROPERTY(
        pavonex::ui::UiElement *userDetailInfoHighestEloPanel MEMBER userDetailInfoHighestEloPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoEloText MEMBER userDetailInfoEloText CONSTANT)
    Q_PROPERTY(
        pavonex::ui::TextElement *userDetailInfoHighestEloText MEMBER userDetailInfoHighestEloText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoWinText MEMBER userDetailInfoWinText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoLooseText MEMBER userDetailInfoLooseText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *userDetailInfoDrawText MEMBER userDetailInfoDrawText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *renamePanelButton MEMBER renamePanelButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *openAvatarPanelButton MEMBER openAvatarPanelButton CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *userRenamePanel MEMBER userRenamePanel CONSTANT)
    Q_PROPERTY(pavonex::ui::InputFieldElement *userRenameInputField MEMBER userRenameInputField CONSTANT)
    Q_PROPERTY(
        pavonex::ui::TextElement *userRenameNotificationText MEMBER userRenameNotificationText CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *renameButton MEMBER renameButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *cancelRenameButton MEMBER cancelRenameButton CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *changeAvatarPanel MEMBER changeAvatarPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *listAvatarItem MEMBER listAvatarItem CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *changeAvatarButton MEMBER changeAvatarButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *cancelAvatarButton MEMBER cancelAvatarButton CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *historyButton MEMBER historyButton CONSTANT)
    Q_PROPERTY(pavonex::history::HistoryList *historyList MEMBER historyList CONSTANT)
    Q_PROPERTY(int chessTabIndex MEMBER chessTabIndex NOTIFY chessTabIndexChanged)
    Q_PROPERTY(int chosenAvatar READ chosenAvatarValue NOTIFY chosenAvatarChanged)
public:
    // The avatar pictures: id n is "avatars/n"; the bar starts with the default picture.
    static constexpr int kAvatarCount = 16;
    static inline const QString kDefaultAvatar = QStringLiteral("avatars/default");
    static QString avatarPicture(int id) { return QStringLiteral("avatars/%1").arg(id); }
    // The floating change label: up this far in this time, then faded out in the same time.
    static constexpr qreal kAddedLabelRise = 60;
    static constexpr double kAddedLabelSeconds = 0.5;

    explicit UserInfoItem(ui::UiElement *parent = nullptr);
    ~UserInfoItem() override;

    // The bar's start: the login's avatar on the bar and the details panel, when it names one.
    void Start();

    void SetupUserInfo(const net::DomainUser &user);
    void AddMoneyAnimation(bool isGold, std::int64_t amount);
    void ChooseAvatar(int idx);

    void ShowUserDetailInfo();
    void OnClickCloseUserDetailInfoButton();
    void OnClickChessButton();
    void OnClickUnfaceButton();
    void RenamePanelButtonClick();
    void RenameButtonClick();
    void CancelRenameButtonClick();
    void OnClickOpenAvatarPanelButton();
    void OnClickCancelAvatarButton();
    void OnClickChangeAvatarButton();

    ui::ImageElement *const avatar;
    ui::ButtonElement *const avatarButton; // opens the details panel
    ui::TextElement *const displayName;
    ui::TextElement *const gold;
    ui::TextElement *const coin;
    ui::TextElement *const addedGold;
    ui::TextElement *const addedCoin;
    ui::ButtonElement *const addGoldButton;
    ui::ButtonElement *const addCoinButton;
    ui::UiElement *const userDetailInfoPanel;
    ui::ButtonElement *const closeUderDetailButton;
    ui::ImageElement *const userDetailInfoAvatar;
    ui::TextElement *const userDetailInfoNameText;
    ui::TextElement *const userDetailInfoIdText;
    ui::TextElement *const userDetailInfoTitleText;
    ui::TextElement *const userDetailInfoMoneyText;
    ui::TextElement *const userDetailInfoGoldText;
    ui::ButtonElement *const chessButton;
    ui::ButtonElement *const unfaceButton;
    ui::UiElement *const userDetailInfoChess;
    ui::UiElement *const userDetailInfoUnface;
    ui::UiElement *const userDetailInfoEloPanel;
    ui::UiElement *const userDetailInfoHighestEloPanel;
    ui::TextElement *const userDetailInfoEloText;
    ui::TextElement *const userDetailInfoHighestEloText;
    ui::TextElement *const userDetailInfoWinText;
    ui::TextElement *const userDetailInfoLooseText;
    ui::TextElement *const userDetailInfoDrawText;
    ui::ButtonElement *const renamePanelButton;
    ui::ButtonElement *const openAvatarPanelButton;
    ui::UiElement *const userRenamePanel;
    ui::InputFieldElement *const userRenameInputField;
    ui::TextElement *const userRenameNotificationText;
    ui::ButtonElement *const renameButton;
    ui::ButtonElement *const cancelRenameButton;
    ui::UiElement *const changeAvatarPanel;
    ui::ListElement *const listAvatarItem;
    ui::ButtonElement *const changeAvatarButton;
    ui::ButtonElement *const cancelAvatarButton;
    // The details panel's "LỊCH SỬ": the player's own finished matches.
    ui::ButtonElement *const historyButton;
    history::HistoryList *const historyList;
    QList<QString> listAvatarSprite;

    int chessTabIndex = 0;
    int chosenAvatar = -1;
    int chosenAvatarValue() const { return chosenAvatar; }

signals:
    void chessTabIndexChanged();
    void chosenAvatarChanged();
    // The add-gold and add-gem buttons: the lobby opens the shop on that tab.
    void addGoldClicked();
    void addCoinClicked();

private:
    void onNotify(const net::ServerMessage &message);
    void onResponse(const net::ServerMessage &message);
    void showAvatar(std::int64_t id);
    // The screen the bar is on, where its toasts go.
    ui::UiElement *screen();
    void redrawAvatarMarks();

    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
};

} // namespace pavonex::lobby
