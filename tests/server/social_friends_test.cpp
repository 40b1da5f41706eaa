// Friend requests, answers, removal, lists and the player search over the real database.

#include "social_Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pavonex::server::testing {
namespace {

using net::OperationCode;
using net::ResultCode;

// A user without a display name gives an empty string, so the result keeps one entry per user, in
// the same order.
std::vector<std::string> namesOf(const std::vector<net::DomainUser> &users)
{
    std::vector<std::string> names;
    for (const auto &user : users)
        names.push_back(user.DisplayName.value_or(""));
    return names;
}

// GoogleTest builds a new object of this class for each test, so no relation carries over from one
// test to the next. Inside one test the two players stay logged in, and the table tests clear the
// links between rows themselves.
class FriendsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Friend requests name their target, so the literals "Minh" and "Lan" in the tests below
        // must match these two names.
        me = fixture.guest(QStringLiteral("Minh"));
        other = fixture.guest(QStringLiteral("Lan"));
    }

    // A request finds its target by display name, while an answer needs the asker's id. Both
    // helpers return only the result code.
    std::string addFriend(Player &from, const std::string &name)
    {
        return from.call(OperationCode::ADD_FRIEND, net::AddFriendRequestData(name));
    }
    // Here from is the player who answers and friendId is the one who asked. With accept false the
    // same operation rejects the request.
    std::string answer(Player &from, std::int64_t friendId, bool accept)
    {
        return from.call(OperationCode::ACCEPT_FRIEND, net::AcceptFriendData(friendId, accept));
    }
    std::vector<net::DomainFriend> listOf(Player &player)
    {
        // The mark is taken before the request goes out, so the wait skips answers to earlier list
        // requests. Tests call this helper several times for one player, and an old answer would
        // show the relation before the change.
        const std::size_t from = player.responseMark();
        player.client.request(OperationCode::LIST_FRIENDS);
        const auto message = player.waitResponse(OperationCode::LIST_FRIENDS, from);
        // This has to be EXPECT: the ASSERT macros return without a value, which does not compile
        // in a function that returns a list. A missing answer is therefore recorded as a failure
        // and the test goes on with an empty list.
        EXPECT_TRUE(message && message->Data);
        const auto list =
            message && message->Data ? net::readRecord<net::ListFriendData>(*message->Data) : std::nullopt;
        // An answer without the Friends field counts as an empty list.
        return list && list->Friends ? *list->Friends : std::vector<net::DomainFriend>();
    }

    // Members are destroyed in reverse order of declaration, so both players go before the fixture
    // that made them. Keep the fixture first.
    SocialFixture fixture;
    std::unique_ptr<Player> me;
    std::unique_ptr<Player> other;
};

// Each row starts from one relation between me and Lan, sends one friend request from me, and looks
// at the answer and at what each of the two then lists.
TEST_F(FriendsTest, FriendRequestFollowsTheRelationBetweenThePlayers)
{
    // The relation is told from my side: IAsked means my request waits for Lan, SheAsked means
    // hers waits for me.
    enum class Before { Nothing, IAsked, SheAsked, Friends, IBlocked, SheBlocked };
    struct Case
    {
        const char *what;
        Before before;
        const char *target; // nullptr: Lan
        std::string_view code;
        int myFriends;  // accepted rows in my list afterwards
        int herPending; // requests waiting for her afterwards
    };
    // The two counts tell apart outcomes that share a code. A first request and a crossing one
    // both answer SUCCESS, but the first leaves 0 friends and 1 request waiting for her, while the
    // crossing one turns her request into a friendship and leaves 1 and 0.
    const Case cases[] = {
        {"a first request", Before::Nothing, nullptr, ResultCode::SUCCESS, 0, 1},
        {"a name in other letter case", Before::Nothing, "lAN", ResultCode::SUCCESS, 0, 1},
        {"a repeated request", Before::IAsked, nullptr, ResultCode::ALREADY_DID, 0, 1},
        {"a request to a friend", Before::Friends, nullptr, ResultCode::ALREADY_DID, 1, 0},
        {"a request crossing hers makes friends", Before::SheAsked, nullptr, ResultCode::SUCCESS, 1, 0},
        {"a request to oneself", Before::Nothing, "Minh", ResultCode::INVALID, 0, 0},
        {"an unknown name", Before::Nothing, "Nobody", ResultCode::FAILED, 0, 0},
        {"an empty name", Before::Nothing, "", ResultCode::FAILED, 0, 0},
        {"a request to a player I blocked", Before::IBlocked, nullptr, ResultCode::FAILED, 0, 0},
        {"a request to a player who blocked me", Before::SheBlocked, nullptr, ResultCode::FAILED, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All rows use the same two players and one database, so the links of the previous row
        // must go first. Otherwise the row after "a request to a friend" would start from a
        // friendship.
        fixture.server->database().execute("DELETE FROM friend_links");
        // The starting relation is written straight to the store, so the request under test is the
        // only one that passes through the server.
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::IAsked:
            fixture.friends().ask(me->userId, other->userId);
            break;
        case Before::SheAsked:
            fixture.friends().ask(other->userId, me->userId);
            break;
        case Before::Friends:
            fixture.friends().makeFriends(me->userId, other->userId);
            break;
        case Before::IBlocked:
            fixture.friends().block(me->userId, other->userId);
            break;
        case Before::SheBlocked:
            fixture.friends().block(other->userId, me->userId);
            break;
        }
        EXPECT_EQ(addFriend(*me, c.target ? c.target : "Lan"), c.code);
        const auto mine = listOf(*me);
        // A list also holds requests waiting for its owner, with status ASKED, so counting all
        // rows would not give the number of friends.
        EXPECT_EQ(std::count_if(mine.begin(), mine.end(),
                                [](const auto &f) { return f.Status == net::FriendStatus::ACCEPTED; }),
                  c.myFriends);
        // This count comes from the store, not from an answer. In the refused rows the 0 shows
        // that no request was written despite the error code.
        EXPECT_EQ(fixture.friends().pendingRequests(other->userId), c.herPending);
    }
}

// One request makes the server send Lan two messages: the notice of the request and a profile
// update with her new count. Both are awaited from the same mark, so their order does not matter.
TEST_F(FriendsTest, AskedPlayerIsToldAndCountsTheRequest)
{
    // Taken before the request, so that notifications from the login are not counted as its
    // effect.
    const std::size_t mark = other->notifyMark();
    ASSERT_EQ(addFriend(*me, "Lan"), ResultCode::SUCCESS);
    EXPECT_TRUE(other->client.waitNotify(OperationCode::NOTIFY_ASK_FRIEND, mark));
    const auto profile =
        other->waitNotifyPayload<net::NotifyUpdateProfile>(OperationCode::NOTIFY_UPDATE_PROFILE, mark);
    // ASSERT guards each optional before it is read, because reading an empty one is undefined
    // behaviour.
    ASSERT_TRUE(profile && profile->OtherInfo);
    EXPECT_EQ(profile->OtherInfo->FriendRequests, 1);
    ASSERT_TRUE(profile->User);
    // The pushed profile must not carry the login token.
    EXPECT_EQ(profile->User->Token, std::nullopt);

    // Her request list shows me with ASKED; mine shows nothing (no accept buttons for my own request).
    const auto hers = listOf(*other);
    // The size must hold before hers[0] is read, or the index would be out of range.
    ASSERT_EQ(hers.size(), 1u);
    // A row describes the other side as its reader sees it, so in Lan's list both the id and the
    // name are mine.
    EXPECT_EQ(hers[0].FriendId, me->userId);
    EXPECT_EQ(hers[0].Status, net::FriendStatus::ASKED);
    EXPECT_EQ(hers[0].FriendName, "Minh");
    EXPECT_TRUE(listOf(*me).empty());

    // The next login answer carries the count too.
    auto again = fixture.logInWithToken(other->token);
    const auto login = again->client.loginAnswer();
    ASSERT_TRUE(login && login->OtherInfo);
    EXPECT_EQ(login->OtherInfo->FriendRequests, 1);
}

// Lan gives the answer in each row. A reject of a real request is a SUCCESS that leaves no
// friendship, while the same reject without a request is FAILED, so the code tells whether there
// was anything to answer.
TEST_F(FriendsTest, AnswersToARequest)
{
    struct Case
    {
        const char *what;
        bool asked;            // did I ask her first
        std::int64_t friendId; // 0 = me
        bool accept;
        std::string_view code;
        bool friends; // afterwards
    };
    const Case cases[] = {
        {"accept", true, 0, true, ResultCode::SUCCESS, true},
        {"reject", true, 0, false, ResultCode::SUCCESS, false},
        {"accept of nothing", false, 0, true, ResultCode::FAILED, false},
        {"reject of nothing", false, 0, false, ResultCode::FAILED, false},
        {"unknown id", true, 987654321, true, ResultCode::FAILED, false},
        {"negative id", true, -5, true, ResultCode::FAILED, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture.server->database().execute("DELETE FROM friend_links");
        if (c.asked)
            fixture.friends().ask(me->userId, other->userId);
        EXPECT_EQ(answer(*other, c.friendId ? c.friendId : me->userId, c.accept), c.code);
        EXPECT_EQ(fixture.friends().relation(me->userId, other->userId) == Relation::Friends, c.friends);
        // Only the rows with a wrong id have a nonzero friendId, and both set asked, so exactly
        // one request must still wait. A new row with a wrong id and no request would need 0 here.
        if (c.friendId) {
            EXPECT_EQ(fixture.friends().pendingRequests(other->userId), 1) << "a wrong id leaves the request";
        }
    }
}

// Accounts made straight in the store, for counts that hub logins would take long to reach.
std::vector<std::int64_t> accounts(SocialFixture &fixture, int count)
{
    // The ids stay in order of creation, which the test of the request limit uses to tell old
    // requests from new ones.
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(fixture.server->users().createGuest(QDateTime::currentDateTimeUtc()));
    return ids;
}

// Strangers who all ask one player fill only his request list, which keeps the newest: he can still
// ask for friends himself.
TEST_F(FriendsTest, StrangersRequestsNeverUseUpTheReceiversFriendLimit)
{
    // There are more strangers than the friends limit allows. If incoming requests counted towards
    // that limit, my own request at the end would be refused.
    const std::vector<std::int64_t> strangers = accounts(fixture, kMaxFriends + 5);
    for (const std::int64_t stranger : strangers)
        fixture.friends().ask(stranger, me->userId);
    // The last request goes through the server instead of the store, and it must succeed and take
    // its place as the newest.
    auto last = fixture.guest(QStringLiteral("Khoa"));
    ASSERT_EQ(addFriend(*last, "Minh"), ResultCode::SUCCESS);

    EXPECT_EQ(fixture.friends().pendingRequests(me->userId), kMaxIncomingRequests);
    // Vectors compare in order, so this also checks that the list gives waiting requests from
    // oldest to newest.
    std::vector<std::int64_t> waiting;
    for (const net::DomainFriend &row : listOf(*me))
        if (row.Status == net::FriendStatus::ASKED)
            waiting.push_back(row.FriendId);
    // The last kMaxIncomingRequests - 1 strangers plus Khoa make a full list. With a limit of 3
    // and strangers 1 to 5, the expected ids would be those of 4, 5 and Khoa. There must be at
    // least that many strangers, or the iterator would point before the start.
    std::vector<std::int64_t> newest(strangers.end() - (kMaxIncomingRequests - 1), strangers.end());
    newest.push_back(last->userId);
    EXPECT_EQ(waiting, newest) << "the oldest requests are the ones dropped";

    // The request list is full at this point, and asking Lan still works.
    EXPECT_EQ(addFriend(*me, "Lan"), ResultCode::SUCCESS);
    EXPECT_EQ(fixture.friends().relation(me->userId, other->userId), Relation::AskedByMe);
}

// The friends limit counts accepted friendships, on both sides of the one that would be made.
TEST_F(FriendsTest, TheFriendsLimitCountsFriendsOnly)
{
    enum class Full { Me, Her };
    // IAsk and IAnswerHerRequest both send ADD_FRIEND; the second does so while her request waits,
    // which would make the friendship at once. IAcceptHerRequest sends ACCEPT_FRIEND instead.
    enum class Step { IAsk, IAnswerHerRequest, IAcceptHerRequest };
    struct Case
    {
        const char *what;
        Full full;
        Step step;
        std::string_view code;
        Relation after; // between me and her, seen from me
    };
    // A full player can still be asked, since a request alone makes no friendship. When the limit
    // stops a friendship, the code depends on the operation, LIMIT_REACHED for adding and FAILED
    // for accepting, and her request stays in place either way.
    const Case cases[] = {
        {"a full player asks", Full::Me, Step::IAsk, ResultCode::LIMIT_REACHED, Relation::None},
        {"a full player is asked", Full::Her, Step::IAsk, ResultCode::SUCCESS, Relation::AskedByMe},
        {"a full player crosses a request", Full::Me, Step::IAnswerHerRequest, ResultCode::LIMIT_REACHED,
         Relation::AskedByThem},
        {"a request crosses a full player's", Full::Her, Step::IAnswerHerRequest, ResultCode::LIMIT_REACHED,
         Relation::AskedByThem},
        {"a full player accepts", Full::Me, Step::IAcceptHerRequest, ResultCode::FAILED,
         Relation::AskedByThem},
        {"a full player's request is accepted", Full::Her, Step::IAcceptHerRequest, ResultCode::FAILED,
         Relation::AskedByThem},
    };
    // Exactly kMaxFriends accounts, so one more friendship would pass the limit. They are made
    // once, and each row links them anew to the side that is to be full.
    const std::vector<std::int64_t> others = accounts(fixture, kMaxFriends);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture.server->database().execute("DELETE FROM friend_links");
        const std::int64_t fullOne = c.full == Full::Me ? me->userId : other->userId;
        for (const std::int64_t id : others)
            fixture.friends().makeFriends(fullOne, id);
        if (c.step != Step::IAsk)
            fixture.friends().ask(other->userId, me->userId);
        const std::string code =
            c.step == Step::IAcceptHerRequest ? answer(*me, other->userId, true) : addFriend(*me, "Lan");
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(fixture.friends().relation(me->userId, other->userId), c.after);
    }
    // With room again the waiting request can be accepted.
    fixture.friends().remove(other->userId, others.front());
    // This goes on from what the last row leaves: Lan with kMaxFriends friends and her request to
    // me still waiting. Removing one friend leaves her one free place, which this accept takes.
    // Another row at the end of the table would change that starting point.
    EXPECT_EQ(answer(*me, other->userId, true), ResultCode::SUCCESS);
    EXPECT_EQ(fixture.friends().relation(me->userId, other->userId), Relation::Friends);
}

TEST_F(FriendsTest, ListShowsLiveStatusAndTheMatchOfAPlayingFriend)
{
    auto third = fixture.guest(QStringLiteral("Khoa"));
    auto fourth = fixture.guest(QStringLiteral("Bao"));
    for (Player *friendOfMine : {other.get(), third.get(), fourth.get()})
        fixture.friends().makeFriends(me->userId, friendOfMine->userId);
    // The block comes after the friendship was made, so it has to take an existing friend off my
    // list.
    fixture.friends().block(fourth->userId, me->userId);         // Bao blocked me: no longer listed
    fixture.friends().makeFriends(third->userId, other->userId); // not mine
    // Khoa and Lan are both my friends, and the match must be running before the list is requested
    // for its id and names to show.
    Match *match = fixture.service().startMatch(third->userId, other->userId, EGameKind::CoTuong, 0, true);
    ASSERT_TRUE(match);
    auto offline = fixture.guest(QStringLiteral("An"));
    fixture.friends().makeFriends(me->userId, offline->userId);
    // An becomes my friend while connected and then leaves, so the row must remain with an offline
    // status.
    fixture.disconnect(offline);

    const auto list = listOf(*me);
    // Four players were made my friends and Bao drops out by blocking me, which leaves An, Khoa
    // and Lan.
    ASSERT_EQ(list.size(), 3u);
    // The indexes fix the order An, Khoa, Lan, although the friendships were made in the order
    // Lan, Khoa, Bao, An.
    EXPECT_EQ(list[0].FriendName, "An");
    EXPECT_EQ(list[0].OnlineStatus, net::PlayerStatus::Offline);
    // A friend who is not in a match has 0 as match id.
    EXPECT_EQ(list[0].StatusMatchId, 0);
    EXPECT_EQ(list[1].FriendName, "Khoa");
    EXPECT_EQ(list[1].OnlineStatus, net::PlayerStatus::Playing);
    EXPECT_EQ(list[1].StatusMatchId, match->id());
    // The names follow the order of the players given to startMatch, not who is whose friend.
    EXPECT_EQ(list[1].StatusMatchPlayer1, "Khoa");
    EXPECT_EQ(list[1].StatusMatchPlayer2, "Lan");
    EXPECT_EQ(list[2].FriendName, "Lan");
    for (const auto &row : list)
        EXPECT_EQ(row.Status, net::FriendStatus::ACCEPTED);
}

TEST_F(FriendsTest, RemoveEndsAFriendshipOnly)
{
    fixture.friends().makeFriends(me->userId, other->userId);
    EXPECT_EQ(me->call(OperationCode::REMOVE_FRIEND), ResultCode::FAILED) << "no payload names no friend";
    // No account has a negative id, so this fails and the friendship is still there for the next
    // call.
    EXPECT_EQ(me->call(OperationCode::REMOVE_FRIEND, net::IntegerMessageData(-1)), ResultCode::FAILED);
    EXPECT_EQ(me->call(OperationCode::REMOVE_FRIEND, net::IntegerMessageData(other->userId)),
              ResultCode::SUCCESS);
    // One removal ends the friendship for both sides, so neither list may keep a row.
    EXPECT_TRUE(listOf(*me).empty());
    EXPECT_TRUE(listOf(*other).empty());
    // The same call that just succeeded now finds nothing to remove.
    EXPECT_EQ(me->call(OperationCode::REMOVE_FRIEND, net::IntegerMessageData(other->userId)),
              ResultCode::FAILED);
    // A pending request is not a friendship to remove.
    fixture.friends().ask(other->userId, me->userId);
    EXPECT_EQ(me->call(OperationCode::REMOVE_FRIEND, net::IntegerMessageData(other->userId)),
              ResultCode::FAILED);
    // The refused removal must leave her request waiting.
    EXPECT_EQ(fixture.friends().pendingRequests(me->userId), 1);
}

// No players are made in advance, because an extra account could turn up in the results. Each test
// creates just the names it searches among.
class SearchTest : public ::testing::Test
{
protected:
    // Returns the result code and the names found. "no answer" and "unread" stand for a missing or
    // unreadable payload, so such a failure shows in the caller's comparison. A refused search
    // needs a readable Users list too, since its rows expect an empty list and not "unread".
    std::pair<std::string, std::vector<std::string>> search(Player &player, const std::string &text)
    {
        // One player searches many times in a row, so the wait must start after the answers
        // already received.
        const std::size_t from = player.responseMark();
        player.client.request(OperationCode::SEARCH_USER, net::StringMessageData(text));
        const auto message = player.waitResponse(OperationCode::SEARCH_USER, from);
        if (!message || !message->Data)
            return {"no answer", {}};
        const auto data = net::readRecord<net::SearchUserData>(*message->Data);
        return {message->ErrorCode.value_or(""),
                data && data->Users ? namesOf(*data->Users) : std::vector<std::string>{"unread"}};
    }

    SocialFixture fixture;
};

TEST_F(SearchTest, PrefixWithoutCaseOrAccentsNeverTheSearcher)
{
    // This name also begins with "dung" once case and accents are ignored, so any search that
    // failed to leave out the searcher would show it.
    auto searcher = fixture.guest(QStringLiteral("Dũng Searcher"));
    std::vector<std::unique_ptr<Player>> others;
    // The names mix accents, the letter Đ, the SQL wildcards % and _, and a quote. "aXb" is there
    // to be found by mistake if the underscore in "a_" matched any character.
    for (const char *name : {"Dũng", "DUNG2", "dungeon", "\u0110\u1ee9c", "\u0110\u00f4ng", "100%", "a_b",
                             "aXb", "O'Neil", "Trang"})
        others.push_back(fixture.guest(QString::fromUtf8(name)));
    // A rename after the first login is found under the new name only.
    fixture.rename(others.back()->userId, QStringLiteral("Trâm"));

    using Names = std::vector<std::string>;
    struct Case
    {
        std::string text;
        std::string_view code;
        Names names;
    };
    // Outer spaces are dropped and đ counts as d, so "đ" finds five names. "dũng s" fits only the
    // searcher and finds nobody. "%" finds nothing because no name starts with it, while "1" finds
    // "100%". The texts with SQL in them are plain search text, and blank or very long text is
    // refused by length.
    const Case cases[] = {
        {"dung", ResultCode::SUCCESS, {"Dũng", "DUNG2", "dungeon"}},
        {"  DŨNG ", ResultCode::SUCCESS, {"Dũng", "DUNG2", "dungeon"}},
        {"dũng s", ResultCode::SUCCESS, {}},
        {"\u0111", ResultCode::SUCCESS, {"\u0110\u00f4ng", "D\u0169ng", "DUNG2", "dungeon", "\u0110\u1ee9c"}},
        {"duc", ResultCode::SUCCESS, {"\u0110\u1ee9c"}},
        {"tra", ResultCode::SUCCESS, {"Trâm"}},
        {"trang", ResultCode::SUCCESS, {}},
        {"a_", ResultCode::SUCCESS, {"a_b"}},
        {"%", ResultCode::SUCCESS, {}},
        {"1", ResultCode::SUCCESS, {"100%"}},
        {"o'", ResultCode::SUCCESS, {"O'Neil"}},
        {"' OR 1=1 --", ResultCode::SUCCESS, {}},
        {"\"; DROP TABLE users; --", ResultCode::SUCCESS, {}},
        {"", ResultCode::LENGTH_INVALID, {}},
        {"   ", ResultCode::LENGTH_INVALID, {}},
        {std::string(10000, 'a'), ResultCode::LENGTH_INVALID, {}},
    };
    for (const Case &c : cases) {
        // The text is cut so that the row of 10000 letters does not flood a failure message.
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto [code, names] = search(*searcher, c.text);
        EXPECT_EQ(code, c.code);
        // The order is the folded name's (ResultsAreBoundedAndOrdered); here only who is found.
        Names sorted = names;
        Names expected = c.names;
        std::sort(sorted.begin(), sorted.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(sorted, expected);
    }
    // After the rows with SQL in their text the users table still answers, and the searcher keeps
    // the same name.
    EXPECT_EQ(fixture.server->users().user(searcher->userId)->DisplayName, "Dũng Searcher");
}

TEST_F(SearchTest, ResultsAreBoundedAndOrdered)
{
    auto searcher = fixture.guest(QStringLiteral("Searcher"));
    std::vector<std::unique_ptr<Player>> many;
    // Names are created from the highest number down, so order of creation cannot pass for order
    // by name. The number is padded to two digits, 9 giving "Bulk09", which makes text order equal
    // to number order while the count stays below 100.
    for (int i = kSearchResults + 4; i > 0; --i)
        many.push_back(fixture.guest(QStringLiteral("Bulk%1").arg(i, 2, 10, QLatin1Char('0'))));
    const auto [code, names] = search(*searcher, "bulk");
    EXPECT_EQ(code, ResultCode::SUCCESS);
    // The size is asserted because front() on an empty vector is undefined. Four more players
    // match than may be returned.
    ASSERT_EQ(names.size(), std::size_t(kSearchResults));
    // "Bulk01" was created last, so finding it first shows that the matches are ordered before the
    // list is cut to its limit.
    EXPECT_EQ(names.front(), "Bulk01");
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

} // namespace
} // namespace pavonex::server::testing
