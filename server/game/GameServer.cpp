/*
 * Starts and stops the game server and ties the hub's connections to user accounts. start() opens
 * the database and stores, adds HTTP routes and request handling, installs the modules and then
 * listens. From then on a new connection goes through logIn, which yields a user and a fresh
 * token, is attached as that user's live session and gets the login answer, while requests go to
 * the dispatcher. The session table is the link between the two halves: pushes look up a user's
 * connection there, and the live status comes from it. A periodic sweep trims stored data and the
 * per-address buckets that limit new guests and storage-writing HTTP requests.
 */
#include "server/game/GameServer.h"

#include "net/OperationCode.h"
#include "server/game/BannerPictures.h"
#include "server/game/CoreRequests.h"
#include "server/game/CoreSchema.h"
#include "server/game/FeatureModules.h"
#include "server/game/GameControl.h"
#include "server/game/LoginQuery.h"
#include "server/game/ServerLog.h"
#include "server/game/StorageRetention.h"
#include "server/game/Tokens.h"
#include "server/hub/ControlSurface.h"

#include <QDir>
#include <QFile>

namespace pavonex::server {

// What logIn hands to onConnectionEstablished. It is filled inside the database transaction, so a
// refusal for too many guests travels out as a flag and the connection is closed after the
// transaction has ended.
struct GameServer::LoginOutcome
{
    // 0 means no account has been found or made yet; logIn tests for it to decide whether a guest
    // is due.
    std::int64_t userId = 0;
    bool created = false;
    bool overStorageLimit = false; // a new guest was due, and its address has made too many
    // The plain token for the client; the user store is given its digest instead.
    QString token;
};

// The hub is built from m_options.hub because options has already been moved from; this relies on
// m_options being declared before m_hub. Both handlers are connected here, before start() can let
// a connection in.
GameServer::GameServer(Options options)
    : m_options(std::move(options)), m_hub(m_options.hub), m_dispatcher(*this)
{
    m_hubConnections[0] = QObject::connect(&m_hub, &HubServer::connectionEstablished, &m_hub,
                                           [this](const QString &connectionId, const QueryItems &loginQuery) {
                                               onConnectionEstablished(connectionId, loginQuery);
                                           });
    QObject::connect(
        &m_hub, &HubServer::connectionClosed, &m_hub,
        [this](const QString &connectionId, bool, const QString &) { onConnectionClosed(connectionId); });
}

GameServer::~GameServer()
{
    stop();
    // The hub outlives the stores it reports into.
    for (const QMetaObject::Connection &connection : m_hubConnections)
        QObject::disconnect(connection);
}

// Converts a supplied clock's time to UTC too, so the times stored and compared here share one
// zone whatever the clock returns.
QDateTime GameServer::now() const
{
    return m_options.clock ? m_options.clock().toUTC() : QDateTime::currentDateTimeUtc();
}

// Opens the database and builds the stores on it. The schema is migrated before a store is made,
// and a DatabaseError from any step becomes m_errorString and a false result.
bool GameServer::openStore()
{
    // A folder made here is the owner's only; one given that exists keeps its mode.
    const bool made = !QDir(m_options.dataDir).exists();
    // Permissions are set only on a folder that was absent before mkpath, which is why its
    // existence is read first; afterwards a new folder and an old one would look alike.
    if (!QDir().mkpath(m_options.dataDir) ||
        (made && !QFile::setPermissions(m_options.dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner))) {
        m_errorString = QStringLiteral("cannot create the data folder %1").arg(m_options.dataDir);
        return false;
    }
    try {
        m_db = std::make_unique<Database>(QDir(m_options.dataDir).filePath(QStringLiteral("pavonex.sqlite")),
                                          m_options.walLimitBytes);
        migrateCoreSchema(*m_db);
        m_users = std::make_unique<UserStore>(*m_db, m_options.newUserGold);
        m_content = std::make_unique<ContentStore>(*m_db);
        m_activity = std::make_unique<ActivityLog>(*m_db);
        m_switches = std::make_unique<ServerSwitches>(*m_db);
        // The hub is not listening yet, so nobody can be connected: an online status left in the
        // database by an earlier run is stale.
        m_users->markEveryoneOffline();
    } catch (const DatabaseError &e) {
        m_errorString = QStringLiteral("database: %1").arg(QString::fromUtf8(e.what()));
        m_db.reset();
        return false;
    }
    return true;
}

// Listening comes last, so that the first login already finds the stores, handlers and modules in
// place. A second call after success returns true without adding the handlers again.
bool GameServer::start()
{
    if (m_started)
        return true;
    if (m_options.dataDir.isEmpty()) {
        m_errorString = QStringLiteral("no data folder given");
        return false;
    }
    if (!openStore())
        return false;
    const QString bannerFolder = QDir(m_options.dataDir).filePath(QStringLiteral("banners"));
    if (!ensureSeededBanners(bannerFolder)) {
        m_errorString = QStringLiteral("cannot write the banner pictures in %1").arg(bannerFolder);
        return false;
    }
    // Added ahead of the other HTTP handlers so that a storage-writing request is counted before a
    // route serves it. Returning nullopt passes the request on; an address with an empty bucket
    // gets 429 here.
    m_hub.addHttpHandler([this](const HttpRequest &request) -> std::optional<HttpReply> {
        if (!writesStorage(request) || takeStorageWrite(request.peer))
            return std::nullopt;
        return jsonError(QStringLiteral("Too many requests from this address"), 429);
    });
    m_hub.addHttpHandler(bannerRoute(bannerFolder));
    if (m_options.control) {
        // The game's routes first: the hub's own answer every other path under /control/.
        m_hub.addHttpHandler(gameControlRoutes(*this));
        m_hub.addHttpHandler(controlSurface(m_hub));
    }
    m_hub.setRequestHandler([this](const QString &connectionId, const std::string &argumentJson,
                                   HubServer::Completion completion) {
        m_dispatcher.dispatch(connectionId, argumentJson, std::move(completion));
    });
    // Both callbacks look up m_db when they run, so they work on the database that is open at that
    // time.
    m_hub.setRequestBatch([this] { m_db->beginBatch(); }, [this] { return m_db->commitBatch(); });
    registerCoreRequests(*this);
    try {
        // The built-in modules are appended after those given to addModule before the start, and
        // installation follows that order. Login hooks and user events registered during install
        // therefore run in it too.
        if (m_options.featureModules)
            for (auto &module : featureModules(m_options.levelsFile))
                m_modules.push_back(std::move(module));
        for (auto &module : m_modules)
            installModule(*module);
    } catch (const DatabaseError &e) {
        m_errorString = QStringLiteral("database: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }
    // Set before the hub listens, and taken back if listening fails, so that the flag is already
    // true when the first connection can arrive.
    m_started = true;
    if (!m_hub.start(m_options.host, m_options.port)) {
        m_errorString = m_hub.errorString();
        m_started = false;
        return false;
    }
    qCDebug(lcServer).noquote() << "game server at" << hubUrl() << "with data in" << m_options.dataDir;
    m_retentionTimer = std::make_unique<QTimer>();
    QObject::connect(m_retentionTimer.get(), &QTimer::timeout, [this] { sweepStorage(); });
    m_retentionTimer->start(m_options.retentionSweep);
    // The first sweep runs at once; the timer alone would wait a whole retentionSweep, one hour by
    // default.
    sweepStorage();
    return true;
}

// Modules save their state first, while the hub, the sessions and the database are all still
// there. The timer goes before the hub, so no further timed sweep starts. The database object
// stays open here.
void GameServer::stop()
{
    // Whatever way the server stops, the running matches go on at the next start where they stood.
    if (m_started && m_db)
        for (auto &module : m_modules)
            module->stopping();
    m_retentionTimer.reset();
    m_hub.stop();
}

// Clients are told to come back before the modules save. The write-ahead log is truncated last, so
// that what the modules wrote while stopping is covered as well.
void GameServer::beginStop()
{
    qCInfo(lcServer) << "stopping:" << m_hub.connectionCount() << "connections told to come back";
    m_hub.closeAllForRestart();
    if (!m_started)
        return;
    for (auto &module : m_modules)
        module->stopping();
    m_db->truncateLog();
}

// Asks the hub and not the options, because an option of 0 lets the system pick the port.
quint16 GameServer::port() const
{
    return m_hub.port();
}

QString GameServer::hubUrl() const
{
    return m_hub.hubUrl();
}

// A configured public base wins. Otherwise the address is built from the hub's host and port, with
// loopback in place of an any-address, which a client could not connect to.
QString GameServer::baseUrl() const
{
    if (!m_options.publicBaseUrl.isEmpty())
        return m_options.publicBaseUrl;
    QHostAddress host = m_hub.host();
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHost;
    QString hostText = host.toString();
    // An IPv6 address contains colons itself, so it needs brackets to keep the port apart.
    if (host.protocol() == QAbstractSocket::IPv6Protocol)
        hostText = QLatin1Char('[') + hostText + QLatin1Char(']');
    return QStringLiteral("http://%1:%2").arg(hostText).arg(m_hub.port());
}

// The module is stored before it is installed, so the server already owns it when install
// registers callbacks that point back to it.
void GameServer::addModule(std::unique_ptr<GameModule> module)
{
    m_modules.push_back(std::move(module));
    if (m_started)
        installModule(*m_modules.back());
}

void GameServer::installModule(GameModule &module)
{
    module.install(*this);
}

// Hooks run in the order they were added, each seeing what the earlier ones put into the answer.
void GameServer::addLoginAnswerHook(LoginAnswerHook hook)
{
    m_loginHooks.push_back(std::move(hook));
}

// ---------------------------------------------------------------------------------------------
// Logins

std::optional<GameServer::LoginOutcome> GameServer::logIn(const QString &connectionId,
                                                          const QueryItems &loginQuery)
{
    auto login = readLoginQuery(loginQuery);
    if (!login) {
        qCWarning(lcServer) << "connection" << connectionId << "refused: no login form";
        m_hub.closeConnection(connectionId, QStringLiteral("No login"));
        return std::nullopt;
    }
    if (!login->versionSupported) {
        qCWarning(lcServer).noquote() << "connection" << connectionId << "refused: client version"
                                      << login->facts.version.value_or(QStringLiteral("(none)"));
        m_hub.closeConnection(connectionId, QStringLiteral("Unsupported client version"));
        return std::nullopt;
    }
    // Runs before the transaction, so a refused hash neither looks up nor creates an account. A
    // blank hash skips the check because it leads to a guest account, not to a linked one.
    if (login->form == LoginForm::IdentityHash && !login->credential.trimmed().isEmpty() && m_identityCheck &&
        !m_identityCheck(login->credential)) {
        qCWarning(lcServer) << "connection" << connectionId << "refused: identity not accepted";
        m_hub.closeConnection(connectionId, QStringLiteral("Identity not accepted"));
        return std::nullopt;
    }
    QHostAddress peer;
    if (const auto info = m_hub.connection(connectionId)) {
        peer = info->peer;
        login->facts.peer = info->peer.toString();
    }

    const QDateTime when = now();
    try {
        // Account, token and journal entry are written in one transaction, so a failed login does
        // not leave an account whose token the client never received. Connections are closed
        // outside it.
        const LoginOutcome outcome = m_db->transaction([&] {
            LoginOutcome outcome;
            // Remembers which of the user's stored tokens the client came with, for rotateToken.
            // It stays empty for guest and identity logins, which present none.
            std::optional<UserStore::TokenMatch> presented;
            const bool blank = login->credential.trimmed().isEmpty();
            if (login->form == LoginForm::HubToken && !blank) {
                if (const auto owner = m_users->findByToken(secretDigest(login->credential))) {
                    outcome.userId = owner->userId;
                    presented = owner->match;
                } else {
                    qCWarning(lcServer)
                        << "connection" << connectionId << "came with an unknown hub token: a new guest";
                }
            } else if (login->form == LoginForm::IdentityHash && !blank) {
                const QString digest = secretDigest(login->credential);
                if (const auto linked = m_users->findByIdentity(digest)) {
                    outcome.userId = *linked;
                } else {
                    outcome.userId = m_users->createLinked(digest, when);
                    outcome.created = true;
                    // Listeners get the hash itself, not the digest used for the lookup, and run
                    // before the token is made. A DatabaseError thrown by one fails the whole
                    // login.
                    for (const LinkedAccountEvent &event : m_linkedAccountEvents)
                        event(outcome.userId, login->credential);
                }
            }
            // Reached by the guest form, a blank credential and an unknown hub token alike. An
            // identity login always has an id by now, so it takes nothing from the address's
            // bucket.
            if (outcome.userId == 0) {
                if (login->form != LoginForm::Guest && blank)
                    qCWarning(lcServer) << "connection" << connectionId << "came with an empty"
                                        << login->facts.form << "login: a new guest";
                // With the default burst of 200, an address that has used up its bucket is refused
                // here, before an account, token or journal entry is written.
                if (!takeStorageWrite(peer)) {
                    outcome.overStorageLimit = true;
                    return outcome;
                }
                outcome.userId = m_users->createGuest(when);
                outcome.created = true;
            }
            outcome.token = newSecretToken();
            m_users->rotateToken(outcome.userId, secretDigest(outcome.token), presented, when);
            m_activity->recordLogin(outcome.userId, login->facts, when);
            return outcome;
        });
        if (outcome.overStorageLimit) {
            qCWarning(lcServer) << "connection" << connectionId << "refused: too many new guests from"
                                << peer.toString();
            m_hub.closeConnection(connectionId, QStringLiteral("Too many new accounts"));
            return std::nullopt;
        }
        return outcome;
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "login on" << connectionId << "failed:" << e.what();
        m_hub.closeConnection(connectionId, QStringLiteral("Login failed"));
        return std::nullopt;
    }
}

// Finishes a login: attach the session, retire an older connection, store the status, send the
// answer, then tell the modules. The session must be attached before loginAnswer runs, since the
// answer takes the user's status and current match from it.
void GameServer::onConnectionEstablished(const QString &connectionId, const QueryItems &loginQuery)
{
    const auto outcome = logIn(connectionId, loginQuery);
    if (!outcome)
        return;
    const std::int64_t userId = outcome->userId;
    std::optional<net::DomainMatch> running;
    if (m_matchDirectory)
        running = m_matchDirectory->runningMatch(userId);
    const net::PlayerStatus status = running ? net::PlayerStatus::Playing : net::PlayerStatus::Waiting;

    // attach makes this connection the live one and returns the one it replaced. When the older
    // connection closes later, its id no longer belongs to a session, so the user is not marked
    // offline.
    if (const auto older = m_sessions.attach(userId, connectionId, status, now())) {
        qCDebug(lcServer) << "user" << userId << "logged in again: closing connection" << *older;
        net::ServerMessage notice;
        notice.OperationCode = std::string(net::OperationCode::NOTIFY_LOGIN_OTHER);
        m_hub.sendNotify(*older, net::writeRecord(notice));
        m_hub.closeConnection(*older);
    }
    net::ReturnTokenData answer;
    try {
        m_users->setStatus(userId, status);
        answer = loginAnswer(userId);
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "login answer for user" << userId << "failed:" << e.what();
        // Detached before closing, so that onConnectionClosed finds no user and does not run the
        // disconnect events for someone whose connect events never ran.
        m_sessions.detach(connectionId);
        m_hub.closeConnection(connectionId, QStringLiteral("Login failed"));
        return;
    }
    // loginAnswer cannot know these two values, as it also serves callers outside a login; they
    // come from the outcome.
    if (answer.User)
        answer.User->NewUser = outcome->created;
    answer.Token = outcome->token.toStdString();

    net::ServerMessage message;
    message.OperationCode = std::string(net::OperationCode::NOTIFY_RETURN_TOKEN);
    // The answer is serialised first and carried as a string in Data, so the client parses twice:
    // the message, then its Data.
    message.Data = net::writeRecord(answer);
    m_hub.sendNotify(connectionId, net::writeRecord(message));
    qCDebug(lcServer) << "user" << userId << "logged in on" << connectionId
                      << (outcome->created ? "(new)" : "");
    // Runs after the answer is handed to the hub, so anything a module pushes from its event
    // follows the login answer.
    for (const UserEvent &event : m_connectedEvents)
        event(userId);
}

// Builds the answer from the stores and the live session. Without a session in the Playing state
// there is no CurrentMatch, even if the directory knows a running one.
net::ReturnTokenData GameServer::loginAnswer(std::int64_t userId)
{
    const QDateTime when = now();
    net::ReturnTokenData answer;
    answer.User = userRecord(userId);
    answer.News = m_content->news(baseUrl() + QStringLiteral("/banners"));
    answer.SystemNews = m_content->systemNews();
    answer.Items = m_users->activeItems(userId, when);
    if (m_matchDirectory && m_sessions.status(userId) == net::PlayerStatus::Playing)
        answer.CurrentMatch = m_matchDirectory->runningMatch(userId);
    answer.Config = m_switches->config();
    // IsGuest differs per user, so it is set on the answer's own config after the shared one has
    // been assigned.
    answer.Config->IsGuest = !m_users->isLinked(userId);
    answer.Stats = m_users->stats(userId);
    answer.OtherInfo = m_users->rankings(userId);
    // Last, so that hooks see the complete answer and can add to or replace parts of it.
    for (const LoginAnswerHook &hook : m_loginHooks)
        hook(userId, answer);
    return answer;
}

// The dispatcher forgets every closed connection, also one that never logged in or was replaced.
// The rest is for a connection that was still a user's live one.
void GameServer::onConnectionClosed(const QString &connectionId)
{
    m_dispatcher.forget(connectionId);
    const auto userId = m_sessions.detach(connectionId);
    if (!userId)
        return;
    // A failed write is logged and goes no further: the session is already gone, and the modules
    // must still hear that the user left.
    try {
        m_users->setStatus(*userId, net::PlayerStatus::Offline);
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "status of user" << *userId << "not stored:" << e.what();
    }
    qCDebug(lcServer) << "user" << *userId << "disconnected";
    for (const UserEvent &event : m_disconnectedEvents)
        event(*userId);
}

// ---------------------------------------------------------------------------------------------
// Messages to users

namespace {

// Builds the envelope shared by pushes and responses. Pushes pass no error code and leave
// ErrorCode unset; responses pass one.
std::string serverMessage(std::string_view operationCode, std::optional<std::string> dataJson,
                          std::optional<std::string_view> errorCode)
{
    net::ServerMessage message;
    message.OperationCode = std::string(operationCode);
    message.Data = std::move(dataJson);
    if (errorCode)
        message.ErrorCode = std::string(*errorCode);
    return net::writeRecord(message);
}

} // namespace

// Nothing is queued for an absent user: without a live connection the message is dropped and the
// result is false.
bool GameServer::notifyUser(std::int64_t userId, std::string_view operationCode,
                            std::optional<std::string> dataJson)
{
    const auto connectionId = m_sessions.connectionOf(userId);
    return connectionId &&
           m_hub.sendNotify(*connectionId, serverMessage(operationCode, std::move(dataJson), std::nullopt));
}

bool GameServer::respondToUser(std::int64_t userId, std::string_view operationCode,
                               std::string_view errorCode, std::optional<std::string> dataJson)
{
    const auto connectionId = m_sessions.connectionOf(userId);
    return connectionId && respondToConnection(*connectionId, operationCode, errorCode, std::move(dataJson));
}

bool GameServer::respondToConnection(const QString &connectionId, std::string_view operationCode,
                                     std::string_view errorCode, std::optional<std::string> dataJson)
{
    return m_hub.sendResponse(connectionId, serverMessage(operationCode, std::move(dataJson), errorCode));
}

// ---------------------------------------------------------------------------------------------
// Users and switches

bool GameServer::setUserStatus(std::int64_t userId, net::PlayerStatus status)
{
    if (!m_sessions.setStatus(userId, status))
        return false;
    m_users->setStatus(userId, status);
    return true;
}

// The stored status is replaced by the session's, so the record shows the present state even where
// the database lags behind.
std::optional<net::DomainUser> GameServer::userRecord(std::int64_t userId)
{
    auto user = m_users->user(userId);
    if (user)
        user->Status = m_sessions.status(userId);
    return user;
}

void GameServer::setMaintenance(bool on, const QString &message)
{
    m_switches->setMaintenance(on, message);
}

const net::ClientConfig &GameServer::clientConfig() const
{
    return m_switches->config();
}

void GameServer::setClientConfig(const net::ClientConfig &config)
{
    m_switches->setConfig(config);
}

// Only the connection is aborted here. The session and stored status are cleaned up in
// onConnectionClosed once the hub reports the end.
bool GameServer::dropUser(std::int64_t userId)
{
    const auto connectionId = m_sessions.connectionOf(userId);
    return connectionId && m_hub.abortConnection(*connectionId);
}

} // namespace pavonex::server

namespace pavonex::server {

// Finds or creates the address's bucket, which starts full, and takes one from it. New guests and
// storage-writing HTTP requests share the bucket, so 150 guests and 50 reports in quick succession
// use up a burst of 200.
bool GameServer::takeStorageWrite(const QHostAddress &peer)
{
    const RequestLimit &limit = m_options.storageWritesPerAddress;
    const std::int64_t nowMs = now().toMSecsSinceEpoch();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    // An IPv4 peer may also appear in its IPv6-mapped form. Both are reduced to one key, so that a
    // client does not get two buckets.
    const QHostAddress key = isV4 ? QHostAddress(v4) : peer;
    auto it = m_storageBuckets.find(key);
    if (it == m_storageBuckets.end())
        it = m_storageBuckets.insert(key, RateBucket::full(limit, nowMs));
    if (it->take(limit, nowMs))
        return true;
    // Warns when the refusal count stands at 1 and stays quiet for the ones after it, so a flood
    // of requests does not flood the log.
    if (it->refused == 1)
        qCWarning(lcServer).noquote()
            << "address" << key.toString() << "is over its limit of new accounts and reports: refusing them";
    return false;
}

// Trims the buckets in memory, then idle guests, then what the modules keep. A DatabaseError ends
// the round with 0, and the next timer tick tries again.
int GameServer::sweepStorage()
{
    if (!m_db)
        return 0;
    const QDateTime when = now();
    // Buckets that are full again tell nothing a new one would not.
    const std::int64_t nowMs = when.toMSecsSinceEpoch();
    // erase already returns the next element, so the loop header has no step of its own; advancing
    // again would skip an entry.
    for (auto it = m_storageBuckets.begin(); it != m_storageBuckets.end();) {
        it = it->wouldBeFull(m_options.storageWritesPerAddress, nowMs) ? m_storageBuckets.erase(it)
                                                                       : std::next(it);
    }
    try {
        // Connected users are passed along because idleness goes by the last login: a guest
        // connected for longer than the lifetime would otherwise count as idle.
        QSet<std::int64_t> online;
        for (const auto &session : m_sessions.all())
            online.insert(session.userId);
        // The cutoff is the present minus the lifetime in seconds: the default 30 days make 720
        // hours, or 2,592,000 seconds.
        const int removed = removeIdleGuests(
            *m_db,
            when.addSecs(
                -std::chrono::duration_cast<std::chrono::seconds>(m_options.idleGuestLifetime).count()),
            online);
        for (const StorageSweep &sweep : m_storageSweeps)
            sweep(when);
        return removed;
    } catch (const DatabaseError &e) {
        qCCritical(lcServer) << "storage sweep failed:" << e.what();
        return 0;
    }
}

} // namespace pavonex::server
