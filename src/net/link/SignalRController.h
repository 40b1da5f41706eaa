#pragma once

// The one link between the client and the game server. It opens the hub connection with the
// login form in its address (guest, stored hub token, identity hash), turns every "NOTIFY" and
// "RESPONSE" into a ServerMessage for the screens that listen, handles the login answer itself
// (stores the token, keeps the signed-in user's records, opens the lobby or resumes the running
// match), shows the maintenance and connection-loss popups, retries a lost connection with the
// stored token, sends every request of the operation catalogue, and watches for the hidden tap
// gesture that opens the debug console.
//
// Lifetime: one live controller at a time (Instance()). The entry screen makes a fresh one with
// Create(); that discards the running one with its records, subscribers and connection. The
// controllers belong to the application object, so none outlives it.
//
// Everything runs on the UI thread. Hub reports arrive between frames; handlers subscribed to
// OnServerNotify / OnServerResponse run inside them and may change screens.

#include "net/link/HubAddress.h"
#include "net/link/LoginTracking.h"
#include "net/link/ServerMessageEvent.h"
#include "net/records/RecordJson.h"
#include "platform/hub/HubConnection.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pavonex::platform {
class ClockScope;
class Device;
class FrameClock;
class InstallAttribution;
class PreferenceStore;
} // namespace pavonex::platform

namespace pavonex::scenes {
class IScene;
class SceneHost;
} // namespace pavonex::scenes

namespace pavonex::net {

class GameStateManager;

class SignalRController : public QObject
{
    Q_OBJECT
public:
    // What the link runs on. Every null or empty member means the program's own one.
    struct Options
    {
        QString hubUrl; // empty: the hub address of the app settings
        hub::HubConnectionOptions hubOptions;
        platform::PreferenceStore *preferences = nullptr;
        platform::Device *device = nullptr;
        platform::InstallAttribution *attribution = nullptr;
        GameStateManager *gameState = nullptr;
        scenes::SceneHost *sceneHost = nullptr; // null: the live SceneHost when a screen is needed
        platform::FrameClock *clock = nullptr;
        LoginTracker loginTracker; // empty: the report is only logged
        // Presses for the debug-console gesture come from the application's input events.
        bool watchInput = true;
    };

    static constexpr float TAPPING_TIME = 0.3f;
    static constexpr std::int32_t TAP_MAX = 10;
    // A view item whose property of this name is true takes the moves of a game (the board):
    // quick presses there are play, and never count towards the debug-console gesture.
    static constexpr const char *kPlayAreaProperty = "playArea";

    static constexpr const char *kHubTokenKey = "HubToken";
    static constexpr const char *kLinkCampaignKey = "ventra_utm_campaign";
    static constexpr const char *kLinkSourceKey = "ventra_utm_source";

    // Makes the live controller (with the default options, or the given ones) and discards the
    // one running before. Start-up runs at once (attribution data, attribution SDK).
    static SignalRController *Create();
    static SignalRController *Create(Options options);
    // The live controller, or null before the first Create() and after Discard().
    static SignalRController *Instance();
    // Discards the live controller (closing its connection); tests and the end of the program.
    static void Discard();

    // The options Create() uses; the app and the tests set them before the entry screen starts.
    static void setDefaultOptions(Options options);
    static const Options &defaultOptions();

    ~SignalRController() override;

    // ---- Logins. Each returns at once; the outcome arrives through the hub reports.
    void AnonLogin();
    void TokenLogin();
    void PLXIDLogin(const QString &userHash);
    // The stored hub token is neither absent, empty nor only white space.
    bool HubTokenAvailable() const;
    // Starts closing the connection and forgets it: no connection until the next login.
    void CloseSocket();

    QString LinkCampaign() const;
    QString LinkSource() const;

    // ---- Listeners, called in subscription order for every message.
    ServerMessageEvent OnServerNotify;
    ServerMessageEvent OnServerResponse;

    // ---- The signed-in user's records, replaced by every login answer and changed in place by
    // the screens that receive updates.
    net::DomainUser User;
    std::vector<net::DomainNews> DomainNews;
    std::vector<net::DomainSystemNews> DomainSystemNews;
    std::vector<net::DomainUserItem> Items;
    net::DomainUserStat UserStat;
    net::OtherUserInfo OtherUser;
    net::ClientConfig ClientConfig;

    QString attributionCampaign;
    QString attributionChannel;
    std::int32_t reconnectTime = 0;
    std::int32_t tappingLeftCount = 0;
    float tapingTime = 0;

    // ---- Requests. Each sends one "ClientRequest" invocation and returns at once; the answer
    // comes later as a "RESPONSE" with the same operation code.
    void StartMatchmaking(const FindGameRequestData &data);
    void StopMatchmaking();
    void WatchMatch(const IntegerMessageData &matchId);
    void StopWatchMatch();
    void GetValidMoves(const BoardPosition &position);
    void MoveChess(const ChessMoveRequestData &move);
    void Surrender();
    void AskForDraw();
    void AnswerDraw(const AnswerForDrawRequestData &answer);
    void GetImportantGames();
    void PlayWheel(const IntegerMessageData &wheelMode);
    void ListFriend();
    void SearchFriend(const StringMessageData &searchText);
    void RemoveFriend();
    void AddFriend(const AddFriendRequestData &data);
    void AcceptFriend(const AcceptFriendData &data);
    void GetLeaderboard(const GetListMessageData &data);
    void GetUserInfo(const IntegerMessageData &userId);
    void GetIAPIOS(const IosIapData &data);
    void SendEmojiAndMessage(const IntegerMessageData &index);
    void RequestFriendlyMatch(const RequestMatchData &data);
    void AcceptFriendlyMatch(const AcceptFriendlyMatchData &data);
    void SendDailyCounter(); // always "BANNER_NEWS"
    void LinkPlexonID(const StringMessageData &identityHash);
    void ChangeAvatar(const IntegerMessageData &avatarIndex);
    void ChangeName(const QString &name);
    void XpointExchange(const XpointExchangeData &data);
    void RentItem(const IntegerMessageData &position);
    void SelectBoardTheme(const IntegerMessageData &themeId);
    void ExchangeGemToGold(const IntegerMessageData &data);
    // Our own: the daily relief, offered when ClientConfig.ReliefGold is above 0.
    void ClaimRelief();
    // Our own: the daily missions, offered when ClientConfig.Missions is true.
    void ListMissions();
    void ClaimMission(const IntegerMessageData &missionId);
    // Our own: rematches, offered when ClientConfig.Rematch is set.
    void RequestRematch(const RematchRequestData &data);
    void AnswerRematch(const AnswerRematchData &data);
    void CancelRematch(const RematchRequestData &data);
    // Our own: the endgame levels, offered when ClientConfig.Levels is true.
    void ListLevels();
    void StartLevel(const IntegerMessageData &number);
    void RetryLevel();
    void LevelHint(const IntegerMessageData &number);

    // ---- The debug-console gesture, once per frame: pressed is whether the primary button or
    // the first touch went down in this frame, dt the frame's duration in seconds.
    void CheckDebugConsoleGesture(double dt, bool pressed);
    // The press of this frame landed on the play area: it is not counted, and a running count
    // starts again.
    void PlayAreaPressed();

    // ---- For the screens, the tracking client and tests.
    // The current connection, or null.
    hub::HubConnection *connection() const { return _hub.data(); }
    // The address of the last login (with its credential: never log it).
    QString lastHubAddress() const { return lastAddress_; }
    // The active screen controller on which popups are placed, or null.
    scenes::IScene *activeScreen() const;
    platform::ClockScope &clockScope() { return *clockScope_; }
    platform::PreferenceStore &preferences() const;
    platform::Device &device() const;
    GameStateManager &gameState() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SignalRController(Options options);

    void openConnection(LoginForm form, const QString &credential);
    void attach(hub::HubConnection *connection);
    void retire(hub::HubConnection *connection);
    void readAttributionData();
    void startUp();

    void _hub_OnConnected();
    void _hub_OnError(hub::HubConnection *connection, const QString &text);
    void _hub_OnClosed(hub::HubConnection *connection);
    void _hub_OnMessage(const hub::HubMessage &message);
    void onLoginAnswer(const ServerMessage &message);
    void showMaintenancePopup(const QString &text);
    void showReconnectQuestion();

    // Sends the envelope; connectedOnly: only while the connection is connected.
    void send(const ClientRequest &request, bool connectedOnly = false);
    template <class Payload>
    void send(std::string_view operationCode, const Payload &payload)
    {
        send(makeRequest(operationCode, payload));
    }

    void pressSeen();

    Options options_;
    QPointer<hub::HubConnection> _hub;
    QString lastAddress_;
    std::unique_ptr<platform::ClockScope> clockScope_;
    std::uint64_t gestureFrame_ = 0; // frame callback while a tap count runs
    bool pressPending_ = false;
};

} // namespace pavonex::net
