// The server link against a real hub server over loopback, with the server side scripted by the
// test: the login answer and its branches, dropped messages, the maintenance answer, every
// request's envelope, the connected-only rule and the reconnect policy across real failures.

#include "integration/link_Environment.h"
#include "integration/link_ScriptedHub.h"

#include "net/OperationCode.h"
#include "platform/log/LogSink.h"

#include <gtest/gtest.h>

using namespace pavonex;
using pavonex::testing::LinkEnvironment;
using pavonex::testing::loginAnswer;
using pavonex::testing::notifyJson;
using pavonex::testing::ScriptedHub;
using pavonex::testing::waitFor;

namespace {

// hub is declared before env, so it is destroyed after it: the environment discards the controller
// while the server and the lists its callbacks write to still exist. env.useHub() needs the
// address of a started server, hence the check before it in SetUp.
class LinkHub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::LogSink::install();
        ASSERT_TRUE(hub.started);
        env.useHub(hub.hubUrl());
        logMark = platform::LogSink::sequence();
    }

    // The entry screen, a guest login, and the server's login answer.
    void loginAsGuest(const net::ReturnTokenData &answer = loginAnswer("tok-1"))
    {
        // A failed ASSERT in a helper ends the helper only, and the test body goes on. Tests
        // therefore follow this call with their own ASSERT on the screen.
        ASSERT_TRUE(env.openEntryScreen());
        env.controller()->AnonLogin();
        ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
        ASSERT_TRUE(
            hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(answer))));
        // An answer ends in one of two ways: another screen, or a maintenance popup while
        // LoginScene stays. Waiting for the screen alone would run into the timeout in the
        // maintenance cases.
        ASSERT_TRUE(waitFor([&] { return env.screenName() != "LoginScene" || !env.dialogs().empty(); }));
    }

    // Counts matching lines, not matches within a line, from the mark set in SetUp. The count is
    // therefore cumulative over a test: a second check of the same text includes the lines found
    // by the first.
    int linesSince(const QString &text) const
    {
        int count = 0;
        for (const QString &line : platform::LogSink::linesSince(logMark))
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    ScriptedHub hub;
    LinkEnvironment env{{}, platform::PlatformKind::Android};
    std::uint64_t logMark = 0;
};

TEST_F(LinkHub, TheLoginAnswerStoresTheTokenKeepsTheRecordsAndOpensTheLobby)
{
    ASSERT_TRUE(env.openEntryScreen());
    // Written after the controller was made and before the login answer. The report must still
    // carry tet and fb, so a controller that read the campaign at its creation would fail here.
    env.store().SetString("ventra_utm_campaign", "tet");
    env.store().SetString("ventra_utm_source", "fb");
    // Starts as a value the store would not give, so that an empty token read by the listener
    // differs from a listener that never ran.
    QString tokenSeenByListener = "unset";
    env.controller()->OnServerNotify.subscribe([&](const net::ServerMessage &m) {
        if (m.OperationCode == net::OperationCode::NOTIFY_RETURN_TOKEN)
            tokenSeenByListener = env.store().GetString("HubToken");
    });
    env.controller()->AnonLogin();
    ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
    EXPECT_EQ(hub.loginValue(0, "anon"), "anon");
    EXPECT_EQ(hub.loginValue(0, "p"), "android");
    EXPECT_EQ(hub.loginValue(0, "version"), "9");
    EXPECT_FALSE(hub.loginValue(0, "rc"));

    ASSERT_TRUE(hub.notify(
        notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(loginAnswer("tok-1")))));
    ASSERT_TRUE(env.waitForScreen("HomeScene"));

    net::SignalRController &link = *env.controller();
    EXPECT_EQ(tokenSeenByListener, "") << "listeners run before the token is stored";
    EXPECT_EQ(env.store().GetString("HubToken"), "tok-1");
    EXPECT_EQ(link.User.Id, 4711);
    EXPECT_EQ(link.User.DisplayName, "Khách 4711");
    ASSERT_EQ(link.DomainNews.size(), 2u);
    EXPECT_EQ(link.DomainNews[1].Banner, "http://127.0.0.1/b2.png");
    ASSERT_EQ(link.DomainSystemNews.size(), 1u);
    EXPECT_EQ(link.UserStat.Win, 12);
    EXPECT_EQ(link.OtherUser.FriendRequests, 2);
    EXPECT_EQ(link.ClientConfig.WheelPrice, 300);
    EXPECT_FALSE(link.ClientConfig.CTMode02);
    ASSERT_EQ(env.reports.size(), 1u);
    const net::TrackingReport &report = env.reports.front();
    EXPECT_EQ(report.app, "PAVONEX");
    EXPECT_EQ(report.action, "LOGIN");
    EXPECT_EQ(report.uid, "4711");
    EXPECT_EQ(report.revenue, 0);
    EXPECT_EQ(report.did, env.device.uniqueIdentifier());
    EXPECT_EQ(report.campaign, "tet");
    EXPECT_EQ(report.source, "fb");

    // The lobby has started: the next login of this run says it is a reconnection.
    link.TokenLogin();
    ASSERT_TRUE(waitFor([&] { return hub.logins.size() == 2; }));
    EXPECT_EQ(hub.loginValue(1, "gtoken"), "tok-1");
    EXPECT_EQ(hub.loginValue(1, "rc"), "true");
}

struct AnswerCase
{
    const char *name;
    net::PlayerStatus status;
    bool maintenance;
    const char *screen; // where the answer leads
    bool resume;
};

class LoginAnswerBranches : public LinkHub, public ::testing::WithParamInterface<AnswerCase>
{};

TEST_P(LoginAnswerBranches, OpenTheScreenTheAnswerCallsFor)
{
    const AnswerCase &c = GetParam();
    net::ReturnTokenData answer = loginAnswer("tok-b", c.status);
    net::DomainMatch match;
    match.Id = 99;
    // LinkEnvironment resets the state to NORMAL, so CO_UP found there later can only come from
    // this answer.
    match.GameType = std::uint8_t(net::GameTypes::CO_UP);
    match.TimeType = std::uint8_t(net::TimeType::TINH_ANH);
    // Set in every case, also where the player is not playing. Waiting with match 99 attached must
    // still open HomeScene, which shows that the status and not the presence of a match decides on
    // resuming.
    answer.CurrentMatch = match;
    answer.Config->isMaintenance = c.maintenance;
    answer.Config->MaintenanceMessage = "Bảo trì đến 9 giờ";
    loginAsGuest(answer);
    // In the maintenance cases LoginScene is already active, so this returns at once;
    // loginAsGuest() has then waited for the popup instead.
    ASSERT_TRUE(env.waitForScreen(c.screen));

    net::GameStateManager &state = net::GameStateManager::Instance();
    // The match screen takes the running match over and consumes the resume flags.
    EXPECT_FALSE(state.IsResume);
    // Resuming is checked in two places: the shared state has the match's game and time type, and
    // the screen holds the match itself. The scene reports resumed() although IsResume is already
    // false, so it must keep its own note of it.
    if (c.resume) {
        EXPECT_EQ(state.GameType, net::GameTypes::CO_UP);
        EXPECT_EQ(state.TimeType, net::TimeType::TINH_ANH);
        auto *scene = qobject_cast<match::PlayChessScene *>(env.host.activeScene());
        ASSERT_TRUE(scene);
        EXPECT_TRUE(scene->resumed());
        ASSERT_TRUE(scene->matchInfo());
        EXPECT_EQ(scene->matchInfo()->Id, 99);
    }
    // The token is stored whatever the branch.
    EXPECT_EQ(env.store().GetString("HubToken"), "tok-b");
    if (!c.maintenance) {
        EXPECT_TRUE(env.dialogs().empty());
        EXPECT_EQ(env.quits, 0);
        return;
    }
    ASSERT_EQ(env.dialogTexts(), QStringList{"Bảo trì đến 9 giờ"});
    EXPECT_TRUE(env.dialogs().front()->okBtn->isActive());
    EXPECT_FALSE(env.dialogs().front()->yesBtn->isActive());
    env.dialogs().front()->OnOKButtonClick();
    EXPECT_EQ(env.quits, 1);
}

// Among these rows Playing alone resumes, and the other three statuses share HomeScene. The last
// row combines Playing with maintenance to fix the precedence: maintenance wins, so no match
// screen opens even though a match is running.
INSTANTIATE_TEST_SUITE_P(
    Answers, LoginAnswerBranches,
    ::testing::Values(
        AnswerCase{"Waiting", net::PlayerStatus::Waiting, false, "HomeScene", false},
        AnswerCase{"Matchmaking", net::PlayerStatus::Matchmaking, false, "HomeScene", false},
        AnswerCase{"Watching", net::PlayerStatus::Watching, false, "HomeScene", false},
        AnswerCase{"PlayingResumes", net::PlayerStatus::Playing, false, "PlayChessScene", true},
        AnswerCase{"MaintenanceOpensNothing", net::PlayerStatus::Waiting, true, "LoginScene", false},
        AnswerCase{"MaintenanceEvenWhilePlaying", net::PlayerStatus::Playing, true, "LoginScene", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkHub, AnAnswerWithoutConfigKeepsTheCurrentSwitches)
{
    loginAsGuest();
    ASSERT_TRUE(env.waitForScreen("HomeScene"));
    net::ReturnTokenData second = loginAnswer("tok-2");
    // An absent config means no change, not defaults. WheelPrice was 300 in the first answer, and
    // it must still be 300 after the second has replaced the user and the token.
    second.Config.reset();
    second.User->Id = 5;
    ASSERT_TRUE(hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(second))));
    // HomeScene is already open, so a screen change cannot signal this answer; the user id going
    // from 4711 to 5 does.
    ASSERT_TRUE(waitFor([&] { return env.controller()->User.Id == 5; }));
    EXPECT_EQ(env.controller()->ClientConfig.WheelPrice, 300);
    EXPECT_EQ(env.store().GetString("HubToken"), "tok-2");
}

// Three pushes fail at different depths. The first is no valid envelope and reaches no listener;
// the other two read as envelopes, so listeners see them, but their Data is rejected. With the
// good message last that makes three codes seen and three lines logged as dropped, from four
// pushes.
TEST_F(LinkHub, MessagesThatDoNotReadAreDroppedAndTheLinkGoesOn)
{
    ASSERT_TRUE(env.openEntryScreen());
    std::vector<std::string> seen;
    env.controller()->OnServerNotify.subscribe(
        [&](const net::ServerMessage &m) { seen.push_back(*m.OperationCode); });
    env.controller()->AnonLogin();
    ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));

    ASSERT_TRUE(hub.notify(R"({"OperationCode":42,"Data":null})")); // not a ServerMessage
    ASSERT_TRUE(hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, "not json"))); // bad Data
    net::ReturnTokenData withoutUser = loginAnswer("tok-x");
    withoutUser.User.reset();
    ASSERT_TRUE(
        hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(withoutUser))));
    // An envelope whose keys begin in lower case still reads.
    ASSERT_TRUE(hub.notify(R"({"operationCode":"NOTIFY_ASK_FRIEND","data":null,"errorCode":null})"));
    ASSERT_TRUE(waitFor([&] { return seen.size() == 3; }));

    EXPECT_EQ(seen,
              (std::vector<std::string>{"NOTIFY_RETURN_TOKEN", "NOTIFY_RETURN_TOKEN", "NOTIFY_ASK_FRIEND"}));
    EXPECT_EQ(env.store().GetString("HubToken"), "");
    EXPECT_EQ(env.screenName(), "LoginScene");
    EXPECT_EQ(linesSince("dropped"), 3);
    EXPECT_EQ(env.controller()->connection()->state(), hub::HubConnection::State::Connected);
}

TEST_F(LinkHub, AMaintenanceAnswerShowsItsPopupBeforeTheListenersRun)
{
    loginAsGuest();
    ASSERT_TRUE(env.waitForScreen("HomeScene"));
    // Filled from inside the listener, because a look at the screen afterwards could not tell
    // whether the popup or the listener came first.
    QStringList popupsWhenHandled;
    std::string errorCode;
    env.controller()->OnServerResponse.subscribe([&](const net::ServerMessage &m) {
        popupsWhenHandled = env.dialogTexts();
        errorCode = m.ErrorCode.value_or("");
    });
    // The text in Data is just x, so the message expected in the popup comes from the client, not
    // from the response.
    ASSERT_TRUE(
        hub.respond(R"({"OperationCode":"PLAY_WHEEL","Data":"{\"Text\":\"x\"}","ErrorCode":"MAINTENANCE"})"));
    ASSERT_TRUE(waitFor([&] { return !errorCode.empty(); }));
    EXPECT_EQ(errorCode, "MAINTENANCE");
    EXPECT_EQ(popupsWhenHandled, QStringList{"Hệ thống đang bảo trì.\n Vui lòng quay lại vào lúc khác !"});
    env.dialogs().front()->OnOKButtonClick();
    EXPECT_EQ(env.quits, 1);

    // Another result code shows nothing.
    errorCode.clear();
    ASSERT_TRUE(hub.respond(R"({"OperationCode":"RENT_ITEM","Data":null,"ErrorCode":"NOT_ENOUGH_MONEY"})"));
    ASSERT_TRUE(waitFor([&] { return !errorCode.empty(); }));
    // This also needs the OK press above to have closed the first popup; otherwise that one would
    // still be listed.
    EXPECT_TRUE(env.dialogs().empty());
}

// ---------------------------------------------------------------------------------------------
// Requests

struct RequestCase
{
    const char *name;
    // Makes the one call under test. The controller is passed in because the table is built before
    // any fixture, and so any controller, exists.
    std::function<void(net::SignalRController &)> send;
    const char *code;
    std::optional<std::string> data; // the payload's JSON text; nullopt: Data is null
    const char *logLine;             // written when sending, or empty
};

class Requests : public LinkHub, public ::testing::WithParamInterface<RequestCase>
{};

TEST_P(Requests, SendOneEnvelopeWithThePayloadAsText)
{
    const RequestCase &c = GetParam();
    loginAsGuest();
    ASSERT_TRUE(env.waitForScreen("HomeScene"));
    // The lobby asks for the highlighted matches as it starts; that request is not the case's.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string &request : hub.requests)
            if (request.find("\"GET_IMPORTANT_GAMES\"") != std::string::npos)
                return true;
        return false;
    }));
    // The list is cleared only after the lobby's request is in, so that front() is the request of
    // the case. The GetImportantGames case depends on this most: the lobby sends the same code,
    // and a late one would pass for its own.
    hub.requests.clear();
    const std::uint64_t mark = platform::LogSink::sequence();
    c.send(*env.controller());
    ASSERT_TRUE(waitFor([&] { return !hub.requests.empty(); }));
    std::optional<net::ClientRequest> sent = net::readRecord<net::ClientRequest>(hub.requests.front());
    ASSERT_TRUE(sent) << hub.requests.front();
    EXPECT_EQ(sent->OperationCode, c.code);
    // Compared as text, so the payload's key order, spacing and number format count as well as its
    // values. A call without payload must give a null Data, which differs from an empty text or an
    // empty object.
    EXPECT_EQ(sent->Data, c.data);
    EXPECT_EQ(sent->Code, "");
    EXPECT_EQ(sent->Version, 9);
    // Keys in their declared order.
    const std::string &raw = hub.requests.front();
    EXPECT_LT(raw.find("\"OperationCode\""), raw.find("\"Data\""));
    EXPECT_LT(raw.find("\"Data\""), raw.find("\"Code\""));
    EXPECT_LT(raw.find("\"Code\""), raw.find("\"Version\""));
    // Tests the first character, so a case without a log line gives an empty string, never a null
    // pointer.
    if (*c.logLine) {
        EXPECT_TRUE(platform::LogSink::containsSince(mark, c.logLine)) << c.logLine;
    }
}

using C = net::SignalRController;
// Each row fixes a call's code and exact payload, and a braced argument fills the record's fields
// in their order: {1, 2} becomes GameType 1 and TimeType 2. Enum values go out as numbers, as GOLD
// does as 1 in GetLeaderboard. Some calls build the payload themselves: SendDailyCounter takes no
// argument yet sends BANNER_NEWS, and ChangeName wraps a plain string as Text. Non-ASCII names
// must stay as they are in the payload text, not turned into escapes.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, Requests,
    ::testing::Values(
        RequestCase{"FindGame", [](C &c) { c.StartMatchmaking({1, 2}); }, "FIND_GAME",
                    R"({"GameType":1,"TimeType":2})", ""},
        RequestCase{"StopFindGame", [](C &c) { c.StopMatchmaking(); }, "STOP_FIND_GAME", std::nullopt, ""},
        RequestCase{"WatchMatch", [](C &c) { c.WatchMatch(net::IntegerMessageData(42)); }, "WATCH_MATCH",
                    R"({"Value":42})", ""},
        RequestCase{"StopWatchMatch", [](C &c) { c.StopWatchMatch(); }, "STOP_WATCH_MATCH", std::nullopt, ""},
        RequestCase{"GetValidMoves", [](C &c) { c.GetValidMoves({4, 9}); }, "GET_VALID_MOVES", R"({"X":4,"Y":9})",
                    ""},
        RequestCase{"MoveChess", [](C &c) { c.MoveChess({1, 9, 2, 7}); }, "CHESS_MOVE",
                    R"({"FromX":1,"FromY":9,"ToX":2,"ToY":7})", R"(MoveChess: {"FromX":1,"FromY":9,"ToX":2,"ToY":7})"},
        RequestCase{"Surrender", [](C &c) { c.Surrender(); }, "SURRENDER", std::nullopt, ""},
        RequestCase{"AskForDraw", [](C &c) { c.AskForDraw(); }, "ASK_FOR_DRAW", std::nullopt, ""},
        RequestCase{"AnswerDraw", [](C &c) { c.AnswerDraw(net::AnswerForDrawRequestData(true)); }, "ANSWER_DRAW",
                    R"({"Accept":true})", ""},
        RequestCase{"GetImportantGames", [](C &c) { c.GetImportantGames(); }, "GET_IMPORTANT_GAMES", std::nullopt,
                    ""},
        RequestCase{"PlayWheel", [](C &c) { c.PlayWheel(net::IntegerMessageData(1)); }, "PLAY_WHEEL",
                    R"({"Value":1})", ""},
        RequestCase{"ListFriend", [](C &c) { c.ListFriend(); }, "LIST_FRIENDS", std::nullopt, ""},
        RequestCase{"SearchFriend", [](C &c) { c.SearchFriend(net::StringMessageData(std::string("abc"))); },
                    "SEARCH_USER", R"({"Text":"abc"})", ""},
        RequestCase{"RemoveFriend", [](C &c) { c.RemoveFriend(); }, "REMOVE_FRIEND", std::nullopt, ""},
        RequestCase{"AddFriend", [](C &c) { c.AddFriend(net::AddFriendRequestData(std::string("Tèo"))); },
                    "ADD_FRIEND", R"({"Text":"Tèo"})", ""},
        RequestCase{"AcceptFriend", [](C &c) { c.AcceptFriend({17, false}); }, "ACCEPT_FRIEND",
                    R"({"FriendId":17,"Accept":false})", ""},
        RequestCase{"GetLeaderboard", [](C &c) { c.GetLeaderboard({net::LeaderboardTypes::GOLD, 2, 20}); },
                    "GET_LEADERBOARD", R"({"Type":1,"Page":2,"ItemPerPage":20})", ""},
        RequestCase{"GetUserInfo", [](C &c) { c.GetUserInfo(net::IntegerMessageData(88)); }, "GET_USER_PROFILE",
                    R"({"Value":88})", ""},
        RequestCase{"GetIAPIOS", [](C &c) { c.GetIAPIOS({std::string("plx.pavonex.20KNB"), std::string("r")}); },
                    "IAP_IOS", R"({"ProductId":"plx.pavonex.20KNB","Receipt":"r"})", ""},
        RequestCase{"SendEmoji", [](C &c) { c.SendEmojiAndMessage(net::IntegerMessageData(5)); }, "SEND_EMOJI",
                    R"({"Value":5})", ""},
        RequestCase{"RequestFriendlyMatch",
                    [](C &c) {
                        net::RequestMatchData d;
                        d.FriendId = 3;
                        // GameType 0 must still be written to the payload; a zero is not left out
                        // as a default.
                        d.GameType = 0;
                        d.TimeType = 4;
                        c.RequestFriendlyMatch(d);
                    },
                    "REQUEST_FRIENDLY_MATCH", R"({"FriendId":3,"GameType":0,"TimeType":4})", ""},
        RequestCase{"AcceptFriendlyMatch",
                    [](C &c) {
                        net::AcceptFriendlyMatchData d;
                        d.FriendId = 3;
                        d.Accept = true;
                        d.GameType = 1;
                        d.TimeType = 0;
                        c.AcceptFriendlyMatch(d);
                    },
                    "ACCEPT_FRIENDLY_MATCH", R"({"FriendId":3,"Accept":true,"GameType":1,"TimeType":0})", ""},
        RequestCase{"DailyCounter", [](C &c) { c.SendDailyCounter(); }, "DAILY_COUNTER", R"({"Text":"BANNER_NEWS"})",
                    ""},
        RequestCase{"LinkPlexonID", [](C &c) { c.LinkPlexonID(net::StringMessageData(std::string("h1"))); },
                    "LINK_PLX_ID", R"({"Text":"h1"})", ""},
        RequestCase{"ChangeAvatar", [](C &c) { c.ChangeAvatar(net::IntegerMessageData(6)); }, "CHANGE_AVATAR",
                    R"({"Value":6})", ""},
        RequestCase{"ChangeName", [](C &c) { c.ChangeName(QStringLiteral("Cờ Thủ")); }, "CHANGE_NAME",
                    R"({"Text":"Cờ Thủ"})", ""},
        RequestCase{"XpointExchange", [](C &c) { c.XpointExchange({2, std::string("plx-hash")}); },
                    "XPOINT_EXCHANGE2", R"({"ProductIdx":2,"Hash":"plx-hash"})", "XpointExchange : 2"},
        RequestCase{"RentItem", [](C &c) { c.RentItem(net::IntegerMessageData(4)); }, "RENT_ITEM", R"({"Value":4})",
                    "RentItem : 4"},
        RequestCase{"SelectBoardTheme", [](C &c) { c.SelectBoardTheme(net::IntegerMessageData(7)); },
                    "SELECT_BOARD_THEME", R"({"Value":7})", "SelectBoardTheme : 7"},
        RequestCase{"ExchangeGemToGold", [](C &c) { c.ExchangeGemToGold(net::IntegerMessageData(10)); },
                    "EXCHANGE_GEM_TO_GOLD", R"({"Value":10})", "ExchangeGemToGold : 10"}),
    [](const auto &info) { return std::string(info.param.name); });

// Walks one controller through connecting, connected and closed. No login answer is pushed, so the
// lobby never opens and its own request cannot disturb the counts of hub.requests.
TEST_F(LinkHub, MatchmakingRequestsWaitForAConnectedHubAndNoneGoWithoutAConnection)
{
    ASSERT_TRUE(env.openEntryScreen());
    net::SignalRController &link = *env.controller();
    link.AnonLogin(); // connecting from now until the handshake is done
    // Nothing here has run the event loop since AnonLogin(), so the handshake cannot have finished
    // and the three calls below meet a connecting hub.
    ASSERT_EQ(link.connection()->state(), hub::HubConnection::State::Connecting);
    const std::uint64_t mark = platform::LogSink::sequence();
    link.StartMatchmaking({1, 0});
    link.StopMatchmaking();
    link.Surrender();
    // Two lines for three calls: StartMatchmaking and StopMatchmaking check the state themselves,
    // Surrender does not.
    EXPECT_EQ(linesSince("Hub is not connected"), 2);
    // The surrender was handed to the hub client, which refuses while connecting.
    EXPECT_TRUE(waitFor(
        [&] { return platform::LogSink::containsSince(mark, "ClientRequest SURRENDER not delivered"); }));
    ASSERT_TRUE(waitFor([&] { return link.connection()->state() == hub::HubConnection::State::Connected; }));
    link.StopMatchmaking();
    // One request, and it is the stop sent after connecting: none of the three earlier calls was
    // queued and delivered late.
    ASSERT_TRUE(waitFor([&] { return hub.requests.size() == 1; }));
    EXPECT_EQ(net::readRecord<net::ClientRequest>(hub.requests.front())->OperationCode, "STOP_FIND_GAME");

    link.CloseSocket();
    // Without a connection object the reason changes: each of the three calls below, Surrender
    // included, stops in the controller with its own line, hence three.
    EXPECT_EQ(link.connection(), nullptr);
    link.Surrender();
    link.StartMatchmaking({1, 0});
    link.GetImportantGames();
    EXPECT_EQ(linesSince("No hub connection"), 3);
    // The next request on a new connection is the next one the server sees.
    link.AnonLogin();
    // AnonLogin() has made a new connection object, so connection() may be dereferenced again. The
    // hub keeps its lists across connections, and the count goes on from 1 to 2.
    ASSERT_TRUE(waitFor([&] { return link.connection()->state() == hub::HubConnection::State::Connected; }));
    link.AskForDraw();
    ASSERT_TRUE(waitFor([&] { return hub.requests.size() == 2; }));
    EXPECT_EQ(net::readRecord<net::ClientRequest>(hub.requests.back())->OperationCode, "ASK_FOR_DRAW");
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The entry screen on the link

TEST_F(LinkHub, TheEntryScreenWaitsForPlayNowWithoutAUsableToken)
{
    // An empty token and one of blanks only both count as unusable. Each round loads the screen
    // anew, because the token is looked at when the screen starts.
    for (const QString &stored : {QString(), QStringLiteral("   ")}) {
        env.store().SetString("HubToken", stored);
        account::LoginScene *scene = env.openEntryScreen();
        ASSERT_TRUE(scene);
        // The device's version 1.2 from LinkEnvironment, followed by the 9 that logins send as
        // version.
        EXPECT_EQ(scene->versionText->text(), "v1.2.9");
        EXPECT_TRUE(scene->startPanel->isActive());
        EXPECT_FALSE(scene->loading->isActive());
        EXPECT_EQ(scene->signalRController->connection(), nullptr);
    }
    account::LoginScene *scene = account::LoginScene::Instance();
    ASSERT_TRUE(scene->btnPlaynow->click());
    EXPECT_TRUE(scene->loading->isActive());
    EXPECT_TRUE(scene->startPanel->isActive()) << "the start panel stays under the overlay";
    ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
    EXPECT_EQ(hub.loginValue(0, "anon"), "anon");
}

TEST_F(LinkHub, TheEntryScreenLogsInWithAStoredTokenAndHidesItsOverlayOnTheAnswer)
{
    env.store().SetString("HubToken", "stored-1");
    account::LoginScene *scene = env.openEntryScreen();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->loading->isActive());
    ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
    EXPECT_EQ(hub.loginValue(0, "gtoken"), "stored-1");

    // Play-now meanwhile replaces the running connection.
    scene->OnBtnPlaynowClicked();
    // From here the hub's lastConnection is the anonymous one, so the answer pushed below goes to
    // the connection that replaced the token login.
    ASSERT_TRUE(waitFor([&] { return hub.logins.size() == 2; }));
    EXPECT_EQ(hub.loginValue(1, "anon"), "anon");

    // Looked at from a listener, because the answer replaces the entry screen right after and its
    // overlay is gone with it. The screen must have hidden it before this later subscriber runs.
    bool overlayHiddenFirst = false;
    env.controller()->OnServerNotify.subscribe([&](const net::ServerMessage &) {
        overlayHiddenFirst =
            account::LoginScene::Instance() && !account::LoginScene::Instance()->loading->isActive();
    });
    ASSERT_TRUE(
        hub.notify(notifyJson(net::OperationCode::NOTIFY_RETURN_TOKEN, net::writeRecord(loginAnswer("t")))));
    ASSERT_TRUE(env.waitForScreen("HomeScene"));
    EXPECT_TRUE(overlayHiddenFirst);
}

// No login answer is pushed, so LoginScene stays active and it is the one that takes the update.
TEST_F(LinkHub, TheEntryScreenTakesProfileUpdatesAndLogsThemWithoutTheToken)
{
    ASSERT_TRUE(env.openEntryScreen());
    env.controller()->AnonLogin();
    ASSERT_TRUE(waitFor([&] { return !hub.logins.empty(); }));
    net::NotifyUpdateProfile profile;
    net::DomainUser user;
    user.Id = 12;
    user.DisplayName = "Mới";
    user.Token = "secret-user-token";
    profile.User = user;
    net::DomainUserStat stats;
    stats.Lose = 3;
    profile.Stats = stats;
    net::OtherUserInfo other;
    other.EloRanking = 77;
    profile.OtherInfo = other;
    ASSERT_TRUE(hub.notify(notifyJson(net::OperationCode::NOTIFY_UPDATE_PROFILE, net::writeRecord(profile))));
    ASSERT_TRUE(waitFor([&] { return env.controller()->User.Id == 12; }));
    EXPECT_EQ(env.controller()->User.DisplayName, "Mới");
    EXPECT_EQ(env.controller()->UserStat.Lose, 3);
    EXPECT_EQ(env.controller()->OtherUser.EloRanking, 77);
    EXPECT_EQ(linesSince("NOTIFY_UPDATE_PROFILE : "), 1);
    // The profile is logged at the Error level with the name readable, so this check and the next
    // go together: the record is logged, its Token is not.
    EXPECT_TRUE(
        platform::LogSink::containsSince(logMark, "\"DisplayName\":\"Mới\"", platform::LogLevel::Error));
    EXPECT_EQ(linesSince("secret-user-token"), 0);
}

} // namespace
