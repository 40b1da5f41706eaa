// The reconnect policy across real failures: connections dropped by the server, a server that is
// gone, connections the client closes itself, and the question after the third silent retry.

#include "integration/link_Environment.h"
#include "integration/link_ScriptedHub.h"

#include "net/OperationCode.h"
#include "platform/log/LogSink.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::LinkEnvironment;
using pavonex::testing::loginAnswer;
using pavonex::testing::notifyJson;
using pavonex::testing::ScriptedHub;
using pavonex::testing::waitFor;

namespace {

const QString kQuestion = QStringLiteral("Đã mất kết nối. Bạn có đồng ý kết nối lại?");
const QString kReconnected = QStringLiteral("Bạn đã kết nối lại thành công.");

class Reconnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::LogSink::install();
        ASSERT_TRUE(hub.started);
        port = hub.server.port();
        // Every login gets its answer, as from the game server.
        hub.onLogin = [this](const QString &id) {
            hub.server.sendNotify(
                id, notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN,
                               net::writeRecord(loginAnswer("tok-" + std::to_string(++answers)))));
        };
        env.useHub(hub.hubUrl());
        mark = platform::LogSink::sequence();
        ASSERT_TRUE(env.openEntryScreen());
        env.watchLoginAnswers();
        env.controller()->AnonLogin();
        ASSERT_TRUE(env.waitForScreen("HomeScene"));
    }

    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &line : platform::LogSink::linesSince(mark))
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    void dropTheClient() { ASSERT_TRUE(hub.server.abortConnection(hub.lastConnection)); }

    ScriptedHub hub;
    LinkEnvironment env;
    quint16 port = 0;
    int answers = 0;
    std::uint64_t mark = 0;
};

TEST_F(Reconnect, ADroppedConnectionLogsInAgainWithTheStoredTokenAndSaysSoOnce)
{
    dropTheClient();
    ASSERT_TRUE(waitFor([&] { return hub.logins.size() == 2 && env.screenName() == "HomeScene"; }));
    // The second answer is sent by then, and has reached the client once it is seen there.
    ASSERT_TRUE(waitFor([&] {
        return env.controller()->reconnectTime == 0 && answers == 2 && env.dialogsAtLoginAnswers.size() == 2;
    }));
    EXPECT_EQ(hub.loginValue(1, "gtoken"), "tok-1");
    EXPECT_EQ(hub.loginValue(1, "rc"), "true");
    EXPECT_EQ(count("reconnectTime : 1"), 1);
    EXPECT_EQ(count("SignalRCore Error: State : Closed"), 1);
    // The success note was on the lobby when the new login answer opened it again.
    ASSERT_EQ(env.dialogsAtLoginAnswers.size(), 2u);
    EXPECT_EQ(env.dialogsAtLoginAnswers[0], QStringList{});
    EXPECT_EQ(env.dialogsAtLoginAnswers[1], QStringList{kReconnected});
    EXPECT_EQ(env.store().GetString("HubToken"), "tok-2");
}

TEST_F(Reconnect, ThreeSilentRetriesThenTheQuestionAndYesStartsAgain)
{
    hub.server.stop(); // the client's connection ends and nothing listens any more
    ASSERT_TRUE(waitFor([&] { return env.dialogTexts().contains(kQuestion); }));
    EXPECT_EQ(count("reconnectTime : "), 3);
    EXPECT_EQ(count("Token login"), 3);
    EXPECT_EQ(env.controller()->reconnectTime, 4);
    popups::DialogPopup *question = env.dialogs().back();
    EXPECT_TRUE(question->yesBtn->isActive());
    EXPECT_TRUE(question->cancelBtn->isActive());
    EXPECT_FALSE(question->okBtn->isActive());

    // Still gone: a yes restarts the count at 1; two more silent retries, then the question.
    question->OnYesButtonClick();
    EXPECT_EQ(count("Reconnect lai"), 1);
    ASSERT_TRUE(
        waitFor([&] { return env.dialogTexts().count(kQuestion) == 1 && count("Token login") == 6; }));
    EXPECT_EQ(count("reconnectTime : "), 5);

    // Back again: yes logs in, the lobby reopens and says so once.
    ASSERT_TRUE(hub.server.start(QHostAddress::LocalHost, port));
    env.dialogs().back()->OnYesButtonClick();
    ASSERT_TRUE(waitFor([&] { return env.dialogsAtLoginAnswers.size() == 2; }));
    EXPECT_EQ(env.dialogsAtLoginAnswers[1], QStringList{kReconnected});
    EXPECT_EQ(env.screenName(), "HomeScene");
    EXPECT_EQ(env.controller()->reconnectTime, 0);
    EXPECT_EQ(hub.loginValue(1, "gtoken"), "tok-1");
    EXPECT_EQ(env.quits, 0);
}

TEST_F(Reconnect, NoToTheQuestionEndsTheProgram)
{
    hub.server.stop();
    ASSERT_TRUE(waitFor([&] { return env.dialogTexts().contains(kQuestion); }));
    env.dialogs().back()->OnCancelButtonClick();
    EXPECT_EQ(count("Quit App"), 1);
    EXPECT_EQ(env.quits, 1);
}

TEST_F(Reconnect, WithoutAnActiveScreenTheQuestionIsNotAskedAndNoMoreRetriesRun)
{
    env.host.activeScene()->setActive(false);
    hub.server.stop();
    ASSERT_TRUE(waitFor([&] { return env.controller()->reconnectTime == 4; }));
    EXPECT_EQ(count("Token login"), 3);
    EXPECT_TRUE(env.dialogs().empty());
    EXPECT_EQ(env.controller()->connection()->state(), hub::HubConnection::State::Closed);
}

// A login replacing a connection that is still being opened, and CloseSocket, end that
// connection with an "Aborted" report in the closed state: not an error of the link.
TEST_F(Reconnect, ConnectionsTheClientClosesItselfAreNotCounted)
{
    QTcpServer silent; // accepts and never answers: the connection stays in "connecting"
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    LinkEnvironment other;
    other.useHub(QStringLiteral("http://127.0.0.1:%1/main").arg(silent.serverPort()));
    ASSERT_TRUE(other.openEntryScreen());
    net::SignalRController &link = *other.controller();
    const std::uint64_t start = platform::LogSink::sequence();
    link.AnonLogin();
    ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections(); }));
    link.AnonLogin(); // replaces the first
    link.CloseSocket();
    EXPECT_EQ(link.connection(), nullptr);
    const QStringList lines = platform::LogSink::linesSince(start);
    EXPECT_EQ(lines.filter("SignalRCore Error: Aborted").size(), 2);
    EXPECT_EQ(lines.filter("SignalRCore Error: State : Closed").size(), 2);
    EXPECT_EQ(lines.filter("SignalRCore Closed").size(), 2);
    EXPECT_EQ(lines.filter("reconnectTime").size(), 0);
    EXPECT_EQ(link.reconnectTime, 0);
}

} // namespace
