// Logins at connection time against the real server over loopback: each login form, the full login
// answer, token rotation, a second login of the same user, refused versions, the login journal and
// the database surviving a restart.

#include "game_Support.h"

#include "net/OperationCode.h"
#include "server/game/GameConstants.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

constexpr auto kVersion = "&code=&version=9";

QString guestQuery()
{
    return QStringLiteral("anon=anon&p=android%1").arg(kVersion);
}

// An empty token makes gtoken=&code=&version=9, which logs in a new guest. Callers that pass
// value_or("") rely on this: a missing token shows up as a different user id, not as a crash.
QString tokenQuery(const std::string &token)
{
    return QStringLiteral("gtoken=%1%2").arg(QString::fromStdString(token), kVersion);
}

// Logs in with a query and returns the answer (fails the test when none comes).
net::ReturnTokenData logInWith(ServerFixture &fixture, const QString &query)
{
    // The client is destroyed on return, so the connection does not outlast the call. Tests that
    // need the user to stay online hold a GameClient of their own. Without an answer the result is
    // an empty record, whose user id counts as 0.
    GameClient client(fixture.hubUrl(query));
    EXPECT_TRUE(client.logIn()) << client.errors.join('\n').toStdString();
    auto answer = client.loginAnswer();
    return answer ? *answer : net::ReturnTokenData();
}

std::int64_t userCount(GameServer &server)
{
    auto q = server.database().query("SELECT COUNT(*) FROM users");
    return q.next() ? q.integer(0) : -1;
}

// The pattern takes in the -wal and -shm files beside the database. Recent commits may still be in
// the write-ahead log alone, so a search of the main file could miss them.
QByteArray storedBytes(const QString &dataDir)
{
    QByteArray bytes;
    for (const QString &name : QDir(dataDir).entryList({QStringLiteral("pavonex.sqlite*")}, QDir::Files)) {
        QFile file(QDir(dataDir).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

} // namespace

TEST(GameLogin, GuestGetsAFullAnswerWithBannersThisServerServes)
{
    ServerFixture fixture;
    const net::ReturnTokenData answer = logInWith(fixture, guestQuery());

    ASSERT_TRUE(answer.User);
    const net::DomainUser &user = *answer.User;
    EXPECT_GT(user.Id, 0);
    // The name is built from the new id, so user 7 is Guest7.
    EXPECT_EQ(user.DisplayName, "Guest" + std::to_string(user.Id));
    EXPECT_EQ(user.Gold, kNewUserGold);
    EXPECT_EQ(user.Elo, kNewUserElo);
    EXPECT_EQ(user.Status, net::PlayerStatus::Waiting);
    EXPECT_TRUE(user.NewUser);
    EXPECT_FALSE(user.Token) << "the token travels once, in ReturnTokenData.Token";
    // The new balance lets a guest in at the lowest stake of both games.
    EXPECT_GE(user.Gold, kStakeLevels[0].leastGold);

    ASSERT_TRUE(answer.Token);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromStdString(*answer.Token))
                    .hasMatch());
    EXPECT_FALSE(answer.PlxHash);
    EXPECT_FALSE(answer.CurrentMatch);
    ASSERT_TRUE(answer.Items);
    EXPECT_TRUE(answer.Items->empty());
    ASSERT_TRUE(answer.Config);
    EXPECT_FALSE(answer.Config->isMaintenance);
    ASSERT_TRUE(answer.Stats);
    EXPECT_EQ(answer.Stats->HiElo, kNewUserElo);
    ASSERT_TRUE(answer.OtherInfo);
    EXPECT_GE(answer.OtherInfo->EloRanking, 1);
    ASSERT_TRUE(answer.SystemNews);
    EXPECT_GE(answer.SystemNews->size(), 2u);
    for (const auto &news : *answer.SystemNews)
        EXPECT_TRUE(news.Title && !news.Title->empty() && news.Description && !news.Description->empty());

    ASSERT_TRUE(answer.News);
    ASSERT_GE(answer.News->size(), 2u);
    for (const net::DomainNews &news : *answer.News) {
        ASSERT_TRUE(news.Banner);
        const QString banner = QString::fromStdString(*news.Banner);
        // Banner addresses are absolute and must name this fixture's own port, so the picture
        // below is fetched from the server under test.
        EXPECT_TRUE(banner.startsWith(fixture->baseUrl())) << banner.toStdString();
        const HttpResult picture = httpRequest("GET", banner);
        EXPECT_EQ(picture.status, 200) << banner.toStdString();
        // Our own vector art, so the lobby draws it crisp at any size, in the banner strip's shape.
        EXPECT_EQ(picture.contentType, "image/svg+xml");
        QSvgRenderer art(picture.body);
        ASSERT_TRUE(art.isValid()) << banner.toStdString();
        EXPECT_EQ(art.defaultSize(), QSize(980, 380));
        EXPECT_FALSE(QImage::fromData(picture.body).isNull()) << "the client's image cache could not take it";
        EXPECT_TRUE(news.Link && !news.Link->empty());
    }
}

TEST(GameLogin, BannerRouteServesOnlyPlainNamesOfItsFolder)
{
    ServerFixture fixture;
    // A real file in the data folder itself: a path that climbed to it would return its text,
    // while without the file a 404 would prove little.
    QFile outside(QDir(fixture.dataDir()).filePath(QStringLiteral("secret.png")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("not for you");
    outside.close();
    // Two rows climb with .., plain and percent-encoded; the others ask for a missing picture, a
    // type that is not served and no name.
    for (const char *path : {"/banners/../secret.png", "/banners/%2e%2e/secret.png", "/banners/nothing.png",
                             "/banners/banner-1.exe", "/banners/"}) {
        SCOPED_TRACE(path);
        const HttpResult result = httpRequest("GET", fixture->baseUrl() + QString::fromLatin1(path));
        EXPECT_EQ(result.status, 404);
        EXPECT_NE(result.body, "not for you");
    }
    // 405 rather than 404: the path is a served one and just the method is wrong.
    EXPECT_EQ(httpRequest("POST", fixture->baseUrl() + QStringLiteral("/banners/banner-1.svg")).status, 405);
}

TEST(GameLogin, HubTokenLogsInTheSameUserAndRotatesAtEveryLogin)
{
    ServerFixture fixture;
    // Call the tokens T1, T2 and T3 in the order they are issued. Showing T1 brings T2, and
    // showing T2 brings T3 and retires T1, so the later login with T1 finds no account.
    const net::ReturnTokenData first = logInWith(fixture, guestQuery());
    const net::ReturnTokenData second = logInWith(fixture, tokenQuery(first.Token.value_or("")));
    const net::ReturnTokenData third = logInWith(fixture, tokenQuery(second.Token.value_or("")));

    EXPECT_EQ(userIdOf(second), userIdOf(first));
    EXPECT_EQ(userIdOf(third), userIdOf(first));
    ASSERT_TRUE(second.User);
    EXPECT_FALSE(second.User->NewUser);
    EXPECT_NE(second.Token, first.Token);
    EXPECT_NE(third.Token, second.Token);

    // The first token is two logins old: it no longer opens the account (a new guest instead).
    const net::ReturnTokenData stale = logInWith(fixture, tokenQuery(first.Token.value_or("")));
    // An outdated token is not refused; the login falls through to a new guest, which is why the
    // test compares ids and NewUser instead of looking for an error.
    EXPECT_NE(userIdOf(stale), userIdOf(first));
    ASSERT_TRUE(stale.User);
    EXPECT_TRUE(stale.User->NewUser);
}

// A new token retires the older one when the client shows it, not when it is issued. Here held is
// T1 and confirmed is T2; three logins with T2 issue T3, T4 and T5, and T2 stays good throughout.
// Showing T5, the one in again, proves that the client has it, and from then on T2 opens a new
// guest account.
TEST(GameLogin, ALostLoginAnswerDoesNotLockTheClientOut)
{
    ServerFixture fixture;
    const net::ReturnTokenData held = logInWith(fixture, guestQuery());
    const net::ReturnTokenData confirmed = logInWith(fixture, tokenQuery(held.Token.value_or("")));
    // The answers of these two logins never reach the client: it keeps the confirmed token.
    logInWith(fixture, tokenQuery(confirmed.Token.value_or("")));
    const net::ReturnTokenData lost = logInWith(fixture, tokenQuery(confirmed.Token.value_or("")));
    EXPECT_EQ(userIdOf(lost), userIdOf(held));
    const net::ReturnTokenData again = logInWith(fixture, tokenQuery(confirmed.Token.value_or("")));
    EXPECT_EQ(userIdOf(again), userIdOf(held));
    // Once the client shows the newest token, the one before it is retired.
    const net::ReturnTokenData caughtUp = logInWith(fixture, tokenQuery(again.Token.value_or("")));
    EXPECT_EQ(userIdOf(caughtUp), userIdOf(held));
    const net::ReturnTokenData retired = logInWith(fixture, tokenQuery(confirmed.Token.value_or("")));
    EXPECT_NE(userIdOf(retired), userIdOf(held));
}

TEST(GameLogin, TokensAreStoredOnlyAsDigests)
{
    // The hub alone: any hash logs in without the identity feature's check.
    ServerFixture fixture([](GameServerOptions &o) { o.featureModules = false; });
    const net::ReturnTokenData answer = logInWith(fixture, guestQuery());
    const std::string userHash = "f00dfeedcafe0123456789abcdef0123";
    // The identity login brings a second kind of secret to the store, so the scan covers the hub
    // token and the hash.
    logInWith(fixture, QStringLiteral("token=%1%2").arg(QString::fromStdString(userHash), kVersion));
    ASSERT_TRUE(answer.Token);
    const QByteArray stored = storedBytes(fixture.dataDir());
    // With no files found, both searches below would pass without checking anything.
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(*answer.Token)));
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(userHash)));
}

// name becomes the last part of the test's name, so it must be unique and made of letters, digits
// or underscores. query holds the login form without the version tail, which the test adds.
struct UnusableTokenCase
{
    const char *name;
    QString query;
};

class GameLoginWithoutUsableToken : public ::testing::TestWithParam<UnusableTokenCase>
{};

TEST_P(GameLoginWithoutUsableToken, GetsANewGuestAccount)
{
    ServerFixture fixture;
    // An account must exist first, so that an unusable token has one it could wrongly match.
    const net::ReturnTokenData existing = logInWith(fixture, guestQuery());
    const std::int64_t usersBefore = userCount(fixture.server());
    // Joined with + because arg() would take the %20 of the blank-token row for a place marker.
    const net::ReturnTokenData answer = logInWith(fixture, GetParam().query + kVersion);
    ASSERT_TRUE(answer.User);
    EXPECT_NE(userIdOf(answer), userIdOf(existing));
    EXPECT_TRUE(answer.User->NewUser);
    EXPECT_EQ(answer.User->Gold, kNewUserGold);
    EXPECT_TRUE(answer.Token && !answer.Token->empty());
    EXPECT_EQ(userCount(fixture.server()), usersBefore + 1);
}

// The first token has the right length, 64 characters, but was not issued; the second is empty;
// the third is two encoded spaces; the fourth is an empty identity hash. The lambda names the
// cases, as in Forms/GameLoginWithoutUsableToken.GetsANewGuestAccount/EmptyHubToken.
INSTANTIATE_TEST_SUITE_P(
    Forms, GameLoginWithoutUsableToken,
    ::testing::Values(UnusableTokenCase{"UnknownHubToken",
                                        QStringLiteral("gtoken=") + QString(64, QLatin1Char('a'))},
                      UnusableTokenCase{"EmptyHubToken", QStringLiteral("gtoken=")},
                      UnusableTokenCase{"BlankHubToken", QStringLiteral("gtoken=%20%20")},
                      UnusableTokenCase{"EmptyIdentityHash", QStringLiteral("token=")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(GameLogin, IdentityHashFindsOrCreatesItsLinkedUser)
{
    // The hub alone, without the identity feature's check of the hashes.
    ServerFixture fixture([](GameServerOptions &o) { o.featureModules = false; });
    // The first use of a hash creates its user and a repeat finds it, so NewUser goes from true to
    // false while the id stays. A different hash gets a different user.
    const net::ReturnTokenData first = logInWith(fixture, QStringLiteral("token=hash-one%1").arg(kVersion));
    const net::ReturnTokenData again = logInWith(fixture, QStringLiteral("token=hash-one%1").arg(kVersion));
    const net::ReturnTokenData other = logInWith(fixture, QStringLiteral("token=hash-two%1").arg(kVersion));
    ASSERT_TRUE(first.User && again.User && other.User);
    EXPECT_TRUE(first.User->NewUser);
    EXPECT_FALSE(again.User->NewUser);
    EXPECT_EQ(userIdOf(again), userIdOf(first));
    EXPECT_NE(userIdOf(other), userIdOf(first));
    // The hub token of an identity login opens the same account.
    EXPECT_EQ(userIdOf(logInWith(fixture, tokenQuery(again.Token.value_or("")))), userIdOf(first));
}

TEST(GameLogin, IdentityCheckCanRefuseAHash)
{
    ServerFixture fixture;
    // Set on the running server before the first login. It accepts one hash, so known gets in and
    // forged does not.
    fixture->setIdentityCheck([](const QString &hash) { return hash == u"known"; });
    EXPECT_GT(userIdOf(logInWith(fixture, QStringLiteral("token=known%1").arg(kVersion))), 0);
    const std::int64_t usersBefore = userCount(fixture.server());

    GameClient refused(fixture.hubUrl(QStringLiteral("token=forged%1").arg(kVersion)));
    // The result is left aside, since the refusal may come after the connection has opened.
    // waitClosed() and the error text decide.
    refused.connect();
    ASSERT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.errors.join('\n').contains(QStringLiteral("Identity not accepted")))
        << refused.errors.join('\n').toStdString();
    EXPECT_TRUE(refused.notifies.empty());
    EXPECT_EQ(userCount(fixture.server()), usersBefore);
}

TEST(GameLogin, RefusesOtherProtocolVersionsAndAddressesWithoutLoginForm)
{
    // The first three rows fail on the version: missing, one too low, one too high. The last has
    // the right version but no anon, gtoken or token key. The gtoken row matters for the user
    // count, since an unknown token with version 9 would create a guest.
    const struct
    {
        const char *query;
        const char *error;
    } cases[] = {
        {"anon=anon&code=", "Unsupported client version"},
        {"anon=anon&code=&version=8", "Unsupported client version"},
        {"gtoken=abc&version=10", "Unsupported client version"},
        {"p=android&code=&version=9", "No login"},
    };
    ServerFixture fixture;
    const std::int64_t usersBefore = userCount(fixture.server());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        GameClient client(fixture.hubUrl(QString::fromLatin1(c.query)));
        client.connect();
        ASSERT_TRUE(client.waitClosed());
        EXPECT_TRUE(client.errors.join('\n').contains(QString::fromLatin1(c.error)))
            << client.errors.join('\n').toStdString();
        EXPECT_TRUE(client.notifies.empty());
    }
    EXPECT_EQ(userCount(fixture.server()), usersBefore);
}

TEST(GameLogin, RecordsWhatTheAddressCarried)
{
    ServerFixture fixture;
    // rc, c and channel fill the reconnect, campaign and channel columns. The second login carries
    // just the token, code and version, so its row shows what is stored for absent keys.
    const net::ReturnTokenData answer =
        logInWith(fixture, QStringLiteral("anon=anon&p=ios&rc=true&code=&c=summer&channel=fb&version=9"));
    const net::ReturnTokenData plain = logInWith(fixture, tokenQuery(answer.Token.value_or("")));
    auto q = fixture->database().query("SELECT form, platform, reconnect, code, campaign, channel, version"
                                       " FROM logins WHERE user_id = ?1 ORDER BY id");
    q.bind(1, userIdOf(answer));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), u"anon");
    EXPECT_EQ(q.text(1), u"ios");
    EXPECT_EQ(q.integer(2), 1);
    // An empty value and a missing key are kept apart: code= is stored as an empty text, while the
    // second login's missing p and c are read back as no value.
    EXPECT_EQ(q.optionalText(3), QString(""));
    EXPECT_EQ(q.text(4), u"summer");
    EXPECT_EQ(q.text(5), u"fb");
    EXPECT_EQ(q.text(6), u"9");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), u"gtoken");
    EXPECT_FALSE(q.optionalText(1)) << "no platform key: none recorded";
    EXPECT_EQ(q.integer(2), 0);
    EXPECT_FALSE(q.optionalText(4));
    EXPECT_FALSE(q.next());
}

TEST(GameLogin, SecondLoginOfAUserTellsAndClosesTheOlderConnection)
{
    ServerFixture fixture;
    GameClient older(fixture.hubUrl(guestQuery()));
    ASSERT_TRUE(older.logIn());
    const auto olderAnswer = older.loginAnswer();
    ASSERT_TRUE(olderAnswer && olderAnswer->Token);
    const std::int64_t userId = userIdOf(*olderAnswer);

    GameClient newer(fixture.hubUrl(tokenQuery(*olderAnswer->Token)));
    ASSERT_TRUE(newer.logIn());
    EXPECT_EQ(userIdOf(newer.loginAnswer().value_or(net::ReturnTokenData())), userId);

    ASSERT_TRUE(older.waitNotify(net::OperationCode::NOTIFY_LOGIN_OTHER));
    ASSERT_TRUE(older.waitClosed());
    // The notice must be the last message, so nothing else may reach the older connection between
    // it and the close.
    EXPECT_EQ(older.notifies.back().OperationCode, std::string(net::OperationCode::NOTIFY_LOGIN_OTHER));

    // The older connection's end leaves the user online on the newer one.
    ASSERT_TRUE(waitUntil([&] { return fixture->hub().connections().size() == 1; }));
    // Checked once the hub is down to one connection, since the older one's end is what could
    // wrongly mark the user offline. The request and the Waiting status then show that the newer
    // session still works.
    EXPECT_TRUE(fixture->sessions().isOnline(userId));
    newer.request(net::OperationCode::DAILY_COUNTER, net::StringMessageData(std::string("BANNER_NEWS")));
    const auto response = newer.waitResponse(0);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->ErrorCode, std::string(net::ResultCode::SUCCESS));
    EXPECT_EQ(fixture->userRecord(userId)->Status, net::PlayerStatus::Waiting);
}

TEST(GameLogin, StatusFollowsTheConnection)
{
    ServerFixture fixture;
    GameClient client(fixture.hubUrl(guestQuery()));
    ASSERT_TRUE(client.logIn());
    const std::int64_t userId = userIdOf(client.loginAnswer().value_or(net::ReturnTokenData()));
    std::vector<std::int64_t> gone;
    fixture->onUserDisconnected([&](std::int64_t id) { gone.push_back(id); });
    EXPECT_EQ(fixture->userRecord(userId)->Status, net::PlayerStatus::Waiting);
    client.connection().stop();
    ASSERT_TRUE(waitUntil([&] { return !gone.empty(); }));
    EXPECT_EQ(gone, std::vector<std::int64_t>{userId});
    // Offline must already be in the record when the hook has run, as there is no further wait
    // here.
    EXPECT_EQ(fixture->userRecord(userId)->Status, net::PlayerStatus::Offline);
}

TEST(GameLogin, AccountsAndSwitchesSurviveARestart)
{
    ServerFixture fixture;
    const net::ReturnTokenData first = logInWith(fixture, guestQuery());
    fixture->setMaintenance(true, QStringLiteral("Bảo trì"));
    // The old server object is gone after this, so a reference or address taken from it must not
    // be used again. logInWith() asks the fixture for the hub address afresh.
    fixture.restart();

    const net::ReturnTokenData after = logInWith(fixture, tokenQuery(first.Token.value_or("")));
    ASSERT_TRUE(after.User && first.User);
    EXPECT_EQ(after.User->Id, first.User->Id);
    EXPECT_EQ(after.User->DisplayName, first.User->DisplayName);
    EXPECT_EQ(after.User->Gold, first.User->Gold);
    ASSERT_TRUE(after.Config);
    EXPECT_TRUE(after.Config->isMaintenance);
    EXPECT_EQ(after.Config->MaintenanceMessage, std::string("Bảo trì"));
    // The seeded news are not seeded twice.
    ASSERT_TRUE(after.News && first.News);
    EXPECT_EQ(after.News->size(), first.News->size());
}

namespace {

// The seam the match feature fills: a user in a running match.
class OneRunningMatch : public MatchDirectory
{
public:
    // 0 matches no user, as ids are greater than 0, so no login finds a match until the test sets
    // a real id.
    std::int64_t playerId = 0;
    std::optional<net::DomainMatch> runningMatch(std::int64_t userId) override
    {
        if (userId != playerId)
            return std::nullopt;
        net::DomainMatch match;
        match.Id = 77;
        match.Player1Id = userId;
        match.GameType = std::uint8_t(net::GameTypes::CO_UP);
        match.TimeType = std::uint8_t(net::TimeType::CAO_THU);
        return match;
    }
};

} // namespace

TEST(GameLogin, AUserInARunningMatchLogsInPlayingWithTheMatch)
{
    ServerFixture fixture;
    OneRunningMatch matches;
    // The server is handed a pointer to a local that is destroyed before fixture, because it is
    // declared later. The reset to nullptr at the end keeps the server from holding a dead object
    // while it shuts down.
    fixture->setMatchDirectory(&matches);
    const net::ReturnTokenData first = logInWith(fixture, guestQuery());
    EXPECT_FALSE(first.CurrentMatch);
    // Set between the two logins, so the same user gets first no match and then match 77, with
    // status Playing in place of Waiting.
    matches.playerId = userIdOf(first);

    const net::ReturnTokenData resumed = logInWith(fixture, tokenQuery(first.Token.value_or("")));
    ASSERT_TRUE(resumed.User);
    EXPECT_EQ(resumed.User->Status, net::PlayerStatus::Playing);
    ASSERT_TRUE(resumed.CurrentMatch);
    EXPECT_EQ(resumed.CurrentMatch->Id, 77);
    EXPECT_EQ(resumed.CurrentMatch->TimeType, net::TimeType::CAO_THU);
    fixture->setMatchDirectory(nullptr);
}

TEST(GameLogin, LoginAnswerHooksAddTheirPart)
{
    ServerFixture fixture;
    // The hook changes the answer by reference before it is sent. OtherInfo is optional, so the
    // hook tests it first.
    fixture->addLoginAnswerHook([](std::int64_t, net::ReturnTokenData &answer) {
        if (answer.OtherInfo)
            answer.OtherInfo->FriendRequests = 4;
    });
    const net::ReturnTokenData answer = logInWith(fixture, guestQuery());
    ASSERT_TRUE(answer.OtherInfo);
    EXPECT_EQ(answer.OtherInfo->FriendRequests, 4);
}
