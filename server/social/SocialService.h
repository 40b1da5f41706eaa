#pragma once

// The social feature of the game server: friends, friendly challenges and the leaderboards. It
// registers "SEARCH_USER", "ADD_FRIEND", "ACCEPT_FRIEND", "REMOVE_FRIEND", "LIST_FRIENDS",
// "REQUEST_FRIENDLY_MATCH", "ACCEPT_FRIENDLY_MATCH" and "GET_LEADERBOARD", fills the pending friend
// requests of every login answer, and, with the control option, the routes of SocialControl.
//
// Decisions where the client leaves it to the server:
//   - "SEARCH_USER": the text is trimmed; empty or longer than kMaxSearchLength answers
//     "LENGTH_INVALID" with an empty list; otherwise "SUCCESS" with at most kSearchResults players
//     whose name starts with the text, ignoring case and accents, never the searcher himself.
//     Characters such as % or _ are plain characters of a name.
//   - "ADD_FRIEND" names the player asked: "INVALID" for oneself, "FAILED" for an unknown name or a
//     blocked pair, "ALREADY_DID" when already friends or already asked, "LIMIT_REACHED" when the
//     asker has kMaxFriends accepted friends (requests waiting for him do not count; they are capped
//     on their own, FriendStore.h). When the other had already asked, the request is an accept, and
//     "LIMIT_REACHED" when either of them is full. "SUCCESS" is
//     followed by "NOTIFY_ASK_FRIEND" and a "NOTIFY_UPDATE_PROFILE" with the new count of pending
//     requests to the player asked, when he is online.
//   - "ACCEPT_FRIEND" answers "FAILED" when that player has no request waiting for this one, or when
//     either of them already has kMaxFriends friends (the request stays).
//   - "REMOVE_FRIEND" takes the friend's id as IntegerMessageData (the client never sends it);
//     "FAILED" without payload or without that friendship.
//   - "LIST_FRIENDS": accepted friends by name, then the requests waiting for this player's answer;
//     each with its live OnlineStatus and, for a friend who plays, the running match.
//   - "REQUEST_FRIENDLY_MATCH": "FAILED" for oneself, a player who is not a friend, a game other than
//     CoUp/CoTuong, a stake level that does not exist or is closed, or a challenger who is not idle;
//     "BUSY" when the friend is not idle (offline, searching, playing, watching) or already holds an
//     invitation from someone else; "NOT_ENOUGH_MONEY" when either player has less than the level's
//     least gold, with StringMessageData naming that player (the challenger first). On "SUCCESS" the friend
//     gets "NOTIFY_REQUEST_MATCH"; a newer challenge replaces the challenger's older one (to the same friend
//     too).
//   - An invitation ends when it is answered, after kInvitationLifetime, when either player goes
//     offline, or as soon as the challenger is no longer idle (he started a search or a match).
//   - "ACCEPT_FRIENDLY_MATCH": "FAILED" when no live invitation from that friend waits for this player
//     or its game and stake differ from the answer's; a refusal answers "SUCCESS" and sends
//     "NOTIFY_REJECT_MATCH" with this player's name to the challenger; an acceptance re-checks the gold
//     ("NOT_ENOUGH_MONEY") and that this player is neither playing nor watching ("BUSY"), answers "SUCCESS"
//     and seats both in a real match of the match service, which sends "NOTIFY_MATCHMAKING_DONE" to both.
//   - "GET_LEADERBOARD": "INVALID" for a type other than ELO/GOLD, a negative page, more than
//     kMaxLeaderboardPages pages deep, or items per page outside 1 to kMaxItemsPerPage.

#include "server/game/GameModule.h"
#include "server/match/MatchClock.h"
#include "server/social/FriendStore.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace pavonex::server {

class GameServer;
class MatchService;
class Request;

inline constexpr int kSearchResults = 20;
inline constexpr int kMaxSearchLength = 64;
inline constexpr int kMaxFriends = 200;
inline constexpr int kMaxItemsPerPage = 100;
inline constexpr int kMaxLeaderboardPages = 100;
inline constexpr std::chrono::milliseconds kInvitationLifetime = std::chrono::seconds(60);

struct Invitation
{
    std::int64_t inviter = 0;
    std::int64_t invitee = 0;
    std::uint8_t gameType = 0;
    std::uint8_t timeType = 0;
    MatchClock::TimerId timer = 0;
};

class SocialService
{
public:
    explicit SocialService(GameServer &server);
    ~SocialService();

    FriendStore &store() { return m_store; }
    // The live invitation waiting for invitee, if any.
    std::optional<Invitation> invitationFor(std::int64_t invitee);

private:
    void onSearch(const Request &request, const net::StringMessageData &data);
    void onAddFriend(const Request &request, const net::AddFriendRequestData &data);
    void onAcceptFriend(const Request &request, const net::AcceptFriendData &data);
    void onRemoveFriend(const Request &request, const net::IntegerMessageData &data);
    void onListFriends(const Request &request);
    void onRequestMatch(const Request &request, const net::RequestMatchData &data);
    void onAcceptMatch(const Request &request, const net::AcceptFriendlyMatchData &data);
    void onLeaderboard(const Request &request, const net::GetListMessageData &data);

    MatchService *matches() const;
    bool isIdle(std::int64_t userId) const;
    bool isLive(const Invitation &invitation) const;
    bool levelOpen(std::uint8_t gameType, std::uint8_t timeType) const;
    bool hasGoldFor(std::int64_t userId, std::uint8_t timeType);
    // The first of the players without the gold of the stake, if any.
    std::optional<std::int64_t> lacksGold(std::initializer_list<std::int64_t> players, std::uint8_t timeType);
    // "NOT_ENOUGH_MONEY" with the display name of the player who lacks the gold.
    void respondNotEnoughMoney(const Request &request, std::int64_t poorPlayer);
    void dropInvitationsOf(std::int64_t userId);
    void dropInvitation(std::size_t index);
    void notifyPendingCount(std::int64_t userId);
    bool full(std::int64_t userId); // kMaxFriends accepted friends

    GameServer &m_server;
    FriendStore m_store;
    std::vector<Invitation> m_invitations;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class SocialModule : public GameModule
{
public:
    void install(GameServer &server) override;
    SocialService *service() const { return m_service.get(); }

private:
    std::unique_ptr<SocialService> m_service;
};

} // namespace pavonex::server
