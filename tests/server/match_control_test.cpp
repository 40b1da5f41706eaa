// The loopback control routes of matches: seat two users from a scripted position, force a move,
// list the running matches, end one.

#include "match_Support.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

TEST(MatchControl, SeatForceListAndFinishOverHttp)
{
    MatchFixture fixture;
    auto red = fixture.guest();
    auto black = fixture.guest();
    const QString base = fixture.server->baseUrl() + QStringLiteral("/control-match/");

    // Red to mate in one from a scripted position: one chariot holds rank 1, the other mates on rank 0.
    const std::size_t mark = black->notifyMark();
    const HttpResult started =
        httpRequest("POST", base + QStringLiteral("start?player1=%1&player2=%2&red=1&fen=%3")
                                       .arg(red->userId)
                                       .arg(black->userId)
                                       .arg(QStringLiteral("3k5/8R/9/9/9/9/9/9/R8/4K4%20w")));
    ASSERT_EQ(started.status, 200) << started.body.toStdString();
    const auto done =
        black->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, mark);
    ASSERT_TRUE(done && done->MatchInfo);
    const std::int64_t id = done->MatchInfo->Id;
    EXPECT_EQ(started.body, QByteArray("{\"MatchId\":") + QByteArray::number(qlonglong(id)) + "}");

    const HttpResult listed = httpRequest("GET", base + QStringLiteral("list"));
    ASSERT_EQ(listed.status, 200);
    const auto games = net::readRecord<net::GetImportantGamesData>(listed.body.toStdString());
    ASSERT_TRUE(games && games->Games && games->Games->size() == 1u);
    EXPECT_EQ(games->Games->at(0).RedPlayerId, red->userId);

    struct Refused
    {
        const char *route;
        int status;
    };
    for (const Refused &r : std::vector<Refused>{
             {"move?id=%1&from=0,8&to=1,7", 400}, // a chariot does not move diagonally
             {"move?id=%1&from=0,8", 400},
             {"move?id=999999&from=0,8&to=0,0", 404},
             {"finish?id=%1&type=9", 400},
             {"start?player1=%1", 400},
             {"nothing?id=%1", 404},
         }) {
        SCOPED_TRACE(r.route);
        EXPECT_EQ(httpRequest("POST", base + QString::fromLatin1(r.route).arg(id)).status, r.status);
    }
    EXPECT_EQ(httpRequest("GET", base + QStringLiteral("move?id=%1&from=0,8&to=0,0").arg(id)).status, 405);

    // The chariot to Black's back rank mates (the generals may not face each other on file 4).
    EXPECT_EQ(httpRequest("POST", base + QStringLiteral("move?id=%1&from=0,8&to=0,0").arg(id)).status, 200);
    const auto end = black->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, mark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Type, int(match::EEndType::Normal));
    EXPECT_EQ(end->Winner, red->userId);
    EXPECT_EQ(httpRequest("POST", base + QStringLiteral("finish?id=%1&type=5").arg(id)).status, 404)
        << "an ended match is not running";
}
