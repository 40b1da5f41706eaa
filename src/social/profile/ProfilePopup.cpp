/*
 * Shows one player's figures on two tabs and offers friendship, a challenge or the match history,
 * depending on who the player is. SetUser has to come before SetStats, because SetStats draws the
 * first tab from both User and Stats. For another player SetUser also requests the friend list,
 * and OnServerResponse settles from the answer which buttons stay. A challenge is not sent from
 * here: it is handed to the friends screen found further up the element tree, and this popup then
 * destroys itself.
 */
#include "social/profile/ProfilePopup.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "platform/ui/UiResources.h"
#include "services/format/Utils.h"
#include "social/friends/FriendPopup.h"
#include "social/friends/FriendTexts.h"

namespace pavonex::social {

namespace {
// A missing text becomes an empty string, so a player without a display name gets a blank label.
QString qs(const net::Text &text)
{
    return text ? QString::fromStdString(*text) : QString();
}
} // namespace

// Members are built in the order the class declares them, not the order of this list, so eloRow,
// highestEloRow, counts and the two tab buttons must be declared before the elements parented to
// them.
ProfilePopup::ProfilePopup(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("ProfilePopup")),
      nameText(new ui::TextElement(this, QStringLiteral("nameText"))),
      idText(new ui::TextElement(this, QStringLiteral("idText"))),
      level(new ui::TextElement(this, QStringLiteral("level"))),
      coin(new ui::TextElement(this, QStringLiteral("coin"))),
      gold(new ui::TextElement(this, QStringLiteral("gold"))),
      eloRow(new ui::UiElement(this, QStringLiteral("eloRow"))),
      elo(new ui::TextElement(eloRow, QStringLiteral("elo"))),
      highestEloRow(new ui::UiElement(this, QStringLiteral("highestEloRow"))),
      highestElo(new ui::TextElement(highestEloRow, QStringLiteral("highestElo"))),
      counts(new ui::UiElement(this, QStringLiteral("counts"))),
      winMatch(new ui::TextElement(counts, QStringLiteral("winMatch"))),
      looseMatch(new ui::TextElement(counts, QStringLiteral("looseMatch"))),
      drawMatch(new ui::TextElement(counts, QStringLiteral("drawMatch"))),
      avatar(new ui::ImageElement(this, QStringLiteral("avatar"))),
      coTuongBtn(new ui::ButtonElement(this, QStringLiteral("coTuongBtn"))),
      coUpBtn(new ui::ButtonElement(this, QStringLiteral("coUpBtn"))),
      coTuongImage(new ui::ImageElement(coTuongBtn, QStringLiteral("image"))),
      coUpImage(new ui::ImageElement(coUpBtn, QStringLiteral("image"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnClose"))),
      btnAddFriend(new ui::ButtonElement(this, QStringLiteral("btnAddFriend"))),
      btnChallenge(new ui::ButtonElement(this, QStringLiteral("btnChallenge"))),
      btnHistory(new ui::ButtonElement(this, QStringLiteral("btnHistory"))),
      historyList(new history::HistoryList(this))
{
    // The three buttons that depend on whose profile it is start hidden; SetUser decides on them.
    btnHistory->setActive(false);
    // User.Id is read at the press, so the history opened is that of the user bound last.
    connect(btnHistory, &ui::ButtonElement::clicked, this, [this] { historyList->Open(User.Id); });
    btnAddFriend->setActive(false);
    btnChallenge->setActive(false);
    connect(btnAddFriend, &ui::ButtonElement::clicked, this, &ProfilePopup::OnBtnAddFriendClicked);
    connect(btnChallenge, &ui::ButtonElement::clicked, this, &ProfilePopup::OnBtnChallengeClicked);
    avatar->setSource(QStringLiteral("avatars/default"));
    connect(coTuongBtn, &ui::ButtonElement::clicked, this, &ProfilePopup::OnBtnCoTuongClicked);
    connect(coUpBtn, &ui::ButtonElement::clicked, this, &ProfilePopup::OnBtnCoUpClicked);
    connect(btnClose, &ui::ButtonElement::clicked, this, &ProfilePopup::OnBtnCloseClicked);
}

QString ProfilePopup::N0(std::int64_t value)
{
    return format::Utils::Grouped(value);
}

void ProfilePopup::SetUser(const net::DomainUser &user)
{
    User = user;
    nameText->setText(qs(user.DisplayName));
    idText->setText(QStringLiteral("Id: ") + QString::number(user.Id));
    coin->setText(N0(user.Gem));
    gold->setText(N0(user.Gold));
    // Someone else: offer to ask him as a friend, and learn from the friend list whether he is one.
    net::SignalRController *link = net::SignalRController::Instance();
    // Drops the record found for an earlier user, so a challenge cannot go to the wrong player
    // while the new list is awaited.
    friend_.reset();
    btnChallenge->setActive(false);
    btnAddFriend->setActive(link && link->User.Id != user.Id);
    btnHistory->setActive(link && link->User.Id == user.Id);
    // Past this return link is not null, since only a non-null link can have activated the button.
    if (!btnAddFriend->isActive())
        return;
    // The subscription is in place before the request goes out, so the answer finds a listener.
    responses_ = net::ServerMessageEvent::Subscription(
        link->OnServerResponse, [this](const net::ServerMessage &m) { OnServerResponse(m); });
    link->ListFriend();
}

// Handles the friend list and the answer to a friend request; other codes are ignored. An answer
// without an error code counts as unsuccessful.
void ProfilePopup::OnServerResponse(const net::ServerMessage &message)
{
    const std::string code = message.OperationCode.value_or("");
    const bool success = message.ErrorCode && *message.ErrorCode == net::ResultCode::SUCCESS;
    if (code == net::OperationCode::LIST_FRIENDS) {
        if (!success || !message.Data)
            return;
        std::optional<net::ListFriendData> list = net::readRecord<net::ListFriendData>(*message.Data);
        // A list that does not read leaves the buttons as SetUser set them.
        if (!list || !list->Friends) {
            qCWarning(ui::lcUi) << "LIST_FRIENDS: dropped a list that does not read";
            return;
        }
        for (const net::DomainFriend &record : *list->Friends) {
            if (record.FriendId != User.Id)
                continue;
            // Asked either way or friends already: nothing more to ask.
            btnAddFriend->setActive(false);
            // A record that is not yet accepted only removes the add button. An accepted friend
            // can be challenged only while Waiting, and only if a friends screen exists to take
            // the challenge over.
            if (record.Status == net::FriendStatus::ACCEPTED) {
                friend_ = record;
                btnChallenge->setActive(record.OnlineStatus == net::PlayerStatus::Waiting && friendScreen());
            }
        }
    } else if (code == net::OperationCode::ADD_FRIEND && askedFriend_) {
        // The flag limits the toasts to a request made from this popup, as other screens send
        // ADD_FRIEND too. Clearing it first gives each request at most one toast.
        askedFriend_ = false;
        if (success)
            popups::Extension::ShowToast(this, FriendTexts::RequestSent);
        else if (message.ErrorCode && *message.ErrorCode == net::ResultCode::ALREADY_DID)
            popups::Extension::ShowToast(this, FriendTexts::AlreadyFriends);
    }
}

void ProfilePopup::OnBtnAddFriendClicked()
{
    net::SignalRController *link = net::SignalRController::Instance();
    if (!link)
        return;
    // Hidden before the request is sent, so a second press cannot send it twice.
    btnAddFriend->setActive(false);
    askedFriend_ = true;
    link->AddFriend(net::AddFriendRequestData(User.DisplayName));
}

// Climbs from the parent to the root and searches by name at each level, so the nearest friends
// screen wins. The cast rejects an element that merely bears the name; null means there is none.
ui::UiElement *ProfilePopup::friendScreen() const
{
    for (ui::UiElement *at = parentElement(); at; at = at->parentElement())
        if (ui::UiElement *screen = at->findElement(QStringLiteral("FriendPopup")))
            if (qobject_cast<FriendPopup *>(screen))
                return screen;
    return nullptr;
}

void ProfilePopup::OnBtnChallengeClicked()
{
    auto *screen = qobject_cast<FriendPopup *>(friendScreen());
    if (!screen || !friend_)
        return;
    // A local copy, so the record handed over does not depend on friend_ or on the life of this
    // popup.
    const net::DomainFriend chosen = *friend_;
    screen->setActive(true);
    screen->ShowChallengerPopup(chosen);
    destroy();
}

void ProfilePopup::SetStats(const net::DomainUserStat &stats)
{
    Stats = stats;
    OnBtnCoTuongClicked();
}

void ProfilePopup::OnBtnCoTuongClicked()
{
    // An id outside the range keeps the picture already shown, at first the default one.
    if (User.AvatarId >= 0 && User.AvatarId < listAvatarSprite)
        avatar->setSource(QStringLiteral("avatars/%1").arg(User.AvatarId));
    // The tab pictures are switched by alpha alone, 255 for the chosen tab and 0 for the other, so
    // both buttons stay active and can be pressed.
    coTuongImage->setColor(QColor(255, 255, 255, 255));
    coUpImage->setColor(QColor(255, 255, 255, 0));
    eloRow->setActive(true);
    elo->setText(N0(User.Elo));
    level->setText(format::Utils::GetTitleFromElo(User.Elo));
    highestEloRow->setActive(true);
    highestElo->setText(N0(Stats.HiElo));
    // Only x changes: 200 beside the visible Elo rows, 0 on the other tab where they are hidden.
    // The view's y is kept.
    counts->setPosition({200, counts->position().y()});
    winMatch->setText(N0(Stats.Win));
    looseMatch->setText(N0(Stats.Lose));
    drawMatch->setText(N0(Stats.Draw));
}

// Shows the second set of counts. The level text is left alone, so it keeps the title derived from
// Elo.
void ProfilePopup::OnBtnCoUpClicked()
{
    coTuongImage->setColor(QColor(255, 255, 255, 0));
    coUpImage->setColor(QColor(255, 255, 255, 255));
    eloRow->setActive(false);
    highestEloRow->setActive(false);
    counts->setPosition({0, counts->position().y()});
    winMatch->setText(N0(Stats.WinUp));
    looseMatch->setText(N0(Stats.LoseUp));
    drawMatch->setText(N0(Stats.DrawUp));
}

void ProfilePopup::OnBtnCloseClicked()
{
    destroy();
}

// Ties the name "ProfilePopup" to this class and its view; code that opens the popup by name
// depends on this exact spelling.
void registerProfileResources()
{
    ui::UiResources::add<ProfilePopup>(
        QStringLiteral("ProfilePopup"),
        ui::UiResources::viewIn(QStringLiteral("social/profile"), QStringLiteral("ProfilePopup")));
}

} // namespace pavonex::social
