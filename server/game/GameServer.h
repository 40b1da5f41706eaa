#pragma once

// The local game server: the hub, the database, logins, sessions, request routing, the banner
// pictures, the server switches and the test control surface, which every feature module plugs into
// (GameModule.h).
//
// Login happens when a hub connection is established, from the login form of its address:
//   "anon"   a new guest account with a generated name and the starting balance;
//   "gtoken" the hub token of an earlier login answer;
//   "token"  an identity-server user hash: its linked account, created at the first login.
// "p", "rc", "code", "c", "channel" and "version" are recorded in the login journal. The answer is
// "NOTIFY_RETURN_TOKEN" with a full ReturnTokenData and a fresh hub token (tokens rotate at every
// login; see UserStore for the previous token that stays valid).
//
// Decisions where the client leaves it to the server:
//   - "version" other than 9, or missing: the connection is closed with the error
//     "Unsupported client version" (no reconnect); nothing is recorded.
//   - "gtoken" empty, blank or unknown, and "token" empty or blank: a new guest account, as for
//     "anon". The client falls back to the token form with whatever it holds (also nothing) when a
//     connection fails, and it never forgets a stored token on its own, so refusing would leave such a
//     client retrying forever; a guest account costs nothing that "anon" does not give anyone anyway.
//   - "token" refused by the identity check (setIdentityCheck): closed with the error
//     "Identity not accepted". Until the identity feature installs a check, every non-blank hash
//     is taken as it comes.
//   - no login form at all: closed with the error "No login".
//   - a database failure during login: closed with the error "Login failed".
//   - a second login of a user: the older connection gets "NOTIFY_LOGIN_OTHER" and is closed
//     (without reconnect); the new one is the user's live connection.
//   - maintenance: logins go on and their ClientConfig says isMaintenance with the message; every
//     request is answered "MAINTENANCE".
//   - ClientConfig.IsGuest is false for an account linked to an identity account (it can log in again).
//   - ReturnTokenData.PlxHash and DomainUser.Token travel without value: the server keeps only digests.
//
// One thread: everything runs on the thread that created the server, but the identity module's
// password hashing, whose results come back to that thread.

#include "net/records/Records.h"
#include "server/game/ActivityLog.h"
#include "server/game/ContentStore.h"
#include "server/game/Database.h"
#include "server/game/Dispatcher.h"
#include "server/game/GameEvents.h"
#include "server/game/GameConstants.h"
#include "server/game/GameModule.h"
#include "server/game/MatchDirectory.h"
#include "server/game/RateBucket.h"
#include "server/game/ServerSwitches.h"
#include "server/game/Sessions.h"
#include "server/game/UserStore.h"
#include "server/hub/HubServer.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pavonex::server {

struct GameServerOptions
{
    QString dataDir; // database and served files; created when missing
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 50001; // 0 picks a free port
    // Base of the addresses the server hands out (banner pictures); empty: http://HOST:PORT, with
    // 127.0.0.1 for an any-address host.
    QString publicBaseUrl;
    // How long a player waits in matchmaking before a bot takes the other seat.
    std::chrono::milliseconds botWait{10000};
    // How long an offer of a rematch waits for the opponent's answer.
    std::chrono::milliseconds rematchLifetime{20000};
    bool control = false;       // the /control/ routes (loopback peers only)
    bool featureModules = true; // install the modules of FeatureModules.cpp at start
    QString levelsFile;         // the endgame levels' ladder file; empty: the server's own
    // Match clocks that move only when the control surface says so (tests of a server process).
    bool manualMatchClock = false;
    RequestLimit requestLimit;               // per connection
    std::int64_t newUserGold = kNewUserGold; // what a new account starts with
    // Storage that free requests add to stays bounded: per address, new guest accounts, tracking
    // reports and Facebook test sign-ins take from this bucket (a guest login past it is closed with
    // "Too many new accounts", an HTTP request gets 429); guests who never played (no match, no
    // purchase, nothing spent) and have not logged in for idleGuestLifetime are removed, and tracking
    // reports older than trackingReportLifetime, at every retentionSweep.
    RequestLimit storageWritesPerAddress{2, 200, 0};
    std::chrono::seconds idleGuestLifetime{std::chrono::hours(24 * 30)};
    std::chrono::seconds trackingReportLifetime{std::chrono::hours(24 * 90)};
    std::chrono::milliseconds retentionSweep{std::chrono::hours(1)};
    // The most the write-ahead log may grow to under any write load.
    std::int64_t walLimitBytes = Database::kDefaultWalLimit;
    // The identity API's partner: the number and the shared key that request tokens are made with
    // (the client's settings hold the same defaults).
    int partnerNumber = 8;
    QString partnerKey = QStringLiteral("pavonexlocal");
    // The public key that store receipts are checked with (64 hexadecimal digits); empty: the dev
    // store's development key, whose signing seed is in the source (local play only).
    QString storePublicKeyHex;
    HubServerOptions hub;
    std::function<QDateTime()> clock; // UTC now; the system clock when empty
    // The time zone whose midnight starts a new day of missions (an IANA id); empty: no daily missions.
    QString missionTimeZone = QStringLiteral("Asia/Ho_Chi_Minh");
};

class GameServer
{
public:
    using Options = GameServerOptions;
    // Adds to the login answer of a user (e.g. OtherInfo.FriendRequests) before it is sent.
    using LoginAnswerHook = std::function<void(std::int64_t userId, net::ReturnTokenData &answer)>;
    // Decides whether an identity-server user hash may log in.
    using IdentityCheck = std::function<bool(const QString &userHash)>;
    using UserEvent = std::function<void(std::int64_t userId)>;
    // A new account made at the first login with an identity-server user hash (inside the login's
    // transaction, before its answer is made).
    using LinkedAccountEvent = std::function<void(std::int64_t userId, const QString &userHash)>;

    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer &) = delete;
    GameServer &operator=(const GameServer &) = delete;

    // Opens the database (migrating it), installs the modules, prepares the banners and listens.
    bool start();
    void stop();
    // A graceful stop, first half: no new connections, every client gets a Close with allowReconnect,
    // the modules keep what must survive (running matches), the write-ahead log is emptied. The
    // connections end as their clients answer the close (hasConnections); stop() ends the rest.
    void beginStop();
    bool hasConnections() const { return m_hub.connectionCount() > 0; }
    QString errorString() const { return m_errorString; }
    quint16 port() const;
    QString hubUrl() const;
    QString baseUrl() const; // where the served files are, e.g. http://127.0.0.1:50001
    QDateTime now() const;
    const Options &options() const { return m_options; }

    // The parts, for feature modules (valid after start()).
    HubServer &hub() { return m_hub; }
    Database &database() { return *m_db; }
    UserStore &users() { return *m_users; }
    ContentStore &content() { return *m_content; }
    ActivityLog &activity() { return *m_activity; }
    ServerSwitches &switches() { return *m_switches; }
    Sessions &sessions() { return m_sessions; }
    const Sessions &sessions() const { return m_sessions; }
    Dispatcher &dispatcher() { return m_dispatcher; }
    GameEvents &events() { return m_events; }

    // Installs a module now when started, else at start().
    void addModule(std::unique_ptr<GameModule> module);
    void addLoginAnswerHook(LoginAnswerHook hook);
    void setMatchDirectory(MatchDirectory *directory) { m_matchDirectory = directory; }
    MatchDirectory *matchDirectory() const { return m_matchDirectory; }
    void setIdentityCheck(IdentityCheck check) { m_identityCheck = std::move(check); }
    void onLinkedAccountCreated(LinkedAccountEvent event)
    {
        m_linkedAccountEvents.push_back(std::move(event));
    }
    // Runs after a login answer was sent to the user's new live connection.
    void onUserConnected(UserEvent event) { m_connectedEvents.push_back(std::move(event)); }
    // Runs when the user's live connection ended (not for a connection replaced by a newer login).
    void onUserDisconnected(UserEvent event) { m_disconnectedEvents.push_back(std::move(event)); }

    // Pushes to a user's live connection: a ServerMessage {OperationCode, Data, ErrorCode}. False when
    // the user is not connected.
    bool notifyUser(std::int64_t userId, std::string_view operationCode,
                    std::optional<std::string> dataJson = std::nullopt);
    template <class Payload>
    bool notifyUser(std::int64_t userId, std::string_view operationCode, const Payload &payload)
    {
        return notifyUser(userId, operationCode, std::optional<std::string>(net::writeRecord(payload)));
    }
    bool respondToUser(std::int64_t userId, std::string_view operationCode, std::string_view errorCode,
                       std::optional<std::string> dataJson = std::nullopt);
    bool respondToConnection(const QString &connectionId, std::string_view operationCode,
                             std::string_view errorCode, std::optional<std::string> dataJson = std::nullopt);

    // Status of a connected user, stored with the user too. False when not connected.
    bool setUserStatus(std::int64_t userId, net::PlayerStatus status);
    // The user as a profile shows it, with the live status; nothing for an unknown id.
    std::optional<net::DomainUser> userRecord(std::int64_t userId);
    // The full login answer for a user as it would be sent now (without a new token).
    net::ReturnTokenData loginAnswer(std::int64_t userId);

    // Control surface, in process (the /control/ routes call these).
    void setMaintenance(bool on, const QString &message);
    const net::ClientConfig &clientConfig() const;
    void setClientConfig(const net::ClientConfig &config);
    bool dropUser(std::int64_t userId); // aborts the connection as a network failure would

    // Takes one storage write of the address's bucket (storageWritesPerAddress); false when empty.
    bool takeStorageWrite(const QHostAddress &peer);
    // Removes what the retention settings let go (it runs every retentionSweep); the number of
    // guests removed. Modules add what they keep to the sweep.
    int sweepStorage();
    using StorageSweep = std::function<void(const QDateTime &now)>;
    void onStorageSweep(StorageSweep sweep) { m_storageSweeps.push_back(std::move(sweep)); }

private:
    struct LoginOutcome;
    void onConnectionEstablished(const QString &connectionId, const QueryItems &loginQuery);
    void onConnectionClosed(const QString &connectionId);
    std::optional<LoginOutcome> logIn(const QString &connectionId, const QueryItems &loginQuery);
    void installModule(GameModule &module);
    bool openStore();

    Options m_options;
    HubServer m_hub;
    std::array<QMetaObject::Connection, 2> m_hubConnections;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<UserStore> m_users;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<ActivityLog> m_activity;
    std::unique_ptr<ServerSwitches> m_switches;
    Sessions m_sessions;
    Dispatcher m_dispatcher;
    GameEvents m_events;
    std::vector<std::unique_ptr<GameModule>> m_modules;
    std::vector<LoginAnswerHook> m_loginHooks;
    std::vector<UserEvent> m_connectedEvents;
    std::vector<UserEvent> m_disconnectedEvents;
    std::vector<StorageSweep> m_storageSweeps;
    QHash<QHostAddress, RateBucket> m_storageBuckets; // by peer address
    std::unique_ptr<QTimer> m_retentionTimer;
    std::vector<LinkedAccountEvent> m_linkedAccountEvents;
    MatchDirectory *m_matchDirectory = nullptr;
    IdentityCheck m_identityCheck;
    bool m_started = false;
    QString m_errorString;
};

} // namespace pavonex::server
