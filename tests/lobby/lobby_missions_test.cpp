// The lobby's daily missions panel against a scripted hub: what a tap on each row's claim button does
// for a mission done, one not done yet (of a kind the client knows and of one it does not) and one
// already claimed.

#include "lobby_Fixture.h"

#include "missions/MissionResources.h"

using namespace pavonex;
using namespace pavonex::testing;
using net::OperationCode;

namespace {

// Opens the missions panel on a list chosen by the test, taps claim buttons and checks both the
// toast shown and the claims that reach the hub. Progress, target and the claimed flag decide what
// a tap does: tell what is left, send a claim, or nothing. The panel is filled by the answer to
// its own list request and can later be replaced by a NOTIFY_MISSIONS push, so rows are looked up
// again by index after a change.
net::DomainMission mission(std::int64_t id, std::string kind, std::int32_t progress, std::int32_t target,
                           bool claimed = false)
{
    net::DomainMission m;
    m.Id = id;
    m.Kind = std::move(kind);
    m.Title = "Nhiệm vụ " + std::to_string(id);
    m.Progress = progress;
    m.Target = target;
    m.Reward = 500;
    m.Claimed = claimed;
    return m;
}

// Adds to the lobby fixture the steps that both tests share: opening the panel, finding a row and
// reading back the claims.
class MissionsPanel : public LobbyTest
{
protected:
    // The lobby with its missions panel open on the given list.
    missions::MissionPopup *openOn(std::vector<net::DomainMission> list)
    {
        missions::registerMissionResources();
        net::ReturnTokenData answer = lobbyAnswer();
        // Needed for the quest button to open the panel; with the fixture's plain answer that
        // button only shows the not-yet-available toast.
        answer.Config->Missions = true;
        lobby::HomeScene *lobby = enter(answer);
        if (!lobby || !lobby->btnQuest->click())
            return nullptr;
        auto *popup = qobject_cast<missions::MissionPopup *>(lobby->missionPopup.data());
        // The reply must follow the panel's own request, so the request is awaited first. Failures
        // return null because the fatal gtest assertions cannot be used in a function that returns
        // a value; callers assert on the pointer.
        if (!popup || !waitFor([&] { return requestsOf(OperationCode::LIST_MISSIONS).size() == 1; }))
            return nullptr;
        net::ListMissionsData data;
        data.Missions = std::move(list);
        reply(OperationCode::LIST_MISSIONS, net::ResultCode::SUCCESS, net::writeRecord(data));
        return popup;
    }

    static missions::MissionItem *row(missions::MissionPopup *popup, int i)
    {
        return qobject_cast<missions::MissionItem *>(popup->missionList->itemAt(i));
    }

    // Gives the ids in the order the hub received them, so a repeated claim shows up as a repeated
    // id. Data that cannot be read is left out.
    std::vector<std::int64_t> claimsSent() const
    {
        std::vector<std::int64_t> ids;
        for (const std::string &data : requestsOf(OperationCode::CLAIM_MISSION))
            if (auto id = net::readRecord<net::IntegerMessageData>(data))
                ids.push_back(id->Value);
        return ids;
    }
};

// What is left is target minus progress, with the unit chosen by kind: 3 - 1 gives "2 ván" for
// play_cotuong, and 5 - 3 gives "2 lần" for the unknown kind. A progress of -4 towards 1 counts as
// none done, so it says 1 and not 5.
TEST_F(MissionsPanel, ATapOnAMissionNotDoneSaysWhatIsLeftAndClaimsNothing)
{
    missions::MissionPopup *popup = openOn({
        mission(11, "play_cotuong", 1, 3),
        mission(12, "win_two", 0, 2),
        mission(13, "clear_level", 0, 1),
        mission(14, "send_emoji", 2, 3),
        mission(15, "spin_wheel", 0, 1),
        mission(16, "a_kind_from_a_newer_server", 3, 5),
        // A count over its target or below zero still leaves at least one to do.
        mission(17, "play_any", -4, 1),
    });
    ASSERT_TRUE(popup);
    const QString left[] = {
        QStringLiteral("Còn 2 ván nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 2 ván nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 1 ải nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 1 biểu cảm nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 1 lượt quay nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 2 lần nữa là xong nhiệm vụ !"),
        QStringLiteral("Còn 1 ván nữa là xong nhiệm vụ !"),
    };
    // Guards the loop, which uses one index for both the rows and the expected texts.
    ASSERT_EQ(popup->missionList->count(), int(std::size(left)));
    for (int i = 0; i < int(std::size(left)); ++i) {
        SCOPED_TRACE(i);
        missions::MissionItem *item = row(popup, i);
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->done());
        ASSERT_TRUE(item->btnClaim->click()) << "the button answers the tap";
        ASSERT_FALSE(toasts().isEmpty());
        EXPECT_EQ(toasts().last(), left[i]);
    }
    // Seven taps and seven toasts: checking only the last toast in the loop would miss a tap that
    // spoke twice.
    EXPECT_EQ(toasts().size(), qsizetype(std::size(left)));
    // A claim sent now is the first: none of the taps above sent one.
    popup->OnServerNotify([] {
        net::ListMissionsData data;
        // The same mission 11 comes back with 3 of 3, so its button must now claim instead of
        // telling what is left.
        data.Missions = std::vector{mission(11, "play_cotuong", 3, 3)};
        net::ServerMessage message;
        message.OperationCode = std::string(OperationCode::NOTIFY_MISSIONS);
        message.Data = net::writeRecord(data);
        return message;
    }());
    ASSERT_TRUE(row(popup, 0)->btnClaim->click());
    ASSERT_TRUE(waitFor([&] { return !claimsSent().empty(); }));
    // Compares the whole list, so a claim sent by an earlier tap would stand before 11 and fail
    // the test.
    EXPECT_EQ(claimsSent(), std::vector<std::int64_t>{11});
}

// Mission 21 is done and unclaimed, while 22 has the same progress but is already claimed, so only
// the flag separates them. The hub gives no answer to the claim, which keeps 21 in its waiting
// state for the second tap.
TEST_F(MissionsPanel, ADoneMissionIsClaimedOnceAndAClaimedOneTakesNoTap)
{
    missions::MissionPopup *popup =
        openOn({mission(21, "play_any", 1, 1), mission(22, "win_any", 1, 1, true)});
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->missionList->count(), 2);
    EXPECT_FALSE(row(popup, 1)->btnClaim->click()) << "already claimed";
    const qsizetype toastsBefore = toasts().size();
    ASSERT_TRUE(row(popup, 0)->btnClaim->click());
    EXPECT_FALSE(row(popup, 0)->btnClaim->click()) << "one claim until its answer";
    ASSERT_TRUE(waitFor([&] { return !claimsSent().empty(); }));
    EXPECT_EQ(claimsSent(), std::vector<std::int64_t>{21});
    EXPECT_EQ(toasts().size(), toastsBefore) << "a claim on its way says nothing yet";
}

} // namespace
