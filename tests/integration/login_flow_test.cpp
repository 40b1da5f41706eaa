// Logging in against the local game server over loopback: guest login, the stored token at a
// later start, the resume of a running match, maintenance, the reconnect policy across real
// failures, and a whole session that leaves no credential in the log or in the stored files.

#include "integration/link_Environment.h"

#include "net/OperationCode.h"
#include "platform/log/LogSink.h"
#include "server/game/GameServer.h"

#include <QDirIterator>
#include <QFile>
#include <QTcpServer>

#include <map>

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::LinkEnvironment;
using pavonex::testing::waitFor;

namespace {

const QString kQuestion = QStringLiteral("Đã mất kết nối. Bạn có đồng ý kết nối lại?");
const QString kReconnected = QStringLiteral("Bạn đã kết nối lại thành công.");

// Where the server finds a user's running match: here, the matches a test says are running.
class RunningMatches : public server::MatchDirectory
{
public:
    std::optional<net::DomainMatch> runningMatch(std::int64_t userId) override
    {
        auto it = matches.find(userId);
        return it == matches.end() ? std::nullopt : std::optional<net::DomainMatch>(it->second);
    }
    std::map<std::int64_t, net::DomainMatch> matches;
};

class LoginFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::LogSink::install();
        ASSERT_TRUE(serverDir.isValid());
        ASSERT_TRUE(clientDir.isValid());
        startServer(0);
        mark = platform::LogSink::sequence();
    }

    // A server on the given port (0: any), on the same data as any server before it.
    void startServer(quint16 port)
    {
        server::GameServerOptions options;
        options.dataDir = serverDir.path();
        options.port = port;
        server = std::make_unique<server::GameServer>(options);
        ASSERT_TRUE(server->start()) << server->errorString().toStdString();
    }

    // A client with its own data folder (kept across the clients of one test, like one phone).
    std::unique_ptr<LinkEnvironment> startClient()
    {
        auto env = std::make_unique<LinkEnvironment>(clientDir.path());
        env->useHub(server->hubUrl());
        return env;
    }

    // Entry screen, play-now, and the lobby.
    void playNow(LinkEnvironment &env)
    {
        account::LoginScene *scene = env.openEntryScreen();
        ASSERT_TRUE(scene);
        env.watchLoginAnswers();
        ASSERT_TRUE(scene->btnPlaynow->click());
        ASSERT_TRUE(env.waitForScreen("HomeScene"));
    }

    int count(const QString &text) const { return platform::LogSink::linesSince(mark).filter(text).size(); }

    QTemporaryDir serverDir;
    QTemporaryDir clientDir;
    RunningMatches running; // outlives the server that may ask it
    std::unique_ptr<server::GameServer> server;
    std::uint64_t mark = 0;
};

TEST_F(LoginFlow, AGuestLoginStoresTheTokenAndOpensTheLobby)
{
    auto env = startClient();
    playNow(*env);
    net::SignalRController &link = *env->controller();
    EXPECT_GT(link.User.Id, 0);
    EXPECT_FALSE(link.User.DisplayName.value_or("").empty());
    EXPECT_TRUE(link.HubTokenAvailable());
    EXPECT_TRUE(server->sessions().isOnline(link.User.Id));
    ASSERT_EQ(env->reports.size(), 1u);
    EXPECT_EQ(env->reports.front().uid, QString::number(link.User.Id));
}

TEST_F(LoginFlow, ALaterStartLogsInWithTheStoredToken)
{
    std::int64_t userId = 0;
    {
        auto first = startClient();
        playNow(*first);
        userId = first->controller()->User.Id;
    }
    // The program ends (its store saved) and starts again on the same data.
    auto second = startClient();
    account::LoginScene *scene = second->openEntryScreen();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->loading->isActive());
    ASSERT_TRUE(second->waitForScreen("HomeScene"));
    EXPECT_EQ(second->controller()->User.Id, userId);
    EXPECT_EQ(count("Anon login"), 1);
    EXPECT_EQ(count("Token login"), 1);
}

TEST_F(LoginFlow, AUserStillInAMatchIsSentBackToIt)
{
    auto env = startClient();
    playNow(*env);
    const std::int64_t userId = env->controller()->User.Id;
    net::DomainMatch match;
    match.Id = 31;
    match.Player1Id = userId;
    match.GameType = std::uint8_t(net::GameTypes::CO_TUONG);
    match.TimeType = std::uint8_t(net::TimeType::CAO_THU);
    running.matches[userId] = match;
    server->setMatchDirectory(&running);
    ASSERT_TRUE(server->dropUser(userId));
    ASSERT_TRUE(env->waitForScreen("PlayChessScene"));
    auto *scene = qobject_cast<match::PlayChessScene *>(env->host.activeScene());
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->resumed());
    // The screen took the running match over and consumed the resume flags.
    const net::GameStateManager &state = net::GameStateManager::Instance();
    EXPECT_FALSE(state.IsResume);
    EXPECT_FALSE(state.MatchInfo);
    ASSERT_TRUE(scene->matchInfo());
    EXPECT_EQ(scene->matchInfo()->Id, 31);
    EXPECT_EQ(state.GameType, net::GameTypes::CO_TUONG);
    EXPECT_EQ(state.TimeType, net::TimeType::CAO_THU);
    EXPECT_EQ(env->controller()->User.Status, net::PlayerStatus::Playing);
}

TEST_F(LoginFlow, MaintenanceShowsItsMessageAndOpensNothing)
{
    server->setMaintenance(true, QStringLiteral("Máy chủ bảo trì đến 10 giờ."));
    auto env = startClient();
    account::LoginScene *scene = env->openEntryScreen();
    ASSERT_TRUE(scene);
    scene->OnBtnPlaynowClicked();
    ASSERT_TRUE(waitFor([&] { return !env->dialogs().empty(); }));
    EXPECT_EQ(env->dialogTexts(), QStringList{"Máy chủ bảo trì đến 10 giờ."});
    EXPECT_EQ(env->screenName(), "LoginScene");
    EXPECT_TRUE(env->controller()->HubTokenAvailable()) << "the token is stored all the same";
    env->dialogs().front()->OnOKButtonClick();
    EXPECT_EQ(env->quits, 1);

    // Every request is answered "MAINTENANCE": the fixed popup, then the listeners.
    std::string errorCode;
    env->controller()->OnServerResponse.subscribe(
        [&](const net::ServerMessage &m) { errorCode = m.ErrorCode.value_or(""); });
    env->controller()->GetImportantGames();
    ASSERT_TRUE(waitFor([&] { return !errorCode.empty(); }));
    EXPECT_EQ(errorCode, "MAINTENANCE");
    EXPECT_EQ(env->dialogTexts(), QStringList{"Hệ thống đang bảo trì.\n Vui lòng quay lại vào lúc khác !"});
}

TEST_F(LoginFlow, TheReconnectPolicyCountsRealFailures)
{
    auto env = startClient();
    playNow(*env);
    net::SignalRController &link = *env->controller();
    const std::int64_t userId = link.User.Id;
    const quint16 port = server->port();

    // A dropped connection: one silent token login, the lobby again, and the note once.
    ASSERT_TRUE(server->dropUser(userId));
    ASSERT_TRUE(waitFor([&] { return env->dialogsAtLoginAnswers.size() == 2; }));
    EXPECT_EQ(env->dialogsAtLoginAnswers[1], QStringList{kReconnected});
    EXPECT_EQ(env->screenName(), "HomeScene");
    EXPECT_EQ(link.reconnectTime, 0);
    EXPECT_EQ(count("reconnectTime : 1"), 1);

    // The server goes away: three silent token logins fail, then the user is asked.
    server.reset();
    ASSERT_TRUE(waitFor([&] { return env->dialogTexts().contains(kQuestion); }));
    EXPECT_EQ(count("reconnectTime : "), 4); // 1 from the drop, then 1, 2, 3
    EXPECT_EQ(count("Token login"), 4);

    // It is back; yes logs in with the stored token as the same user.
    startServer(port);
    env->dialogs().back()->OnYesButtonClick();
    ASSERT_TRUE(waitFor([&] { return env->dialogsAtLoginAnswers.size() == 3; }));
    EXPECT_EQ(env->dialogsAtLoginAnswers[2], QStringList{kReconnected});
    EXPECT_TRUE(server->sessions().isOnline(userId));
    EXPECT_EQ(env->controller()->User.Id, userId);
    EXPECT_EQ(link.reconnectTime, 0);

    // Closing from the client side while connecting is no failure of the link.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    net::SignalRController::Options options = net::SignalRController::defaultOptions();
    options.hubUrl = QStringLiteral("http://127.0.0.1:%1/main").arg(silent.serverPort());
    net::SignalRController::setDefaultOptions(options);
    ASSERT_TRUE(env->openEntryScreen());
    env->controller()->AnonLogin();
    ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections(); }));
    const std::uint64_t before = platform::LogSink::sequence();
    env->controller()->AnonLogin();
    env->controller()->CloseSocket();
    EXPECT_EQ(platform::LogSink::linesSince(before).filter("SignalRCore Error: Aborted").size(), 2);
    EXPECT_EQ(env->controller()->reconnectTime, 0);
    EXPECT_EQ(env->quits, 0);
}

// Everything a session writes, searched for the credentials it handled.
TEST_F(LoginFlow, AWholeSessionLeavesNoCredentialInTheLogOrTheStoredFiles)
{
    const QString userHash = QStringLiteral("9f2c41d0b7e5a3c8d6e1f4a2b9c07e53");
    QStringList secrets{userHash};
    auto env = startClient();
    playNow(*env);
    net::SignalRController &link = *env->controller();
    auto rememberToken = [&] { secrets << env->store().GetString("HubToken"); };
    rememberToken();

    // Reconnects, each with a new token.
    for (int i = 0; i < 2; ++i) {
        const std::size_t reports = env->reports.size();
        ASSERT_TRUE(server->dropUser(link.User.Id));
        ASSERT_TRUE(waitFor([&] { return env->reports.size() == reports + 1; }));
        rememberToken();
    }
    // Requests, one of them with the linked account's hash.
    env->store().SetString("PlxHash", userHash);
    env->store().SetString("UserHash", userHash);
    link.GetImportantGames();
    link.ListFriend();
    link.StartMatchmaking({1, 0});
    link.StopMatchmaking();
    link.XpointExchange({0, userHash.toStdString()});
    link.LinkPlexonID(net::StringMessageData(userHash.toStdString()));
    std::vector<std::string> answered;
    link.OnServerResponse.subscribe(
        [&](const net::ServerMessage &m) { answered.push_back(*m.OperationCode); });
    ASSERT_TRUE(waitFor([&] { return answered.size() >= 5; }));
    // A login with the identity hash, then back to the token.
    link.PLXIDLogin(userHash);
    ASSERT_TRUE(waitFor([&] { return env->reports.size() == 4; }));
    rememberToken();
    link.TokenLogin();
    ASSERT_TRUE(waitFor([&] { return env->reports.size() == 5; }));
    rememberToken();
    env->store().Save();

    secrets.removeAll(QString());
    secrets.removeDuplicates();
    ASSERT_GE(secrets.size(), 5);
    const QStringList log = platform::LogSink::linesSince(mark);
    ASSERT_GT(log.size(), 50);
    for (const QString &secret : secrets) {
        EXPECT_TRUE(log.filter(secret).isEmpty())
            << "in the log: " << log.filter(secret).join('\n').toStdString();
        QDirIterator files(clientDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
}

} // namespace
