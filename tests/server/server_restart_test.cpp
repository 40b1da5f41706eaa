// The server as a process: a kill -9 in the middle of several matches loses none of them (every
// move, the side to move, the remaining times, an open draw offer, the face-down deal), the matches
// go on to their ends and are settled exactly once; SIGTERM stops it gracefully.

#include "match_Support.h"
#include "process_Support.h"

#include "server/bot/BotClient.h"
#include "server/game/Database.h"
#include "server/match/Rating.h"
#include "server/rules/Position.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using namespace std::chrono_literals;
using net::OperationCode;

namespace {

constexpr std::int64_t kTotal = 300000; // the lowest stake's clock
constexpr std::int64_t kTurn = 30000;

// One match between two players, as the test follows it.
struct Followed
{
    const char *name;
    std::uint8_t game;
    // These own the two players; paired.red and paired.black are plain pointers to the same
    // objects and have to be set anew whenever the owners change.
    std::unique_ptr<Player> first, second;
    Paired paired;
    // Taken from the login answers before play, as the base from which the final gold and rating
    // are worked out.
    net::DomainUser redBefore, blackBefore;
    // The clocks and the ply count expected after the restart, in milliseconds and plies; the test
    // works them out by hand as it moves the time.
    std::int64_t redTotal = kTotal, blackTotal = kTotal, turnLeft = kTurn;
    std::size_t plies = 0;
};

// Collects the move texts in the order this player received them. Notifications without readable
// data are skipped, and a move without text counts as an empty string.
std::vector<std::string> moveTexts(const Player &player)
{
    std::vector<std::string> texts;
    for (const net::ServerMessage &message : player.client.notifies)
        if (message.OperationCode == OperationCode::NOTIFY_CHESS_MOVE && message.Data)
            if (const auto move = net::readRecord<net::StringMessageData>(*message.Data))
                texts.push_back(move->Text.value_or(""));
    return texts;
}

// The role a face-down deal put on a cell, as the letter of a move text.
char dealtRole(std::uint64_t seed, int x, int y)
{
    const rules::Position deal = rules::Position::coUpStart(seed);
    return match::MoveInfo::AbbrevationOfRole(deal.trueRoleAt(rules::squareAt(x, y)));
}

// Runs a query whose one parameter is the match id and returns the first column of its first row,
// or -1 when there is no row.
std::int64_t single(Database &db, std::int64_t matchId, Sql sql)
{
    auto q = db.query(sql);
    q.bind(1, matchId);
    return q.next() ? q.integer(0) : -1;
}

} // namespace

// Puts three matches into different states, kills the server, restarts it on the same data
// directory and compares what each player gets back with what he saw. The matches are then ended
// in three ways, and a second, graceful restart shows that the settled balances stay as they are.
TEST(ServerRestart, AKillInTheMiddleOfMatchesLosesNoneAndEachIsSettledOnce)
{
    QTemporaryDir data;
    auto server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path())) << server->output().toStdString();

    Followed matches[3] = {{"draw offer open", 1, {}, {}, {}, {}, {}},
                           {"face-down", 0, {}, {}, {}, {}, {}},
                           {"last seconds of a turn", 1, {}, {}, {}, {}, {}}};
    for (Followed &m : matches) {
        m.first = std::make_unique<Player>(server->guestUrl());
        m.second = std::make_unique<Player>(server->guestUrl());
        m.paired = pairPlayers(*m.first, *m.second, m.game, 0);
        ASSERT_TRUE(m.paired.red) << m.name;
        m.redBefore = *m.paired.red->client.loginAnswer()->User;
        m.blackBefore = *m.paired.black->client.loginAnswer()->User;
    }
    Followed &offer = matches[0];
    Followed &faceDown = matches[1];
    Followed &lastSeconds = matches[2];

    // At 0 s: two plies in the first two matches, one in the third.
    ASSERT_EQ(moveResult(*offer.paired.red, 1, 9, 2, 7), "SUCCESS");
    ASSERT_EQ(moveResult(*offer.paired.black, 1, 0, 2, 2), "SUCCESS");
    ASSERT_EQ(moveResult(*faceDown.paired.red, 0, 6, 0, 5), "SUCCESS");
    ASSERT_EQ(moveResult(*faceDown.paired.black, 0, 3, 0, 4), "SUCCESS");
    ASSERT_EQ(moveResult(*lastSeconds.paired.red, 7, 9, 6, 7), "SUCCESS");
    // At 10 s Red moves again in the first two; Black offers a draw in the first.
    ASSERT_TRUE(server->advanceClock(10s));
    ASSERT_EQ(moveResult(*offer.paired.red, 7, 9, 6, 7), "SUCCESS");
    ASSERT_EQ(moveResult(*faceDown.paired.red, 2, 6, 2, 5), "SUCCESS");
    // The mark is taken before the offer is made, so the notification cannot slip in ahead of it.
    const std::size_t offerMark = offer.paired.red->notifyMark();
    ASSERT_EQ(offer.paired.black->call(OperationCode::ASK_FOR_DRAW), "SUCCESS");
    ASSERT_TRUE(offer.paired.red->client.waitNotify(OperationCode::NOTIFY_ASK_FOR_DRAW, offerMark));
    // At 25 s Black is to move everywhere; in the third match he has 5 s of his turn left.
    ASSERT_TRUE(server->advanceClock(15s));
    // Red used the first 10 s and Black the next 15 s: 300000 - 10000 = 290000 for Red, 300000 -
    // 15000 = 285000 for Black, and 30000 - 15000 = 15000 left of Black's turn. The draw offer
    // does not stop his clock.
    for (Followed *m : {&offer, &faceDown}) {
        m->redTotal = kTotal - 10000;
        m->blackTotal = kTotal - 15000;
        m->turnLeft = kTurn - 15000;
        m->plies = 3;
    }
    // Here Black has been on the move since 0 s, so both steps count against him: 10 s + 15 s
    // leave 275000 in total and 5000 of the turn.
    lastSeconds.blackTotal = kTotal - 25000;
    lastSeconds.turnLeft = kTurn - 25000;
    lastSeconds.plies = 1;

    // What each player saw before the crash.
    std::map<std::int64_t, std::vector<std::string>> seen;
    std::map<std::int64_t, std::string> tokens;
    for (Followed &m : matches)
        for (Player *p : {m.paired.red, m.paired.black}) {
            seen[p->userId] = moveTexts(*p);
            ASSERT_EQ(seen[p->userId].size(), m.plies) << m.name;
            tokens[p->userId] = p->token;
        }

    server->kill();
    // A process ended by SIGKILL has no normal exit status, and waitExit() reports that as -1.
    // Waiting here also makes sure that the old process has let go of the database before it is
    // opened below.
    EXPECT_EQ(server->waitExit(), -1);
    for (Followed &m : matches)
        for (Player *p : {m.paired.red, m.paired.black})
            EXPECT_TRUE(p->client.waitClosed());

    // The deal of the face-down match, from the file the killed server left.
    std::uint64_t seed = 0;
    {
        // The inner scope closes the test's own database connection before the server is started
        // again.
        Database db(QDir(data.path()).filePath(QStringLiteral("pavonex.sqlite")));
        // The column is read as a signed 64-bit number; the cast gives back the unsigned seed bit
        // for bit.
        seed = std::uint64_t(single(db, faceDown.paired.match.Id, "SELECT seed FROM matches WHERE id = ?1"));
    }
    // The sixth character of a move text is the revealed role; a text of five characters or fewer
    // reveals nothing and yields '?'.
    const auto revealed = [](const std::string &text) { return text.size() > 5 ? text[5] : '?'; };
    const std::vector<std::string> &faceDownMoves = seen[faceDown.paired.red->userId];
    // Each move turned over the piece it moved, so the role is looked up at the cell the move
    // started from: (0,6), (0,3) and (2,6).
    EXPECT_EQ(revealed(faceDownMoves[0]), dealtRole(seed, 0, 6));
    EXPECT_EQ(revealed(faceDownMoves[1]), dealtRole(seed, 0, 3));
    EXPECT_EQ(revealed(faceDownMoves[2]), dealtRole(seed, 2, 6));

    server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path())) << server->output().toStdString();

    // Everyone logs in again and finds his match as it stood, his own move texts included.
    for (Followed &m : matches) {
        std::unique_ptr<Player> red, black;
        for (Player *before : {m.paired.red, m.paired.black}) {
            auto back = std::make_unique<Player>(server->tokenUrl(tokens[before->userId]));
            ASSERT_EQ(back->userId, before->userId);
            const auto answer = back->client.loginAnswer();
            ASSERT_TRUE(answer && answer->User && answer->CurrentMatch) << m.name;
            EXPECT_EQ(answer->User->Status, net::PlayerStatus::Playing);
            const net::DomainMatch &resumed = *answer->CurrentMatch;
            EXPECT_EQ(resumed.Id, m.paired.match.Id) << m.name;
            EXPECT_EQ(resumed.RedPlayerId, m.paired.match.RedPlayerId) << m.name;
            EXPECT_EQ(resumed.TurnIndex, std::int32_t(m.plies)) << m.name;
            ASSERT_TRUE(resumed.MoveRecord);
            EXPECT_EQ(*resumed.MoveRecord, seen[before->userId]) << m.name;
            EXPECT_EQ(resumed.TotalRedTime, m.redTotal) << m.name;
            EXPECT_EQ(resumed.TotalBlackTime, m.blackTotal) << m.name;
            EXPECT_EQ(resumed.TurnTimeRemaining, m.turnLeft) << m.name;
            const auto clock =
                back->waitNotifyPayload<net::NotifyUpdateClockInfo>(OperationCode::NOTIFY_UPDATE_CLOCK);
            ASSERT_TRUE(clock) << m.name;
            EXPECT_EQ(clock->TurnTime, m.turnLeft) << m.name;
            (before == m.paired.red ? red : black) = std::move(back);
        }
        // Assigning the owners destroys the old players, which the loop above still needed, so the
        // pointers in paired are renewed at once. After this, first is Red and second is Black,
        // whatever they were before.
        m.first = std::move(red);
        m.second = std::move(black);
        m.paired.red = m.first.get();
        m.paired.black = m.second.get();
    }

    // Each goes on to its end: the open offer is accepted, the last seconds run out, and in the
    // face-down match the next reveal still shows the dealt role before Red gives up.
    std::map<std::int64_t, std::size_t> marks;
    for (Followed &m : matches)
        for (Player *p : {m.paired.red, m.paired.black})
            marks[p->userId] = p->notifyMark();
    // Black made this offer before the kill; Red can accept it only if the restarted server still
    // knows it.
    ASSERT_EQ(offer.paired.red->call(OperationCode::ANSWER_DRAW, net::AnswerForDrawRequestData(true)),
              "SUCCESS");
    // Five seconds use up exactly the 5000 ms left to Black in the third match. In the face-down
    // match he had 15000 ms and keeps 10000, enough for his next move.
    ASSERT_TRUE(server->advanceClock(5s));
    const std::size_t revealMark = faceDown.paired.red->notifyMark();
    ASSERT_EQ(moveResult(*faceDown.paired.black, 2, 3, 2, 4), "SUCCESS");
    EXPECT_EQ(revealed(moveText(*faceDown.paired.red, revealMark)), dealtRole(seed, 2, 3));
    ASSERT_EQ(faceDown.paired.red->call(OperationCode::SURRENDER), "SUCCESS");

    const struct
    {
        Followed *match;
        match::EEndType type;
        match::PieceColor winner;
    } ends[] = {{&offer, match::EEndType::Draw, match::PieceColor::None},
                {&faceDown, match::EEndType::Surrender, match::PieceColor::Black},
                {&lastSeconds, match::EEndType::OutOfTime, match::PieceColor::Red}};
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> expected; // user -> gold, elo
    for (const auto &end : ends) {
        Followed &m = *end.match;
        // The expected result is computed from the standings before the match with the server's
        // own formula; goldInc and eloInc are indexed like sides below, 0 for Red and 1 for Black.
        const MatchStakes stakes = computeStakes(
            end.type, end.winner, SideStanding{m.redBefore.Elo, m.redBefore.Gold, false},
            SideStanding{m.blackBefore.Elo, m.blackBefore.Gold, false}, m.paired.match.GoldCost);
        const std::pair<Player *, const net::DomainUser *> sides[2] = {{m.paired.red, &m.redBefore},
                                                                       {m.paired.black, &m.blackBefore}};
        for (int s = 0; s < 2; ++s) {
            Player &p = *sides[s].first;
            const auto ended =
                p.waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, marks[p.userId]);
            ASSERT_TRUE(ended) << m.name;
            EXPECT_EQ(ended->MatchId, m.paired.match.Id);
            EXPECT_EQ(ended->Type, int(end.type)) << m.name;
            const auto gold =
                p.waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_GOLD, marks[p.userId]);
            const auto elo =
                p.waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_ELO, marks[p.userId]);
            ASSERT_TRUE(gold && elo) << m.name;
            expected[p.userId] = {sides[s].second->Gold + stakes.goldInc[s],
                                  sides[s].second->Elo + stakes.eloInc[s]};
            EXPECT_EQ(gold->Value, expected[p.userId].first) << m.name;
            EXPECT_EQ(elo->Value, expected[p.userId].second) << m.name;
            EXPECT_EQ(p.countNotifies(OperationCode::NOTIFY_MATCH_END, marks[p.userId]), 1) << m.name;
        }
    }

    // A graceful stop and a start: nothing runs any more and nobody is settled again.
    server->terminate();
    EXPECT_EQ(server->waitExit(), 0) << server->output().toStdString();
    {
        // The stopped server's file is read directly: a settled match has one row for each of its
        // two players and an end time.
        Database db(QDir(data.path()).filePath(QStringLiteral("pavonex.sqlite")));
        for (const Followed &m : matches) {
            EXPECT_EQ(single(db, m.paired.match.Id, "SELECT COUNT(*) FROM match_players WHERE match_id = ?1"),
                      2);
            EXPECT_EQ(single(db, m.paired.match.Id, "SELECT ended_at IS NOT NULL FROM matches WHERE id = ?1"),
                      1);
        }
    }
    server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path())) << server->output().toStdString();
    // A second settlement would show here as gold or rating that differs from the values told at
    // the end of the match.
    for (const auto &[userId, goldAndElo] : expected) {
        Player again(server->tokenUrl(tokens[userId]));
        const auto answer = again.client.loginAnswer();
        ASSERT_TRUE(answer && answer->User);
        EXPECT_FALSE(answer->CurrentMatch);
        EXPECT_EQ(answer->User->Gold, goldAndElo.first);
        EXPECT_EQ(answer->User->Elo, goldAndElo.second);
    }
}

// Moves that arrive together share one commit: every one that was answered is in the file that a
// kill right after the answers leaves, each in its own match, in order after the ones before it.
TEST(ServerRestart, MovesAnsweredTogetherAreAllInTheFileAKillLeaves)
{
    QTemporaryDir data;
    ServerProcess server;
    ASSERT_TRUE(server.start(data.path())) << server.output().toStdString();
    constexpr int kMatches = 6;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<Paired> pairs;
    for (int i = 0; i < kMatches; ++i) {
        players.push_back(std::make_unique<Player>(server.guestUrl()));
        players.push_back(std::make_unique<Player>(server.guestUrl()));
        pairs.push_back(pairPlayers(*players[2 * i], *players[2 * i + 1], 1, 0));
        ASSERT_TRUE(pairs.back().red) << i;
    }
    ASSERT_EQ(moveResult(*pairs[0].red, 1, 9, 2, 7), "SUCCESS"); // one ply before the burst
    // Red's moves everywhere (Black's in the first match) leave before any answer is awaited.
    std::vector<std::pair<Player *, std::size_t>> asked;
    for (int i = 0; i < kMatches; ++i) {
        Player *mover = i == 0 ? pairs[i].black : pairs[i].red;
        asked.emplace_back(mover, mover->responseMark());
        mover->client.request(OperationCode::CHESS_MOVE, i == 0 ? net::ChessMoveRequestData(1, 0, 2, 2)
                                                                : net::ChessMoveRequestData(1, 9, 2, 7));
    }
    for (const auto &[mover, mark] : asked)
        ASSERT_EQ(mover->waitResult(OperationCode::CHESS_MOVE, mark), "SUCCESS");
    server.kill();
    EXPECT_EQ(server.waitExit(), -1);

    Database db(QDir(data.path()).filePath(QStringLiteral("pavonex.sqlite")));
    for (int i = 0; i < kMatches; ++i) {
        const std::int64_t id = pairs[i].match.Id;
        EXPECT_EQ(single(db, id, "SELECT COUNT(*) FROM match_moves WHERE match_id = ?1"), i == 0 ? 2 : 1)
            << i;
        EXPECT_EQ(single(db, id, "SELECT MAX(ply) FROM match_moves WHERE match_id = ?1"), i == 0 ? 1 : 0)
            << i;
    }
}

// Two players with a running match and one bare WebSocket client are connected when the stop
// comes. The test checks the message and the closed connections, then the log file, and last the
// match as the next server process loads it.
TEST(ServerRestart, SigtermTellsEveryClientToComeBackKeepsTheMatchAndEmptiesTheLog)
{
    QTemporaryDir data;
    auto server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path())) << server->output().toStdString();
    Player a(server->guestUrl());
    Player b(server->guestUrl());
    const Paired paired = pairPlayers(a, b);
    ASSERT_TRUE(paired.red);
    ASSERT_EQ(moveResult(*paired.red, 1, 9, 2, 7), "SUCCESS");
    ASSERT_TRUE(server->advanceClock(7500ms)); // between two of the periodic clock saves

    // A bare WebSocket client, to read the Close message itself.
    QWebSocket watcher;
    QStringList frames;
    QObject::connect(&watcher, &QWebSocket::textMessageReceived,
                     [&](const QString &text) { frames << text; });
    QString url = server->guestUrl();
    url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    watcher.open(QUrl(url));
    ASSERT_TRUE(waitUntil([&] { return watcher.state() == QAbstractSocket::ConnectedState; }));
    // This is the SignalR handshake; each JSON message ends with the separator 0x1e. Seeing a
    // NOTIFY frame afterwards shows that the server treats the watcher as a connected client
    // before it is told to stop.
    watcher.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}\x1e"));
    ASSERT_TRUE(waitUntil([&] { return frames.join(QString()).contains(u"NOTIFY"); }));

    server->terminate();
    EXPECT_EQ(server->waitExit(), 0) << server->output().toStdString();
    EXPECT_TRUE(a.client.waitClosed());
    EXPECT_TRUE(b.client.waitClosed());
    EXPECT_TRUE(waitUntil([&] { return watcher.state() == QAbstractSocket::UnconnectedState; }));
    // In the SignalR protocol type 7 is the Close message, and allowReconnect tells the client
    // that it may connect again.
    EXPECT_TRUE(frames.join(QString()).contains(QStringLiteral("{\"type\":7,\"allowReconnect\":true}\x1e")))
        << frames.join(QStringLiteral(" | ")).toStdString();
    const QFileInfo log(QDir(data.path()).filePath(QStringLiteral("pavonex.sqlite-wal")));
    // After a graceful stop the write-ahead log has been folded into the main file, so its own
    // file is either gone or empty.
    EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size();

    // The stop kept the clock to the millisecond.
    server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path())) << server->output().toStdString();
    Player back(server->tokenUrl(paired.black->token));
    const auto answer = back.client.loginAnswer();
    ASSERT_TRUE(answer && answer->CurrentMatch);
    // Black was to move for the 7.5 s: 300000 - 7500 = 292500 in total and 30000 - 7500 = 22500
    // for the turn.
    EXPECT_EQ(answer->CurrentMatch->TotalBlackTime, kTotal - 7500);
    EXPECT_EQ(answer->CurrentMatch->TurnTimeRemaining, kTurn - 7500);
    EXPECT_EQ(answer->CurrentMatch->MoveRecord->size(), 1u);
}

TEST(ServerRestart, BotsRideOutAKillAndARestartAndFinishTheirMatch)
{
    // The restarted server must come back on the same port: the bots know only its address.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    QTemporaryDir data;
    auto server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path(), {QStringLiteral("--port"), port}))
        << server->output().toStdString();

    std::vector<std::unique_ptr<bot::BotClient>> bots;
    for (int i = 0; i < 2; ++i) {
        bot::BotClientOptions options;
        options.hubUrl = server->baseUrl() + QStringLiteral("/main");
        options.matches = 1;
        options.searchDepth = 1;
        // A pause before each move, so the kill lands inside the match: without it two quick bots
        // could end the game while the test was still noticing the sixth move, and the kill then
        // fell between one player's end of the match and the other's.
        options.thinkTime = 20ms;
        options.seed = std::uint64_t(7 + i);
        options.reconnectDelays = {50ms, 100ms, 200ms, 400ms, 800ms, 1600ms};
        bots.push_back(std::make_unique<bot::BotClient>(options));
        bots.back()->start();
    }
    const auto movesSoFar = [&] { return bots[0]->stats().moves + bots[1]->stats().moves; };
    ASSERT_TRUE(waitUntil([&] { return movesSoFar() >= 6; }, 20000));

    server->kill();
    EXPECT_EQ(server->waitExit(), -1);
    server = std::make_unique<ServerProcess>();
    ASSERT_TRUE(server->start(data.path(), {QStringLiteral("--port"), port}))
        << server->output().toStdString();

    ASSERT_TRUE(waitUntil([&] { return bots[0]->isFinished() && bots[1]->isFinished(); }, 60000))
        << "moves so far: " << movesSoFar();
    for (const auto &b : bots) {
        const bot::BotClientStats &stats = b->stats();
        EXPECT_EQ(stats.matches, 1);
        EXPECT_EQ(stats.resumed, 1);
        EXPECT_GE(stats.reconnects, 1);
        EXPECT_EQ(stats.errors, 0) << (stats.errorTexts.empty() ? "" : stats.errorTexts.front());
        EXPECT_EQ(stats.duplicated, 0);
    }
}

// The same clock check with the server inside the test process, where restart() takes the place of
// the signal.
TEST(ServerRestart, AnyStopOfTheServerKeepsTheClocksToTheMillisecond)
{
    ServerFixture fixture([](GameServerOptions &o) {
        o.manualMatchClock = true;
        o.botWait = 0ms;
    });
    const auto clock = [&] {
        // Both casts give null when the type is another one, so the assertion below guards the
        // later clock()->advance().
        auto *service = dynamic_cast<MatchService *>(fixture->matchDirectory());
        return service ? dynamic_cast<ManualMatchClock *>(&service->clock()) : nullptr;
    };
    ASSERT_TRUE(clock());
    const QString guest = QStringLiteral("anon=anon&code=&version=9");
    Player a(fixture.hubUrl(guest));
    Player b(fixture.hubUrl(guest));
    const Paired paired = pairPlayers(a, b);
    ASSERT_TRUE(paired.red);
    ASSERT_EQ(moveResult(*paired.red, 1, 9, 2, 7), "SUCCESS");
    clock()->advance(7500ms); // between two of the periodic clock saves

    fixture.restart();
    Player back(fixture.hubUrl(
        QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(paired.black->token))));
    const auto answer = back.client.loginAnswer();
    ASSERT_TRUE(answer && answer->CurrentMatch);
    // Again 292500 and 22500: Red had moved, so the 7.5 s ran on Black's clock.
    EXPECT_EQ(answer->CurrentMatch->TotalBlackTime, kTotal - 7500);
    EXPECT_EQ(answer->CurrentMatch->TurnTimeRemaining, kTurn - 7500);
}
