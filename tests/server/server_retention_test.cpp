// Free requests cannot grow the server's storage without end: guests who never played and stay
// away are removed, old tracking reports too, and one address can only make so many new accounts
// and reports in a row.

#include "game_Support.h"

#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using namespace std::chrono_literals;

namespace {

// This query carries no token from an earlier login, so each connection made with it asks for a
// new account.
const QString kGuest = QStringLiteral("anon=anon&code=&version=9");

bool userExists(GameServer &server, std::int64_t id)
{
    auto rows = server.database().query("SELECT COUNT(*) FROM users WHERE id = ?");
    rows.bindAll(id);
    return rows.next() && rows.integer(0) == 1;
}

// The statement must take the id as its one parameter and give a number in its first column. A
// query without a row yields -1, which the caller's "> 0" treats like no rows.
std::int64_t count(GameServer &server, Sql sql, std::int64_t id)
{
    auto rows = server.database().query(sql);
    rows.bindAll(id);
    return rows.next() ? rows.integer(0) : -1;
}

// A tracking report from a chosen loopback address; the answer's HTTP status.
int reportFrom(const QHostAddress &from, quint16 port)
{
    QTcpSocket socket;
    // Binding before connecting fixes the source address the server sees; port 0 lets the system
    // pick a free one. Failures up to the connect return 0, which no HTTP status equals.
    if (!socket.bind(from, 0))
        return 0;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write("GET /api/tracking/app?app_code=PAVONEX&event=LOGIN&uid=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // The wait runs the event loop while it polls and stops at the first line break, since the
    // status line is all that is read.
    QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return answer.contains("\r\n");
        },
        5000);
    // In "HTTP/1.1 429 ..." the first nine characters are the version and a space, so the code is
    // the three after them. An empty answer gives 0.
    return answer.mid(9, 3).toInt();
}

} // namespace

TEST(StorageRetention, IdleGuestsWhoNeverPlayedGoAndOldReportsGo)
{
    // The server's clock reads this variable by reference, so it is declared before the fixture.
    // It stands still here, which keeps 59 and 61 minutes exact however long the logins take.
    QDateTime now = QDateTime::currentDateTimeUtc();
    ServerFixture fixture([&](GameServerOptions &o) {
        o.clock = [&] { return now; };
        o.idleGuestLifetime = 1h;
        o.trackingReportLifetime = 2h;
    });
    enum class Played { Never, Ended, Running };
    // Only the first row meets every condition for removal. Each of the others misses just one, so
    // a condition dropped from the sweep shows up as its own failing case.
    const struct
    {
        const char *name;
        std::chrono::minutes lastLoginAgo;
        Played played;
        bool online;
        bool guest;
        bool kept;
    } cases[] = {
        {"guest who never played, away past the setting", 61min, Played::Never, false, true, false},
        {"guest who never played, away for less", 59min, Played::Never, false, true, true},
        {"guest who played a match", 600min, Played::Ended, false, true, true},
        {"guest with a match running", 600min, Played::Running, false, true, true},
        {"guest still logged in", 600min, Played::Never, true, true, true},
        {"account that is no guest", 600min, Played::Never, false, false, true},
    };
    // Clients held here stay connected through the sweep; destroying one would log its guest out.
    std::vector<std::unique_ptr<GameClient>> online;
    std::vector<std::int64_t> ids;
    Database &db = fixture->database();
    for (const auto &c : cases) {
        auto client = std::make_unique<GameClient>(fixture.hubUrl(kGuest));
        ASSERT_TRUE(client->logIn()) << c.name;
        const std::int64_t id = userIdOf(*client->loginAnswer());
        ids.push_back(id);
        // The server notices a closed connection a little later. Without the wait, the sweep could
        // still find the guest online and keep him.
        if (c.online)
            online.push_back(std::move(client));
        else
            ASSERT_TRUE((client.reset(), waitUntil([&] { return !fixture->sessions().isOnline(id); })));
        // 61 minutes become 3660 seconds before now, past the hour's 3600, while 59 become 3540.
        db.query("UPDATE users SET last_login_at = ?2, is_guest = ?3 WHERE id = ?1")
            .bindAll(id, now.addSecs(-60 * c.lastLoginAgo.count()).toString(Qt::ISODateWithMs), c.guest)
            .run();
        // The opponent is whichever bot account comes first; with no bots the statement would
        // insert nothing. A running match has a null end time.
        if (c.played != Played::Never)
            db.query(
                  "INSERT INTO matches (game_type, time_type, player1_id, player2_id, red_player_id, "
                  "gold_cost,"
                  " created_at, ended_at) SELECT 0, 0, ?1, user_id, ?1, 0, ?2, ?3 FROM bot_accounts LIMIT 1")
                .bindAll(id, now.toString(Qt::ISODateWithMs),
                         c.played == Played::Ended ? std::optional<QString>(now.toString(Qt::ISODateWithMs))
                                                   : std::nullopt)
                .run();
    }
    // One hour and three hours lie on either side of the two-hour report lifetime.
    const QString recent = now.addSecs(-3600).toString(Qt::ISODateWithMs);
    const QString old = now.addSecs(-3 * 3600).toString(Qt::ISODateWithMs);
    for (const QString &at : {old, recent})
        db.query(
              "INSERT INTO tracking_reports (at, uid, app_code, event, device_id, revenue, os, utm_campaign,"
              " utm_source) VALUES (?, '1', 'PAVONEX', 'LOGIN', '', 0, '', '', '')")
            .bindAll(at)
            .run();

    // One guest and one report go, yet the result is 1, so it is not the sum of both.
    EXPECT_EQ(fixture->sweepStorage(), 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(userExists(fixture.server(), ids[i]), cases[i].kept);
        // What was only the user's own goes with the user.
        EXPECT_EQ(count(fixture.server(), "SELECT COUNT(*) FROM logins WHERE user_id = ?", ids[i]) > 0,
                  cases[i].kept);
    }
    auto reports = db.query("SELECT at FROM tracking_reports");
    ASSERT_TRUE(reports.next());
    EXPECT_EQ(reports.text(0), recent);
    EXPECT_FALSE(reports.next());
}

TEST(StorageRetention, NewGuestsAndReportsFromOneAddressAreRateLimited)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    ServerFixture fixture([&](GameServerOptions &o) {
        o.clock = [&] { return now; };
        // As the steps below show, this allows three writes at once and one more per second. The
        // clock stands still until it is moved by hand, so nothing refills meanwhile.
        o.storageWritesPerAddress = RequestLimit{1, 3, 0};
    });
    const QHostAddress local = QHostAddress::LocalHost;
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    std::vector<std::unique_ptr<GameClient>> guests;
    // Two new guests and the report after them use up the three, so accounts and reports draw on
    // the same allowance.
    for (int i = 0; i < 2; ++i) {
        guests.push_back(std::make_unique<GameClient>(fixture.hubUrl(kGuest)));
        ASSERT_TRUE(guests.back()->logIn());
    }
    EXPECT_EQ(reportFrom(local, fixture->port()), 200);
    // A login that merely times out does not count as refused: the connection must also close and
    // the error must give the reason.
    const auto newGuestRefused = [&] {
        GameClient refused(fixture.hubUrl(kGuest));
        const bool loggedIn = refused.logIn(2000);
        return !loggedIn && refused.waitClosed() &&
               refused.errors.join('\n').contains(QStringLiteral("Too many new accounts"));
    };
    // The bucket of three is empty: no new guest, no report from this address.
    EXPECT_TRUE(newGuestRefused());
    EXPECT_EQ(reportFrom(local, fixture->port()), 429);
    // Another address has its own, and a guest who comes back is no new account.
    EXPECT_EQ(reportFrom(other, fixture->port()), 200);
    // The token is copied before the clients that hold it are destroyed.
    const QString token = QString::fromStdString(*guests.front()->loginAnswer()->Token);
    guests.clear();
    GameClient back(fixture.hubUrl(QStringLiteral("gtoken=%1&version=9").arg(token)));
    EXPECT_TRUE(back.logIn());

    // One second refills one write, not all three: the next guest takes it and the one after is
    // refused.
    now = now.addMSecs(1000); // one more
    GameClient later(fixture.hubUrl(kGuest));
    EXPECT_TRUE(later.logIn());
    EXPECT_TRUE(newGuestRefused());
}
