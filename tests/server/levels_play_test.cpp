// The endgame levels against the real server: the ladder and its refusals, a level played as a match
// against the engine, stars, hints, the reward of a first clear paid once, and the ladder file's checks.

#include "match_Support.h"

#include "server/bots/UciNotation.h"
#include "server/economy/EconomyModule.h"
#include "server/levels/LevelService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

// Two mates in one, a level whose position does not read, and a mate in two.
constexpr char kLadder[] = R"({"version":1,"levels":[
{"title":"Chiếu bí 1 nước","kind":"mate","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w - - 0 1","solution":"b1b10"},
{"title":"Chiếu bí 1 nước","kind":"mate","moves":1,"fen":"5k3/9/3R5/9/9/9/9/9/9/4K4 w - - 0 1","solution":"d8f8"},
{"title":"Hỏng","kind":"mate","moves":1,"fen":"not a position w","solution":"a1a2"},
{"title":"Chiếu bí 2 nước","kind":"mate","moves":2,"fen":"4k4/9/9/9/9/9/9/9/R8/3K5 w - - 0 1","solution":"a2e2"}
]})";

// Handed to the level module as its reward, and the amount by which the tests expect gold to grow
// on a first clear.
constexpr std::int64_t kReward = 500;

// One call of the level module's observer, kept so that a test can compare it afterwards.
struct Cleared
{
    std::int64_t user;
    std::int32_t number;
    std::int32_t stars;
};

// Starts a match server with the economy and level modules over the small ladder above. The
// callbacks capture this, so an instance must stay where it was built.
struct LevelServer
{
    LevelServer()
    {
        QFile file(dir.filePath(QStringLiteral("levels.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kLadder);
        // Closing flushes the buffered text; the module opens the file by name and would otherwise
        // find it incomplete.
        file.close();
        matches.server->addModule(std::make_unique<EconomyModule>());
        levels::LevelOptions options;
        // Levels and matches run on one clock, which the match fixture owns.
        options.clock = &matches.clock;
        options.levelsFile = file.fileName();
        options.reward = kReward;
        // Short thinking times keep the tests quick; the positions on the ladder need only a move
        // or two.
        options.defenderMoveTime = std::chrono::milliseconds(50);
        options.hintMoveTime = std::chrono::milliseconds(100);
        auto module = std::make_unique<LevelModule>(matches.module(), options);
        module->onLevelCleared([this](std::int64_t user, std::int32_t number, std::int32_t stars) {
            cleared.push_back({user, number, stars});
        });
        // The pointer is taken before the module is moved into the server, which owns it from then
        // on. It must not be used after the server is gone.
        levelModule = module.get();
        matches.server->addModule(std::move(module));
        // A second way to hear of a clear, through the server's own events; it carries the user
        // alone, without level or stars.
        server().events().levelCleared.listen([this](std::int64_t user) { clearEvents.push_back(user); });
    }
    GameServer &server() { return matches.server.server(); }
    std::int64_t gold(std::int64_t userId) { return column("SELECT gold FROM users WHERE id = ?1", userId); }
    std::int64_t ledgerRows(std::int64_t userId)
    {
        // Counts only the entries for cleared levels, so other gold movements of the user do not
        // disturb the tests.
        return column("SELECT COUNT(*) FROM economy_ledger WHERE user_id = ?1 AND kind = 'level_clear'",
                      userId);
    }
    std::int64_t progressRows(std::int64_t userId)
    {
        return column("SELECT COUNT(*) FROM level_progress WHERE user_id = ?1", userId);
    }
    // Gives the first column of the first row, with the user bound to ?1. No row gives -1, which
    // keeps an unknown user apart from one with 0 gold; a COUNT query always has a row and gives
    // 0.
    std::int64_t column(Sql sql, std::int64_t userId)
    {
        auto q = server().database().query(sql);
        q.bind(1, userId);
        return q.next() ? q.integer(0) : -1;
    }
    // Opens the ladder up to level `number` as if the levels before it had been cleared.
    void openUpTo(std::int64_t userId, std::int32_t number)
    {
        // Stops short of number itself: for 4 it records levels 1, 2 and 3, for 1 nothing. Each
        // gets one star and a reward of 0, so gold stays as it was, and writing to the store
        // directly keeps the observers silent.
        for (std::int32_t n = 1; n < number; ++n)
            levelModule->service()->store().recordClear(userId, n, 1, 0, server().now());
    }

    // Declared before the server, so the directory with the ladder file is removed only after the
    // server has been destroyed.
    QTemporaryDir dir;
    MatchFixture matches;
    LevelModule *levelModule = nullptr;
    std::vector<Cleared> cleared;
    std::vector<std::int64_t> clearEvents; // what the rest of the server heard (the missions count them)
};

net::IntegerMessageData levelNumber(std::int64_t number)
{
    return net::IntegerMessageData(number);
}

// A move in the engine's notation as the move request carries it.
net::ChessMoveRequestData uciMove(const char *text)
{
    const auto move = fromUciMove(text);
    // EXPECT records text that does not read and lets the function go on, since a function with a
    // return value cannot use ASSERT. The caller then gets a default request.
    EXPECT_TRUE(move) << text;
    return move ? net::ChessMoveRequestData(rules::fileOf(move->from), rules::rankOf(move->from),
                                            rules::fileOf(move->to), rules::rankOf(move->to))
                : net::ChessMoveRequestData();
}

// from should be a notifyMark taken before the move that ends the level; an older mark would let
// the end of an earlier round be found instead.
std::optional<net::LevelResultData> levelEnd(Player &player, std::size_t from)
{
    return player.waitNotifyPayload<net::LevelResultData>(OperationCode::NOTIFY_LEVEL_END, from);
}

} // namespace

TEST(Levels, LoginAnnouncesTheLevelsAndTheLadderOpensOneLevelAtATime)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    const auto login = player->client.loginAnswer();
    ASSERT_TRUE(login && login->Config);
    EXPECT_TRUE(login->Config->Levels);

    // Taken before the request, so the wait looks only at answers that come after it.
    const std::size_t mark = player->responseMark();
    player->client.request(OperationCode::LEVEL_LIST);
    const auto answer = player->waitResponse(OperationCode::LEVEL_LIST, mark);
    ASSERT_TRUE(answer && answer->Data);
    const auto list = net::readRecord<net::LevelListData>(*answer->Data);
    ASSERT_TRUE(list && list->Levels);
    // The level with the unreadable position is listed too, which keeps the mate in two at number
    // 4.
    ASSERT_EQ(list->Levels->size(), 4u);
    // Nothing cleared yet is reported as 0, and only level 1 is open.
    EXPECT_EQ(list->Highest, 0);
    EXPECT_EQ(list->Reward, kReward);
    const auto &first = (*list->Levels)[0];
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.Title.value_or(""), "Chiếu bí 1 nước");
    EXPECT_EQ(first.Moves, 1);
    EXPECT_TRUE(first.Open);
    EXPECT_FALSE((*list->Levels)[1].Open) << "the second opens once the first is cleared";
}

// Goes through refusals with no level in play, then within one, then during a real match, and at
// the end checks that gold, ledger, progress and observers are as before.
TEST(Levels, RefusalsChangeNothing)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    levels.openUpTo(player->userId, 3); // 1 and 2 cleared: the broken third is open
    const std::int64_t goldBefore = levels.gold(player->userId);
    // With 1 and 2 cleared the three kinds of refusal lie side by side: 3 is open but cannot be
    // set up (FAILED), 4 is still closed (LIMIT_REACHED), 5 does not exist (INVALID).
    const struct
    {
        const char *name;
        std::string_view operation;
        std::optional<std::string> data;
        std::string code;
    } cases[] = {
        {"start without a number", OperationCode::LEVEL_START, std::nullopt, "INVALID"},
        {"start of a payload that does not read", OperationCode::LEVEL_START,
         std::string("{\"Value\":\"x\"}"), "INVALID"},
        {"start of level 0", OperationCode::LEVEL_START, net::writeRecord(levelNumber(0)), "INVALID"},
        {"start beyond the ladder", OperationCode::LEVEL_START, net::writeRecord(levelNumber(5)), "INVALID"},
        {"start of a level not open yet", OperationCode::LEVEL_START, net::writeRecord(levelNumber(4)),
         "LIMIT_REACHED"},
        {"start of a level whose position does not read", OperationCode::LEVEL_START,
         net::writeRecord(levelNumber(3)), "FAILED"},
        {"retry with no level played", OperationCode::LEVEL_RETRY, std::nullopt, "FAILED"},
        {"hint with no level in play", OperationCode::LEVEL_HINT, net::writeRecord(levelNumber(1)),
         "INVALID"},
        {"move with no level in play", OperationCode::CHESS_MOVE, net::writeRecord(uciMove("b1b10")),
         "FAILED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = player->responseMark();
        player->client.request(c.operation, c.data);
        EXPECT_EQ(player->waitResult(c.operation, mark), c.code);
    }
    // None of the refused starts may have announced a match.
    EXPECT_EQ(player->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE), 0);

    // In play: an illegal move, a hint for another level; then a player in a real match may not start one.
    ASSERT_EQ(player->call(OperationCode::LEVEL_START, levelNumber(1)), "SUCCESS");
    EXPECT_EQ(player->call(OperationCode::CHESS_MOVE, uciMove("b1c3")), "FAILED") << "a rook does not jump";
    EXPECT_EQ(player->call(OperationCode::CHESS_MOVE, uciMove("e10e9")), "FAILED") << "not Red's piece";
    EXPECT_EQ(player->call(OperationCode::LEVEL_HINT, levelNumber(2)), "INVALID");
    const auto inPlay = levels.levelModule->service()->levelMatchOf(player->userId);
    ASSERT_TRUE(inPlay);
    // The two illegal moves were refused without being recorded, and the level is still in play.
    EXPECT_TRUE(inPlay->moves().empty());

    const auto other = levels.matches.guest();
    const auto third = levels.matches.guest();
    ASSERT_TRUE(
        levels.matches.service().startMatch(other->userId, third->userId, EGameKind::CoTuong, 0, true));
    // Level 1 is open to every player, so this refusal can come only from the match already
    // running.
    EXPECT_EQ(other->call(OperationCode::LEVEL_START, levelNumber(1)), "BUSY");

    EXPECT_EQ(levels.gold(player->userId), goldBefore);
    EXPECT_EQ(levels.ledgerRows(player->userId), 0);
    // The two rows are those openUpTo wrote; no refusal added one.
    EXPECT_EQ(levels.progressRows(player->userId), 2);
    EXPECT_TRUE(levels.cleared.empty());
}

// Plays the same mate twice, first by LEVEL_START and then by LEVEL_RETRY. Both runs must earn
// three stars, but only the first may move gold.
TEST(Levels, AClearGivesStarsAndTheFirstClearAloneIsPaid)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    const std::int64_t goldBefore = levels.gold(player->userId);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first clear" : "cleared again after a retry");
        // Fresh marks for each round; with those of the first, the second round would find the
        // first round's notifications and pass on them.
        const std::size_t mark = player->notifyMark();
        const std::size_t answers = player->responseMark();
        if (round == 0)
            player->client.request(OperationCode::LEVEL_START, levelNumber(1));
        else
            player->client.request(OperationCode::LEVEL_RETRY);
        const auto started = player->waitResponse(
            round == 0 ? OperationCode::LEVEL_START : OperationCode::LEVEL_RETRY, answers);
        ASSERT_TRUE(started && started->Data);
        EXPECT_EQ(started->ErrorCode.value_or(""), "SUCCESS");
        const auto play = net::readRecord<net::LevelPlayData>(*started->Data);
        ASSERT_TRUE(play);
        EXPECT_EQ(play->MovesLeft, 1);
        // The start already tells what a clear would pay: 500 the first time, 0 once the level has
        // been paid.
        EXPECT_EQ(play->Reward, round == 0 ? kReward : 0);
        const auto done =
            player->waitNotifyPayload<net::MatchmakingDoneData>(OperationCode::NOTIFY_MATCHMAKING_DONE, mark);
        ASSERT_TRUE(done && done->MatchInfo);
        // The player has Red, the side to move in every readable level of this ladder.
        EXPECT_EQ(done->MatchInfo->RedPlayerId, player->userId);
        EXPECT_EQ(done->MatchInfo->GoldCost, 0);

        EXPECT_EQ(player->call(OperationCode::CHESS_MOVE, uciMove("b1b10")), "SUCCESS");
        const auto end =
            player->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, mark);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->Winner, player->userId);
        const auto result = levelEnd(*player, mark);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->Cleared);
        EXPECT_EQ(result->MovesUsed, 1);
        EXPECT_EQ(result->Stars, 3);
        EXPECT_EQ(result->Reward, round == 0 ? kReward : 0);
        // This is the balance after the clear, not the amount won, so both rounds give the same
        // number: the first adds 500, the second nothing.
        EXPECT_EQ(result->Gold, goldBefore + kReward);
        EXPECT_EQ(result->Highest, 1);
        // The gold notification goes out only when the balance changes. Counting from this round's
        // mark keeps the first one out of the second round.
        EXPECT_EQ(player->countNotifies(OperationCode::NOTIFY_UPDATE_GOLD, mark), round == 0 ? 1 : 0);
    }
    EXPECT_EQ(levels.gold(player->userId), goldBefore + kReward);
    // Two clears, one ledger entry: the payment belongs to the first clear, while both observers
    // below hear of each.
    EXPECT_EQ(levels.ledgerRows(player->userId), 1);
    ASSERT_EQ(levels.cleared.size(), 2u) << "the observer hears of every clear";
    EXPECT_EQ(levels.cleared[0].user, player->userId);
    EXPECT_EQ(levels.cleared[0].number, 1);
    EXPECT_EQ(levels.cleared[0].stars, 3);
    EXPECT_EQ(levels.clearEvents, (std::vector<std::int64_t>{player->userId, player->userId}));
    EXPECT_EQ(levels.server().userRecord(player->userId)->Elo, player->client.loginAnswer()->User->Elo)
        << "a level is not rated";
}

// Level 1 allows a single move. b1b2 is legal but does not mate, so it uses up the allowance and
// the level ends at once as a loss.
TEST(Levels, ALevelFailsWhenItsMovesRunOutWithoutTheWin)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    const std::size_t mark = player->notifyMark();
    ASSERT_EQ(player->call(OperationCode::LEVEL_START, levelNumber(1)), "SUCCESS");
    EXPECT_EQ(player->call(OperationCode::CHESS_MOVE, uciMove("b1b2")), "SUCCESS");
    const auto result = levelEnd(*player, mark);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->Cleared);
    EXPECT_EQ(result->Stars, 0);
    EXPECT_EQ(result->Reward, 0);
    const auto end = player->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, mark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Loser, player->userId);
    EXPECT_EQ(levels.progressRows(player->userId), 0);
    EXPECT_EQ(levels.ledgerRows(player->userId), 0);
    // A failed level opens nothing: the next one stays closed.
    EXPECT_EQ(player->call(OperationCode::LEVEL_START, levelNumber(2)), "LIMIT_REACHED");
}

TEST(Levels, TheEngineDefendsAndAHintCostsAStar)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    // Level 3 is recorded as cleared although it cannot be played, since level 4 opens only after
    // it.
    levels.openUpTo(player->userId, 4);
    const std::size_t mark = player->notifyMark();
    ASSERT_EQ(player->call(OperationCode::LEVEL_START, levelNumber(4)), "SUCCESS");
    // The chariot checks along the e file. Black's only legal reply is e10f10, because d10 would
    // face Red's general on the open d file; e2e9 then leaves Black without a move, which loses.
    EXPECT_EQ(player->call(OperationCode::CHESS_MOVE, uciMove("a2e2")), "SUCCESS");
    EXPECT_EQ(player->call(OperationCode::LEVEL_HINT, levelNumber(4)), "BUSY") << "the defender is to move";
    Match *match = levels.levelModule->service()->levelMatchOf(player->userId);
    ASSERT_TRUE(match);
    // Two moves, the player's and the defender's, mean that it is the player's turn again. A hint
    // asked for earlier is answered BUSY, as above.
    ASSERT_TRUE(waitUntil([&] { return match->moves().size() == 2; }, 15000)) << "the defender answers";

    const std::size_t answers = player->responseMark();
    player->client.request(OperationCode::LEVEL_HINT, levelNumber(4));
    const auto hinted = player->waitResponse(OperationCode::LEVEL_HINT, answers);
    ASSERT_TRUE(hinted && hinted->Data);
    const auto hint = net::readRecord<net::LevelHintData>(*hinted->Data);
    ASSERT_TRUE(hint);
    // The number of stars a clear would still give after this hint, down from 3.
    EXPECT_EQ(hint->Stars, 2);
    EXPECT_EQ(player->call(OperationCode::LEVEL_HINT, levelNumber(4)), "SUCCESS") << "a second hint: 1 star";
    EXPECT_EQ(player->call(OperationCode::LEVEL_HINT, levelNumber(4)), "LIMIT_REACHED")
        << "a clear keeps one";

    // The second hint left the position unchanged, so the move from the first one can still be
    // played.
    EXPECT_EQ(player->call(OperationCode::CHESS_MOVE,
                           net::ChessMoveRequestData(hint->FromX, hint->FromY, hint->ToX, hint->ToY)),
              "SUCCESS");
    const auto result = levelEnd(*player, mark);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Cleared) << "the engine's move mates";
    // Only the player's own moves count, not the defender's reply between them.
    EXPECT_EQ(result->MovesUsed, 2);
    // Three stars less one for each of the two hints. The reward is paid in full all the same.
    EXPECT_EQ(result->Stars, 1);
    EXPECT_EQ(result->Reward, kReward);
}

// With par 2 and 6 moves allowed, up to 2 moves keep three stars, 3 or 4 keep two, 5 or 6 keep
// one. Each hint takes one more, but never the last: 6 moves and 2 hints still give 1.
TEST(Levels, StarsByMovesBeyondParAndHints)
{
    levels::Level level;
    level.moves = 6;
    level.par = 2;
    const struct
    {
        std::int32_t used;
        std::int32_t hints;
        std::int32_t stars;
    } cases[] = {{1, 0, 3}, {2, 0, 3}, {3, 0, 2}, {4, 0, 2}, {5, 0, 1},
                 {6, 0, 1}, {2, 1, 2}, {2, 2, 1}, {4, 1, 1}, {6, 2, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(levels::starsOf(level, c.used, c.hints), c.stars)
            << c.used << " moves, " << c.hints << " hints";
}

TEST(Levels, TwoConnectionsClearingAtOnceArePaidOnce)
{
    LevelServer levels;
    const auto player = levels.matches.guest();
    const std::int64_t goldBefore = levels.gold(player->userId);
    // The same database file the running server uses, so the threads compete for the real rows.
    const QString path = QDir(levels.matches.server.dataDir()).filePath(QStringLiteral("pavonex.sqlite"));
    // Sized before the threads start, so each one writes its own element without a lock and
    // nothing is reallocated under them.
    std::vector<levels::ClearResult> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread opens its own connection, so only the database can keep the four clears
            // apart, not a lock within one object.
            Database db(path);
            levels::LevelStore store(db);
            results[i] = store.recordClear(player->userId, 1, 3, kReward, QDateTime::currentDateTimeUtc());
        });
    // All threads must have finished before the results are read, and a joinable std::thread that
    // is destroyed ends the program.
    for (std::thread &thread : threads)
        thread.join();
    int paid = 0;
    // Exactly one call may report a first clear; the gold and the ledger below must agree with
    // that.
    for (const levels::ClearResult &result : results)
        paid += result.firstClear ? 1 : 0;
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(levels.gold(player->userId), goldBefore + kReward);
    EXPECT_EQ(levels.ledgerRows(player->userId), 1);
}

TEST(LevelCatalogue, RefusesLevelsThatDoNotReadAndKeepsTheRest)
{
    // Each entry breaks one rule. For instance, par 2 with 1 move allowed is refused because par
    // may not exceed the moves, and b1c3 because a chariot does not move that way.
    const struct
    {
        const char *name;
        const char *entry;
    } broken[] = {
        {"position", R"({"kind":"mate","moves":1,"fen":"9/9 w","solution":"a1a2"})"},
        {"black to move",
         R"({"kind":"mate","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 b","solution":"b1b10"})"},
        {"kind", R"({"kind":"puzzle","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"b1b10"})"},
        {"no moves", R"({"kind":"mate","moves":0,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"b1b10"})"},
        {"par beyond moves",
         R"({"kind":"mate","moves":1,"par":2,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"b1b10"})"},
        {"illegal solution",
         R"({"kind":"mate","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"b1c3"})"},
        {"solution junk",
         R"({"kind":"mate","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"zz"})"},
    };
    for (const auto &c : broken) {
        SCOPED_TRACE(c.name);
        // The broken entry comes first and a sound one second, which shows whether reading goes on
        // after a fault.
        const QByteArray json =
            QByteArray(R"({"version":1,"levels":[)") + c.entry +
            R"(,{"kind":"mate","moves":1,"fen":"4k4/R8/9/9/9/9/9/9/9/1R1K5 w","solution":"b1b10"}]})";
        const auto catalogue = levels::LevelCatalogue::fromJson(json, QStringLiteral("test"));
        // The broken level keeps its place, so the sound one remains number 2. It is marked by an
        // empty start and a problem text instead of being dropped.
        ASSERT_EQ(catalogue.size(), 2);
        EXPECT_FALSE(catalogue.level(1)->start);
        EXPECT_FALSE(catalogue.level(1)->problem.isEmpty());
        EXPECT_TRUE(catalogue.level(2)->start);
    }
    // A fault in the whole file, broken JSON or another version, gives an empty catalogue instead
    // of single refused levels.
    EXPECT_EQ(levels::LevelCatalogue::fromJson("{", QStringLiteral("test")).size(), 0);
    EXPECT_EQ(levels::LevelCatalogue::fromJson(R"({"version":2,"levels":[]})", QStringLiteral("test")).size(),
              0);

    const auto shipped = levels::LevelCatalogue::fromFile(levels::defaultLevelsPath());
    // Without this check a missing or unreadable file would give an empty catalogue, and the loop
    // below would pass without looking at a level.
    ASSERT_GT(shipped.size(), 0);
    for (const levels::Level &level : shipped.levels())
        EXPECT_TRUE(level.start) << "level " << level.number << ": " << level.problem.toStdString();
}
