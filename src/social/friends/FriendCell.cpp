/*
 * Turns one friend record into a visible row and routes the row's clicks. setDomainFriend stores
 * the record and derives every label and button state from it, and the click handlers later read
 * that stored record, so a row must be bound before its buttons mean anything. Accept, reject and
 * challenge go through the owning screen, while an add request goes straight to the link.
 */
#include "social/friends/FriendCell.h"

#include "net/link/SignalRController.h"
#include "social/friends/FriendPopup.h"
#include "social/friends/FriendTexts.h"

namespace pavonex::social {

FriendCell::FriendCell(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("FriendCell")),
      nameText(new ui::TextElement(this, QStringLiteral("nameText"))),
      addNameText(new ui::TextElement(this, QStringLiteral("addNameText"))),
      statusText(new ui::TextElement(this, QStringLiteral("statusText"))),
      avatar(new ui::ImageElement(this, QStringLiteral("avatar"))),
      btnAccept(new ui::ButtonElement(this, QStringLiteral("btnAccept"))),
      btnReject(new ui::ButtonElement(this, QStringLiteral("btnReject"))),
      btnAddFriend(new ui::ButtonElement(this, QStringLiteral("btnAddFriend"))),
      btnChallenger(new ui::ButtonElement(this, QStringLiteral("btnChallenger")))
{
    // Stands until a bound record brings a picture number in range.
    avatar->setSource(QStringLiteral("avatars/default"));
    connect(btnAccept, &ui::ButtonElement::clicked, this, &FriendCell::OnBtnAcceptClicked);
    connect(btnReject, &ui::ButtonElement::clicked, this, &FriendCell::OnBtnRejectClicked);
    connect(btnAddFriend, &ui::ButtonElement::clicked, this, &FriendCell::OnBtnAddFriendClicked);
    connect(btnChallenger, &ui::ButtonElement::clicked, this, &FriendCell::OnBtnChallengerClicked);
}

// Worked out from the bound record on each call. A status other than NOT_FRIEND or ASKED counts as
// BE_FRIEND.
FriendCell::CELL_STATUS FriendCell::cellStatus() const
{
    switch (domainFriend_.Status) {
    case net::FriendStatus::NOT_FRIEND:
        return CELL_STATUS::NOT_FRIEND;
    case net::FriendStatus::ASKED:
        return CELL_STATUS::PENDING_FRIEND;
    default:
        return CELL_STATUS::BE_FRIEND;
    }
}

void FriendCell::setDomainFriend(const net::DomainFriend &value)
{
    // The row keeps its own copy, so clicks still have the id and name after the caller's list is
    // gone.
    domainFriend_ = value;
    // Rows made from the same template get names of their own, so each can be found on its own.
    setObjectName(QStringLiteral("friend %1").arg(value.FriendId));
    const QString name = QString::fromStdString(value.FriendName.value_or(""));
    const bool notFriend = value.Status == net::FriendStatus::NOT_FRIEND;
    const bool asked = value.Status == net::FriendStatus::ASKED;
    const bool accepted = value.Status == net::FriendStatus::ACCEPTED;

    // The name goes into both labels, but one shows at a time: addNameText for a search result,
    // nameText otherwise.
    nameText->setActive(!notFriend);
    nameText->setText(name);
    addNameText->setActive(notFriend);
    addNameText->setText(QStringLiteral("{0}").replace(QStringLiteral("{0}"), name));
    btnAccept->setActive(asked);
    btnReject->setActive(asked);
    btnAddFriend->setActive(notFriend);
    // An accepted friend whose status is not Waiting gets a row without the challenge button.
    btnChallenger->setActive(accepted && value.OnlineStatus == net::PlayerStatus::Waiting);

    statusText->setActive(accepted);
    statusText->setText(FriendTexts::statusOf(value.OnlineStatus));
    // A number outside 0..kAvatarPictures-1, such as -1, leaves the current picture in place.
    if (value.FriendAvatar >= 0 && value.FriendAvatar < FriendTexts::kAvatarPictures)
        avatar->setSource(QStringLiteral("avatars/%1").arg(value.FriendAvatar));
    // Comes last, so that readers of onlineStatus see the new record.
    emit bound();
}

void FriendCell::OnBtnAcceptClicked()
{
    if (screen_)
        screen_->OnAcceptFriend(domainFriend_.FriendId, true);
}

void FriendCell::OnBtnRejectClicked()
{
    if (screen_)
        screen_->OnAcceptFriend(domainFriend_.FriendId, false);
}

void FriendCell::OnBtnAddFriendClicked()
{
    // Hidden at the first click, so one row cannot send the same request twice; the next
    // setDomainFriend decides its state anew.
    btnAddFriend->setActive(false);
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->AddFriend(net::AddFriendRequestData(domainFriend_.FriendName));
}

void FriendCell::OnBtnChallengerClicked()
{
    btnChallenger->setActive(false);
    // Hands over the whole record, since the popup needs the name for its text and the id for the
    // request.
    if (screen_)
        screen_->ShowChallengerPopup(domainFriend_);
}

} // namespace pavonex::social
