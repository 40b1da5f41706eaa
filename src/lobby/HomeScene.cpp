/*
 * Runs the lobby: it builds the popups, bars and lists, wires their signals and reacts to the
 * server while the screen is up. Start resets what an earlier match left in GameStateManager,
 * subscribes to the link, asks for the highlighted matches and picks what to open first. Presses
 * on the buttons and bars end in a popup or a toast. Server answers go through onResponse and
 * pushes through onNotify, which update the link's records, the badges and the shared state, and
 * may load another scene. Features that are not there are null pointers, answered with a toast.
 */
#include "lobby/HomeScene.h"

#include "lobby/LobbyTexts.h"
#include "net/OperationCode.h"
#include "net/link/HubAddress.h"
#include "net/link/SignalRController.h"
#include "net/state/Constant.h"
#include "net/state/GameStateManager.h"
#include "platform/browser/Browser.h"
#include "platform/device/Device.h"
#include "platform/links/SystemBrowser.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/ui/UiResources.h"
#include "services/alerts/TurnAlerts.h"
#include "services/format/Utils.h"
#include "services/popups/Extension.h"

#include <utility>

namespace pavonex::lobby {

using platform::lcLobby;

namespace {

// A QPointer clears itself when the scene is destroyed, so Instance() gives null between lobbies
// instead of a stale pointer.
QPointer<HomeScene> liveHomeScene;

// An absent value becomes an empty string, so callers need only one test, isEmpty().
QString text(const net::Text &value)
{
    return value ? QString::fromStdString(*value) : QString();
}

// A feature's popup by its resource name, hidden; null while the feature is not there.
ui::UiElement *featurePopup(const QString &resource, ui::UiElement *parent)
{
    if (!ui::UiResources::contains(resource))
        return nullptr;
    // Hidden as soon as it is made, so that building the lobby shows none of the features; the
    // buttons show them later.
    ui::UiElement *popup = ui::UiResources::instantiate(resource, parent);
    if (popup)
        popup->setActive(false);
    return popup;
}

void loadScene(const QString &name)
{
    // Without a scene host the request is dropped silently.
    if (scenes::SceneHost *host = scenes::SceneHost::instance())
        host->load(name);
}

} // namespace

HomeScene::HomeScene(ui::UiElement *parent)
    : scenes::IScene(parent),
      banners(new carousel::UI_InfiniteScroll(this, QStringLiteral("banners"), kBannerOffset)),
      bannerPages(new carousel::PagingGroup(this, QStringLiteral("bannerPages"))),
      userInfo(new UserInfoItem(this)), messagePopup(new inbox::MessagePopup(this)),
      cotuongPopup(new CoTuongPopup(this)), coupPopup(new CoUpPopup(this)), bottomBar(new BottomBar(this)),
      versionText(new ui::TextElement(this, QStringLiteral("versionText"))),
      importantMatchesContent(new ui::ListElement(this, QStringLiteral("importantMatchesContent"))),
      noMatchesText(new ui::TextElement(this, QStringLiteral("noMatchesText"))),
      matchesSpinner(new feedback::RotateForever(this, QStringLiteral("matchesSpinner"))),
      btnCoTuong(new ui::ButtonElement(this, QStringLiteral("btnCoTuong"))),
      btnCoUp(new ui::ButtonElement(this, QStringLiteral("btnCoUp"))),
      btnQuest(new ui::ButtonElement(this, QStringLiteral("btnQuest"))),
      btnTournament(new ui::ButtonElement(this, QStringLiteral("btnTournament"))),
      questBadgeText(new ui::TextElement(this, QStringLiteral("questBadgeText")))
{
    setObjectName(QStringLiteral("HomeScene"));
    liveHomeScene = this;
    // Linked here rather than in the popups' constructors, because each needs the other to exist
    // already.
    cotuongPopup->setOtherPopup(coupPopup);
    coupPopup->setOtherPopup(cotuongPopup);
    importantMatchesContent->setTemplate<HighlightMatchItem>();
    noMatchesText->setText(QStringLiteral("Chưa có trận đấu nổi bật nào"));
    noMatchesText->setActive(false);
    friendPopup = featurePopup(QStringLiteral("FriendPopup"), this);
    topPlayerPopup = featurePopup(QStringLiteral("TopPlayerPopup"), this);
    shopPopup = featurePopup(QStringLiteral("ShopPopup"), this);
    minigamePopup = featurePopup(QStringLiteral("MinigamePopup"), this);
    missionPopup = featurePopup(QStringLiteral("MissionPopup"), this);
    questBadgeText->setActive(false);

    connect(btnCoTuong, &ui::ButtonElement::clicked, this, &HomeScene::OnBtnCoTuongClicked);
    connect(btnCoUp, &ui::ButtonElement::clicked, this, &HomeScene::OnBtnCoUpClicked);
    connect(btnQuest, &ui::ButtonElement::clicked, this, &HomeScene::OnBtnQuestClicked);
    connect(btnTournament, &ui::ButtonElement::clicked, this, &HomeScene::OnBtnTournamentClicked);
    connect(userInfo, &UserInfoItem::addGoldClicked, this, &HomeScene::OnClickAddGoldBtn);
    connect(userInfo, &UserInfoItem::addCoinClicked, this, &HomeScene::OnClickAddCoinBtn);
    // Reading a message changes the unread count, so the bar works out its badge again at once.
    connect(messagePopup, &inbox::MessagePopup::markedRead, bottomBar, &BottomBar::ResetUnReadMessage);
    connect(banners, &carousel::UI_InfiniteScroll::scrolled, this, [this] {
        // The double modulo brings a negative page index into range as well: with 3 banners, page
        // -1 gives -1, then 2, so the last page lights up. The test on count prevents a division
        // by zero.
        const int count = int(banners->items().size());
        if (count > 0)
            bannerPages->setActivePage(((banners->pageIndex % count) + count) % count);
    });
}

HomeScene::~HomeScene()
{
    // Announced at the start of the destructor, while the members of the scene still exist for
    // whoever listens.
    alive_ = false;
    emit aliveChanged();
    // Cuts the bar off by hand, so that none of its events reaches a scene whose own part is
    // already gone.
    for (const QMetaObject::Connection &connection : barConnections_)
        disconnect(connection);
}

HomeScene *HomeScene::Instance()
{
    // Null when no lobby exists, so callers must check.
    return liveHomeScene.data();
}

void HomeScene::Start()
{
    layOut();
    net::GameStateManager &state = net::GameStateManager::Instance();
    // The state object outlives the scenes. A challenge sets IsChallenger on its way into the
    // match, and without this reset the next ordinary match would inherit it.
    state.IsWatcher = false;
    state.IsChallenger = false;
    state.IsReconnect = true;

    // Connected before the bar starts, so an event raised during its start already finds the
    // lobby. The handles are kept for the destructor.
    barConnections_ = {
        connect(bottomBar, &BottomBar::OnClickBackEvent, this, &HomeScene::BottomBar_OnClickBackEvent),
        connect(bottomBar, &BottomBar::OnClickMinigameEvent, this,
                &HomeScene::BottomBar_OnClickMinigameEvent),
        connect(bottomBar, &BottomBar::OnClickFriendEvent, this, &HomeScene::BottomBar_OnClickFriendEvent),
        connect(bottomBar, &BottomBar::OnClickMessageEvent, this, &HomeScene::BottomBar_OnClickMessageEvent),
        connect(bottomBar, &BottomBar::OnClickShopEvent, this, &HomeScene::BottomBar_OnClickShopEvent),
        connect(bottomBar, &BottomBar::OnClickSettingEvent, this, &HomeScene::BottomBar_OnClickSettingEvent),
        connect(bottomBar, &BottomBar::OnClickTopPlayerEvent, this,
                &HomeScene::BottomBar_OnClickTopPlayerEvent),
    };
    bottomBar->Start();

    net::SignalRController *link = net::SignalRController::Instance();
    if (link) {
        // Both subscriptions stand before the first request goes out, so its answer cannot arrive
        // unheard.
        notifySubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerNotify, [this](const net::ServerMessage &m) { onNotify(m); });
        responseSubscription_ = net::ServerMessageEvent::Subscription(
            link->OnServerResponse, [this](const net::ServerMessage &m) { onResponse(m); });
        link->GetImportantGames();
        if (link->ClientConfig.Missions)
            link->ListMissions(); // for the badge
    }
    // The request above covers the entry itself; the first timed refresh follows one full interval
    // later.
    scheduleImportantGames();

    userInfo->Start();
    SetupUserInfo();
    showBanners();

    qCDebug(lcLobby).noquote() << QStringLiteral("HOME SCENE %1").arg(state.GameType);
    // A screen that sent the player here for the wheel or the shop: that opens instead of the game
    // choice (which the bottom bar would otherwise keep covered by its back button).
    const QString opens = std::exchange(state.LobbyOpens, QString());
    // LobbyOpens was emptied as it was read, so a wish to open something is honoured once and not
    // again on the next entry. Without one, the game type still in the state reopens the choice of
    // the game chosen last; any other value opens nothing.
    if (opens == u"MinigamePopup")
        BottomBar_OnClickMinigameEvent();
    else if (opens == u"ShopPopup")
        OnClickAddGoldBtn();
    else if (state.GameType == std::uint8_t(net::GameTypes::CO_TUONG))
        OnBtnCoTuongClicked();
    else if (state.GameType == std::uint8_t(net::GameTypes::CO_UP))
        OnBtnCoUpClicked();

    // Joins the application version and the protocol version: 1.4 with protocol 7 would read
    // "v1.4.7".
    const QString version =
        link ? link->device().applicationVersion() : platform::Device::instance().applicationVersion();
    versionText->setText(QStringLiteral("v%1.%2").arg(version).arg(net::kClientProtocolVersion));
}

// Tall screens (height / width from 2.15 on) have room above the bar: it sits lower.
void HomeScene::layOut()
{
    scenes::SceneHost *host = scenes::SceneHost::instance();
    if (!host || host->screenRatio() < kTallScreenRatio)
        return;
    // Taking away from y moves it down, so y grows upward here. The shift is relative to the
    // current position, so a second call would lower it again. A 1080 by 2400 screen has a ratio
    // of 2.22 and gets the drop; 1080 by 1920 has 1.78 and does not.
    userInfo->setPosition(userInfo->position() - QPointF(0, kTallScreenInfoDrop));
}

void HomeScene::scheduleImportantGames()
{
    platform::ClockScope &scope = clockScope();
    // The due time is kept next to the timer for waitingForUpdateImportantMatches, so both must
    // use the same interval.
    nextRefreshAt_ = scope.clock().timeNow() + kImportantGamesInterval;
    // A one-shot timer that sets itself again each time it fires. It does so even when there is no
    // link at that moment, so the refreshes resume once a link is there.
    refreshTimer_ = scope.after(kImportantGamesInterval, [this] {
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->GetImportantGames();
        scheduleImportantGames();
    });
}

double HomeScene::waitingForUpdateImportantMatches() const
{
    // Time left until the next refresh: due at 130 and now 118 gives 12. The cast is needed
    // because clockScope() is not a const method.
    return nextRefreshAt_ - const_cast<HomeScene *>(this)->clockScope().clock().timeNow();
}

void HomeScene::showBanners()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    if (!link || link->DomainNews.empty())
        return;
    // Works on a copy, because a single news item is doubled to give the carousel two banners, and
    // the link's own list must not grow by that.
    std::vector<net::DomainNews> shown = link->DomainNews;
    if (shown.size() == 1)
        shown.push_back(shown.front());
    for (const net::DomainNews &news : shown) {
        auto *banner = new inbox::ItemBanner(banners->contentView);
        banner->setObjectName(QStringLiteral("banner %1").arg(banner->siblingIndex()));
        banner->setScale(1);
        banner->OnClickBannerEvent = [this](const net::DomainNews &info) {
            ItemBanner_OnClickBannerEvent(info);
        };
        banner->SetBanner(news);
    }
    // Counts the real news and not the banners, so a single doubled item still gets one page mark.
    bannerPages->setPages(int(link->DomainNews.size()));
    bannerPages->setActivePage(0);
    // Comes last, when the banners and their page marks are in place.
    banners->Init();
}

void HomeScene::ItemBanner_OnClickBannerEvent(const net::DomainNews &info)
{
    const QString link = text(info.Link);
    qCDebug(lcLobby).noquote() << link;
    // Sent for each press, before the link is looked at, so a banner without a link counts too.
    if (net::SignalRController *controller = net::SignalRController::Instance())
        controller->SendDailyCounter();
    if (link.isEmpty()) {
        qCWarning(lcLobby) << "a news banner without link: nothing to open";
        return;
    }
    // A link that could not be opened is told to the player, whereas an empty one above is only
    // logged.
    if (!platform::Browser::instance().OpenURL(link))
        toast(platform::SystemBrowser::notOpenedText());
}

void HomeScene::SetupUserInfo()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Without a link the panel is filled from a default-constructed user.
    userInfo->SetupUserInfo(link ? link->User : net::DomainUser());
}

void HomeScene::ReloadMiniGame()
{
    if (!minigamePopup)
        return;
    // Switching off and on makes the popup go through becoming active again. It ends up shown even
    // if it was hidden before the call.
    minigamePopup->setActive(false);
    minigamePopup->setActive(true);
}

void HomeScene::SetDataToImportantMatchesContent()
{
    // Rows are destroyed from a separate list and from the end, so removing one cannot shift those
    // still to go.
    const QList<ui::UiElement *> rows = importantMatchesContent->items();
    for (qsizetype i = rows.size() - 1; i >= 0; --i)
        rows[i]->destroy();
    // Rebuilds from listImportantGames, which must hold the new matches before this is called.
    for (const net::SimpleDomainMatch &match : listImportantGames)
        importantMatchesContent->addItem<HighlightMatchItem>()->BindingData(match);
    // An empty list shows the "no matches" text; either way an answer has come, so the spinner
    // stops.
    noMatchesText->setActive(listImportantGames.empty());
    matchesSpinner->setActive(false);
}

void HomeScene::toast(const QString &message)
{
    popups::Extension::ShowToast(popupParent(), message);
}

void HomeScene::showFeature(ui::UiElement *popup)
{
    // Null means that the feature is not there. A popup that is already open is left as it is.
    if (!popup) {
        toast(LobbyTexts::NotYetAvailable);
        return;
    }
    if (!popup->isActive())
        popup->setActive(true);
}

// ---- The lobby's own buttons

void HomeScene::OnBtnCoTuongClicked()
{
    // The other game's popup goes first, so the two are never open together. The client state is
    // not touched here; it changes when a level is pressed.
    coupPopup->setActive(false);
    cotuongPopup->setActive(true);
    bottomBar->ChangeState(true);
}

void HomeScene::OnBtnCoUpClicked()
{
    cotuongPopup->setActive(false);
    coupPopup->setActive(true);
    bottomBar->ChangeState(true);
}

void HomeScene::OnBtnMessageClicked()
{
    messagePopup->setActive(true);
}

void HomeScene::OnBtnQuestClicked()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    // Two conditions have to hold: the server's switch is tested here, and the presence of the
    // popup in showFeature.
    if (!link || !link->ClientConfig.Missions) {
        toast(LobbyTexts::NotYetAvailable);
        return;
    }
    showFeature(missionPopup);
}

void HomeScene::showMissionsWaiting(const net::ServerMessage &message)
{
    // Serves both the answer to ListMissions and the NOTIFY_MISSIONS push, so both must carry this
    // record. A payload that does not read leaves the badge as it was.
    const auto list = net::readPayload<net::ListMissionsData>(message);
    if (!list)
        return;
    questBadgeText->setText(QString::number(list->Claimable));
    // The badge shows only when something can be claimed: 3 shows "3", 0 hides it.
    questBadgeText->setActive(list->Claimable > 0);
}

void HomeScene::OnBtnTournamentClicked()
{
    toast(LobbyTexts::NotYetAvailable);
}

void HomeScene::OnClickAddGoldBtn()
{
    // The page is set and announced before the shop shows, so the shop comes up on it: 0 from the
    // gold button, 1 from the coin button.
    shopPage = 0;
    emit shopPageChanged();
    BottomBar_OnClickShopEvent();
}

void HomeScene::OnClickAddCoinBtn()
{
    shopPage = 1;
    emit shopPageChanged();
    BottomBar_OnClickShopEvent();
}

// ---- The bottom bar's events

void HomeScene::BottomBar_OnClickBackEvent()
{
    // Back closes just these three; the friend, shop, wheel, ranking and mission popups are not
    // touched here.
    for (ui::UiElement *popup :
         {static_cast<ui::UiElement *>(messagePopup), static_cast<ui::UiElement *>(cotuongPopup),
          static_cast<ui::UiElement *>(coupPopup)})
        if (popup->isActive())
            popup->setActive(false);
}

void HomeScene::BottomBar_OnClickMinigameEvent()
{
    const net::SignalRController *link = net::SignalRController::Instance();
    if (!link || !link->ClientConfig.ShowMiniGame) {
        toast(LobbyTexts::NotYetAvailable);
        return;
    }
    showFeature(minigamePopup);
}

void HomeScene::BottomBar_OnClickFriendEvent()
{
    showFeature(friendPopup);
}

void HomeScene::BottomBar_OnClickMessageEvent()
{
    if (!messagePopup->isActive())
        messagePopup->setActive(true);
}

void HomeScene::BottomBar_OnClickShopEvent()
{
    showFeature(shopPopup);
}

void HomeScene::BottomBar_OnClickSettingEvent()
{
    // The settings popup is not kept as a member, so its resource is looked up at each press.
    if (!ui::UiResources::contains(QStringLiteral("Setting"))) {
        toast(LobbyTexts::NotYetAvailable);
        return;
    }
    popups::Extension::ShowSetting(popupParent());
}

void HomeScene::BottomBar_OnClickTopPlayerEvent()
{
    if (!topPlayerPopup) {
        toast(LobbyTexts::NotYetAvailable);
        return;
    }
    topPlayerPopup->setActive(true);
}

// ---- The server's answers and pushes

void HomeScene::onResponse(const net::ServerMessage &message)
{
    using net::OperationCode;
    using net::ResultCode;
    // Missing codes become empty strings, so the comparisons below need no null checks.
    const std::string operation = message.OperationCode.value_or(std::string());
    const std::string code = message.ErrorCode.value_or(std::string());
    if (operation == OperationCode::LIST_MISSIONS && code == ResultCode::SUCCESS) {
        showMissionsWaiting(message);
        return;
    }
    // The result code is not consulted: an answer that reads replaces the list.
    if (operation == OperationCode::GET_IMPORTANT_GAMES) {
        std::string error;
        const std::optional<net::GetImportantGamesData> data =
            net::readPayload<net::GetImportantGamesData>(message, &error);
        // The rows already on screen stay when an answer does not read.
        if (!data) {
            qCCritical(lcLobby).noquote() << "GET_IMPORTANT_GAMES: dropped an answer that does not read:"
                                          << QString::fromStdString(error);
            return;
        }
        // Each answer is the whole list, so the old one goes first. An answer without Games counts
        // as empty and leads to the "no matches" text.
        listImportantGames.clear();
        for (const net::SimpleDomainMatch &match :
             data->Games.value_or(std::vector<net::SimpleDomainMatch>())) {
            listImportantGames.push_back(match);
            qCWarning(lcLobby).noquote() << "GET_IMPORTANT_GAMES : " + QString::number(match.Id);
        }
        SetDataToImportantMatchesContent();
        return;
    }
    const bool request = operation == OperationCode::REQUEST_FRIENDLY_MATCH;
    const bool accept = operation == OperationCode::ACCEPT_FRIENDLY_MATCH;
    if (request || accept) {
        // Success is announced for a request only, since the player who accepts has already had a
        // toast from askFriendlyMatch. The refusals below apply to both operations.
        if (request && code == ResultCode::SUCCESS)
            toast(QStringLiteral("Đã gửi yêu cầu thách đấu !"));
        else if (code == ResultCode::BUSY)
            toast(QStringLiteral("Bạn của bạn đang bận rồi. Hẹn khi khác nhé !"));
        else if (code == ResultCode::FAILED)
            toast(LobbyTexts::GeneralError);
        else if (code == ResultCode::NOT_ENOUGH_MONEY)
            toast(notEnoughGoldForChallenge(message));
        return;
    }
    // A link made in the shop is reported by the shop.
    if (operation == OperationCode::LINK_PLX_ID && !(shopPopup && shopPopup->isActive())) {
        if (code == ResultCode::SUCCESS) {
            qCDebug(lcLobby) << "LinkPlexonID : ";
            if (net::SignalRController *link = net::SignalRController::Instance())
                link->ClientConfig.IsGuest = false; // the account can be logged into again
            const std::optional<net::StringMessageData> hash =
                net::readPayload<net::StringMessageData>(message);
            // Only a hash with content is stored, so an answer without one leaves the saved value
            // alone; the success toast follows in both cases.
            if (hash && hash->Text && !hash->Text->empty()) {
                if (net::SignalRController *link = net::SignalRController::Instance()) {
                    link->preferences().SetString(net::Constant::PLX_HASH,
                                                  QString::fromStdString(*hash->Text));
                    link->preferences().Save();
                }
            }
            toast(QStringLiteral("Link tài khoản thành công !"));
        } else if (code == ResultCode::FAILED) {
            toast(LobbyTexts::GeneralError);
        } else if (code == ResultCode::USER_EXISTED) {
            toast(QStringLiteral("User này đã link tài khoản rồi !"));
        } else if (code == ResultCode::ALREADY_DID) {
            toast(QStringLiteral("Tài khoản này đã link rồi !"));
        }
    }
}

void HomeScene::onNotify(const net::ServerMessage &message)
{
    using net::OperationCode;
    const std::string operation = message.OperationCode.value_or(std::string());
    // The raw payload, used below for log lines only; each branch reads its own record from the
    // message.
    const QString data = text(message.Data);
    net::GameStateManager &state = net::GameStateManager::Instance();
    net::SignalRController *link = net::SignalRController::Instance();

    if (operation == OperationCode::NOTIFY_MISSIONS) {
        showMissionsWaiting(message);
        return;
    }
    if (operation == OperationCode::NOTIFY_MATCHMAKING_START) {
        qCWarning(lcLobby).noquote() << "Home NOTIFY_MATCHMAKING_START : " + data;
        state.PlayerStatus = net::PlayerStatus::Matchmaking;
    } else if (operation == OperationCode::NOTIFY_MATCHMAKING_DONE) {
        qCWarning(lcLobby).noquote() << "Home NOTIFY_MATCHMAKING_DONE : " + data;
        const std::optional<net::MatchmakingDoneData> done =
            net::readPayload<net::MatchmakingDoneData>(message);
        // A notice without its match changes nothing, neither the status nor the scene.
        if (!done || !done->MatchInfo) {
            qCCritical(lcLobby) << "NOTIFY_MATCHMAKING_DONE: dropped a notice without its match";
            return;
        }
        // The state has to be complete before the scene loads, because the match screen takes its
        // match from there. Start clears IsChallenger again on the return to the lobby.
        state.PlayerStatus = net::PlayerStatus::Playing;
        state.MatchInfo = *done->MatchInfo;
        state.GameType = done->MatchInfo->GameType;
        state.TimeType = done->MatchInfo->TimeType;
        state.IsChallenger = true;
        loadScene(QStringLiteral("PlayChessScene"));
    } else if (operation == OperationCode::NOTIFY_UPDATE_PROFILE) {
        std::optional<net::NotifyUpdateProfile> profile = net::readPayload<net::NotifyUpdateProfile>(message);
        if (!profile) {
            qCCritical(lcLobby) << "NOTIFY_UPDATE_PROFILE: dropped a profile that does not read";
            return;
        }
        // The token is removed from this copy alone; the profile itself keeps it and is what goes
        // into the link's user below.
        net::NotifyUpdateProfile logged = *profile;
        if (logged.User)
            logged.User->Token.reset(); // never in a log line
        qCWarning(lcLobby).noquote() << "NOTIFY_UPDATE_PROFILE : " +
                                            QString::fromStdString(net::writeRecord(logged));
        if (!link)
            return;
        // A push may carry any of the three parts. Those present replace the link's records whole,
        // and those absent leave them as they are.
        if (profile->User)
            link->User = *profile->User;
        if (profile->Stats)
            link->UserStat = *profile->Stats;
        if (profile->OtherInfo) {
            link->OtherUser = *profile->OtherInfo;
            // A friend request that just arrived shows on the bar at once.
            bottomBar->ResetFriendRequest();
        }
    } else if (operation == OperationCode::NOTIFY_REJECT_MATCH) {
        qCWarning(lcLobby).noquote() << "NOTIFY_REJECT_MATCH : " + data;
        const std::optional<net::StringMessageData> who = net::readPayload<net::StringMessageData>(message);
        if (!who) {
            qCCritical(lcLobby) << "NOTIFY_REJECT_MATCH: dropped a notice that does not read";
            return;
        }
        toast(QStringLiteral("Người chơi ") + text(who->Text) +
              QStringLiteral(" không đồng ý tham gia trận đấu giao hữu "));
    } else if (operation == OperationCode::NOTIFY_REQUEST_MATCH) {
        const std::optional<net::NotifyRequestMatchData> invitation =
            net::readPayload<net::NotifyRequestMatchData>(message);
        // The sender is required, since the question, the reply and the alert below all read from
        // it.
        if (!invitation || !invitation->Friend) {
            qCCritical(lcLobby) << "NOTIFY_REQUEST_MATCH: dropped an invitation without its sender";
            return;
        }
        askFriendlyMatch(*invitation);
        alerts::TurnAlerts::instance().invitation(text(invitation->Friend->FriendName));
    } else if (operation == OperationCode::NOTIFY_LOGIN_OTHER) {
        // The saved hub token is deleted and the login screen loaded only once the player presses
        // OK. The handler captures nothing, so it does not depend on this lobby still being there.
        popups::Extension::ShowAskPopup(
            popupParent(), popups::AskPopupType::OK,
            QStringLiteral("Bạn đã đăng nhập ở máy khác, bạn có muốn đăng nhập lại ko?"), [] {
                if (net::SignalRController *controller = net::SignalRController::Instance()) {
                    controller->preferences().DeleteKey(net::Constant::HUB_TOKEN);
                    controller->preferences().Save();
                }
                loadScene(QStringLiteral("LoginScene"));
            });
    }
}

QString HomeScene::notEnoughGoldForChallenge(const net::ServerMessage &message)
{
    // The refusal names the player who lacks the gold; the player is told whether it is himself.
    const QString tail = QStringLiteral(" không đủ HUY CHƯƠNG cho mức cược của trận giao hữu này !");
    // An unreadable or empty name gives "Một người chơi", the player's own display name gives
    // "Bạn", and any other name is quoted as it came. The comparison goes by display name because
    // the payload holds just a text.
    const std::optional<net::StringMessageData> who = net::readPayload<net::StringMessageData>(message);
    const QString name = who ? text(who->Text) : QString();
    if (name.isEmpty())
        return QStringLiteral("Một người chơi") + tail;
    const net::SignalRController *link = net::SignalRController::Instance();
    if (link && name == text(link->User.DisplayName))
        return QStringLiteral("Bạn") + tail;
    return name + tail;
}

void HomeScene::askFriendlyMatch(const net::NotifyRequestMatchData &invitation)
{
    using format::Utils;
    // Relies on Friend being set, which onNotify has checked before calling.
    const QString question =
        text(invitation.Friend->FriendName) +
        QStringLiteral(" đang mời bạn tham gia một trận giao hữu.\n Loại cờ : ") +
        Utils::GetTitleFromGameType(invitation.GameType) + QStringLiteral(" - Cấp độ : ") +
        Utils::GetTitleFromGameTimeType(invitation.TimeType) + QStringLiteral("\n Bạn đồng ý chứ? ");
    // Each question answers its own invitation.
    net::AcceptFriendlyMatchData answer;
    answer.FriendId = invitation.Friend->FriendId;
    answer.GameType = invitation.GameType;
    answer.TimeType = invitation.TimeType;
    // The question may still be open when the lobby has gone. Then the toast is skipped, but the
    // answer still reaches the server through the link.
    const QPointer<HomeScene> self(this);
    // The answer is captured by value, so with two invitations open each reply goes to its own
    // sender. It is copied again inside because the captured one is const there.
    auto reply = [self, answer](bool accept) {
        net::AcceptFriendlyMatchData sent = answer;
        sent.Accept = accept;
        if (self)
            self->toast(accept ? QStringLiteral("Bạn đã nhận lời thách đấu !")
                               : QStringLiteral("Bạn đã từ chối lời thách đấu !"));
        if (net::SignalRController *link = net::SignalRController::Instance())
            link->AcceptFriendlyMatch(sent);
    };
    popups::Extension::ShowAskPopup(
        popupParent(), popups::AskPopupType::YES_NO, question, {}, [reply] { reply(true); },
        [reply] { reply(false); });
}

} // namespace pavonex::lobby
