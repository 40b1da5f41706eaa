// Friendly challenges between friends: who may challenge whom, the invitation's life, and the real
// match an accepted challenge starts.

#include "social_Support.h"

#include <gtest/gtest.h>

namespace pavonex::server::testing {
namespace {

using net::OperationCode;
using net::ResultCode;

// The defaults are the same as in reply(), so a bare challenge and a bare reply speak of the same
// game and stake. A test that passes another game here must pass it there too, or the answer is
// refused.
net::RequestMatchData challenge(std::int64_t friendId, std::uint8_t game = net::GameTypes::CO_TUONG,
                                std::uint8_t stake = net::TimeType::TAN_BINH)
{
    net::RequestMatchData data;
    data.FriendId = friendId;
    data.GameType = game;
    data.TimeType = stake;
    return data;
}

// The answer is sent by the invited player, so friendId is the challenger's id. It repeats the
// game and stake of the invitation, and accept = false turns the invitation down.
net::AcceptFriendlyMatchData reply(std::int64_t friendId, bool accept,
                                   std::uint8_t game = net::GameTypes::CO_TUONG,
                                   std::uint8_t stake = net::TimeType::TAN_BINH)
{
    net::AcceptFriendlyMatchData data;
    data.FriendId = friendId;
    data.Accept = accept;
    data.GameType = game;
    data.TimeType = stake;
    return data;
}

// Gives each test two guests who are online, idle and already friends. The friendship is written
// straight to the store, so no friend request or its notices come before the challenge.
class ChallengeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inviter = fixture.guest(QStringLiteral("Hùng"));
        invitee = fixture.guest(QStringLiteral("Mai"));
        fixture.friends().makeFriends(inviter->userId, invitee->userId);
    }

    // Members are destroyed in reverse order, so the players' connections go before the server
    // they talk to. Keep the fixture first.
    SocialFixture fixture;
    std::unique_ptr<Player> inviter;
    std::unique_ptr<Player> invitee;
};

// One challenge from Hùng under each condition; nothing reaches Mai unless it succeeds.
TEST(ChallengeRules, WhoMayBeChallenged)
{
    // The one circumstance arranged before the challenge. None leaves both players idle, for the
    // cases where the request itself decides the result.
    enum class Setup {
        None,
        Stranger,
        FriendSearching,
        FriendPlaying,
        FriendInvited,
        FriendOffline,
        FriendPoor,
        InviterPoor,
        InviterSearching,
        LevelClosed
    };
    struct Case
    {
        const char *what;
        Setup setup;
        std::int64_t target; // 0: Mai, -1: Hùng himself, else that id
        std::uint8_t game;
        std::uint8_t stake;
        std::string_view code;
    };
    // A state of the friend that prevents play gives BUSY, while the challenger's own search gives
    // FAILED. In the second row nobody's gold is changed: a new guest can pay stake 0 but not
    // stake 1.
    const Case cases[] = {
        {"an idle friend", Setup::None, 0, 1, 0, ResultCode::SUCCESS},
        {"at face-down and a higher stake", Setup::None, 0, 0, 1, ResultCode::NOT_ENOUGH_MONEY},
        {"oneself", Setup::None, -1, 1, 0, ResultCode::FAILED},
        {"an unknown id", Setup::None, 99999, 1, 0, ResultCode::FAILED},
        {"a negative id", Setup::None, -77, 1, 0, ResultCode::FAILED},
        {"a player who is no friend", Setup::Stranger, 0, 1, 0, ResultCode::FAILED},
        {"an unknown game", Setup::None, 0, 2, 0, ResultCode::FAILED},
        {"a stake out of range", Setup::None, 0, 1, 5, ResultCode::FAILED},
        {"a stake the server closed", Setup::LevelClosed, 0, 1, 0, ResultCode::FAILED},
        {"a friend in matchmaking", Setup::FriendSearching, 0, 1, 0, ResultCode::BUSY},
        {"a friend who plays", Setup::FriendPlaying, 0, 1, 0, ResultCode::BUSY},
        {"a friend invited by another", Setup::FriendInvited, 0, 1, 0, ResultCode::BUSY},
        {"a friend offline", Setup::FriendOffline, 0, 1, 0, ResultCode::BUSY},
        {"a friend without the stake", Setup::FriendPoor, 0, 1, 0, ResultCode::NOT_ENOUGH_MONEY},
        {"a challenger without the stake", Setup::InviterPoor, 0, 1, 0, ResultCode::NOT_ENOUGH_MONEY},
        {"a challenger in matchmaking", Setup::InviterSearching, 0, 1, 0, ResultCode::FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh server for each case keeps changed gold, open searches and closed levels from
        // reaching the next one.
        SocialFixture local;
        auto hung = local.guest(QStringLiteral("Hùng"));
        auto mai = local.guest(QStringLiteral("Mai"));
        auto third = local.guest(QStringLiteral("Tú"));
        auto fourth = local.guest(QStringLiteral("Vy"));
        if (c.setup != Setup::Stranger)
            local.friends().makeFriends(hung->userId, mai->userId);
        // Tú is Mai's friend in every case so that he can invite her in FriendInvited. Vy needs no
        // friendship: she is only the opponent in FriendPlaying.
        local.friends().makeFriends(third->userId, mai->userId);
        // Copied now because FriendOffline gives up the player object, and the challenge still
        // needs her id.
        const std::int64_t maiId = mai->userId;
        switch (c.setup) {
        case Setup::FriendSearching:
            ASSERT_EQ(mai->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)),
                      ResultCode::SUCCESS);
            break;
        case Setup::InviterSearching:
            ASSERT_EQ(hung->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)),
                      ResultCode::SUCCESS);
            break;
        case Setup::FriendPlaying:
            // The match is started through the service, so Mai is playing without any search or
            // invitation of her own.
            ASSERT_TRUE(local.service().startMatch(mai->userId, fourth->userId, EGameKind::CoTuong, 0, true));
            break;
        case Setup::FriendInvited:
            ASSERT_EQ(third->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(mai->userId)),
                      ResultCode::SUCCESS);
            // The other invitation's push reaches Mai before the mark below is taken: it travels on
            // her own connection, which the server serves beside the inviter's.
            ASSERT_EQ(mai->call(OperationCode::GET_IMPORTANT_GAMES), ResultCode::SUCCESS);
            break;
        case Setup::FriendOffline:
            local.disconnect(mai);
            break;
        case Setup::FriendPoor:
            // 1999 is already too little for stake 0, while the challenger keeps his starting
            // gold, so only the friend falls short.
            local.setGold(mai->userId, 1999);
            break;
        case Setup::InviterPoor:
            local.setGold(hung->userId, 0);
            break;
        case Setup::LevelClosed: {
            // The configuration is read, changed in one flag and set again as a whole, so the
            // other levels keep their values. The flag belongs to the pair this case asks for,
            // game 1 at stake 0.
            net::ClientConfig config = local.server->clientConfig();
            config.CTMode00 = false;
            local.server->setClientConfig(config);
            break;
        }
        default:
            break;
        }
        // 0 becomes Mai's id and -1 Hùng's own; 99999 and -77 go to the server as they are.
        const std::int64_t target = c.target == 0 ? maiId : c.target == -1 ? hung->userId : c.target;
        // The mark is taken after the setup and before the challenge, so an earlier notice, such
        // as Tú's invitation, is not counted as Hùng's.
        const std::size_t mark = mai ? mai->notifyMark() : 0;
        // call() gives only the result code. This mark lets the test find the same answer again
        // and read its data.
        const std::size_t answers = hung->responseMark();
        EXPECT_EQ(hung->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(target, c.game, c.stake)),
                  c.code);
        if (c.code == ResultCode::NOT_ENOUGH_MONEY) {
            // The refusal names who lacks the gold: the challenger before the friend.
            const auto answer = hung->waitResponse(OperationCode::REQUEST_FRIENDLY_MATCH, answers);
            ASSERT_TRUE(answer && answer->Data);
            const auto who = net::readRecord<net::StringMessageData>(*answer->Data);
            ASSERT_TRUE(who);
            // With the higher stake both guests are short of gold, and the expected name is still
            // Hùng's, which checks the order. Only where Mai alone is short is she named.
            EXPECT_EQ(who->Text, c.setup == Setup::FriendPoor ? "Mai" : "Hùng");
        }
        // An offline friend has no connection left on which to look for a notice or send an
        // answer.
        if (!mai)
            continue;
        if (c.code == ResultCode::SUCCESS) {
            const auto notice = mai->waitNotifyPayload<net::NotifyRequestMatchData>(
                OperationCode::NOTIFY_REQUEST_MATCH, mark);
            ASSERT_TRUE(notice && notice->Friend);
            EXPECT_EQ(notice->Friend->FriendId, hung->userId);
            EXPECT_EQ(notice->Friend->FriendName, "Hùng");
            EXPECT_EQ(notice->GameType, c.game);
            EXPECT_EQ(notice->TimeType, c.stake);
        } else {
            // An answer from Mai now finds no invitation from Hùng.
            EXPECT_EQ(
                mai->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(hung->userId, true, c.game, c.stake)),
                ResultCode::FAILED);
            // Counted only after Mai's own call has been answered: a notice pushed to her earlier
            // on the same connection would have arrived by then, so zero does not just mean too
            // early.
            EXPECT_EQ(mai->countNotifies(OperationCode::NOTIFY_REQUEST_MATCH, mark), 0);
        }
    }
}

// Follows one challenge through all its stages: the invitation, the acceptance, one match
// announced to both, a surrender, and the gold, rating and win that the winner gets.
TEST_F(ChallengeTest, AcceptedChallengeIsARealMatchPlayedToASettledResult)
{
    // Both marks come before the challenge, so they cover the invitation as well as the start of
    // the match, however quickly the notices arrive.
    const std::size_t inviterMark = inviter->notifyMark();
    const std::size_t inviteeMark = invitee->notifyMark();
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId)),
              ResultCode::SUCCESS);
    ASSERT_TRUE(invitee->client.waitNotify(OperationCode::NOTIFY_REQUEST_MATCH, inviteeMark));
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true)),
              ResultCode::SUCCESS);

    const auto a = inviter->waitNotifyPayload<net::MatchmakingDoneData>(
        OperationCode::NOTIFY_MATCHMAKING_DONE, inviterMark);
    const auto b = invitee->waitNotifyPayload<net::MatchmakingDoneData>(
        OperationCode::NOTIFY_MATCHMAKING_DONE, inviteeMark);
    ASSERT_TRUE(a && a->MatchInfo && b && b->MatchInfo);
    EXPECT_EQ(a->MatchInfo->Id, b->MatchInfo->Id);
    // The challenger becomes player 1 and the one who accepts player 2; the equal ids above show
    // that both were told of the same match.
    EXPECT_EQ(a->MatchInfo->Player1Id, inviter->userId);
    EXPECT_EQ(a->MatchInfo->Player2Id, invitee->userId);
    EXPECT_EQ(a->MatchInfo->GameType, net::GameTypes::CO_TUONG);
    EXPECT_EQ(fixture.server->sessions().status(inviter->userId), net::PlayerStatus::Playing);

    // Busy while they play: a third friend's challenge to either is "BUSY".
    auto third = fixture.guest(QStringLiteral("Tú"));
    fixture.friends().makeFriends(third->userId, invitee->userId);
    EXPECT_EQ(third->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId)),
              ResultCode::BUSY);

    // Read while the match is running, so the comparisons below show what its end adds and not
    // what its start may have changed.
    const std::int64_t goldBefore = fixture.server->users().user(inviter->userId)->Gold;
    const std::int64_t eloBefore = fixture.server->users().user(inviter->userId)->Elo;
    const std::size_t endMark = inviter->notifyMark();
    EXPECT_EQ(invitee->call(OperationCode::SURRENDER), ResultCode::SUCCESS);
    const auto end =
        inviter->waitNotifyPayload<net::NotifyMatchEnd>(OperationCode::NOTIFY_MATCH_END, endMark);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->Winner, inviter->userId);
    // The gold notice is awaited before the stored values are read, because the surrender's answer
    // alone does not show that the winner has been paid.
    ASSERT_TRUE(inviter->client.waitNotify(OperationCode::NOTIFY_UPDATE_GOLD, endMark));
    EXPECT_GT(fixture.server->users().user(inviter->userId)->Gold, goldBefore);
    EXPECT_GT(fixture.server->users().user(inviter->userId)->Elo, eloBefore);
    // The guest is new, so this single win can only come from the friendly match.
    EXPECT_EQ(fixture.server->users().stats(inviter->userId).Win, 1);
}

TEST_F(ChallengeTest, RefusalReachesTheChallengerWithTheName)
{
    const std::size_t mark = inviter->notifyMark();
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId, 0, 0)),
              ResultCode::SUCCESS);
    // SUCCESS here means that the refusal was taken, not that a match begins. The reply repeats
    // game 0 because the challenge was not for the default game.
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, false, 0, 0)),
              ResultCode::SUCCESS);
    const auto notice =
        inviter->waitNotifyPayload<net::StringMessageData>(OperationCode::NOTIFY_REJECT_MATCH, mark);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->Text, "Mai");
    EXPECT_FALSE(fixture.social().invitationFor(invitee->userId));
    // The refused invitation cannot be accepted afterwards.
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true, 0, 0)),
              ResultCode::FAILED);
    // The mark dates from before the challenge, so this covers both the refusal and the late
    // attempt to accept.
    EXPECT_EQ(inviter->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, mark), 0);
}

// After each way an invitation ends, its acceptance is refused and no match starts.
TEST(ChallengeRules, InvitationsExpire)
{
    // What happens between the invitation and Mai's answer. WrongAnswer alone leaves the
    // invitation untouched and changes the answer instead.
    enum class End {
        Lifetime,
        InviterOffline,
        InviterSearches,
        InviterPlays,
        FriendshipRemoved,
        WrongAnswer
    };
    const std::pair<const char *, End> cases[] = {
        {"after its lifetime", End::Lifetime},
        {"when the challenger goes offline", End::InviterOffline},
        {"when the challenger starts a search", End::InviterSearches},
        {"when the challenger starts another match", End::InviterPlays},
        {"when the friendship ends", End::FriendshipRemoved},
        {"an answer for another game", End::WrongAnswer},
    };
    for (const auto &[what, end] : cases) {
        SCOPED_TRACE(what);
        SocialFixture local;
        auto hung = local.guest(QStringLiteral("Hùng"));
        auto mai = local.guest(QStringLiteral("Mai"));
        auto other = local.guest();
        local.friends().makeFriends(hung->userId, mai->userId);
        // Kept apart from the player object, which InviterOffline gives up before the answer is
        // sent.
        const std::int64_t hungId = hung->userId;
        ASSERT_EQ(hung->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(mai->userId)),
                  ResultCode::SUCCESS);
        const std::size_t mark = mai->notifyMark();
        std::uint8_t answeredGame = net::GameTypes::CO_TUONG;
        switch (end) {
        case End::Lifetime:
            // The clock moves only by hand, so the limit is tested to the millisecond: one before
            // the lifetime the invitation is open, and at exactly the lifetime it is over.
            local.clock.advance(kInvitationLifetime - std::chrono::milliseconds(1));
            ASSERT_TRUE(local.social().invitationFor(mai->userId)) << "still open just before its end";
            local.clock.advance(std::chrono::milliseconds(1));
            break;
        case End::InviterOffline:
            local.disconnect(hung);
            break;
        case End::InviterSearches:
            ASSERT_EQ(hung->call(OperationCode::FIND_GAME, net::FindGameRequestData(1, 0)),
                      ResultCode::SUCCESS);
            break;
        case End::InviterPlays:
            // This match does not come from the invitation, and Mai is not in it, so the check at
            // the end that she has no match still holds.
            ASSERT_TRUE(local.service().startMatch(hungId, other->userId, EGameKind::CoTuong, 0, true));
            break;
        case End::FriendshipRemoved:
            // The invited side ends the friendship here, which is enough to void an invitation
            // sent by the other.
            ASSERT_EQ(mai->call(OperationCode::REMOVE_FRIEND, net::IntegerMessageData(hungId)),
                      ResultCode::SUCCESS);
            break;
        case End::WrongAnswer:
            answeredGame = net::GameTypes::CO_UP;
            break;
        }
        EXPECT_EQ(mai->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(hungId, true, answeredGame)),
                  ResultCode::FAILED);
        EXPECT_EQ(mai->countNotifies(OperationCode::NOTIFY_MATCHMAKING_DONE, mark), 0);
        // Looks at the server's own record besides the notices, so a match that started without
        // being announced would fail the test too.
        EXPECT_FALSE(local.service().matchOf(mai->userId));
    }
}

// A challenger has one open invitation at a time: the one to Tú withdraws the one to Mai, although
// they went to different friends.
TEST_F(ChallengeTest, NewerChallengeReplacesTheOlderOne)
{
    auto third = fixture.guest(QStringLiteral("Tú"));
    fixture.friends().makeFriends(inviter->userId, third->userId);
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId)),
              ResultCode::SUCCESS);
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(third->userId)),
              ResultCode::SUCCESS);
    // The older invitation is tried first. After Tú accepts, the challenger is in a match, and
    // Mai's answer would be refused for that reason alone.
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true)),
              ResultCode::FAILED);
    EXPECT_EQ(third->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true)),
              ResultCode::SUCCESS);
    EXPECT_TRUE(fixture.service().matchOf(third->userId));
}

// The second challenge to the same friend is neither refused as BUSY nor kept beside the first. It
// is announced again and its game takes the place of the old one.
TEST_F(ChallengeTest, ChallengingTheSameFriendAgainRenewsTheInvitation)
{
    const std::size_t mark = invitee->notifyMark();
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId)),
              ResultCode::SUCCESS);
    ASSERT_EQ(inviter->call(OperationCode::REQUEST_FRIENDLY_MATCH, challenge(invitee->userId, 0, 0)),
              ResultCode::SUCCESS);
    // Notices arrive on their own time, so the test waits for both; one would mean that the
    // renewal was not announced.
    ASSERT_TRUE(
        waitUntil([&] { return invitee->countNotifies(OperationCode::NOTIFY_REQUEST_MATCH, mark) == 2; }));
    // Only the newer game stands.
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true)),
              ResultCode::FAILED);
    // The mismatched answer just before did not use up the invitation, so the right one still
    // succeeds.
    EXPECT_EQ(invitee->call(OperationCode::ACCEPT_FRIENDLY_MATCH, reply(inviter->userId, true, 0, 0)),
              ResultCode::SUCCESS);
}

} // namespace
} // namespace pavonex::server::testing
