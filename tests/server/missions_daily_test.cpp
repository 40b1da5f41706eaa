// The daily missions against the real server and database: what each event counts for, the new day at
// midnight of the missions' time zone, and claims that pay a done mission once with its ledger row.

#include "match_Support.h"

#include "net/records/MissionRecords.h"
#include "server/missions/MissionKinds.h"
#include "server/missions/MissionsModule.h"

#include <gtest/gtest.h>

#include <map>

using namespace pavonex;
using namespace pavonex::server;
using namespace pavonex::server::testing;
using net::OperationCode;

namespace {

// 23:30 in Hồ Chí Minh City: half an hour before the missions' day changes.
const QDateTime kLateEvening = QDateTime::fromString(QStringLiteral("2024-03-10T16:30:00Z"), Qt::ISODate);

// A server carrying the match and missions modules, with helpers to play, list and claim. It has
// two separate times: `now`, which the server asks for on each reading and which a test changes by
// assignment to reach another day, and the manual clock that is given to matches.
class MissionServer
{
public:
    MissionServer()
        : server([this](GameServerOptions &options) {
              // The lambda captures `this` and reads `now` at each call, so assigning `now` later
              // is enough to move the server's time. A copy of the value here would freeze it at
              // the start.
              options.featureModules = false;
              options.clock = [this] { return now; };
          })
    {
        MatchServiceOptions matchOptions;
        matchOptions.clock = &clock;
        matchOptions.botJoinAfter = std::chrono::milliseconds(0);
        auto matchModule = std::make_unique<MatchModule>(matchOptions);
        // The plain pointer has to be taken before the move below empties `matchModule`. The same
        // order holds for the missions module.
        matches = matchModule.get();
        server->addModule(std::move(matchModule));
        auto missionModule = std::make_unique<MissionsModule>(MissionsOptions{true});
        missions = missionModule.get();
        server->addModule(std::move(missionModule));
    }

    std::unique_ptr<Player> guest()
    {
        return std::make_unique<Player>(server.hubUrl(QStringLiteral("anon=anon&code=&version=9")));
    }

    // A CoTuong match between the two that ends with red's surrender.
    void blackWins(Player &red, Player &black, int emojiByRed = 0)
    {
        // An ASSERT returns only from this helper, which is why it is void. The calling test goes
        // on after a failure here, with the failure recorded.
        ASSERT_TRUE(
            matches->service()->startMatch(red.userId, black.userId, match::EGameKind::CoTuong, 0, true));
        for (int i = 0; i < emojiByRed; ++i)
            EXPECT_EQ(red.call(OperationCode::SEND_EMOJI, net::IntegerMessageData(1)), "SUCCESS");
        // The mark is taken before the surrender, so that the end of an earlier match between the
        // same two players is not mistaken for the end of this one.
        const std::size_t mark = black.notifyMark();
        EXPECT_EQ(red.call(OperationCode::SURRENDER), "SUCCESS");
        ASSERT_TRUE(black.client.waitNotify(OperationCode::NOTIFY_MATCH_END, mark));
    }

    // Asks for the missions and waits for an answer that came after the mark. A refused, missing
    // or unreadable answer gives an empty record, so callers can go on without a null check; the
    // first two also fail the test here.
    net::ListMissionsData list(Player &player)
    {
        const std::size_t from = player.responseMark();
        player.client.request(OperationCode::LIST_MISSIONS);
        const auto answer = player.waitResponse(OperationCode::LIST_MISSIONS, from);
        EXPECT_TRUE(answer && answer->ErrorCode == "SUCCESS");
        return answer && answer->Data
                   ? net::readRecord<net::ListMissionsData>(*answer->Data).value_or(net::ListMissionsData())
                   : net::ListMissionsData();
    }

    // Reads the balance from the database rather than from what the client was told, so it shows
    // what was really stored. It is -1 when the user has no row, which cannot pass for an empty
    // purse.
    std::int64_t gold(std::int64_t userId)
    {
        auto q = server->database().query("SELECT gold FROM users WHERE id = ?1");
        q.bind(1, userId);
        return q.next() ? q.integer(0) : -1;
    }

    // Counts this user's mission rewards in the ledger. A user never paid gives 0, since COUNT
    // yields a row even when nothing matches.
    std::int64_t rewardRows(std::int64_t userId)
    {
        auto q = server->database().query(
            "SELECT COUNT(*) FROM economy_ledger WHERE user_id = ?1 AND kind = 'mission_reward'");
        q.bind(1, userId);
        return q.next() ? q.integer(0) : -1;
    }

    // `now` and `clock` must stay declared before `server`: members are built in this order and
    // destroyed in reverse, so both exist for as long as the server may read them.
    QDateTime now = kLateEvening;
    ManualMatchClock clock;
    ServerFixture server;
    // Neither pointer owns its module. The null initialisers run before the constructor's body, so
    // they do not undo what it assigns.
    MatchModule *matches = nullptr;
    MissionsModule *missions = nullptr;
};

// Returns a copy, with a list that holds no missions field read as empty. A reference into the
// result lasts only as long as the temporary, so keep a mission by value.
std::vector<net::DomainMission> missionsOf(const net::ListMissionsData &list)
{
    return list.Missions.value_or(std::vector<net::DomainMission>());
}

// The first mission of the kind, copied out, or nothing when the player did not draw it. A mission
// without a kind never matches.
std::optional<net::DomainMission> ofKind(const net::ListMissionsData &list, std::string_view kind)
{
    for (const net::DomainMission &mission : missionsOf(list))
        if (mission.Kind == std::string(kind))
            return mission;
    return std::nullopt;
}

std::string claim(Player &player, std::int64_t missionId)
{
    return player.call(OperationCode::CLAIM_MISSION, net::IntegerMessageData(missionId));
}

} // namespace

TEST(Missions, TheDayChangesAtMidnightOfTheMissionsTimeZone)
{
    // The zone is seven hours ahead of UTC, so 16:59:59Z is 23:59:59 on the 10th and 17:00:00Z is
    // midnight on the 11th. The third case, 06:00 on 1 January there, carries the change over a
    // month and a year. The UTC rows show that the same instant stays on the 10th when the zone
    // differs.
    const struct
    {
        const char *zone;
        const char *utc;
        const char *day;
    } cases[] = {
        {"Asia/Ho_Chi_Minh", "2024-03-10T16:59:59Z", "2024-03-10"},
        {"Asia/Ho_Chi_Minh", "2024-03-10T17:00:00Z", "2024-03-11"},
        {"Asia/Ho_Chi_Minh", "2024-12-31T23:00:00Z", "2025-01-01"},
        {"UTC", "2024-03-10T17:00:00Z", "2024-03-10"},
        {"UTC", "2024-03-10T23:59:59Z", "2024-03-10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc);
        ServerFixture fixture([](GameServerOptions &options) { options.featureModules = false; });
        // The store is built directly on the fixture's database because the zone changes with each
        // case. The instant is passed to `dayOf`, so the server's clock plays no part.
        missions::MissionStore store(fixture->database(), QTimeZone(c.zone), false);
        EXPECT_EQ(store.dayOf(QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate)),
                  QString::fromLatin1(c.day));
    }
}

TEST(Missions, EachDayOffersOneMatchOfAnyGameAndThreeDrawnKinds)
{
    MissionServer server;
    std::map<std::string, int> drawn;
    for (int i = 0; i < 6; ++i) {
        auto player = server.guest();
        const auto list = server.list(*player);
        const auto missions = missionsOf(list);
        ASSERT_EQ(missions.size(), std::size_t(missions::kMissionsPerDay));
        EXPECT_EQ(missions.front().Kind, std::string(missions::kinds::PlayAny));
        for (const auto &mission : missions) {
            ++drawn[*mission.Kind];
            const missions::MissionKind *kind = missions::missionKind(*mission.Kind);
            ASSERT_NE(kind, nullptr) << *mission.Kind;
            EXPECT_EQ(mission.Title, std::string(kind->title));
            EXPECT_EQ(mission.Target, kind->target);
            EXPECT_EQ(mission.Reward, kind->reward);
            EXPECT_EQ(mission.Progress, 0);
            EXPECT_FALSE(mission.Claimed);
        }
        // The count runs over all players so far: after the third it must be 3. A second such
        // mission among one player's drawn kinds would make it 4.
        EXPECT_EQ(drawn[std::string(missions::kinds::PlayAny)], i + 1) << "once a day, not twice";
        EXPECT_EQ(missionsOf(server.list(*player)).front().Id, missions.front().Id)
            << "asking again tells the same missions";
    }
    // One player alone can add at most a day's number of kinds to the map, so a larger map means
    // that at least two players drew differently.
    EXPECT_GT(drawn.size(), std::size_t(missions::kMissionsPerDay)) << "players draw different kinds";
}

TEST(Missions, ProgressIsCountedFromWhatHappenedAndStartsAgainTheNextDay)
{
    MissionServer server;
    auto red = server.guest();
    auto black = server.guest();
    ASSERT_TRUE(server.missions);

    // What each player did, and what each kind then counts (a count stops at the target).
    const std::size_t pushes = black->notifyMark();
    // Two emoji here and one in the next match make the three expected of red, so the count has to
    // carry over from match to match.
    server.blackWins(*red, *black, 2);
    EXPECT_TRUE(black->client.waitNotify(OperationCode::NOTIFY_MISSIONS, pushes))
        << "a change of progress is pushed";
    server.blackWins(*red, *black, 1);
    server.server->events().wheelSpun(red->userId);
    // Black's two level clears arrive by different ways, one as a server event and one as a direct
    // call on the module. The expected 2 needs both to count once.
    server.server->events().levelCleared(black->userId);
    server.missions->countLevelClear(black->userId);
    // Indexed like `players` below: red first, then black. Kinds are drawn, so a player may hold
    // only some of these; a drawn kind that is absent from the map must still stand at 0.
    const std::map<std::string_view, int> counted[] = {
        // red: two matches lost, three emoji, one spin
        {{missions::kinds::PlayAny, 2},
         {missions::kinds::PlayCoTuong, 2},
         {missions::kinds::SendEmoji, 3},
         {missions::kinds::SpinWheel, 1}},
        // black: two matches won as Black, two level clears
        {{missions::kinds::PlayAny, 2},
         {missions::kinds::PlayCoTuong, 2},
         {missions::kinds::WinAny, 2},
         {missions::kinds::WinTwo, 2},
         {missions::kinds::WinBlack, 2},
         {missions::kinds::ClearLevel, 2}},
    };
    Player *players[] = {red.get(), black.get()};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "red" : "black");
        const auto list = server.list(*players[p]);
        EXPECT_EQ(list.Day, std::string("2024-03-10"));
        int claimable = 0;
        for (const auto &mission : missionsOf(list)) {
            SCOPED_TRACE(*mission.Kind);
            const auto it = counted[p].find(*mission.Kind);
            // For example, a count of 2 against a target of 1 shows as 1, and a win mission drawn
            // by red, who won nothing, shows as 0.
            const int expected = std::min(mission.Target, it == counted[p].end() ? 0 : it->second);
            EXPECT_EQ(mission.Progress, expected);
            // Nothing has been claimed yet, so every mission at its target is still waiting and
            // the sum must equal the server's own `Claimable`.
            claimable += expected >= mission.Target ? 1 : 0;
        }
        EXPECT_EQ(list.Claimable, claimable);
    }

    // Midnight in Hồ Chí Minh City: new missions, nothing counted; yesterday's are not paid.
    const auto yesterday = ofKind(server.list(*red), missions::kinds::PlayAny);
    ASSERT_TRUE(yesterday);
    // One hour on from 23:30 is 00:30 on the 11th in the missions' zone, though the UTC date is
    // still the 10th.
    server.now = kLateEvening.addSecs(3600);
    const auto today = server.list(*red);
    EXPECT_EQ(today.Day, std::string("2024-03-11"));
    EXPECT_EQ(today.Claimable, 0);
    for (const auto &mission : missionsOf(today)) {
        EXPECT_EQ(mission.Progress, 0) << *mission.Kind;
        EXPECT_NE(mission.Id, yesterday->Id);
    }
    const std::int64_t goldBefore = server.gold(red->userId);
    // Red played two matches yesterday and one is enough for this kind, so the refusal comes from
    // the day having passed, not from missing progress.
    EXPECT_EQ(claim(*red, yesterday->Id), "FAILED");
    EXPECT_EQ(server.gold(red->userId), goldBefore);
}

TEST(Missions, AClaimPaysADoneMissionOnceAndRefusesTheRest)
{
    MissionServer server;
    auto red = server.guest();
    auto black = server.guest();
    server.blackWins(*red, *black);
    const auto redList = server.list(*red);
    const auto done = ofKind(redList, missions::kinds::PlayAny);
    ASSERT_TRUE(done);
    // Taken by value, since the vector it comes from is gone at the end of the statement.
    const net::DomainMission notDone = missionsOf(redList).back();
    // The first step below needs an unfinished mission, so the test stops here if one lost match
    // was already enough for this one.
    ASSERT_LT(notDone.Progress, notDone.Target);
    const auto blacksOwn = ofKind(server.list(*black), missions::kinds::PlayAny);
    ASSERT_TRUE(blacksOwn);

    const std::int64_t start = server.gold(red->userId);
    // The steps share one server and their order matters: "paid before" repeats the id that "done"
    // has just claimed. The refusals placed ahead of it show that a failed claim neither pays nor
    // spoils the later good one.
    const struct
    {
        const char *name;
        std::int64_t id;
        std::string code;
        std::int64_t paid; // gold added
    } steps[] = {
        {"not done yet", notDone.Id, "INVALID", 0},
        {"no such mission", 987654321, "FAILED", 0},
        {"another player's mission", blacksOwn->Id, "FAILED", 0},
        {"done", done->Id, "SUCCESS", done->Reward},
        {"paid before", done->Id, "ALREADY_DID", 0},
    };
    std::int64_t expected = start;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // `claim` hands back only the result code, so the marks are set before it to find the same
        // answer's payload and its pushes afterwards.
        const std::size_t mark = red->responseMark();
        const std::size_t pushes = red->notifyMark();
        EXPECT_EQ(claim(*red, step.id), step.code);
        // Refused steps add 0, so the balance is checked to be unchanged after them as well, not
        // only at the end.
        expected += step.paid;
        EXPECT_EQ(server.gold(red->userId), expected);
        if (step.code != "SUCCESS")
            continue;
        const auto answer = red->waitResponse(OperationCode::CLAIM_MISSION, mark);
        ASSERT_TRUE(answer && answer->Data);
        const auto data = net::readRecord<net::ClaimMissionData>(*answer->Data);
        ASSERT_TRUE(data && data->Mission);
        EXPECT_TRUE(data->Mission->Claimed);
        EXPECT_EQ(data->Gold, expected);
        const auto money =
            red->waitNotifyPayload<net::UpdateMoneyData>(OperationCode::NOTIFY_UPDATE_GOLD, pushes);
        ASSERT_TRUE(money);
        EXPECT_EQ(money->Value, expected);
        // `Value` is the new balance and `IncValue` the part just added, so the two must agree
        // with the stored gold and the mission's reward.
        EXPECT_EQ(money->IncValue, done->Reward);
        const auto waiting =
            red->waitNotifyPayload<net::ListMissionsData>(OperationCode::NOTIFY_MISSIONS, pushes);
        ASSERT_TRUE(waiting) << "the claim changes what waits";
        EXPECT_EQ(waiting->Claimable, 0);
    }
    EXPECT_EQ(server.rewardRows(red->userId), 1);
    // Red's attempt on black's mission must not have paid black either.
    EXPECT_EQ(server.rewardRows(black->userId), 0);
    EXPECT_EQ(server.list(*red).Claimable, 0);
    EXPECT_EQ(claim(*red, -1), "FAILED");
    const std::size_t mark = red->responseMark();
    // Sent as raw text, because `claim` can only build a payload with a proper integer in it.
    red->client.request(OperationCode::CLAIM_MISSION, std::optional<std::string>("{\"Value\":\"x\"}"));
    EXPECT_EQ(red->waitResult(OperationCode::CLAIM_MISSION, mark), "FAILED")
        << "a payload that does not read";
}

TEST(Missions, ClaimsOfOneMissionFromTwoConnectionsPayOnce)
{
    MissionServer server;
    auto red = server.guest();
    auto black = server.guest();
    server.blackWins(*red, *black);
    const auto done = ofKind(server.list(*black), missions::kinds::PlayAny);
    ASSERT_TRUE(done);
    const std::int64_t start = server.gold(black->userId);

    // The first connection sends its claims without waiting; a second login of the same player
    // sends its own while the first one's are still arriving.
    constexpr int kEach = 6;
    for (int i = 0; i < kEach; ++i)
        black->client.request(OperationCode::CLAIM_MISSION, net::IntegerMessageData(done->Id));
    // Logging in with black's token gives a second connection to the same account, so both
    // connections claim the same mission id.
    auto again = std::make_unique<Player>(server.server.hubUrl(
        QStringLiteral("gtoken=%1&code=&version=9").arg(QString::fromStdString(black->token))));
    for (int i = 0; i < kEach; ++i)
        again->client.request(OperationCode::CLAIM_MISSION, net::IntegerMessageData(done->Id));
    // Refusals count as answers too, so this waits for all six replies on the second connection,
    // whatever their codes.
    ASSERT_TRUE(waitUntil([&] {
        int answers = 0;
        for (const auto &m : again->client.responses)
            answers += m.OperationCode == std::string(OperationCode::CLAIM_MISSION) ? 1 : 0;
        return answers == kEach;
    }));
    // Either connection may get the one success, so the replies of both are added up. The balance
    // and the ledger are then checked as well, since a double payment could show there even with a
    // single SUCCESS.
    int paid = 0;
    for (const Player *connection : {black.get(), again.get()})
        for (const auto &m : connection->client.responses)
            if (m.OperationCode == std::string(OperationCode::CLAIM_MISSION))
                paid += m.ErrorCode == "SUCCESS" ? 1 : 0;
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(server.gold(black->userId), start + done->Reward);
    EXPECT_EQ(server.rewardRows(black->userId), 1);
}
