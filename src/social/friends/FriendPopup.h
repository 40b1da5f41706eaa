#pragma once

// The friends screen, a popup of the lobby with three tabs: a search for players by name with a
// button to ask each for friendship, the accepted friends with a challenge button for an idle one,
// and the requests waiting for an answer with accept and reject buttons. The server keeps every
// friendship: the screen asks for a list when a tab is chosen and rebuilds its rows from each
// answer. It owns its rows (made under the content area of the current tab's panel, destroyed by
// itself) and the challenge popup, where the player picks the game and the stake.
//
// While visible it listens to the link's answers ("LIST_FRIENDS", "SEARCH_USER", "ADD_FRIEND",
// "ACCEPT_FRIEND"); notifications are ignored. The rest of a challenge (the answer toasts, the
// invitee's question) belongs to the lobby.
//
// The stake chosen in the challenge popup is sent with the challenge (TAN_BINH until another is
// picked), so the choice the popup offers is the one the friend is asked for.

#include "platform/ui/Elements.h"
#include "platform/ui/ListElement.h"
#include "social/friends/FriendCell.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#endif

#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace pavonex::social {

class FriendPopup : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::InputFieldElement *searchInput MEMBER searchInput CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnSearch MEMBER btnSearch CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *searchTabBtn MEMBER searchTabBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *friendTabBtn MEMBER friendTabBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *pendingTabBtn MEMBER pendingTabBtn CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *searchHeader MEMBER searchHeader CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *friendHeader MEMBER friendHeader CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *pendingHeader MEMBER pendingHeader CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *searchPanel MEMBER searchPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *friendPanel MEMBER friendPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *pendingPanel MEMBER pendingPanel CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *searchContent MEMBER searchContent CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *friendContent MEMBER friendContent CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *pendingContent MEMBER pendingContent CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnClose MEMBER btnClose CONSTANT)
    Q_PROPERTY(pavonex::ui::UiElement *challengePopup MEMBER challengePopup CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *challengeDescription MEMBER challengeDescription CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoTuong MEMBER btnCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoUp MEMBER btnCoUp CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnChallengeCancel MEMBER btnChallengeCancel CONSTANT)
    Q_PROPERTY(QObject *stakeToggles READ stakeTogglesModel CONSTANT)
    Q_PROPERTY(QStringList stakeTitles READ stakeTitles CONSTANT)
    Q_PROPERTY(int currentTab READ currentTabValue NOTIFY currentTabChanged)
public:
    enum class TAB { SEARCH_FRIEND_TAB = 0, LIST_FRIEND_TAB = 1, PENDING_FRIEND_TAB = 2 };
    Q_ENUM(TAB)

    explicit FriendPopup(ui::UiElement *parent = nullptr);
    ~FriendPopup() override;

    TAB currentTab() const { return currentTab_; }
    int currentTabValue() const { return int(currentTab_); }

    void OnClickSearchFriendPanelButtonClick();
    void OnClickListFriendPanelButtonClick();
    void OnClickListPendingFriendPanelButtonClick();
    // "SEARCH_USER" with whatever the input holds.
    void GetListSearchFriend();
    void GetListFriend();
    void OnAcceptFriend(std::int64_t friendId, bool accept);

    void ShowChallengerPopup(const net::DomainFriend &friendRecord);
    void OnClickCoTuongClicked();
    void OnBtnCoUpClicked();
    void OnClickChallengerCancelBtn();
    // The stake level (TimeType) the challenge popup has chosen.
    std::uint8_t chosenStake() const { return chosenStake_; }
    void ChooseStake(std::uint8_t timeType);

    void OnBtnCloseClicked();

    void OnServerResponse(const net::ServerMessage &message);
    void OnServerNotify(const net::ServerMessage &) {}

    // The rows it made, by tab.
    const QList<QPointer<FriendCell>> &friendCells() const { return friendCells_; }
    const QList<QPointer<FriendCell>> &pendingFriendCells() const { return pendingFriendCells_; }
    const QList<QPointer<FriendCell>> &searchFriendCells() const { return searchFriendCells_; }
    const std::optional<net::DomainFriend> &challengedFriend() const { return domainFriend_; }
    QList<ui::ToggleElement *> stakeToggles() const { return stakeToggleList_; }
    ui::ObjectListModel *stakeTogglesModel() { return &stakeTogglesModel_; }
    QStringList stakeTitles() const;

    ui::InputFieldElement *const searchInput;
    ui::ButtonElement *const btnSearch;
    ui::ButtonElement *const searchTabBtn;
    ui::ButtonElement *const friendTabBtn;
    ui::ButtonElement *const pendingTabBtn;
    ui::UiElement *const searchHeader;
    ui::UiElement *const friendHeader;
    ui::UiElement *const pendingHeader;
    ui::UiElement *const searchPanel;
    ui::UiElement *const friendPanel;
    ui::UiElement *const pendingPanel;
    ui::ListElement *const searchContent;
    ui::ListElement *const friendContent;
    ui::ListElement *const pendingContent;
    ui::ButtonElement *const btnClose;
    ui::UiElement *const challengePopup;
    ui::TextElement *const challengeDescription;
    ui::ButtonElement *const btnCoTuong;
    ui::ButtonElement *const btnCoUp;
    ui::ButtonElement *const btnChallengeCancel;

signals:
    void currentTabChanged();

private:
    void onShown();
    void onHidden();
    void SetChooseButtonStatus();
    void DestroyAllFriendCells();
    FriendCell *createCell(ui::ListElement *content, const net::DomainFriend &record);
    void sendChallenge(std::uint8_t gameType);
    void setTab(TAB tab);
    // Lets the lobby's bottom bar redraw its friend-request badge, when there is one.
    void resetFriendRequestBadge();

    TAB currentTab_ = TAB::SEARCH_FRIEND_TAB;
    QList<QPointer<FriendCell>> friendCells_;
    QList<QPointer<FriendCell>> pendingFriendCells_;
    QList<QPointer<FriendCell>> searchFriendCells_;
    std::optional<net::DomainFriend> domainFriend_;
    std::uint8_t chosenStake_ = 0;
    QList<ui::ToggleElement *> stakeToggleList_;
    ui::ObjectListModel stakeTogglesModel_;
    net::ServerMessageEvent::Subscription responses_;
    net::ServerMessageEvent::Subscription notifies_;
};

} // namespace pavonex::social
