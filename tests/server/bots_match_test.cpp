// Whole matches on the in-process game server over loopback: the headless client (as pavonex-bot
// runs it) against a server bot, on a match clock driven by hand.

#include "game_Support.h"

#include "server/bot/BotClient.h"
#include "server/bots/ServerBot.h"
#include "server/match/MatchService.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace pavonex::server {
namespace {

using namespace std::chrono_literals;
using testing::ServerFixture;
using testing::waitUntil;

constexpr auto kBotJoinAfter = 1000ms;

struct MatchCase
{
    const char *name;
    std::int32_t gameType;
    bool engine;        // the server bot uses fairy-stockfish
    bool killEngine;    // the engine dies after a few moves
    bool askValidMoves; // the client taps a piece first
};

class BotMatch : public ::testing::TestWithParam<MatchCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().engine && UciEngine::findProgram().isEmpty())
            GTEST_SKIP() << "fairy-stockfish is not installed";
        ServerBotOptions botOptions;
        botOptions.clock = &clock;
        botOptions.thinkTime = 0ms;
        botOptions.useEngine = GetParam().engine;
        botOptions.engineMoveTimeCap = 5ms;
        botOptions.engine.maxRestarts = 0;
        botOptions.seed = 99;
        bots = std::make_shared<ServerBotFactory>(botOptions);

        MatchServiceOptions options;
        options.clock = &clock;
        options.botJoinAfter = kBotJoinAfter;
        options.bots = bots;
        options.seed = 4242;
        auto module = std::make_unique<MatchModule>(options);
        matches = module.get();
        server->addModule(std::move(module));
    }

    ManualMatchClock clock; // outlives the server and the bots, which hold timers on it
    ServerFixture server{[](GameServerOptions &o) { o.featureModules = false; }};
    std::shared_ptr<ServerBotFactory> bots;
    MatchModule *matches = nullptr;
};

TEST_P(BotMatch, TheClientPlaysAWholeMatchAgainstAServerBot)
{
    const MatchCase &c = GetParam();
    bot::BotClientOptions options;
    options.hubUrl = server->hubUrl();
    options.matches = 1;
    options.gameType = c.gameType;
    options.searchDepth = 1;
    options.askValidMoves = c.askValidMoves;
    options.seed = 5;
    bot::BotClient client(options);
    client.start();

    bool killed = false;
    // Time moves only while the client waits for an opponent, so the bot joins; during the match
    // only what is due now runs, and no clock can run out.
    const bool finished = waitUntil(
        [&] {
            MatchService &service = *matches->service();
            if (client.userId() != 0 && service.isSearching(client.userId()))
                clock.advance(kBotJoinAfter);
            else
                clock.runDue();
            if (c.killEngine && !killed && client.stats().moves >= 3 && bots->engine()->processId() > 0) {
                ::kill(pid_t(bots->engine()->processId()), SIGKILL);
                killed = true;
            }
            return client.isFinished();
        },
        30000);
    ASSERT_TRUE(finished) << "moves so far: " << client.stats().moves;

    const bot::BotClientStats &stats = client.stats();
    EXPECT_EQ(stats.matches, 1);
    EXPECT_EQ(stats.errors, 0) << (stats.errorTexts.empty() ? "" : stats.errorTexts.front());
    EXPECT_EQ(stats.lost, 0);
    EXPECT_EQ(stats.duplicated, 0);
    EXPECT_GT(stats.moves, 0);
    EXPECT_EQ(stats.wins + stats.losses + stats.draws, 1);
    int ends = 0;
    for (const auto &[type, count] : stats.endsByType)
        ends += count;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(stats.moveLatencyUs.size(), std::size_t(stats.moves));
    EXPECT_EQ(matches->service()->matchOf(client.userId()), nullptr);
    if (c.engine) {
        EXPECT_GT(bots->engine()->answered(), 0);
        if (c.killEngine) {
            EXPECT_TRUE(killed);
            EXPECT_FALSE(bots->engine()->isRunning());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotMatch,
    ::testing::Values(MatchCase{"FaceDownGame", net::GameTypes::CO_UP, false, false, true},
                      MatchCase{"XiangqiWithoutEngine", net::GameTypes::CO_TUONG, false, false, false},
                      MatchCase{"XiangqiAgainstTheEngine", net::GameTypes::CO_TUONG, true, false, true},
                      MatchCase{"XiangqiEngineDiesMidGame", net::GameTypes::CO_TUONG, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace pavonex::server
