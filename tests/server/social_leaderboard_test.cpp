// Both rankings with paging, as the users table orders them, and the refusal of pages that do not
// exist.

#include "social_Support.h"

#include <gtest/gtest.h>

namespace pavonex::server::testing {
namespace {

using net::OperationCode;
using net::ResultCode;

class LeaderboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // name, elo, gold: Elo order C A D B (A before D: equal rating, older account first), gold
        // order B D A C.
        const std::tuple<const char *, int, int> players[] = {
            {"A", 1500, 3000}, {"B", 900, 90000}, {"C", 2100, 10}, {"D", 1500, 5000}};
        // The order of creation matters twice: it makes A an older account than D for the tie at
        // 1500, and it fixes ids and guests as 0 = A, 1 = B, 2 = C, 3 = D.
        for (const auto &[name, elo, gold] : players) {
            auto player = fixture.guest(QString::fromUtf8(name));
            fixture.setElo(player->userId, elo);
            fixture.setGold(player->userId, gold);
            ids.push_back(player->userId);
            guests.push_back(std::move(player));
        }
    }

    // The first guest asks for every page. The code comes back beside the optional data, so
    // refused pages can be checked by code alone.
    std::pair<std::string, std::optional<net::GetLeaderboardData>> page(std::uint8_t type, int page,
                                                                        int items)
    {
        Player &asker = *guests.front();
        const std::size_t from = asker.responseMark();
        asker.client.request(OperationCode::GET_LEADERBOARD, net::GetListMessageData(type, page, items));
        const auto message = asker.waitResponse(OperationCode::GET_LEADERBOARD, from);
        if (!message)
            return {"no answer", std::nullopt};
        return {message->ErrorCode.value_or(""),
                message->Data ? net::readRecord<net::GetLeaderboardData>(*message->Data) : std::nullopt};
    }
    // Joins the one-letter names into one word, so a single comparison covers both who is on a
    // page and in which order. A row without a name shows as "?".
    static std::string names(const net::GetLeaderboardData &data)
    {
        std::string out;
        for (const auto &row : data.List.value_or(std::vector<net::SimpleDomainUser>{}))
            out += row.DisplayName.value_or("?");
        return out;
    }

    SocialFixture fixture;
    std::vector<std::unique_ptr<Player>> guests;
    std::vector<std::int64_t> ids;
};

TEST_F(LeaderboardTest, PagesOfBothRankings)
{
    struct Case
    {
        std::uint8_t type;
        int page;
        int items;
        std::string names; // bots never appear
    };
    // Pages count from 0. With four players and two per page, page 1 holds "DB", and page 2 lies
    // past the end yet is a valid request with an empty list. Three per page leaves just C for
    // page 1 of the gold ranking.
    const Case cases[] = {
        {net::LeaderboardTypes::ELO, 0, 20, "CADB"},  {net::LeaderboardTypes::ELO, 0, 2, "CA"},
        {net::LeaderboardTypes::ELO, 1, 2, "DB"},     {net::LeaderboardTypes::ELO, 2, 2, ""},
        {net::LeaderboardTypes::GOLD, 0, 20, "BDAC"}, {net::LeaderboardTypes::GOLD, 1, 3, "C"},
    };
    for (const Case &c : cases) {
        // The cast makes the type print as a number; a std::uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(::testing::Message() << int(c.type) << " page " << c.page << " of " << c.items);
        const auto [code, data] = page(c.type, c.page, c.items);
        EXPECT_EQ(code, ResultCode::SUCCESS);
        ASSERT_TRUE(data);
        EXPECT_EQ(names(*data), c.names);
        EXPECT_EQ(data->Type, c.type);
        EXPECT_EQ(data->Page, c.page);
        EXPECT_EQ(data->ItemPerPage, c.items);
    }
    // Each row carries both numbers.
    const auto [code, data] = page(net::LeaderboardTypes::ELO, 0, 1);
    ASSERT_TRUE(data && data->List && data->List->size() == 1);
    // ids[2] is C, the highest rated.
    EXPECT_EQ((*data->List)[0].Id, ids[2]);
    EXPECT_EQ((*data->List)[0].Elo, 2100);
    EXPECT_EQ((*data->List)[0].Gold, 10);
}

TEST_F(LeaderboardTest, RankingFollowsSettledMatches)
{
    // B, just below A and D, beats C, far above: his win carries him past both.
    fixture.setElo(ids[1], 1490);
    ASSERT_TRUE(fixture.service().startMatch(ids[1], ids[2], EGameKind::CoTuong, 0, true));
    // C gives up, so B wins.
    ASSERT_EQ(guests[2]->call(OperationCode::SURRENDER), ResultCode::SUCCESS);
    // The new rating may be written after the surrender has been answered, so the test waits for
    // it. Passing 1500 takes a gain of more than 10 from 1490.
    ASSERT_TRUE(waitUntil([&] { return fixture.server->users().user(ids[1])->Elo > 1500; }));
    const auto [code, data] = page(net::LeaderboardTypes::ELO, 0, 20);
    ASSERT_TRUE(data);
    // C stays first in spite of the loss, B is now second, and A still precedes D on their tie.
    EXPECT_EQ(names(*data), "CBAD");
}

TEST_F(LeaderboardTest, PagesThatDoNotExistAreInvalid)
{
    // Each row is type, page, items per page. Since pages count from 0, kMaxLeaderboardPages is
    // itself the first page refused. In the last row page times items is 214748364700, which does
    // not fit in 32 bits.
    const std::tuple<int, int, int> cases[] = {{2, 0, 20},
                                               {255, 0, 20},
                                               {0, -1, 20},
                                               {0, kMaxLeaderboardPages, 20},
                                               {0, 0, 0},
                                               {0, 0, -20},
                                               {0, 0, kMaxItemsPerPage + 1},
                                               {1, 2147483647, 100}};
    for (const auto &[type, pageNumber, items] : cases) {
        SCOPED_TRACE(::testing::Message() << type << " " << pageNumber << " " << items);
        EXPECT_EQ(page(std::uint8_t(type), pageNumber, items).first, ResultCode::INVALID);
    }
}

} // namespace
} // namespace pavonex::server::testing
