#pragma once

// The lobby "HomeScene": the user info bar, the news banners in an endless carousel, the
// highlighted running matches (refreshed every 30 seconds), the bottom bar and the popups of the
// lobby's features (game choice per game, inbox, and, once their features register them, friends,
// shop, lucky wheel and leaderboard). It also reacts to the lobby-wide notifications: a match found,
// profile updates, friendly-match invitations and refusals, and a login elsewhere.
//
// Popups of other features are made by resource name under the lobby ("FriendPopup",
// "TopPlayerPopup", "ShopPopup", "MinigamePopup"), hidden, when UiResources has the name; until
// then their buttons show the not-yet-available toast.
//
// The refresh of the highlighted matches is a timer on the frame clock, not a per-frame count, so
// the lobby lets the clock sleep between refreshes.

#include "lobby/BottomBar.h"
#include "lobby/GameChoicePopup.h"
#include "lobby/HighlightMatchItem.h"
#include "lobby/UserInfoItem.h"
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/link/ServerMessageEvent.h"
#endif
#ifndef Q_MOC_RUN // the moc cannot read the record headers
#include "net/records/Records.h"
#endif
#ifndef Q_MOC_RUN // the moc cannot read the coroutine headers
#include "platform/clock/FrameClock.h"
#endif
#include "platform/scenes/IScene.h"
#include "platform/ui/ListElement.h"
#include "services/carousel/UI_InfiniteScroll.h"
#include "services/feedback/RotateForever.h"
#include "social/inbox/InboxItem.h"
#include "social/inbox/ItemBanner.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace pavonex::lobby {

class HomeScene : public scenes::IScene
{
    Q_OBJECT
    Q_PROPERTY(pavonex::carousel::UI_InfiniteScroll *banners MEMBER banners CONSTANT)
    Q_PROPERTY(pavonex::carousel::PagingGroup *bannerPages MEMBER bannerPages CONSTANT)
    Q_PROPERTY(pavonex::lobby::UserInfoItem *userInfo MEMBER userInfo CONSTANT)
    Q_PROPERTY(pavonex::inbox::MessagePopup *messagePopup MEMBER messagePopup CONSTANT)
    Q_PROPERTY(pavonex::lobby::CoTuongPopup *cotuongPopup MEMBER cotuongPopup CONSTANT)
    Q_PROPERTY(pavonex::lobby::CoUpPopup *coupPopup MEMBER coupPopup CONSTANT)
    Q_PROPERTY(pavonex::lobby::BottomBar *bottomBar MEMBER bottomBar CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *versionText MEMBER versionText CONSTANT)
    Q_PROPERTY(pavonex::ui::ListElement *importantMatchesContent MEMBER importantMatchesContent CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *noMatchesText MEMBER noMatchesText CONSTANT)
    Q_PROPERTY(pavonex::feedback::RotateForever *matchesSpinner MEMBER matchesSpinner CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoTuong MEMBER btnCoTuong CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnCoUp MEMBER btnCoUp CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnQuest MEMBER btnQuest CONSTANT)
    Q_PROPERTY(pavonex::ui::ButtonElement *btnTournament MEMBER btnTournament CONSTANT)
    Q_PROPERTY(pavonex::ui::TextElement *questBadgeText MEMBER questBadgeText CONSTANT)
    Q_PROPERTY(int shopPage MEMBER shopPage NOTIFY shopPageChanged)
    // False from the start of the lobby's destruction on: its views stop reading its parts.
    Q_PROPERTY(bool alive READ alive NOTIFY aliveChanged)
public:
    static constexpr double kImportantGamesInterval = 30;
    static constexpr qreal kTallScreenRatio = 2.15;
    static constexpr qreal kTallScreenInfoDrop = 70;
    static constexpr qreal kBannerOffset = 1000; // banner width and the gap to the next

    explicit HomeScene(ui::UiElement *parent = nullptr);
    ~HomeScene() override;

    // The live lobby; null once it is destroyed.
    static HomeScene *Instance();

    void Start() override;

    Q_INVOKABLE void OnBtnCoTuongClicked();
    Q_INVOKABLE void OnBtnCoUpClicked();
    Q_INVOKABLE void OnBtnMessageClicked();
    void OnBtnQuestClicked();
    void OnBtnTournamentClicked();
    void OnClickAddGoldBtn();
    void OnClickAddCoinBtn();

    void BottomBar_OnClickBackEvent();
    void BottomBar_OnClickMinigameEvent();
    void BottomBar_OnClickFriendEvent();
    void BottomBar_OnClickMessageEvent();
    void BottomBar_OnClickShopEvent();
    void BottomBar_OnClickSettingEvent();
    void BottomBar_OnClickTopPlayerEvent();

    void SetupUserInfo();
    void ReloadMiniGame();
    void SetDataToImportantMatchesContent();
    void ItemBanner_OnClickBannerEvent(const net::DomainNews &info);

    // Seconds until the next refresh of the highlighted matches.
    double waitingForUpdateImportantMatches() const;

    carousel::UI_InfiniteScroll *const banners;
    carousel::PagingGroup *const bannerPages;
    UserInfoItem *const userInfo;
    inbox::MessagePopup *const messagePopup;
    CoTuongPopup *const cotuongPopup;
    CoUpPopup *const coupPopup;
    // The other features' popups: null until their feature registers its resource.
    QPointer<ui::UiElement> minigamePopup;
    QPointer<ui::UiElement> friendPopup;
    QPointer<ui::UiElement> shopPopup;
    QPointer<ui::UiElement> topPlayerPopup;
    QPointer<ui::UiElement> missionPopup;
    BottomBar *const bottomBar;
    ui::TextElement *const versionText;
    ui::ListElement *const importantMatchesContent;
    ui::TextElement *const noMatchesText;
    // Turns until the first list of highlighted matches arrives.
    feedback::RotateForever *const matchesSpinner;
    ui::ButtonElement *const btnCoTuong;
    ui::ButtonElement *const btnCoUp;
    ui::ButtonElement *const btnQuest;
    ui::ButtonElement *const btnTournament;
    // The daily missions whose reward waits, on the "Nhiệm vụ" button; shown while above 0.
    ui::TextElement *const questBadgeText;
    int shopPage = 0;
    std::vector<net::SimpleDomainMatch> listImportantGames;

    bool alive() const { return alive_; }

signals:
    void shopPageChanged();
    void aliveChanged();

private:
    void layOut();
    // A list of the day's missions from the server: the badge shows what waits to be claimed.
    void showMissionsWaiting(const net::ServerMessage &message);
    void showBanners();
    void scheduleImportantGames();
    void onNotify(const net::ServerMessage &message);
    void onResponse(const net::ServerMessage &message);
    void askFriendlyMatch(const net::NotifyRequestMatchData &invitation);
    static QString notEnoughGoldForChallenge(const net::ServerMessage &message);
    void toast(const QString &text);
    // Shows a feature's popup if it exists and is hidden; the not-yet-available toast without it.
    void showFeature(ui::UiElement *popup);

    net::ServerMessageEvent::Subscription notifySubscription_;
    net::ServerMessageEvent::Subscription responseSubscription_;
    QList<QMetaObject::Connection> barConnections_;
    std::optional<platform::TimerId> refreshTimer_;
    double nextRefreshAt_ = 0;
    bool alive_ = true;
};

} // namespace pavonex::lobby
