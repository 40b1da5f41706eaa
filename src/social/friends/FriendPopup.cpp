/*
 * Drives the friends screen between the player, the server link and the rows. Choosing a list tab
 * sends a request, and the rows change later, when OnServerResponse receives the answer and builds
 * them for whichever tab is current by then. Rows call back into the screen to answer a request or
 * to open the challenge popup, which holds a copy of the chosen friend until the challenge is sent
 * or cancelled. Showing the screen subscribes to the link, and hiding it drops the subscriptions,
 * the rows and the pending challenge.
 */
#include "social/friends/FriendPopup.h"

#include "net/OperationCode.h"
#include "net/link/SignalRController.h"
#include "net/records/RecordJson.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"
#include "social/friends/FriendTexts.h"

namespace pavonex::social {

namespace {

// Stake levels run from 0 to 4. The toggles, their titles and the check in ChooseStake all depend
// on this count.
constexpr int kStakeLevels = 5;

} // namespace

FriendPopup::FriendPopup(ui::UiElement *parent)
    : ui::UiElement(parent, QStringLiteral("FriendPopup")),
      searchInput(new ui::InputFieldElement(this, QStringLiteral("searchInput"))),
      btnSearch(new ui::ButtonElement(this, QStringLiteral("btnSearch"))),
      searchTabBtn(new ui::ButtonElement(this, QStringLiteral("searchTabBtn"))),
      friendTabBtn(new ui::ButtonElement(this, QStringLiteral("friendTabBtn"))),
      pendingTabBtn(new ui::ButtonElement(this, QStringLiteral("pendingTabBtn"))),
      searchHeader(new ui::UiElement(this, QStringLiteral("searchHeader"))),
      friendHeader(new ui::UiElement(this, QStringLiteral("friendHeader"))),
      pendingHeader(new ui::UiElement(this, QStringLiteral("pendingHeader"))),
      searchPanel(new ui::UiElement(this, QStringLiteral("searchPanel"))),
      friendPanel(new ui::UiElement(this, QStringLiteral("friendPanel"))),
      pendingPanel(new ui::UiElement(this, QStringLiteral("pendingPanel"))),
      searchContent(new ui::ListElement(searchPanel, QStringLiteral("searchContent"))),
      friendContent(new ui::ListElement(friendPanel, QStringLiteral("friendContent"))),
      pendingContent(new ui::ListElement(pendingPanel, QStringLiteral("pendingContent"))),
      btnClose(new ui::ButtonElement(this, QStringLiteral("btnClose"))),
      challengePopup(new ui::UiElement(this, QStringLiteral("challengePopup"))),
      challengeDescription(new ui::TextElement(challengePopup, QStringLiteral("challengeDescription"))),
      btnCoTuong(new ui::ButtonElement(challengePopup, QStringLiteral("btnCoTuong"))),
      btnCoUp(new ui::ButtonElement(challengePopup, QStringLiteral("btnCoUp"))),
      btnChallengeCancel(new ui::ButtonElement(challengePopup, QStringLiteral("btnChallengeCancel")))
{
    // A whole-screen popup over the lobby.
    fillParent();
    searchInput->setPlaceholder(QStringLiteral("Nhập tên người chơi"));
    for (ui::ListElement *content : {searchContent, friendContent, pendingContent})
        content->setTemplate<FriendCell>();
    for (int level = 0; level < kStakeLevels; ++level) {
        auto *toggle = new ui::ToggleElement(challengePopup, QStringLiteral("stake %1").arg(level));
        // Level 0 starts switched on to match the initial value of chosenStake_; change the two
        // together.
        toggle->setIsOn(level == 0);
        // The level is captured by value, because the loop variable is gone by the time a toggle
        // is clicked.
        connect(toggle, &ui::ToggleElement::clicked, this,
                [this, level] { ChooseStake(std::uint8_t(level)); });
        stakeToggleList_.append(toggle);
        stakeTogglesModel_.append(toggle);
    }
    challengePopup->setActive(false);

    connect(searchTabBtn, &ui::ButtonElement::clicked, this,
            &FriendPopup::OnClickSearchFriendPanelButtonClick);
    connect(friendTabBtn, &ui::ButtonElement::clicked, this, &FriendPopup::OnClickListFriendPanelButtonClick);
    connect(pendingTabBtn, &ui::ButtonElement::clicked, this,
            &FriendPopup::OnClickListPendingFriendPanelButtonClick);
    connect(btnSearch, &ui::ButtonElement::clicked, this, &FriendPopup::GetListSearchFriend);
    connect(btnClose, &ui::ButtonElement::clicked, this, &FriendPopup::OnBtnCloseClicked);
    connect(btnCoTuong, &ui::ButtonElement::clicked, this, &FriendPopup::OnClickCoTuongClicked);
    connect(btnCoUp, &ui::ButtonElement::clicked, this, &FriendPopup::OnBtnCoUpClicked);
    connect(btnChallengeCancel, &ui::ButtonElement::clicked, this, &FriendPopup::OnClickChallengerCancelBtn);
    // Setup and cleanup hang on these two signals, so any way of showing or hiding the screen runs
    // them, not just the close button.
    connect(this, &ui::UiElement::becameActive, this, &FriendPopup::onShown);
    connect(this, &ui::UiElement::becameInactive, this, &FriendPopup::onHidden);
    // No tab has been chosen yet, so this brings headers and panels in line with the default tab
    // without emitting currentTabChanged.
    SetChooseButtonStatus();
}

FriendPopup::~FriendPopup() = default;

// One title per level, in the same order as the toggles, so index 2 here names the toggle "stake
// 2".
QStringList FriendPopup::stakeTitles() const
{
    QStringList titles;
    for (int level = 0; level < kStakeLevels; ++level)
        titles.append(format::Utils::GetTitleFromGameTimeType(level));
    return titles;
}

void FriendPopup::onShown()
{
    if (net::SignalRController *link = net::SignalRController::Instance()) {
        // Both handlers capture this, which is why onHidden has to release the subscriptions.
        notifies_ = net::ServerMessageEvent::Subscription(
            link->OnServerNotify, [this](const net::ServerMessage &message) { OnServerNotify(message); });
        responses_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &message) { OnServerResponse(message); });
    }
    // Opening starts with an empty search and sends nothing: setTab switches the view, and
    // requests come from the tab and search buttons.
    searchInput->setText(QString());
    setTab(TAB::SEARCH_FRIEND_TAB);
}

void FriendPopup::onHidden()
{
    // Subscriptions go first, so that no late answer can rebuild rows on a hidden screen. The
    // chosen stake is kept for the next opening.
    responses_.reset();
    notifies_.reset();
    DestroyAllFriendCells();
    domainFriend_.reset();
    challengePopup->setActive(false);
}

void FriendPopup::setTab(TAB tab)
{
    // The tab is stored before the panels are updated and the signal is sent, since both the
    // update and the signal's readers look at currentTab_.
    currentTab_ = tab;
    SetChooseButtonStatus();
    emit currentTabChanged();
}

// Derives all visibility from currentTab_. For PENDING_FRIEND_TAB, pendingHeader shows, the other
// two headers and searchPanel hide, and both list panels are active.
void FriendPopup::SetChooseButtonStatus()
{
    searchHeader->setActive(currentTab_ == TAB::SEARCH_FRIEND_TAB);
    friendHeader->setActive(currentTab_ == TAB::LIST_FRIEND_TAB);
    pendingHeader->setActive(currentTab_ == TAB::PENDING_FRIEND_TAB);
    searchPanel->setActive(currentTab_ == TAB::SEARCH_FRIEND_TAB);
    // Rows only ever exist in the panel of the current tab, so both list panels may show.
    const bool lists = currentTab_ != TAB::SEARCH_FRIEND_TAB;
    friendPanel->setActive(lists);
    pendingPanel->setActive(lists);
}

void FriendPopup::OnClickSearchFriendPanelButtonClick()
{
    setTab(TAB::SEARCH_FRIEND_TAB);
    // A friends-list answer destroys the search rows too, so coming back with text still in the
    // input asks again to refill them.
    if (!searchInput->text().isEmpty())
        GetListSearchFriend();
}

void FriendPopup::OnClickListFriendPanelButtonClick()
{
    setTab(TAB::LIST_FRIEND_TAB);
    // Both list tabs send this same request; the answer holds accepted and pending friends
    // together, and OnServerResponse picks the part that fits the tab.
    GetListFriend();
}

void FriendPopup::OnClickListPendingFriendPanelButtonClick()
{
    setTab(TAB::PENDING_FRIEND_TAB);
    GetListFriend();
}

void FriendPopup::GetListSearchFriend()
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->SearchFriend(net::StringMessageData(searchInput->text().toStdString()));
}

void FriendPopup::GetListFriend()
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->ListFriend();
}

void FriendPopup::OnAcceptFriend(std::int64_t friendId, bool accept)
{
    if (net::SignalRController *link = net::SignalRController::Instance())
        link->AcceptFriend(net::AcceptFriendData(friendId, accept));
}

// ---- Rows

FriendCell *FriendPopup::createCell(ui::ListElement *content, const net::DomainFriend &record)
{
    // Without a new item there is nothing to bind, so null is returned and callers add no entry to
    // their lists.
    auto *cell = content->addItem<FriendCell>();
    if (!cell)
        return nullptr;
    cell->setScale(1);
    // Without the screen, the row's accept, reject and challenge buttons would do nothing.
    cell->setScreen(this);
    cell->setDomainFriend(record);
    return cell;
}

void FriendPopup::DestroyAllFriendCells()
{
    // The lists hold QPointers, which turn null when a row is deleted elsewhere, hence the test
    // before each destroy. Clearing the lists afterwards drops the stale entries.
    for (QList<QPointer<FriendCell>> *cells : {&friendCells_, &pendingFriendCells_, &searchFriendCells_}) {
        for (const QPointer<FriendCell> &cell : *cells)
            if (cell)
                cell->destroy();
        cells->clear();
    }
}

void FriendPopup::OnServerResponse(const net::ServerMessage &message)
{
    using net::OperationCode;
    // value_or returns a temporary, and binding it to a const reference keeps it alive to the end
    // of the function. A missing code becomes an empty string.
    const std::string &code = message.OperationCode.value_or(std::string());
    const std::string &error = message.ErrorCode.value_or(std::string());

    if (code == OperationCode::LIST_FRIENDS) {
        std::string why;
        const auto list =
            message.Data ? net::readRecord<net::ListFriendData>(*message.Data, &why) : std::nullopt;
        // An answer that is missing or unreadable returns before any row is touched, so the old
        // list stays on screen.
        if (!list) {
            qCWarning(ui::lcUi) << "friends list dropped:" << QString::fromStdString(why);
            return;
        }
        std::vector<net::DomainFriend> accepted;
        std::vector<net::DomainFriend> pending;
        // A record without Friends counts as an empty list and so clears the rows. Entries that
        // are neither ACCEPTED nor ASKED are passed over.
        for (const net::DomainFriend &row : list->Friends.value_or(std::vector<net::DomainFriend>{})) {
            if (row.Status == net::FriendStatus::ACCEPTED)
                accepted.push_back(row);
            else if (row.Status == net::FriendStatus::ASKED)
                pending.push_back(row);
        }
        // Old rows go before new ones are made, because both list panels are visible together and
        // rows of the previous tab would show beside the new ones.
        DestroyAllFriendCells();
        // The tab is read when the answer arrives, not when it was asked for. With three accepted
        // and two pending friends, the friends tab gets three rows and the pending tab two.
        if (currentTab_ == TAB::LIST_FRIEND_TAB) {
            for (const auto &row : accepted)
                if (FriendCell *cell = createCell(friendContent, row))
                    friendCells_.append(cell);
        } else if (currentTab_ == TAB::PENDING_FRIEND_TAB) {
            for (const auto &row : pending)
                if (FriendCell *cell = createCell(pendingContent, row))
                    pendingFriendCells_.append(cell);
        }
        return;
    }
    if (code == OperationCode::SEARCH_USER) {
        std::string why;
        const auto found =
            message.Data ? net::readRecord<net::SearchUserData>(*message.Data, &why) : std::nullopt;
        if (!found) {
            qCWarning(ui::lcUi) << "search answer dropped:" << QString::fromStdString(why);
            return;
        }
        // Replaces the search rows alone; friend and pending rows stay as they are.
        for (const QPointer<FriendCell> &cell : searchFriendCells_)
            if (cell)
                cell->destroy();
        searchFriendCells_.clear();
        for (const net::DomainUser &user : found->Users.value_or(std::vector<net::DomainUser>{})) {
            // A found user is wrapped as a NOT_FRIEND record, so the same row type shows it with
            // the add button. Someone who is already a friend looks the same here, and the
            // ALREADY_DID answer then tells the player.
            const net::DomainFriend record(user.Id, net::FriendStatus::NOT_FRIEND, user.DisplayName,
                                           user.Gold, user.Gem, user.AvatarId);
            if (FriendCell *cell = createCell(searchContent, record))
                searchFriendCells_.append(cell);
        }
        return;
    }
    if (code == OperationCode::ADD_FRIEND) {
        // Result codes other than these two show no toast.
        if (error == net::ResultCode::SUCCESS)
            popups::Extension::ShowToast(this, FriendTexts::RequestSent);
        else if (error == net::ResultCode::ALREADY_DID)
            popups::Extension::ShowToast(this, FriendTexts::AlreadyFriends);
        return;
    }
    if (code == OperationCode::ACCEPT_FRIEND) {
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->OtherUser.FriendRequests -= 1;
        resetFriendRequestBadge();
        for (const QPointer<FriendCell> &cell : friendCells_)
            if (cell)
                cell->destroy();
        friendCells_.clear();
        // The rows are not edited in place: a fresh list is requested, and its answer rebuilds the
        // current tab.
        GetListFriend();
    }
}

void FriendPopup::resetFriendRequestBadge()
{
    // The lobby's bottom bar is a sibling under the lobby; this screen does not depend on its type.
    ui::UiElement *root = this;
    // Climbs to the topmost element, because findElement is then asked from there and can reach
    // the bar outside this screen's own subtree.
    while (root->parentElement())
        root = root->parentElement();
    // Both the element and its method are looked up by name at run time, so renaming either one
    // breaks the badge update without a compile error.
    if (ui::UiElement *bar = root->findElement(QStringLiteral("bottomBar")))
        QMetaObject::invokeMethod(bar, "ResetFriendRequest");
}

// ---- Challenge popup

void FriendPopup::ShowChallengerPopup(const net::DomainFriend &friendRecord)
{
    // Copied, because the row that passed this record may be destroyed by a new list while the
    // popup is still open.
    domainFriend_ = friendRecord;
    challengePopup->setActive(true);
    challengeDescription->setText(
        FriendTexts::challengeDescription(QString::fromStdString(friendRecord.FriendName.value_or(""))));
}

void FriendPopup::ChooseStake(std::uint8_t timeType)
{
    // Levels of 5 and above are ignored, leaving the earlier choice and its toggle as they were.
    if (timeType >= kStakeLevels)
        return;
    chosenStake_ = timeType;
    // Sets every toggle, so exactly one is on: choosing 3 switches on "stake 3" and switches off
    // the other four, whatever the click itself did to them.
    for (int level = 0; level < stakeToggleList_.size(); ++level)
        stakeToggleList_[level]->setIsOn(level == timeType);
}

void FriendPopup::sendChallenge(std::uint8_t gameType)
{
    // With no friend held, nothing is sent and the popup just closes.
    if (domainFriend_) {
        net::RequestMatchData data;
        data.FriendId = domainFriend_->FriendId;
        data.GameType = gameType;
        data.TimeType = chosenStake_;
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->RequestFriendlyMatch(data);
    }
    // Must follow the request, since it clears the friend whose id the request carries.
    OnClickChallengerCancelBtn();
}

void FriendPopup::OnClickCoTuongClicked()
{
    sendChallenge(net::GameTypes::CO_TUONG);
}

void FriendPopup::OnBtnCoUpClicked()
{
    sendChallenge(net::GameTypes::CO_UP);
}

void FriendPopup::OnClickChallengerCancelBtn()
{
    // Also the common end of a sent challenge. Forgetting the friend means a later game button
    // click has nobody to challenge until ShowChallengerPopup runs again.
    domainFriend_.reset();
    challengePopup->setActive(false);
}

void FriendPopup::OnBtnCloseClicked()
{
    // The cleanup itself happens in onHidden, through becameInactive.
    setActive(false);
}

} // namespace pavonex::social
