/*
 * Shows the player's name, avatar and balances, with panels for details, renaming and choosing an
 * avatar. What it displays comes from the user and statistics held by the SignalRController, from
 * the user handed to SetupUserInfo and from server messages. Renames and avatar changes take two
 * steps: a button sends the request, and onResponse changes the labels or pictures once the server
 * has accepted it. Balance notifications update both the controller's user and the labels, then
 * play a short animation. The avatar choices share chosenAvatar, in which a list position, a
 * picture index and an avatar id are the same number.
 */
#include "lobby/UserInfoItem.h"

#include "lobby/LobbyTexts.h"
#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "platform/clock/FrameClock.h"
#include "platform/log/LogCategories.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

namespace pavonex::lobby {

using format::Utils;
using platform::lcLobby;

namespace {

// Turns an optional server text into a QString. An absent value gives an empty label, and the
// check must come first because an empty optional may not be dereferenced.
QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

} // namespace

// ---- ChooseAvatarItem

ChooseAvatarItem::ChooseAvatarItem(ui::UiElement *parent)
    : ui::ButtonElement(parent), picture(new ui::ImageElement(this, QStringLiteral("picture"))),
      chooseItemImg(new ui::ImageElement(this, QStringLiteral("chooseItemImg")))
{
    // The item's position among its siblings serves as its avatar id, here and in the methods
    // below. The list must therefore hold the choices in id order, with nothing else placed before
    // them.
    setObjectName(QStringLiteral("avatar %1").arg(siblingIndex()));
    picture->setSource(UserInfoItem::avatarPicture(siblingIndex()));
    // The mark stays off until SetData compares this item with the current choice.
    chooseItemImg->setActive(false);
    connect(this, &ui::ButtonElement::clicked, this, &ChooseAvatarItem::OnClickChooseThisAvatar);
}

// Climbs the parents until one is a UserInfoItem, so the item needs no pointer to its owner and
// does not depend on how many panels lie between them. Gives null when no such ancestor exists;
// both callers check for that.
UserInfoItem *ChooseAvatarItem::bar() const
{
    for (ui::UiElement *up = parentElement(); up; up = up->parentElement())
        if (auto *found = qobject_cast<UserInfoItem *>(up))
            return found;
    return nullptr;
}

// Hands the choice to the owner rather than marking itself, since the item marked before has to
// lose its mark as well.
void ChooseAvatarItem::OnClickChooseThisAvatar()
{
    if (UserInfoItem *owner = bar())
        owner->ChooseAvatar(siblingIndex());
}

// Shows the mark on the one item whose position equals the owner's chosenAvatar. Without an owner
// the mark is hidden.
void ChooseAvatarItem::SetData()
{
    const UserInfoItem *owner = bar();
    chooseItemImg->setActive(owner && owner->chosenAvatar == siblingIndex());
}

// ---- UserInfoItem

UserInfoItem::UserInfoItem(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("userInfo")),
      avatar(new ui::ImageElement(this, QStringLiteral("avatar"))),
      avatarButton(new ui::ButtonElement(this, QStringLiteral("avatarButton"))),
      displayName(new ui::TextElement(this, QStringLiteral("displayName"))),
      gold(new ui::TextElement(this, QStringLiteral("gold"))),
      coin(new ui::TextElement(this, QStringLiteral("coin"))),
      addedGold(new ui::TextElement(this, QStringLiteral("addedGold"))),
      addedCoin(new ui::TextElement(this, QStringLiteral("addedCoin"))),
      addGoldButton(new ui::ButtonElement(this, QStringLiteral("addGoldButton"))),
      addCoinButton(new ui::ButtonElement(this, QStringLiteral("addCoinButton"))),
      userDetailInfoPanel(new ui::UiElement(this, QStringLiteral("userDetailInfoPanel"))),
      closeUderDetailButton(
          new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("closeUderDetailButton"))),
      userDetailInfoAvatar(new ui::ImageElement(userDetailInfoPanel, QStringLiteral("userDetailInfoAvatar"))),
      userDetailInfoNameText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoNameText"))),
      userDetailInfoIdText(new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoIdText"))),
      userDetailInfoTitleText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoTitleText"))),
      userDetailInfoMoneyText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoMoneyText"))),
      userDetailInfoGoldText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoGoldText"))),
      chessButton(new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("chessButton"))),
      unfaceButton(new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("unfaceButton"))),
      userDetailInfoChess(new ui::UiElement(chessButton, QStringLiteral("userDetailInfoChess"))),
      userDetailInfoUnface(new ui::UiElement(unfaceButton, QStringLiteral("userDetailInfoUnface"))),
      userDetailInfoEloPanel(
          new ui::UiElement(userDetailInfoPanel, QStringLiteral("userDetailInfoEloPanel"))),
      userDetailInfoHighestEloPanel(
          new ui::UiElement(userDetailInfoPanel, QStringLiteral("userDetailInfoHighestEloPanel"))),
      userDetailInfoEloText(
          new ui::TextElement(userDetailInfoEloPanel, QStringLiteral("userDetailInfoEloText"))),
      userDetailInfoHighestEloText(
          new ui::TextElement(userDetailInfoHighestEloPanel, QStringLiteral("userDetailInfoHighestEloText"))),
      userDetailInfoWinText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoWinText"))),
      userDetailInfoLooseText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoLooseText"))),
      userDetailInfoDrawText(
          new ui::TextElement(userDetailInfoPanel, QStringLiteral("userDetailInfoDrawText"))),
      renamePanelButton(new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("renamePanelButton"))),
      openAvatarPanelButton(
          new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("openAvatarPanelButton"))),
      userRenamePanel(new ui::UiElement(this, QStringLiteral("userRenamePanel"))),
      userRenameInputField(
          new ui::InputFieldElement(userRenamePanel, QStringLiteral("userRenameInputField"))),
      userRenameNotificationText(
          new ui::TextElement(userRenamePanel, QStringLiteral("userRenameNotificationText"))),
      renameButton(new ui::ButtonElement(userRenamePanel, QStringLiteral("renameButton"))),
      cancelRenameButton(new ui::ButtonElement(userRenamePanel, QStringLiteral("cancelRenameButton"))),
      changeAvatarPanel(new ui::UiElement(this, QStringLiteral("changeAvatarPanel"))),
      listAvatarItem(new ui::ListElement(changeAvatarPanel, QStringLiteral("listAvatarItem"))),
      changeAvatarButton(new ui::ButtonElement(changeAvatarPanel, QStringLiteral("changeAvatarButton"))),
      cancelAvatarButton(new ui::ButtonElement(changeAvatarPanel, QStringLiteral("cancelAvatarButton"))),
      historyButton(new ui::ButtonElement(userDetailInfoPanel, QStringLiteral("historyButton"))),
      historyList(new history::HistoryList(this))
{
    addedGold->setActive(false);
    addedCoin->setActive(false);
    userDetailInfoPanel->setActive(false);
    userRenamePanel->setActive(false);
    changeAvatarPanel->setActive(false);
    // Both pictures keep this default until Start or an accepted avatar change finds a valid id.
    avatar->setSource(kDefaultAvatar);
    userDetailInfoAvatar->setSource(kDefaultAvatar);
    userRenameInputField->setPlaceholder(QStringLiteral("Tên mới"));

    // The template has to be set before the loop, as addItem builds its items from it. Each pass
    // appends one picture and one item, which keeps picture index, item position and avatar id
    // equal: id 3 is the fourth picture and the fourth item.
    listAvatarItem->setTemplate<ChooseAvatarItem>();
    for (int id = 0; id < kAvatarCount; ++id) {
        listAvatarSprite.append(avatarPicture(id));
        listAvatarItem->addItem();
    }

    connect(avatarButton, &ui::ButtonElement::clicked, this, &UserInfoItem::ShowUserDetailInfo);
    connect(closeUderDetailButton, &ui::ButtonElement::clicked, this,
            &UserInfoItem::OnClickCloseUserDetailInfoButton);
    connect(chessButton, &ui::ButtonElement::clicked, this, &UserInfoItem::OnClickChessButton);
    connect(historyButton, &ui::ButtonElement::clicked, this, [this] {
        // The user id is read at the click, not when the connection is made, so the history opens
        // for whoever is logged in at that moment. Without a controller the id is 0.
        const net::SignalRController *link = net::SignalRController::Instance();
        historyList->Open(link ? link->User.Id : 0);
    });
    connect(unfaceButton, &ui::ButtonElement::clicked, this, &UserInfoItem::OnClickUnfaceButton);
    connect(addGoldButton, &ui::ButtonElement::clicked, this, &UserInfoItem::addGoldClicked);
    connect(addCoinButton, &ui::ButtonElement::clicked, this, &UserInfoItem::addCoinClicked);
    connect(renamePanelButton, &ui::ButtonElement::clicked, this, &UserInfoItem::RenamePanelButtonClick);
    connect(renameButton, &ui::ButtonElement::clicked, this, &UserInfoItem::RenameButtonClick);
    connect(cancelRenameButton, &ui::ButtonElement::clicked, this, &UserInfoItem::CancelRenameButtonClick);
    connect(openAvatarPanelButton, &ui::ButtonElement::clicked, this,
            &UserInfoItem::OnClickOpenAvatarPanelButton);
    connect(changeAvatarButton, &ui::ButtonElement::clicked, this, &UserInfoItem::OnClickChangeAvatarButton);
    connect(cancelAvatarButton, &ui::ButtonElement::clicked, this, &UserInfoItem::OnClickCancelAvatarButton);

    // Subscribed last, when every element and the avatar list exist, because the handlers write to
    // them. If there is no controller at this point, neither subscription is made here.
    if (net::SignalRController *link = net::SignalRController::Instance()) {
        notifySubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerNotify, [this](const net::ServerMessage &m) { onNotify(m); });
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &m) { onResponse(m); });
    }
}

UserInfoItem::~UserInfoItem() = default;

// Takes over the avatar of the logged-in user as both the current choice and the shown picture.
// Without a controller the id is -1, which fails the range check like any id past the list, and
// the default picture stays.
void UserInfoItem::Start()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const std::int32_t id = link ? link->User.AvatarId : -1;
    if (id >= 0 && id < listAvatarSprite.size()) {
        chosenAvatar = id;
        emit chosenAvatarChanged();
        showAvatar(id);
    }
}

// Finds the topmost ancestor, or this item itself if it has no parent. Toasts go there when the
// details panel may be closed, so that they do not depend on a hidden panel.
ui::UiElement *UserInfoItem::screen()
{
    ui::UiElement *top = this;
    while (top->parentElement())
        top = top->parentElement();
    return top;
}

// Changes the picture on the bar and on the details panel together, and leaves chosenAvatar alone.
// An id outside the list changes nothing.
void UserInfoItem::showAvatar(std::int64_t id)
{
    // The range is checked on the 64-bit value, before the narrowing below. Narrowed first, an id
    // such as 4294967296 would become 0 and pass as the first avatar.
    if (id < 0 || id >= listAvatarSprite.size())
        return;
    avatar->setSource(listAvatarSprite.at(int(id)));
    userDetailInfoAvatar->setSource(listAvatarSprite.at(int(id)));
}

// Fills the bar's labels from the given user, not from the controller. The details panel is not
// touched; ShowUserDetailInfo fills it on opening.
void UserInfoItem::SetupUserInfo(const net::DomainUser &user)
{
    qCDebug(lcLobby) << "SetupUserInfo";
    displayName->setText(text(user.DisplayName));
    gold->setText(Utils::FormatNumber(user.Gold));
    coin->setText(Utils::GetMoneyFont(std::int32_t(user.Gem)));
}

// Lets the label of the changed balance rise, fade and disappear. The amount is the change, not
// the new balance: 500 shows as "+500", while -200 brings its own minus sign and 0 shows as "0".
void UserInfoItem::AddMoneyAnimation(bool isGold, std::int64_t amount)
{
    ui::TextElement *label = isGold ? addedGold : addedCoin;
    label->setActive(true);
    label->setColor(Qt::white);
    // An earlier run leaves the label at its raised height, so y goes back to 0; x is kept, as the
    // animation moves the label vertically only.
    label->setPosition({label->position().x(), 0});
    label->setText(amount > 0 ? QStringLiteral("+") + QString::number(amount) : QString::number(amount));

    platform::ClockScope &scope = clockScope();
    // The callbacks run on later frames. The QPointer becomes null when the label is destroyed,
    // and the callbacks then do nothing instead of writing to a dead object.
    const QPointer<ui::TextElement> target(label);
    platform::TweenHandle rise =
        scope.tween(0.0f, float(kAddedLabelRise), kAddedLabelSeconds, [target](float y) {
            if (target)
                target->setPosition({target->position().x(), y});
        });
    rise.setEase(platform::Ease::Linear);
    platform::TweenHandle fade = scope.tween(1.0f, 0.0f, kAddedLabelSeconds, [target](float alpha) {
        if (target)
            target->setOpacity(alpha);
    });
    fade.setEase(platform::Ease::Linear);
    // Appending plays the steps one after another: the rise, then the fade, then the hiding. The
    // whole run takes twice kAddedLabelSeconds.
    scope.sequence().append(rise).append(fade).appendCallback([target] {
        if (target)
            target->setActive(false);
    });
}

// Changes the local choice only. Nothing is sent until OnClickChangeAvatarButton, and
// OnClickCancelAvatarButton can still undo it.
void UserInfoItem::ChooseAvatar(int idx)
{
    chosenAvatar = idx;
    emit chosenAvatarChanged();
    redrawAvatarMarks();
}

// Refreshes all the choices, not just the new one, because the previous one must drop its mark.
// Items of another type are skipped by the cast.
void UserInfoItem::redrawAvatarMarks()
{
    for (ui::UiElement *item : listAvatarItem->items())
        if (auto *choice = qobject_cast<ChooseAvatarItem *>(item))
            choice->SetData();
}

// Fills the details panel anew at each opening, from a copy of the controller's user or a default
// user without a controller.
void UserInfoItem::ShowUserDetailInfo()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const net::DomainUser user = link ? link->User : net::DomainUser();
    userDetailInfoPanel->setActive(true);
    chessTabIndex = 0;
    emit chessTabIndexChanged();
    userDetailInfoNameText->setText(text(user.DisplayName));
    userDetailInfoIdText->setText(QString::number(user.Id));
    userDetailInfoTitleText->setText(Utils::GetTitleFromElo(user.Elo));
    userDetailInfoMoneyText->setText(Utils::Grouped(user.Gem));
    userDetailInfoGoldText->setText(Utils::Grouped(user.Gold));
    // Opens on the first tab by running its button's handler, which also fills the ratings and the
    // win, loss and draw counts.
    OnClickChessButton();
}

void UserInfoItem::OnClickCloseUserDetailInfoButton()
{
    userDetailInfoPanel->setActive(false);
}

// Shows the first tab. The current rating comes from the user record, the highest rating and the
// counts from the statistics record.
void UserInfoItem::OnClickChessButton()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const net::DomainUserStat stats = link ? link->UserStat : net::DomainUserStat();
    chessTabIndex = 0;
    emit chessTabIndexChanged();
    userDetailInfoChess->setActive(true);
    userDetailInfoUnface->setActive(false);
    userDetailInfoEloPanel->setActive(true);
    userDetailInfoHighestEloPanel->setActive(true);
    userDetailInfoEloText->setText(QString::number(link ? link->User.Elo : 0));
    userDetailInfoHighestEloText->setText(QString::number(stats.HiElo));
    userDetailInfoWinText->setText(QString::number(stats.Win));
    userDetailInfoLooseText->setText(QString::number(stats.Lose));
    userDetailInfoDrawText->setText(QString::number(stats.Draw));
}

// Shows the second tab, with index 1. It writes the same three count labels as the first tab, so
// each handler must refill them all; the two rating panels are hidden here and shown again by
// OnClickChessButton.
void UserInfoItem::OnClickUnfaceButton()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    const net::DomainUserStat stats = link ? link->UserStat : net::DomainUserStat();
    chessTabIndex = 1;
    emit chessTabIndexChanged();
    userDetailInfoChess->setActive(false);
    userDetailInfoUnface->setActive(true);
    userDetailInfoEloPanel->setActive(false);
    userDetailInfoHighestEloPanel->setActive(false);
    userDetailInfoWinText->setText(QString::number(stats.WinUp));
    userDetailInfoLooseText->setText(QString::number(stats.LoseUp));
    userDetailInfoDrawText->setText(QString::number(stats.DrawUp));
}

// Clears the previous attempt's name and message, so that an old refusal does not greet the
// player.
void UserInfoItem::RenamePanelButtonClick()
{
    userRenamePanel->setActive(true);
    userRenameInputField->setText(QString());
    userRenameNotificationText->setText(QString());
}

// Sends the name and leaves the panel open, since the answer decides what follows: onResponse
// closes it on success or writes the refusal into it. An empty name is not sent; length and
// duplicates are reported by the server's result codes.
void UserInfoItem::RenameButtonClick()
{
    const QString name = userRenameInputField->text();
    if (name.isEmpty())
        return;
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->ChangeName(name);
}

// Also called by onResponse after a successful rename, to clear and close the panel.
void UserInfoItem::CancelRenameButtonClick()
{
    userRenameInputField->setText(QString());
    userRenameNotificationText->setText(QString());
    userRenamePanel->setActive(false);
}

void UserInfoItem::OnClickOpenAvatarPanelButton()
{
    changeAvatarPanel->setActive(true);
    redrawAvatarMarks();
}

// Puts the choice back to the controller's avatar id, or to -1, which matches no item. The marks
// need no redraw here because opening the panel redraws them.
void UserInfoItem::OnClickCancelAvatarButton()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    chosenAvatar = link ? link->User.AvatarId : -1;
    emit chosenAvatarChanged();
    changeAvatarPanel->setActive(false);
}

// Closes the panel without waiting for the answer. The pictures stay as they are until onResponse
// receives the accepted id.
void UserInfoItem::OnClickChangeAvatarButton()
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->ChangeAvatar(net::IntegerMessageData(chosenAvatar));
    changeAvatarPanel->setActive(false);
}

// Handles the two balance notifications and ignores the rest. The payload carries both the new
// balance and the change: with Value 1500 and IncValue 500, 1500 is stored and shown as the
// balance and "+500" is animated.
void UserInfoItem::onNotify(const net::ServerMessage &message)
{
    const bool isGold = message.OperationCode == net::OperationCode::NOTIFY_UPDATE_GOLD;
    const bool isGem = message.OperationCode == net::OperationCode::NOTIFY_UPDATE_GEM;
    if (!isGold && !isGem)
        return;
    const std::optional<net::UpdateMoneyData> money = net::readPayload<net::UpdateMoneyData>(message);
    // A payload that cannot be read is dropped before anything changes, so the stored balance and
    // the label keep their old values.
    if (!money) {
        qCCritical(lcLobby) << "dropped a balance change that does not read";
        return;
    }
    net::SignalRController *link = net::SignalRController::Instance();
    if (isGold) {
        // The controller's user is updated along with the label, because the details panel reads
        // its balances from there.
        qCCritical(lcLobby).noquote() << "NOTIFY_UPDATE_HUY CHUONG : " + QString::number(money->Value);
        if (link)
            link->User.Gold = money->Value;
        gold->setText(Utils::FormatNumber(money->Value));
    } else {
        qCCritical(lcLobby).noquote() << "NOTIFY_UPDATE_KNB : " + QString::number(money->Value);
        if (link)
            link->User.Gem = money->Value;
        coin->setText(Utils::FormatNumber(std::int32_t(money->Value)));
    }
    AddMoneyAnimation(isGold, money->IncValue);
}

// Receives the answers to the rename and avatar requests; other operations fall through without
// effect.
void UserInfoItem::onResponse(const net::ServerMessage &message)
{
    // An absent error code becomes an empty string, which lets the comparisons below work on a
    // plain string.
    const std::string code = message.ErrorCode.value_or(std::string());
    if (message.OperationCode == net::OperationCode::CHANGE_NAME) {
        if (code == net::ResultCode::SUCCESS) {
            const std::optional<net::StringMessageData> name =
                net::readPayload<net::StringMessageData>(message);
            // Both the payload and the text inside it may be absent. Such an answer changes no
            // name and leaves the rename panel open.
            if (!name || !name->Text) {
                qCCritical(lcLobby) << "CHANGE_NAME: dropped an answer without the accepted name";
                return;
            }
            // The name is taken from the answer, not from the input field, whose text may have
            // been edited since the request was sent.
            const QString accepted = QString::fromStdString(*name->Text);
            if (net::SignalRController *link = net::SignalRController::Instance())
                link->User.DisplayName = *name->Text;
            displayName->setText(accepted);
            userDetailInfoNameText->setText(accepted);
            popups::Extension::ShowToast(userDetailInfoPanel, QStringLiteral("Đổi tên thành công"));
            CancelRenameButtonClick();
        } else if (code == net::ResultCode::USER_EXISTED) {
            userRenameNotificationText->setText(QStringLiteral("Tên người dùng đã tồn tại"));
        } else if (code == net::ResultCode::LIMIT_REACHED) {
            userRenameNotificationText->setText(QStringLiteral("Bạn đã quá hạn mức đổi tên"));
        } else if (code == net::ResultCode::LENGTH_INVALID) {
            userRenameNotificationText->setText(QStringLiteral("Tên của bạn đã quá 12 ký tự"));
        } else if (code == net::ResultCode::INVALID) {
            userRenameNotificationText->setText(QStringLiteral("Tên này không hợp lệ"));
        } else {
            // Any result code not listed above ends in this general refusal; the panel stays open
            // for another try.
            userRenameNotificationText->setText(QStringLiteral("Đổi tên không thành công"));
        }
        return;
    }
    if (message.OperationCode == net::OperationCode::CHANGE_AVATAR) {
        if (code == net::ResultCode::SUCCESS) {
            const std::optional<net::IntegerMessageData> id =
                net::readPayload<net::IntegerMessageData>(message);
            if (!id) {
                qCCritical(lcLobby) << "CHANGE_AVATAR: dropped an answer without the avatar";
                return;
            }
            // The id comes from the answer, as chosenAvatar may have moved on since the request.
            showAvatar(id->Value);
            // On the details panel while it is open, where it stands clear of the new picture.
            popups::Extension::ShowToast(userDetailInfoPanel->isActive() ? userDetailInfoPanel : screen(),
                                         QStringLiteral("Đổi avatar thành công !"));
        } else if (code == net::ResultCode::FAILED) {
            // Shown on the topmost element because the avatar panel was already closed when the
            // request was sent.
            popups::Extension::ShowToast(screen(), LobbyTexts::GeneralError);
        }
    }
}

} // namespace pavonex::lobby
