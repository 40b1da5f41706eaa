// What one connection can cost the server is bounded: its requests by a rate limit, the database's
// write-ahead log under any write load.

#include "game_Support.h"

#include "net/OperationCode.h"
#include "server/game/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;

namespace {

const QString kGuest = QStringLiteral("anon=anon&code=&version=9");

std::vector<std::string> resultsFrom(const GameClient &client, std::size_t from)
{
    std::vector<std::string> results;
    for (std::size_t i = from; i < client.responses.size(); ++i)
        results.push_back(client.responses[i].ErrorCode.value_or(""));
    return results;
}

} // namespace

TEST(ServerLimits, RequestsPastTheRateLimitAreRefusedAndAConnectionThatKeepsOnIsClosed)
{
    // Time stands still unless the test moves it, so the bucket refills only when told.
    QDateTime now = QDateTime::currentDateTimeUtc();
    ServerFixture fixture([&](GameServerOptions &o) {
        o.clock = [&] { return now; };
        o.requestLimit = RequestLimit{2, 3, 6};
    });
    GameClient flooder(fixture.hubUrl(kGuest));
    GameClient other(fixture.hubUrl(kGuest));
    ASSERT_TRUE(flooder.logIn());
    ASSERT_TRUE(other.logIn());

    const auto send = [](GameClient &client, int count) {
        const std::size_t from = client.responses.size();
        for (int i = 0; i < count; ++i)
            client.request(net::OperationCode::DAILY_COUNTER,
                           net::StringMessageData(std::string("BANNER_NEWS")));
        EXPECT_TRUE(waitUntil([&] { return client.responses.size() >= from + count || client.closed; }));
        return resultsFrom(client, from);
    };
    using Results = std::vector<std::string>;
    EXPECT_EQ(send(flooder, 5), (Results{"SUCCESS", "SUCCESS", "SUCCESS", "FAILED", "FAILED"}));
    EXPECT_EQ(send(other, 1), (Results{"SUCCESS"})) << "another connection has its own bucket";
    EXPECT_EQ(flooder.responses.back().OperationCode, std::string(net::OperationCode::DAILY_COUNTER));

    now = now.addMSecs(1000); // two requests' worth
    EXPECT_EQ(send(flooder, 3), (Results{"SUCCESS", "SUCCESS", "FAILED"}));
    EXPECT_FALSE(flooder.closed);

    // Three refusals in this burst so far; three more and it is closed.
    send(flooder, 3);
    EXPECT_TRUE(flooder.waitClosed());
    EXPECT_FALSE(other.closed);
    EXPECT_EQ(send(other, 1), (Results{"SUCCESS"}));
}

TEST(ServerLimits, AFloodOfWritesLeavesTheWriteAheadLogUnderItsLimit)
{
    constexpr std::int64_t kLimit = 2 * 1024 * 1024;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("flood.sqlite"));
    const QFileInfo log(path + QStringLiteral("-wal"));
    Database db(path, kLimit);
    db.execute("CREATE TABLE flood (id INTEGER PRIMARY KEY, text TEXT NOT NULL)");
    const std::string row(1000, 'x');
    // One commit per row, as a flood of requests writes: some 50 times the limit goes through the log.
    constexpr int kRows = 12000;
    std::int64_t largest = 0;
    for (int i = 0; i < kRows; ++i) {
        db.query("INSERT INTO flood (text) VALUES (?1)").bind(1, std::string_view(row)).run();
        if (i % 100 == 0) {
            QFileInfo now(log);
            now.refresh();
            largest = std::max<std::int64_t>(largest, now.size());
        }
    }
    EXPECT_LE(largest, kLimit);
    auto count = db.query("SELECT COUNT(*) FROM flood");
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), kRows);
}
