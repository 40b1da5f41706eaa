// Random and mutated requests to every match operation, from two players in a match, over loopback:
// each gets its one answer, the server stays up, and nothing is owed that was not paid. The seed is
// fixed, so a failure repeats.

#include "match_Support.h"

#include <gtest/gtest.h>

#include <random>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

struct Operation
{
    std::string_view code;
    std::optional<std::string> payload; // a valid one to mutate
};

const std::vector<Operation> kOperations = {
    {OperationCode::FIND_GAME, net::writeRecord(net::FindGameRequestData(1, 0))},
    {OperationCode::STOP_FIND_GAME, std::nullopt},
    {OperationCode::WATCH_MATCH, net::writeRecord(net::IntegerMessageData(1))},
    {OperationCode::STOP_WATCH_MATCH, std::nullopt},
    {OperationCode::GET_VALID_MOVES, net::writeRecord(net::BoardPosition(1, 9))},
    {OperationCode::CHESS_MOVE, net::writeRecord(net::ChessMoveRequestData(1, 9, 2, 7))},
    {OperationCode::SURRENDER, std::nullopt},
    {OperationCode::ASK_FOR_DRAW, std::nullopt},
    {OperationCode::ANSWER_DRAW, net::writeRecord(net::AnswerForDrawRequestData(true))},
    {OperationCode::SEND_EMOJI, net::writeRecord(net::IntegerMessageData(101))},
    {OperationCode::GET_IMPORTANT_GAMES, std::nullopt},
};

const std::vector<std::string> kOddValues = {
    "null",
    "[]",
    "{}",
    "\"x\"",
    "true",
    "1e309",
    "-1",
    "256",
    "0.5",
    "9223372036854775807",
    "-9223372036854775808",
    "18446744073709551616",
    "{\"X\":{}}",
    "[1,2,3]",
    "\"\\u0000\"",
    "-0",
};

// A JSON string literal of a text (the hub client refuses arguments that are not valid JSON, so the
// damage stays within printable ASCII and escapes).
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += char(ch);
        }
    }
    return out + "\"";
}

class Mutator
{
public:
    explicit Mutator(std::uint64_t seed) : m_random(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // A payload text: valid, damaged, or an odd JSON value; or no payload at all.
    std::optional<std::string> payload(const Operation &op)
    {
        const std::string base = op.payload.value_or("{}");
        switch (below(7)) {
        case 0:
            return op.payload;
        case 1: {
            std::string damaged = base;
            for (int i = below(3) + 1; i > 0 && !damaged.empty(); --i)
                damaged[std::size_t(below(int(damaged.size())))] = char(0x20 + below(0x5f));
            return damaged;
        }
        case 2:
            return base.substr(0, std::size_t(below(int(base.size()) + 1)));
        case 3:
            return kOddValues[std::size_t(below(int(kOddValues.size())))];
        case 4: {
            // Every number of the valid payload replaced by an odd value.
            std::string out;
            for (std::size_t i = 0; i < base.size(); ++i) {
                if ((base[i] >= '0' && base[i] <= '9') || base[i] == '-') {
                    while (i < base.size() && ((base[i] >= '0' && base[i] <= '9') || base[i] == '-'))
                        ++i;
                    --i;
                    out += kOddValues[std::size_t(below(int(kOddValues.size())))];
                } else {
                    out += base[i];
                }
            }
            return out;
        }
        case 5:
            return std::nullopt;
        default:
            return std::string(std::size_t(below(40)), char('a' + below(26)));
        }
    }

    // The whole argument of "ClientRequest": an envelope, a damaged envelope, or any JSON value.
    std::string argument(const Operation &op)
    {
        const std::optional<std::string> data = payload(op);
        const std::string dataJson = data ? quoted(*data) : "null";
        const std::string code = quoted(std::string(op.code));
        switch (below(10)) {
        case 0:
            return "{\"OperationCode\":" + code +
                   ",\"Data\":" + kOddValues[std::size_t(below(int(kOddValues.size())))] +
                   ",\"Code\":\"\",\"Version\":9}";
        case 1:
            return "{\"Data\":" + dataJson + "}";
        case 2:
            return "{\"operationcode\":" + code + ",\"data\":" + dataJson + ",\"Version\":\"9\"}";
        case 3:
            return kOddValues[std::size_t(below(int(kOddValues.size())))];
        case 4:
            return "{\"OperationCode\":" +
                   quoted(std::string(op.code).substr(0, std::size_t(below(int(op.code.size()))))) +
                   ",\"Data\":" + dataJson + "}";
        default:
            return "{\"OperationCode\":" + code + ",\"Data\":" + dataJson + ",\"Code\":\"\",\"Version\":9}";
        }
    }

private:
    std::mt19937_64 m_random;
};

std::int64_t goldReceived(const Player &player)
{
    std::int64_t sum = 0;
    for (const net::ServerMessage &message : player.client.notifies)
        if (message.OperationCode == OperationCode::NOTIFY_UPDATE_GOLD && message.Data)
            sum += net::readRecord<net::UpdateMoneyData>(*message.Data)
                       .value_or(net::UpdateMoneyData())
                       .IncValue;
    return sum;
}

} // namespace

TEST(MatchFuzz, RandomAndMutatedRequestsToEveryMatchHandler)
{
    MatchFixture fixture;
    auto a = fixture.guest();
    auto b = fixture.guest();
    auto watcher = fixture.guest();
    Player *players[3] = {a.get(), b.get(), watcher.get()};
    const std::int64_t goldBefore[2] = {fixture.server->users().user(a->userId)->Gold,
                                        fixture.server->users().user(b->userId)->Gold};

    Mutator mutate(0x5eed2024);
    constexpr int kRounds = 30;
    constexpr int kBurst = 20;
    std::size_t sent[3] = {0, 0, 0};
    for (int round = 0; round < kRounds; ++round) {
        // Keep the two players in a match so the handlers of a running match are reached.
        if (!fixture.service().matchOf(a->userId) && !fixture.service().matchOf(b->userId)) {
            ASSERT_TRUE(
                fixture.service().startMatch(a->userId, b->userId, match::EGameKind(round % 2), 0, true));
        }
        for (int i = 0; i < kBurst; ++i) {
            int who = mutate.below(3);
            Operation op = kOperations[std::size_t(mutate.below(int(kOperations.size())))];
            // Surrender ends the match whatever it carries: rarely, so the match handlers get the rest.
            if (op.code == OperationCode::SURRENDER && mutate.below(8) != 0)
                op = kOperations[5];
            // Half the moves start from a legal one, so games go on (captures, reveals, checks).
            const Match *match = fixture.service().matchOf(a->userId);
            if (op.code == OperationCode::CHESS_MOVE && match && mutate.below(2) == 0) {
                const auto legal = match->position().legalMoves();
                const rules::Move m = legal[std::size_t(mutate.below(legal.size()))];
                op.payload = net::writeRecord(net::ChessMoveRequestData(
                    rules::fileOf(m.from), rules::rankOf(m.from), rules::fileOf(m.to), rules::rankOf(m.to)));
                who = match->userIdOf(match->sideToMove()) == a->userId ? 0 : 1;
                // Played as is, and waited for, so the next one starts from the new position.
                if (mutate.below(2) == 0) {
                    ++sent[who];
                    moveResult(*players[who], rules::fileOf(m.from), rules::rankOf(m.from),
                               rules::fileOf(m.to), rules::rankOf(m.to));
                    continue;
                }
            }
            players[who]->client.requestRaw(mutate.argument(op));
            ++sent[who];
        }
        for (int who = 0; who < 3; ++who)
            ASSERT_TRUE(waitUntil([&] { return players[who]->client.completions.size() >= sent[who]; }))
                << "round " << round << ": a request went unanswered";
    }
    for (int who = 0; who < 3; ++who) {
        // Every request got its completion; each that was routed (completed with null; the hub
        // refuses arguments it cannot parse, such as numbers beyond 64 bits, with an error) got
        // exactly one answer.
        const auto &completions = players[who]->client.completions;
        EXPECT_EQ(completions.size(), sent[who]);
        const auto routed = std::size_t(std::count(completions.begin(), completions.end(), "null"));
        EXPECT_GT(routed, sent[who] / 2);
        ASSERT_TRUE(waitUntil([&] { return players[who]->client.responses.size() >= routed; }));
        EXPECT_EQ(players[who]->client.responses.size(), routed);
        EXPECT_FALSE(players[who]->client.closed);
    }
    // Some damaged requests still made sense and were carried out inside a running match.
    int accepted = 0;
    for (Player *player : players)
        for (const net::ServerMessage &answer : player->client.responses)
            accepted +=
                answer.ErrorCode == "SUCCESS" && (answer.OperationCode == OperationCode::GET_VALID_MOVES ||
                                                  answer.OperationCode == OperationCode::SEND_EMOJI ||
                                                  answer.OperationCode == OperationCode::CHESS_MOVE ||
                                                  answer.OperationCode == OperationCode::ASK_FOR_DRAW);
    EXPECT_GT(accepted, 0);

    // The balances are what the gold notifications said, and every match that ended was paid.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fixture.server->users().user(players[i]->userId)->Gold,
                  goldBefore[i] + goldReceived(*players[i]));

    // Still serving: a new guest gets in, and a match still plays.
    auto late = fixture.guest();
    EXPECT_GT(late->userId, 0);
    if (!fixture.service().matchOf(a->userId))
        fixture.service().startMatch(a->userId, b->userId, match::EGameKind::CoTuong, 0, true);
    Match *match = fixture.service().matchOf(a->userId);
    ASSERT_TRUE(match);
    const auto moves = match->position().legalMoves();
    ASSERT_FALSE(moves.empty());
    Player *mover = match->userIdOf(match->sideToMove()) == a->userId ? a.get() : b.get();
    EXPECT_EQ(moveResult(*mover, rules::fileOf(moves[0].from), rules::rankOf(moves[0].from),
                         rules::fileOf(moves[0].to), rules::rankOf(moves[0].to)),
              "SUCCESS");
}
