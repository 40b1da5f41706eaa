// What a finished match is worth, and that it is settled in one transaction, once: rating, gold and
// results of both players change together or not at all.

#include "match_Support.h"
#include "server/match/Rating.h"

#include <gtest/gtest.h>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using match::EEndType;
using match::PieceColor;
using net::OperationCode;

namespace {

// One row of the table: the inputs of computeStakes, then the changes expected from it. Rows are
// filled by position, so the order of the fields must match them.
struct StakesCase
{
    const char *name;
    EEndType type;
    PieceColor winner;
    // A standing is given as rating, gold and, where needed, the mark of a bot.
    SideStanding red;
    SideStanding black;
    // Signed changes for each side, then the gold the winner is told he won. That last one is 0
    // when nobody is paid.
    std::int64_t redElo, blackElo, redGold, blackGold, goldWin;
};

// The rating figures agree with the usual Elo formula and a factor of 32. Equal players expect
// 0.5, so a win gives 32 * 0.5 = 16. At 1400 against 1000 the favourite expects about 0.91, so he
// gains 3 by winning and loses 29 by losing. A draw at 1200 against 1000 gives 32 * (0.5 - 0.76),
// about -8. The limits come on top: a win is worth at least 1, and a loser on 5 gives up only 5
// while the winner still gains 16.
const std::vector<StakesCase> kStakesCases = {
    {"equal ratings, Red wins",
     EEndType::Normal,
     PieceColor::Red,
     {1000, 5000},
     {1000, 5000},
     16,
     -16,
     1000,
     -1000,
     1000},
    {"the favourite wins little",
     EEndType::Surrender,
     PieceColor::Red,
     {1400, 5000},
     {1000, 5000},
     3,
     -3,
     1000,
     -1000,
     1000},
    {"the outsider wins much",
     EEndType::OutOfTime,
     PieceColor::Black,
     {1400, 5000},
     {1000, 5000},
     -29,
     29,
     -1000,
     1000,
     1000},
    {"a sure win still moves one point",
     EEndType::Normal,
     PieceColor::Red,
     {3000, 0},
     {100, 5000},
     1,
     -1,
     1000,
     -1000,
     1000},
    {"a loser pays no more than he has",
     EEndType::Foul,
     PieceColor::Black,
     {1000, 300},
     {1000, 0},
     -16,
     16,
     -300,
     300,
     300},
    {"a rating never falls below zero",
     EEndType::Normal,
     PieceColor::Black,
     {5, 5000},
     {5, 5000},
     -5,
     16,
     -1000,
     1000,
     1000},
    {"the house pays for a beaten bot",
     EEndType::Normal,
     PieceColor::Red,
     {1000, 0},
     {1000, 0, true},
     16,
     0,
     1000,
     0,
     1000},
    {"a bot takes nothing it wins",
     EEndType::Normal,
     PieceColor::Black,
     {1000, 5000},
     {1000, 0, true},
     -16,
     0,
     -1000,
     0,
     0},
    {"a draw moves the ratings towards each other",
     EEndType::Draw,
     PieceColor::None,
     {1200, 5000},
     {1000, 5000},
     -8,
     8,
     0,
     0,
     0},
    {"a failure changes nothing",
     EEndType::Failure,
     PieceColor::None,
     {1200, 5000},
     {1000, 5000},
     0,
     0,
     0,
     0,
     0},
};

class MatchStakesTest : public ::testing::TestWithParam<StakesCase>
{};

// Settlement writes one row for each player, so 2 means settled and 0 means untouched. The -1
// keeps a query without a result from passing for zero rows.
std::int64_t countRows(MatchFixture &fixture, std::int64_t matchId)
{
    auto q = fixture.server->database().query("SELECT COUNT(*) FROM match_players WHERE match_id = ?1");
    q.bind(1, matchId);
    return q.next() ? q.integer(0) : -1;
}

// False also for a match that is not in the table at all, so it says only that no end is stored.
bool endedInStore(MatchFixture &fixture, std::int64_t matchId)
{
    auto q = fixture.server->database().query("SELECT ended_at IS NOT NULL FROM matches WHERE id = ?1");
    q.bind(1, matchId);
    return q.next() && q.integer(0) != 0;
}

// The part of a user that settlement may change. The defaulted comparison covers all four fields,
// so one check shows that nothing moved.
struct Account
{
    std::int64_t elo, gold;
    int win, lose;
    bool operator==(const Account &) const = default;
};

// Reads the values afresh on each call, so a snapshot taken earlier stays as it was. The id must
// belong to an existing user.
Account accountOf(MatchFixture &fixture, std::int64_t userId)
{
    const auto user = fixture.server->users().user(userId);
    const net::DomainUserStat stats = fixture.server->users().stats(userId);
    return Account{user->Elo, user->Gold, stats.Win, stats.Lose};
}

// Two guests seated in a match by hand, and their accounts before it.
class MatchSettlement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        red = fixture.guest();
        black = fixture.guest();
        // Taken before the match starts, so the differences measured later include anything the
        // start itself might charge.
        redBefore = accountOf(fixture, red->userId);
        blackBefore = accountOf(fixture, black->userId);
        match = fixture.service().startMatch(red->userId, black->userId, pavonex::match::EGameKind::CoTuong,
                                             0, true);
        ASSERT_TRUE(match);
    }

    // Declared ahead of the players, so they are destroyed before the server they are connected
    // to.
    MatchFixture fixture;
    std::unique_ptr<Player> red;
    std::unique_ptr<Player> black;
    Account redBefore{};
    Account blackBefore{};
    Match *match = nullptr;
};

} // namespace

TEST_P(MatchStakesTest, Changes)
{
    const StakesCase &c = GetParam();
    // The stake is 1000 gold throughout; index 0 is Red and index 1 is Black.
    const MatchStakes stakes = computeStakes(c.type, c.winner, c.red, c.black, 1000);
    EXPECT_EQ(stakes.eloInc[0], c.redElo);
    EXPECT_EQ(stakes.eloInc[1], c.blackElo);
    EXPECT_EQ(stakes.goldInc[0], c.redGold);
    EXPECT_EQ(stakes.goldInc[1], c.blackGold);
    EXPECT_EQ(stakes.goldWin, c.goldWin);
}

INSTANTIATE_TEST_SUITE_P(MatchStakes, MatchStakesTest, ::testing::ValuesIn(kStakesCases),
                         [](const ::testing::TestParamInfo<StakesCase> &info) {
                             std::string name = info.param.name;
                             // gtest accepts only letters, digits and underscores in these names,
                             // so "equal ratings, Red wins" becomes "equal_ratings__Red_wins". The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(MatchSettlement, AMatchIsSettledOnce)
{
    // Called on the match directly, and the accounts are read right afterwards: settlement is
    // finished by the time surrender() returns.
    ASSERT_TRUE(match->surrender(PieceColor::Black));

    const Account redAfter = accountOf(fixture, red->userId);
    const Account blackAfter = accountOf(fixture, black->userId);
    // Two new guests have equal ratings, so 16 points change hands along with the full stake of
    // 1000.
    EXPECT_EQ(redAfter, (Account{redBefore.elo + 16, redBefore.gold + 1000, 1, 0}));
    EXPECT_EQ(blackAfter, (Account{blackBefore.elo - 16, blackBefore.gold - 1000, 0, 1}));
    EXPECT_EQ(countRows(fixture, match->id()), 2);

    // A second settlement of the same match (a retry, a late timer) finds it settled.
    EXPECT_FALSE(fixture.service().store().settle(*match, *match->outcome(), fixture.server->now()));
    // A match that has its outcome refuses another, whatever its type.
    EXPECT_FALSE(match->finish(MatchOutcome{EEndType::Failure, PieceColor::None}));
    EXPECT_EQ(accountOf(fixture, red->userId), redAfter);
    EXPECT_EQ(accountOf(fixture, black->userId), blackAfter);
    EXPECT_EQ(countRows(fixture, match->id()), 2);
}

TEST_F(MatchSettlement, AFailedSettlementChangesNothingAtAll)
{
    // Taken while the match is running. The service forgets a finished match, so the checks after
    // the surrender go by id and not through the pointer.
    const std::int64_t matchId = match->id();

    // The results table refuses its update, after Red's rating and gold were already written.
    fixture.server->database().execute("CREATE TEMP TRIGGER refuse_results BEFORE UPDATE ON user_stats"
                                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::size_t redMark = red->notifyMark();
    // The surrender still counts and both sides learn the end; only the payment is missing.
    ASSERT_EQ(black->call(OperationCode::SURRENDER), "SUCCESS");
    const auto end = red->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, redMark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Winner, red->userId);
    EXPECT_EQ(end->GoldWin, 0) << "nothing was won that was not paid";
    // ABORT undoes just the refused statement. Red's rating and gold, written before it, return to
    // their old values only because the whole transaction is rolled back.
    EXPECT_EQ(accountOf(fixture, red->userId), redBefore);
    EXPECT_EQ(accountOf(fixture, black->userId), blackBefore);
    EXPECT_FALSE(endedInStore(fixture, matchId));
    EXPECT_EQ(countRows(fixture, matchId), 0);
    // The players must not be told of new balances that were never stored.
    EXPECT_EQ(red->countNotifies(OperationCode::NOTIFY_UPDATE_GOLD, redMark), 0);
    EXPECT_EQ(red->countNotifies(OperationCode::NOTIFY_UPDATE_ELO, redMark), 0);
    fixture.server->database().execute("DROP TRIGGER temp.refuse_results");
}
