#pragma once

// One row of the friends screen: a search result, a pending request or an accepted friend, bound to
// one DomainFriend. Its look follows from the friendship status alone; its buttons send their
// requests through the link and hand a challenge to the screen that made the row.

#include "platform/ui/Elements.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/Records.h"
#endif

namespace pavonex::social {

class FriendPopup;

class FriendCell : public ui::UiElement
{
    Q_OBJECT
    Q_PROPERTY(pavonex::ui::TextElement *nameText MEMBER nameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *addNameText MEMBER addNameText CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *statusText MEMBER statusText CONSTANT)
    Q_PROPERTY(pavonex::ui::ImageElement *avatar MEMBER avatar CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnAccept MEMBER btnAccept CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnReject MEMBER btnReject CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnAddFriend MEMBER btnAddFriend CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnChallenger MEMBER btnChallenger CONSTANT)
    // The friend's PlayerStatus, for the view's status mark.
    Q_PROPERTY(int onlineStatus READ onlineStatus NOTIFY bound)
public:
    // The three kinds of row.
    enum class CELL_STATUS { NOT_FRIEND = 0, PENDING_FRIEND = 1, BE_FRIEND = 2 };
    Q_ENUM(CELL_STATUS)

    explicit FriendCell(ui::UiElement *parent = nullptr);

    // The screen whose challenge popup the challenge button opens.
    void setScreen(FriendPopup *screen) { screen_ = screen; }

    const net::DomainFriend &domainFriend() const { return domainFriend_; }
    // Binds the row: names, buttons and status as the friendship and the friend's status say.
    void setDomainFriend(const net::DomainFriend &value);
    CELL_STATUS cellStatus() const;
    int onlineStatus() const { return int(domainFriend_.OnlineStatus); }

    void OnBtnAcceptClicked();
    void OnBtnRejectClicked();
    void OnBtnAddFriendClicked();
    void OnBtnChallengerClicked();

    ui::TextElement *const nameText;
    ui::TextElement *const addNameText;
    ui::TextElement *const statusText;
    ui::ImageElement *const avatar;
    ui::ButtonElement *const btnAccept;
    ui::ButtonElement *const btnReject;
    ui::ButtonElement *const btnAddFriend;
    ui::ButtonElement *const btnChallenger;

signals:
    void bound();

private:
    net::DomainFriend domainFriend_;
    FriendPopup *screen_ = nullptr;
};

} // namespace pavonex::social
