#pragma once

// Helpers of the match tests: the real game server in process with the match feature on a clock
// driven by hand, guests on real hub connections, and matchmaking two of them into a match.

#include "game_Support.h"

#include "net/OperationCode.h"
#include "server/match/MatchService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pavonex::server::testing {

struct MatchFixtureOptions
{
    std::chrono::milliseconds botJoinAfter{0}; // 0: no bots
    std::chrono::milliseconds botThinkTime{1000};
    MatchRuleNumbers rules;
    std::uint64_t seed = 20240601;
};

// A logged-in guest and what its connection received.
class Player
{
public:
    explicit Player(const QString &url);

    GameClient client;
    std::int64_t userId = 0;
    std::string token; // the hub token of the login answer, for a later login

    std::size_t notifyMark() const { return client.notifies.size(); }
    std::size_t responseMark() const { return client.responses.size(); }
    // The first answer to operationCode at or after index from.
    std::optional<net::ServerMessage> waitResponse(std::string_view operationCode, std::size_t from = 0);
    std::string waitResult(std::string_view operationCode, std::size_t from = 0); // its ErrorCode, "" if none
    template <class Payload>
    std::optional<Payload> waitNotifyPayload(std::string_view operationCode, std::size_t from = 0)
    {
        const auto message = client.waitNotify(operationCode, from);
        if (!message || !message->Data)
            return std::nullopt;
        return net::readRecord<Payload>(*message->Data);
    }
    // How many notifications with that code arrived at or after index from.
    int countNotifies(std::string_view operationCode, std::size_t from = 0) const;
    // A request and its answer's result code.
    template <class Payload>
    std::string call(std::string_view operationCode, const Payload &payload)
    {
        const std::size_t from = responseMark();
        client.request(operationCode, payload);
        return waitResult(operationCode, from);
    }
    std::string call(std::string_view operationCode);
};

class MatchFixture
{
public:
    explicit MatchFixture(MatchFixtureOptions options = {});

    ManualMatchClock clock; // outlives the server, whose matches hold timers on it
    ServerFixture server;
    MatchService &service() { return *m_module->service(); }
    MatchModule &module() { return *m_module; }
    std::unique_ptr<Player> guest();
    std::unique_ptr<Player> logInWithToken(const std::string &token);

private:
    MatchModule *m_module = nullptr;
};

// Two players whom matchmaking paired, sorted by colour.
struct Paired
{
    Player *red = nullptr;
    Player *black = nullptr;
    net::DomainMatch match;
};
// Both ask "FIND_GAME" for the same game and stake (first a, then b) and get paired; fails the test
// (and gives red = nullptr) when they are not.
Paired pairPlayers(Player &a, Player &b, std::uint8_t gameType = 1, std::uint8_t timeType = 0);

// A test that starts with two guests paired into a CoTuong match at the lowest stake.
class PairedMatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        first = fixture.guest();
        second = fixture.guest();
        paired = pairPlayers(*first, *second);
        ASSERT_TRUE(paired.red);
        red = paired.red;
        black = paired.black;
    }

    MatchFixture fixture;
    std::unique_ptr<Player> first;
    std::unique_ptr<Player> second;
    Paired paired;
    Player *red = nullptr;
    Player *black = nullptr;
};

// A move request and whether it was accepted.
std::string moveResult(Player &player, int fromX, int fromY, int toX, int toY);
// The text of the latest "NOTIFY_CHESS_MOVE" at or after from.
std::string moveText(Player &player, std::size_t from);

} // namespace pavonex::server::testing
