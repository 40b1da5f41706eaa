/*
 * Runs the client's hub connection: it logs in, passes server messages to subscribers, keeps the
 * data of the login answer and sends the screens' requests. Each login goes through
 * openConnection, which retires the previous connection and starts a new one. The hub's reports
 * come back to the _hub_On handlers, where comparing the sender with _hub keeps a replaced
 * connection from acting for the current one. A return-token notice fills User and the lists and
 * picks the next scene; errors lead to token logins and then to a question. One controller is live
 * at a time, and a message handler may replace it during delivery.
 */
#include "net/link/SignalRController.h"

#include "net/OperationCode.h"
#include "net/state/GameStateManager.h"
#include "platform/attribution/InstallAttribution.h"
#include "platform/clock/FrameClock.h"
#include "platform/device/Device.h"
#include "platform/log/DebugConsole.h"
#include "platform/log/LogCategories.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scenes/SceneHost.h"
#include "platform/settings/AppSettings.h"
#include "services/popups/Extension.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTouchEvent>

#include <algorithm>

namespace pavonex::net {

using platform::lcNet;
using popups::AskPopupType;
using popups::Extension;

namespace {

// A QPointer, so it turns null by itself if the application destroys the controller, which is its
// child.
QPointer<SignalRController> liveController;

// A function-local static is built on first use, so the options can be set from other static
// initializers without depending on the order in which source files are initialized.
SignalRController::Options &storedDefaultOptions()
{
    static SignalRController::Options options;
    return options;
}

const QString kAppId = QStringLiteral("com.plx.pavonex");
const QString kMaintenanceText = QStringLiteral("Hệ thống đang bảo trì.\n Vui lòng quay lại vào lúc khác !");
const QString kReconnectQuestion = QStringLiteral("Đã mất kết nối. Bạn có đồng ý kết nối lại?");
const QString kReconnectedText = QStringLiteral("Bạn đã kết nối lại thành công.");
constexpr std::string_view kHubMethod = "ClientRequest";
constexpr const char *kNotifyTarget = "NOTIFY";
constexpr const char *kResponseTarget = "RESPONSE";

// Whether a hub target names one of ours, without regard to case as every SignalR client matches
// them. An ASCII target, the usual one, is compared in place; any other goes through QString's
// Unicode case folding.
bool sameTarget(const std::string &target, const char *name)
{
    // The parameter is unsigned char on purpose: where plain char is signed, the bytes of a
    // non-ASCII letter are negative and would pass the test below 0x80.
    const auto isAscii = [](unsigned char c) { return c < 0x80; };
    if (!std::all_of(target.begin(), target.end(), isAscii))
        return QString::fromStdString(target).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    const std::string_view expected(name);
    // The sizes are compared first, because std::equal is given no end for the second range and
    // would read past it for a longer target. For example, "notify" has the six characters of
    // "NOTIFY", and 'n' - 'a' + 'A' gives 'N', so the two match.
    return target.size() == expected.size() &&
           std::equal(target.begin(), target.end(), expected.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? char(a - 'a' + 'A') : a) ==
                      (b >= 'a' && b <= 'z' ? char(b - 'a' + 'A') : b);
           });
}

// An absent text becomes a null QString, which prints and compares like an empty one, so callers
// need no check of their own.
QString qs(const Text &text)
{
    return text ? QString::fromStdString(*text) : QString();
}

void logTrackingOnly(SignalRController &, const TrackingReport &report)
{
    qCDebug(lcNet).noquote() << "Login tracking (no tracking client):" << report.action << "uid"
                             << report.uid;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lifetime

SignalRController *SignalRController::Create()
{
    return Create(storedDefaultOptions());
}

// The old controller is discarded before the new one exists, and liveController is set before
// startUp, so anything that runs from there finds the new controller through Instance().
SignalRController *SignalRController::Create(Options options)
{
    Discard();
    auto *controller = new SignalRController(std::move(options));
    liveController = controller;
    controller->startUp();
    return controller;
}

SignalRController *SignalRController::Instance()
{
    return liveController.data();
}

// Does nothing without a live controller. The pointer is cleared first, so Instance() no longer
// returns the old one although the object lives on until the event loop deletes it.
void SignalRController::Discard()
{
    SignalRController *old = liveController.data();
    if (!old)
        return;
    liveController = nullptr;
    // Its subscribers and hub reports go with it; the connection is closed rather than left to
    // lapse, so the server sees the user leave at once.
    if (old->_hub) {
        // The order matters: _hub is emptied and the signals are cut before stop(), so closing
        // can't call back into the old controller and start a retry. The connection is a child of
        // the controller and is destroyed with it at the latest.
        hub::HubConnection *connection = old->_hub.data();
        old->_hub = nullptr;
        connection->disconnect(old);
        connection->stop();
    }
    // It may be discarded from inside one of its own handlers (the entry screen made again while
    // a message is being delivered): destroy it once that is over.
    old->deleteLater();
}

// Applies to later calls of Create() without arguments; a controller that already exists keeps the
// copy it was made with.
void SignalRController::setDefaultOptions(Options options)
{
    storedDefaultOptions() = std::move(options);
}

const SignalRController::Options &SignalRController::defaultOptions()
{
    return storedDefaultOptions();
}

// The clock scope reads options_, not the moved-from parameter, so options_ must stay declared
// before clockScope_ in the class: members are initialized in the order of declaration.
SignalRController::SignalRController(Options options)
    : QObject(QCoreApplication::instance()), options_(std::move(options)),
      clockScope_(std::make_unique<platform::ClockScope>(options_.clock ? *options_.clock
                                                                        : platform::FrameClock::main()))
{
    // A filter on the application object sees the events of the windows and of the items inside
    // them, which is what eventFilter needs to tell the two apart.
    if (options_.watchInput && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

SignalRController::~SignalRController()
{
    // Members are destroyed after this body but before QObject clears its QPointers, so without
    // this Instance() could return a half-destroyed controller. After Discard the pointer is null
    // or names a successor, which must be left alone.
    if (liveController == this)
        liveController = nullptr;
}

void SignalRController::startUp()
{
    readAttributionData();
    const platform::AppSettings &settings = platform::AppSettings::instance();
    platform::InstallAttribution &attribution =
        options_.attribution ? *options_.attribution : platform::InstallAttribution::instance();
    attribution.configure(settings.attributionDevKey, kAppId, settings.attributionReceiver);
    attribution.start();
}

// Runs at start-up and again before each connection, so attribution that arrives late is still
// part of the next hub address.
void SignalRController::readAttributionData()
{
    platform::InstallAttribution &attribution =
        options_.attribution ? *options_.attribution : platform::InstallAttribution::instance();
    attributionCampaign = attribution.campaign();
    attributionChannel = attribution.channel();
}

// Here and in the getters below, an object given in the options takes the place of the shared
// instance. Code in this class should go through these getters, or it would bypass what the
// options supply.
platform::PreferenceStore &SignalRController::preferences() const
{
    return options_.preferences ? *options_.preferences : platform::PreferenceStore::instance();
}

platform::Device &SignalRController::device() const
{
    return options_.device ? *options_.device : platform::Device::instance();
}

GameStateManager &SignalRController::gameState() const
{
    return options_.gameState ? *options_.gameState : GameStateManager::Instance();
}

// Returns null when there is no scene host, no active scene, or a scene that is not active in the
// hierarchy. Popups need a screen as parent, so callers show none in that case.
scenes::IScene *SignalRController::activeScreen() const
{
    scenes::SceneHost *host = options_.sceneHost ? options_.sceneHost : scenes::SceneHost::instance();
    scenes::IScene *scene = host ? host->activeScene() : nullptr;
    return scene && scene->isActiveInHierarchy() ? scene : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Logins

void SignalRController::AnonLogin()
{
    qCDebug(lcNet) << "Anon login";
    openConnection(LoginForm::Anon, QString());
}

// Retries after an error and the "yes" to the reconnect question also come here, so they use the
// token stored at that moment, whichever form opened the lost connection.
void SignalRController::TokenLogin()
{
    qCDebug(lcNet) << "Token login";
    openConnection(LoginForm::Token, preferences().GetString(QLatin1String(kHubTokenKey)));
}

void SignalRController::PLXIDLogin(const QString &userHash)
{
    qCDebug(lcNet) << "PLXID login";
    openConnection(LoginForm::PlxId, userHash);
}

// A token made only of spaces counts as missing. For instance "  " is trimmed to an empty text and
// gives false.
bool SignalRController::HubTokenAvailable() const
{
    return !preferences().GetString(QLatin1String(kHubTokenKey)).trimmed().isEmpty();
}

// Once _hub is empty, requests are logged and dropped, and a late error of this connection can't
// trigger a retry, since it no longer matches _hub.
void SignalRController::CloseSocket()
{
    if (!_hub)
        return;
    hub::HubConnection *connection = _hub.data();
    _hub = nullptr;
    retire(connection);
}

// The campaign and source of the tracking report come from the preferences, unlike
// attributionCampaign and attributionChannel, which go into the hub address.
QString SignalRController::LinkCampaign() const
{
    return preferences().GetString(QLatin1String(kLinkCampaignKey));
}

QString SignalRController::LinkSource() const
{
    return preferences().GetString(QLatin1String(kLinkSourceKey));
}

void SignalRController::openConnection(LoginForm form, const QString &credential)
{
    // _hub is emptied before retire, because _hub_OnClosed deletes only a connection that is not
    // the current one. If stop() reported the close at once with _hub still set, the old
    // connection would not be deleted there.
    if (_hub) {
        hub::HubConnection *old = _hub.data();
        _hub = nullptr;
        retire(old);
    }
    readAttributionData();
    HubAddressParts parts;
    parts.hubUrl = options_.hubUrl.isEmpty() ? platform::AppSettings::instance().hubUrl : options_.hubUrl;
    parts.form = form;
    parts.credential = credential;
    parts.platform = device().platform();
    // Read at the moment of login, so a retry made after the game state changed carries the new
    // mark rather than the one of the first login.
    parts.reconnect = gameState().IsReconnect;
    parts.campaign = attributionCampaign;
    parts.channel = attributionChannel;
    lastAddress_ = buildHubAddress(parts);

    auto *connection =
        new hub::HubConnection(QUrl(lastAddress_, QUrl::StrictMode), options_.hubOptions, this);
    attach(connection);
    // Handlers are attached and _hub is set before start(), because a report that came during
    // start() would otherwise be lost or taken for one of a replaced connection.
    _hub = connection;
    connection->start();
}

void SignalRController::attach(hub::HubConnection *connection)
{
    // Connected and message reports of a replaced connection are dropped here. Errors and closes
    // pass through with their sender, since they must still be logged and the closed object
    // deleted.
    connect(connection, &hub::HubConnection::connected, this, [this, connection] {
        if (connection == _hub)
            _hub_OnConnected();
    });
    connect(connection, &hub::HubConnection::error, this,
            [this, connection](const QString &text) { _hub_OnError(connection, text); });
    connect(connection, &hub::HubConnection::closed, this, [this, connection] { _hub_OnClosed(connection); });
    connect(connection, &hub::HubConnection::messageReceived, this,
            [this, connection](const hub::HubMessage &m) {
                if (connection == _hub)
                    _hub_OnMessage(m);
            });
}

// Starts closing a connection the controller no longer uses; its reports still reach the
// handlers ("Aborted" while closed is ignored there), and it is destroyed once it has closed.
void SignalRController::retire(hub::HubConnection *connection)
{
    // A connection that closed while it was current was not deleted by _hub_OnClosed, and its
    // close report is already past, so it has to be deleted here. deleteLater is needed because
    // this can run inside a signal of that same connection, as when an error leads to TokenLogin.
    if (connection->state() == hub::HubConnection::State::Closed) {
        connection->deleteLater();
        return;
    }
    connection->stop();
}

// ---------------------------------------------------------------------------------------------
// Hub reports

void SignalRController::_hub_OnConnected()
{
    // A count above zero means that at least one attempt failed or the user agreed to reconnect,
    // so the success is worth a popup. A first login that succeeds at once shows nothing. The
    // reset must come after this test.
    if (reconnectTime > 0) {
        if (scenes::IScene *screen = activeScreen())
            Extension::ShowAskPopup(screen->popupParent(), AskPopupType::OK, kReconnectedText);
    }
    qCDebug(lcNet) << "SignalRCore Connected";
    reconnectTime = 0;
}

void SignalRController::_hub_OnError(hub::HubConnection *connection, const QString &text)
{
    qCCritical(lcNet).noquote() << "SignalRCore Error: " + text;
    qCCritical(lcNet).noquote()
        << QStringLiteral("SignalRCore Error: State : %1").arg(connection->stateName());
    if (text.contains(QLatin1String("Aborted")) && connection->state() == hub::HubConnection::State::Closed)
        return;
    // A connection replaced or closed by the client itself has no say in the retry policy.
    if (connection != _hub)
        return;
    // Errors 1, 2 and 3 in a row each start a token login, and the fourth asks the user. A
    // successful connect sets the count back to 0. TokenLogin retires the connection that is
    // reporting, so it must not be used after that call.
    ++reconnectTime;
    if (reconnectTime <= 3) {
        qCCritical(lcNet).noquote() << "reconnectTime : " + QString::number(reconnectTime);
        TokenLogin();
        return;
    }
    showReconnectQuestion();
}

void SignalRController::showReconnectQuestion()
{
    scenes::IScene *screen = activeScreen();
    if (!screen)
        return;
    // The popup can outlive the controller, for example when the entry screen makes a new one, so
    // its answers hold a QPointer and do nothing once the controller is gone.
    QPointer<SignalRController> self(this);
    Extension::ShowAskPopup(
        screen->popupParent(), AskPopupType::YES_NO, kReconnectQuestion, {},
        [self] {
            if (!self)
                return;
            qCCritical(lcNet) << "Reconnect lai";
            // Starting at 1 rather than 0 leaves two automatic retries: the next errors count 2
            // and 3, and the one after makes 4 and asks again. It also makes a successful connect
            // show the reconnected popup.
            self->reconnectTime = 1;
            self->TokenLogin();
        },
        [self] {
            if (!self)
                return;
            qCCritical(lcNet) << "Quit App";
            self->device().quit();
        });
}

void SignalRController::_hub_OnClosed(hub::HubConnection *connection)
{
    qCDebug(lcNet) << "SignalRCore Closed";
    // The current connection is kept after it closes, so _hub may point to a closed one; the next
    // openConnection or CloseSocket then disposes of it through retire.
    if (connection != _hub)
        connection->deleteLater();
}

void SignalRController::_hub_OnMessage(const hub::HubMessage &message)
{
    qCDebug(lcNet).noquote() << "SignalRCore Message: " + QString::fromStdString(hub::summary(message));
    // Only invocations carry a target and a server message; the other hub record types end here.
    if (message.type != hub::Invocation)
        return;
    const bool isNotify = sameTarget(message.target, kNotifyTarget);
    const bool isResponse = sameTarget(message.target, kResponseTarget);
    if (!isNotify && !isResponse)
        return;
    // Only the first argument is used. A message without arguments leaves this empty and is
    // dropped below, just like an unreadable one.
    std::optional<ServerMessage> read;
    // The argument was parsed with the hub record: it is read from there, not parsed again.
    if (message.argumentValues && !message.arguments.empty())
        read = readServerMessage(*message.argumentValues);
    else if (!message.arguments.empty())
        read = readServerMessage(message.arguments.front());
    if (!read) {
        // The reader's reason may quote a value of the message; only say that it was dropped.
        qCCritical(lcNet).noquote() << QString::fromStdString(message.target) +
                                           ": dropped a message that is not a ServerMessage";
        return;
    }
    // A local copy, so the message stays valid for all handlers even if one of them destroys the
    // controller.
    const ServerMessage serverMessage = std::move(*read);
    QPointer<SignalRController> self(this);
    if (isNotify) {
        qCDebug(lcNet).noquote() << "NOTIFY " + qs(serverMessage.OperationCode);
        OnServerNotify.raise(serverMessage);
        // A subscriber may have destroyed or replaced this controller during raise. The first test
        // guards the access to members; the second keeps a discarded controller, which still
        // exists until the event loop runs, from storing a token or loading a scene.
        if (self && self == liveController &&
            serverMessage.OperationCode == OperationCode::NOTIFY_RETURN_TOKEN)
            onLoginAnswer(serverMessage);
        return;
    }
    // The maintenance popup comes in addition to the normal delivery: subscribers still get the
    // response, so a screen waiting for it can end its wait.
    if (serverMessage.ErrorCode == ResultCode::MAINTENANCE)
        showMaintenancePopup(kMaintenanceText);
    qCDebug(lcNet).noquote() << "RESPONSE " + qs(serverMessage.OperationCode) + " " +
                                    qs(serverMessage.ErrorCode);
    // Must stay the last step, because a handler may destroy the controller and no check follows.
    OnServerResponse.raise(serverMessage);
}

void SignalRController::showMaintenancePopup(const QString &text)
{
    scenes::IScene *screen = activeScreen();
    if (!screen)
        return;
    QPointer<SignalRController> self(this);
    Extension::ShowAskPopup(screen->popupParent(), AskPopupType::OK, text, [self] {
        if (self)
            self->device().quit();
    });
}

// Runs after the NOTIFY subscribers, so a subscriber to this same message still sees the previous
// User and lists. An answer without a user changes nothing, not even the stored token.
void SignalRController::onLoginAnswer(const ServerMessage &message)
{
    std::optional<ReturnTokenData> data = readPayload<ReturnTokenData>(message);
    if (!data || !data->User) {
        qCCritical(lcNet) << "NOTIFY_RETURN_TOKEN: dropped a login answer without a readable user record";
        return;
    }
    platform::PreferenceStore &store = preferences();
    // An answer without a token overwrites the stored one with an empty text, after which
    // HubTokenAvailable returns false.
    store.SetString(QLatin1String(kHubTokenKey), qs(data->Token));
    store.Save();

    User = *data->User;

    TrackingReport report;
    report.app = QStringLiteral("PAVONEX");
    report.action = QStringLiteral("LOGIN");
    report.uid = QString::number(User.Id);
    report.revenue = 0;
    report.did = device().uniqueIdentifier();
    report.campaign = LinkCampaign();
    report.source = LinkSource();
    // The tracker is called when User is already new but the news, items, stats and configuration
    // below are still those from before, so it should rely on the report and User alone.
    if (options_.loginTracker)
        options_.loginTracker(*this, report);
    else
        logTrackingOnly(*this, report);

    // Parts missing from the answer are reset to empty values, so nothing of an earlier user
    // remains. The configuration is the exception: without a new one the last is kept, and its
    // maintenance flag still counts below.
    DomainNews = data->News.value_or(std::vector<net::DomainNews>{});
    DomainSystemNews = data->SystemNews.value_or(std::vector<net::DomainSystemNews>{});
    Items = data->Items.value_or(std::vector<net::DomainUserItem>{});
    UserStat = data->Stats.value_or(net::DomainUserStat{});
    OtherUser = data->OtherInfo.value_or(net::OtherUserInfo{});
    if (data->Config)
        ClientConfig = *data->Config;

    if (ClientConfig.isMaintenance) {
        showMaintenancePopup(qs(ClientConfig.MaintenanceMessage));
        return;
    }
    scenes::SceneHost *host = options_.sceneHost ? options_.sceneHost : scenes::SceneHost::instance();
    if (User.Status == PlayerStatus::Playing) {
        GameStateManager &state = gameState();
        // The game state is filled before the scene is loaded, so the match screen finds it ready.
        // Without a current match MatchInfo becomes empty, while GameType and TimeType keep their
        // earlier values.
        state.IsResume = true;
        state.MatchInfo = data->CurrentMatch;
        if (data->CurrentMatch) {
            state.GameType = data->CurrentMatch->GameType;
            state.TimeType = data->CurrentMatch->TimeType;
        }
        if (host)
            host->load(QStringLiteral("PlayChessScene"));
        return;
    }
    if (host)
        host->load(QStringLiteral("HomeScene"));
}

// ---------------------------------------------------------------------------------------------
// Requests

void SignalRController::send(const ClientRequest &request, bool connectedOnly)
{
    // Nothing is queued: without a connection the request is dropped with a log line, and the
    // caller is not told.
    if (!_hub) {
        qCDebug(lcNet).noquote() << "No hub connection: " + qs(request.OperationCode) + " not sent";
        return;
    }
    // With connectedOnly the request is also dropped while the connection is still being made or
    // is closing; otherwise the hub client decides what becomes of it.
    if (connectedOnly && _hub->state() != hub::HubConnection::State::Connected) {
        qCDebug(lcNet) << "Hub is not connected";
        return;
    }
    // The view passed to invoke points into this local string, which lives until send returns. The
    // operation code is copied into the callback instead, because the result can come after the
    // request is gone.
    const std::string envelope = writeRecord(request);
    // The completion carries nothing the client uses (the answer comes as a "RESPONSE"); a
    // request the hub client could not deliver is only logged.
    _hub->invoke(kHubMethod, {std::string_view(envelope)},
                 [code = qs(request.OperationCode)](const hub::InvocationResult &result) {
                     if (!result.ok())
                         qCDebug(lcNet).noquote()
                             << "ClientRequest " + code + " not delivered: " + *result.error;
                 });
}

// Starting and stopping a search go out only while the hub is connected, so a request can't take
// effect after the connection comes back, when the player may have moved on.
void SignalRController::StartMatchmaking(const FindGameRequestData &data)
{
    send(makeRequest(OperationCode::FIND_GAME, data), true);
}

void SignalRController::StopMatchmaking()
{
    send(makeRequest(OperationCode::STOP_FIND_GAME), true);
}

void SignalRController::WatchMatch(const IntegerMessageData &matchId)
{
    send(OperationCode::WATCH_MATCH, matchId);
}

void SignalRController::StopWatchMatch()
{
    send(makeRequest(OperationCode::STOP_WATCH_MATCH));
}

void SignalRController::GetValidMoves(const BoardPosition &position)
{
    send(OperationCode::GET_VALID_MOVES, position);
}

void SignalRController::MoveChess(const ChessMoveRequestData &move)
{
    // The request is built by hand here so that the log shows the exact data that is sent.
    ClientRequest request = makeRequest(OperationCode::CHESS_MOVE, move);
    qCDebug(lcNet).noquote() << "MoveChess: " + qs(request.Data);
    send(request);
}

void SignalRController::Surrender()
{
    send(makeRequest(OperationCode::SURRENDER));
}

void SignalRController::AskForDraw()
{
    send(makeRequest(OperationCode::ASK_FOR_DRAW));
}

void SignalRController::AnswerDraw(const AnswerForDrawRequestData &answer)
{
    send(OperationCode::ANSWER_DRAW, answer);
}

void SignalRController::GetImportantGames()
{
    send(makeRequest(OperationCode::GET_IMPORTANT_GAMES));
}

void SignalRController::PlayWheel(const IntegerMessageData &wheelMode)
{
    send(OperationCode::PLAY_WHEEL, wheelMode);
}

void SignalRController::ClaimRelief()
{
    send(makeRequest(OperationCode::CLAIM_RELIEF));
}

void SignalRController::ListMissions()
{
    send(makeRequest(OperationCode::LIST_MISSIONS));
}

void SignalRController::ClaimMission(const IntegerMessageData &missionId)
{
    send(OperationCode::CLAIM_MISSION, missionId);
}

void SignalRController::RequestRematch(const RematchRequestData &data)
{
    send(OperationCode::REQUEST_REMATCH, data);
}

void SignalRController::AnswerRematch(const AnswerRematchData &data)
{
    send(OperationCode::ANSWER_REMATCH, data);
}

void SignalRController::CancelRematch(const RematchRequestData &data)
{
    send(OperationCode::CANCEL_REMATCH, data);
}

void SignalRController::ListLevels()
{
    send(makeRequest(OperationCode::LEVEL_LIST));
}

void SignalRController::StartLevel(const IntegerMessageData &number)
{
    send(OperationCode::LEVEL_START, number);
}

void SignalRController::RetryLevel()
{
    send(makeRequest(OperationCode::LEVEL_RETRY));
}

void SignalRController::LevelHint(const IntegerMessageData &number)
{
    send(OperationCode::LEVEL_HINT, number);
}

void SignalRController::ListFriend()
{
    send(makeRequest(OperationCode::LIST_FRIENDS));
}

void SignalRController::SearchFriend(const StringMessageData &searchText)
{
    send(OperationCode::SEARCH_USER, searchText);
}

void SignalRController::RemoveFriend()
{
    send(makeRequest(OperationCode::REMOVE_FRIEND));
}

void SignalRController::AddFriend(const AddFriendRequestData &data)
{
    send(OperationCode::ADD_FRIEND, data);
}

void SignalRController::AcceptFriend(const AcceptFriendData &data)
{
    send(OperationCode::ACCEPT_FRIEND, data);
}

void SignalRController::GetLeaderboard(const GetListMessageData &data)
{
    send(OperationCode::GET_LEADERBOARD, data);
}

void SignalRController::GetUserInfo(const IntegerMessageData &userId)
{
    send(OperationCode::GET_USER_PROFILE, userId);
}

void SignalRController::GetIAPIOS(const IosIapData &data)
{
    send(OperationCode::IAP_IOS, data);
}

void SignalRController::SendEmojiAndMessage(const IntegerMessageData &index)
{
    send(OperationCode::SEND_EMOJI, index);
}

void SignalRController::RequestFriendlyMatch(const RequestMatchData &data)
{
    send(OperationCode::REQUEST_FRIENDLY_MATCH, data);
}

void SignalRController::AcceptFriendlyMatch(const AcceptFriendlyMatchData &data)
{
    send(OperationCode::ACCEPT_FRIENDLY_MATCH, data);
}

// The counter name is fixed here, so each call reports the same banner and the caller has nothing
// to choose.
void SignalRController::SendDailyCounter()
{
    send(OperationCode::DAILY_COUNTER, StringMessageData(std::string("BANNER_NEWS")));
}

void SignalRController::LinkPlexonID(const StringMessageData &identityHash)
{
    send(OperationCode::LINK_PLX_ID, identityHash);
}

void SignalRController::ChangeAvatar(const IntegerMessageData &avatarIndex)
{
    send(OperationCode::CHANGE_AVATAR, avatarIndex);
}

// toStdString converts to UTF-8, so Vietnamese letters survive: "ầ" becomes three bytes. The name
// is passed on as given, neither trimmed nor checked for being empty.
void SignalRController::ChangeName(const QString &name)
{
    send(OperationCode::CHANGE_NAME, StringMessageData(name.toStdString()));
}

void SignalRController::XpointExchange(const XpointExchangeData &data)
{
    qCDebug(lcNet).noquote() << "XpointExchange : " + QString::number(data.ProductIdx);
    send(OperationCode::XPOINT_EXCHANGE2, data);
}

void SignalRController::RentItem(const IntegerMessageData &position)
{
    qCCritical(lcNet).noquote() << "RentItem : " + QString::number(position.Value);
    send(OperationCode::RENT_ITEM, position);
}

void SignalRController::SelectBoardTheme(const IntegerMessageData &themeId)
{
    qCCritical(lcNet).noquote() << "SelectBoardTheme : " + QString::number(themeId.Value);
    send(OperationCode::SELECT_BOARD_THEME, themeId);
}

void SignalRController::ExchangeGemToGold(const IntegerMessageData &data)
{
    qCCritical(lcNet).noquote() << "ExchangeGemToGold : " + QString::number(data.Value);
    send(OperationCode::EXCHANGE_GEM_TO_GOLD, data);
}

// ---------------------------------------------------------------------------------------------
// Debug-console gesture

void SignalRController::CheckDebugConsoleGesture(double dt, bool pressed)
{
    // Each press renews the time allowed until the next one. The console starts on the press that
    // brings the count to TAP_MAX: if that were 5, the fifth press makes 5 > 4. The count then
    // returns to 0, so a further start needs a full new series.
    if (pressed) {
        ++tappingLeftCount;
        tapingTime = TAPPING_TIME;
        if (tappingLeftCount > TAP_MAX - 1) {
            tappingLeftCount = 0;
            qCCritical(lcNet) << "Debug console started by the tap gesture";
            platform::DebugConsole::instance().start();
        }
    }
    // The frame's time is taken off even on the frame of a press, so a single frame as long as
    // TAPPING_TIME ends the series at once.
    tapingTime -= float(dt);
    if (tapingTime <= 0)
        tappingLeftCount = 0;
}

// Cancels the press the window has just noted and also the whole series so far, so quick play on
// the board can't add up to the gesture. The frame callback then finds a count of 0 and removes
// itself.
void SignalRController::PlayAreaPressed()
{
    pressPending_ = false;
    tappingLeftCount = 0;
}

// A press is counted once, where it reaches the window: the window hands the same event on to
// its items, and a touch also arrives as a mouse press made from it. The window sees it first; an
// item of the play area that then takes it takes it back out of the count.
bool SignalRController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin)
        return QObject::eventFilter(watched, event);
    // The window's turn comes first and sets pressPending_; the item's turn follows in the same
    // delivery, before the next frame, so PlayAreaPressed can still withdraw the press.
    if (!watched->isWindowType()) {
        if (watched->property(kPlayAreaProperty).toBool())
            PlayAreaPressed();
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const bool fromTouch = mouse->pointingDevice() &&
                               mouse->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
        if (mouse->button() == Qt::LeftButton && !fromTouch)
            pressSeen();
    } else {
        pressSeen();
    }
    // The base class returns false, so the filter only watches and the event goes on to its
    // receiver.
    return QObject::eventFilter(watched, event);
}

// The check runs on every frame while a count is running, and on the frame after a press; in
// between the clock may sleep.
void SignalRController::pressSeen()
{
    // A flag rather than a counter: several presses between two frames count as one.
    pressPending_ = true;
    if (gestureFrame_)
        return;
    // A gestureFrame_ of 0 means that no callback is registered, so it must be set back to 0
    // whenever the callback is removed, or later presses would never be counted.
    gestureFrame_ = clockScope_->addFrameCallback([this](double dt) {
        // The flag is taken and cleared before the check, so a press arriving while the check runs
        // is kept for the next frame, and the test below then leaves the callback in place.
        const bool pressed = std::exchange(pressPending_, false);
        CheckDebugConsoleGesture(dt, pressed);
        if (tappingLeftCount == 0 && !pressPending_) {
            clockScope_->removeFrameCallback(gestureFrame_);
            gestureFrame_ = 0;
        }
    });
}

} // namespace pavonex::net
