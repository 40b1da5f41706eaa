/*
 * Fills a leaderboard row from a user and a zero-based index, and turns a press into a profile
 * request. BindingData keeps a copy of the user, whose id OnClickButton later passes to the screen
 * set through setScreen. Until a screen is set, presses do nothing.
 */
#include "social/leaderboard/TopPlayerItem.h"

#include "net/link/SignalRController.h"
#include "social/leaderboard/TopPlayerController.h"

namespace pavonex::social {

TopPlayerItem::TopPlayerItem(ui::UiElement *parent)
    : ui::ButtonElement(parent, QStringLiteral("TopPlayerItem")),
      background(new ui::ImageElement(this, QStringLiteral("background"))),
      rankImage(new ui::ImageElement(this, QStringLiteral("rankImage"))),
      rankText(new ui::TextElement(this, QStringLiteral("rankText"))),
      nameText(new ui::TextElement(this, QStringLiteral("nameText"))),
      valueText(new ui::TextElement(this, QStringLiteral("valueText"))),
      listIndexSprite_{QStringLiteral("leaderboard/rank1"), QStringLiteral("leaderboard/rank2"),
                       QStringLiteral("leaderboard/rank3")}
{
    connect(this, &ui::ButtonElement::clicked, this, &TopPlayerItem::OnClickButton);
}

void TopPlayerItem::BindingData(const net::SimpleDomainUser &user, bool isCoTuong, int index)
{
    user_ = user;
    setObjectName(QStringLiteral("row %1").arg(index + 1));
    // Index 0 shows the first picture; index 3, past the three pictures, shows the number "4"
    // instead.
    const bool pictured = index >= 0 && index < listIndexSprite_.size();
    rankImage->setActive(pictured);
    rankText->setActive(!pictured);
    if (pictured)
        rankImage->setSource(listIndexSprite_.at(index));
    else
        rankText->setText(QString::number(index + 1));
    nameText->setText(QString::fromStdString(user.DisplayName.value_or("")));
    valueText->setText(QString::number(isCoTuong ? user.Elo : user.Gold));
    // The picture names go by the place shown, not the index: index 1 is place 2 and gets evenBG.
    background->setSource(index % 2 == 1 ? evenBG : oddBG);
    const net::SignalRController *link = net::SignalRController::Instance();
    // Without a link no row counts as the player's own.
    const bool me = link && link->User.Id == user.Id;
    if (me != isMe_) {
        isMe_ = me;
        emit isMeChanged();
    }
}

void TopPlayerItem::OnClickButton()
{
    if (screen_)
        screen_->GetUserData(user_.Id);
}

} // namespace pavonex::social
