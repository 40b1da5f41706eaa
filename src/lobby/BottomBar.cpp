/*
 * Keeps the lobby's bottom bar in step with the client state. Every press becomes a signal for an
 * outside subscriber; only the back press also changes the bar itself. Start() fills both badges
 * and picks the first state, after which ChangeState(), ShowBtnBack() and HideBtnBack() swap the
 * back and wheel buttons, which are never shown together. The figures come from the server link
 * and the game state at the moment of each call, so a badge stays as it is until its reset method
 * runs again.
 */
#include "lobby/BottomBar.h"

#include "net/link/SignalRController.h"
#include "net/state/GameStateManager.h"

namespace pavonex::lobby {

BottomBar::BottomBar(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("bottomBar")),
      btnBack(new ui::ButtonElement(this, QStringLiteral("btnBack"))),
      btnGift(new ui::ButtonElement(this, QStringLiteral("btnGift"))),
      btnFriend(new ui::ButtonElement(this, QStringLiteral("btnFriend"))),
      btnMessage(new ui::ButtonElement(this, QStringLiteral("btnMessage"))),
      btnShop(new ui::ButtonElement(this, QStringLiteral("btnShop"))),
      btnSetting(new ui::ButtonElement(this, QStringLiteral("btnSetting"))),
      btnTopPlayer(new ui::ButtonElement(this, QStringLiteral("btnTopPlayer"))),
      messageBadge(new ui::UiElement(btnMessage, QStringLiteral("messageBadge"))),
      unreadMessageText(new ui::TextElement(messageBadge, QStringLiteral("unreadMessageText"))),
      friendBadge(new ui::UiElement(btnFriend, QStringLiteral("friendBadge"))),
      inviteFriendCountText(new ui::TextElement(friendBadge, QStringLiteral("inviteFriendCountText")))
{
    btnBack->setActive(false);
    messageBadge->setActive(false);
    friendBadge->setActive(false);
    connect(btnBack, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnBackClicked);
    connect(btnGift, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnMinigameClicked);
    connect(btnFriend, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnFriendClicked);
    connect(btnMessage, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnMessageClicked);
    connect(btnShop, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnShopClicked);
    connect(btnSetting, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnSettingClicked);
    connect(btnTopPlayer, &ui::ButtonElement::clicked, this, &BottomBar::OnBtnTopPlayerClicked);
}

void BottomBar::Start()
{
    ResetUnReadMessage();
    ResetFriendRequest();
    if (net::GameStateManager::Instance().GameType == std::uint8_t(net::GameTypes::NORMAL))
        HideBtnBack();
    else
        ShowBtnBack();
}

void BottomBar::OnBtnBackClicked()
{
    // Subscribers connected directly run before the bar changes, so the lobby has closed its
    // popups by the time the wheel button returns.
    emit OnClickBackEvent();
    ChangeState(false);
}

bool BottomBar::showMiniGame() const
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Without a link the default of a fresh ClientConfig record decides.
    return link ? link->ClientConfig.ShowMiniGame : net::ClientConfig().ShowMiniGame;
}

void BottomBar::ChangeState(bool isShowBack)
{
    btnBack->setActive(isShowBack);
    // The server's switch matters only in the wheel state: with it off, ChangeState(false) leaves
    // both buttons hidden.
    btnGift->setActive(!isShowBack && showMiniGame());
}

void BottomBar::ShowBtnBack()
{
    btnGift->setActive(false);
    btnBack->setActive(true);
}

void BottomBar::HideBtnBack()
{
    btnGift->setActive(showMiniGame());
    btnBack->setActive(false);
}

void BottomBar::ResetUnReadMessage()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Only the two counts are compared, not the ids: 5 messages and 2 read ids give "3" and a
    // visible badge, 4 and 4 give "0" and a hidden one.
    const qsizetype messages = link ? qsizetype(link->DomainSystemNews.size()) : 0;
    const qsizetype read = net::GameStateManager::Instance().ListIdAlreadyRead().size();
    unreadMessageText->setText(QString::number(messages - read));
    messageBadge->setActive(read < messages);
}

void BottomBar::ResetFriendRequest()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Without a link the count text keeps its old value, which does not show because the badge
    // around it is hidden.
    if (!link) {
        friendBadge->setActive(false);
        return;
    }
    const std::int64_t requests = link->OtherUser.FriendRequests;
    friendBadge->setActive(requests > 0);
    inviteFriendCountText->setText(QString::number(requests));
}

} // namespace pavonex::lobby
