/*
 * Answers the clients' friend, friendly match and leaderboard requests and pushes the matching
 * notices to the other player. Lasting relations go through the store, while open challenges live
 * only in a list in memory, each with a timer that ends it. A challenge passes from onRequestMatch
 * to onAcceptMatch, and its conditions are tested again on the way because players move, spend
 * gold or leave in between. The constructor creates the tables first, then hooks the service into
 * the dispatcher, login, disconnect and, if enabled, the control routes. The match service is
 * looked up at each use and may be absent.
 */
#include "server/social/SocialService.h"

#include "net/OperationCode.h"
#include "server/game/GameConstants.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"
#include "server/match/MatchService.h"
#include "server/social/SocialControl.h"

#include <QRandomGenerator>

#include <algorithm>

namespace pavonex::server {

using net::OperationCode;
using net::ResultCode;

SocialService::SocialService(GameServer &server) : m_server(server), m_store(server.database())
{
    // Must come before any use of m_store, whose queries need these tables. The refresh then folds
    // the names marked so far, so the first search does not have to.
    FriendStore::migrate(server.database());
    m_store.refreshSearchIndex();

    Dispatcher &d = server.dispatcher();
    d.registerHandler<net::StringMessageData>(
        OperationCode::SEARCH_USER, [this](const Request &r, const auto &data) { onSearch(r, data); });
    d.registerHandler<net::AddFriendRequestData>(
        OperationCode::ADD_FRIEND, [this](const Request &r, const auto &data) { onAddFriend(r, data); });
    d.registerHandler<net::AcceptFriendData>(
        OperationCode::ACCEPT_FRIEND,
        [this](const Request &r, const auto &data) { onAcceptFriend(r, data); });
    d.registerHandler<net::IntegerMessageData>(
        OperationCode::REMOVE_FRIEND,
        [this](const Request &r, const auto &data) { onRemoveFriend(r, data); });
    d.registerHandler(OperationCode::LIST_FRIENDS, [this](const Request &r) { onListFriends(r); });
    d.registerHandler<net::RequestMatchData>(
        OperationCode::REQUEST_FRIENDLY_MATCH,
        [this](const Request &r, const auto &data) { onRequestMatch(r, data); });
    d.registerHandler<net::AcceptFriendlyMatchData>(
        OperationCode::ACCEPT_FRIENDLY_MATCH,
        [this](const Request &r, const auto &data) { onAcceptMatch(r, data); });
    d.registerHandler<net::GetListMessageData>(
        OperationCode::GET_LEADERBOARD,
        [this](const Request &r, const auto &data) { onLeaderboard(r, data); });

    // The server keeps these callbacks for its whole life; they do nothing once the service is gone.
    const std::weak_ptr<bool> alive = m_alive;
    server.addLoginAnswerHook([this, alive](std::int64_t userId, net::ReturnTokenData &answer) {
        if (!alive.lock())
            return;
        // The login answer may come without this block; one that is already there keeps its other
        // fields.
        if (!answer.OtherInfo)
            answer.OtherInfo.emplace();
        answer.OtherInfo->FriendRequests = m_store.pendingRequests(userId);
    });
    server.onUserDisconnected([this, alive](std::int64_t userId) {
        if (alive.lock())
            dropInvitationsOf(userId);
    });
    if (server.options().control) {
        // The routes hold a reference to this service, so the check has to come before every call
        // into them.
        server.hub().addHttpHandler([alive, routes = socialControlRoutes(*this)](
                                        const HttpRequest &request) -> std::optional<HttpReply> {
            return alive.lock() ? routes(request) : std::nullopt;
        });
    }
}

SocialService::~SocialService()
{
    // Stops the timers still running. One that fires later all the same finds its weak pointer
    // expired and returns.
    if (MatchService *service = matches())
        for (const Invitation &invitation : m_invitations)
            service->clock().cancel(invitation.timer);
}

MatchService *SocialService::matches() const
{
    // Null both when there is no match directory and when it is of another type, so every caller
    // tests the result.
    return dynamic_cast<MatchService *>(m_server.matchDirectory());
}

// ---------------------------------------------------------------------------------------------
// Friends

void SocialService::onSearch(const Request &request, const net::StringMessageData &data)
{
    const QString text = QString::fromStdString(data.Text.value_or("")).trimmed();
    net::SearchUserData answer;
    // Set before the length check so that a refusal carries an empty list and not a missing one.
    answer.Users.emplace();
    // Length is counted after trimming, in UTF-16 units, so a text of blanks is refused like an
    // empty one.
    if (text.isEmpty() || text.size() > kMaxSearchLength) {
        request.respond(ResultCode::LENGTH_INVALID, answer);
        return;
    }
    answer.Users = m_store.search(text, request.userId(), kSearchResults);
    for (net::DomainUser &user : *answer.Users)
        user.Status = m_server.sessions().status(user.Id);
    request.respond(ResultCode::SUCCESS, answer);
}

void SocialService::onAddFriend(const Request &request, const net::AddFriendRequestData &data)
{
    const std::int64_t me = request.userId();
    const QString name = QString::fromStdString(data.Text.value_or(""));
    const auto other = name.isEmpty() ? std::nullopt : m_store.userByName(name);
    if (!other) {
        request.respond(ResultCode::FAILED);
        return;
    }
    if (*other == me) {
        request.respond(ResultCode::INVALID);
        return;
    }
    // The answer depends on what already lies between the two. A block gives the same FAILED as an
    // unknown name, so the asker is not told about it.
    switch (m_store.relation(me, *other)) {
    case Relation::Blocked:
        request.respond(ResultCode::FAILED);
        return;
    case Relation::Friends:
    case Relation::AskedByMe:
        request.respond(ResultCode::ALREADY_DID);
        return;
    case Relation::AskedByThem:
        // The other player has asked already, so asking back counts as accepting. That adds a
        // friend to both lists, hence both need room.
        if (full(me) || full(*other)) {
            request.respond(ResultCode::LIMIT_REACHED);
            return;
        }
        // The one who asked goes first: here that is the other player, not the sender of this
        // message.
        m_store.accept(*other, me);
        request.respond(ResultCode::SUCCESS);
        notifyPendingCount(me);
        return;
    case Relation::None:
        break;
    }
    // Only the asker's own room is tested. The other's matters when the request is accepted and is
    // tested then.
    if (full(me)) {
        request.respond(ResultCode::LIMIT_REACHED);
        return;
    }
    // Stored before the notices go out, because notifyPendingCount reads the count from the
    // database and would otherwise miss this request.
    m_store.ask(me, *other);
    request.respond(ResultCode::SUCCESS);
    m_server.notifyUser(*other, OperationCode::NOTIFY_ASK_FRIEND);
    notifyPendingCount(*other);
}

void SocialService::onAcceptFriend(const Request &request, const net::AcceptFriendData &data)
{
    const std::int64_t me = request.userId();
    // A request to a player who is full waits until one of them has room again.
    const bool room = !data.Accept || (!full(me) && !full(data.FriendId));
    // Without room accept is not called at all, so the request row stays and can be accepted
    // later, although this answer is FAILED. Declining needs no room.
    const bool done =
        data.Accept ? room && m_store.accept(data.FriendId, me) : m_store.reject(data.FriendId, me);
    request.respond(done ? ResultCode::SUCCESS : ResultCode::FAILED);
}

void SocialService::onRemoveFriend(const Request &request, const net::IntegerMessageData &data)
{
    const bool done = m_store.remove(request.userId(), data.Value);
    if (done) {
        // A challenge between them dies with the friendship.
        for (std::size_t i = m_invitations.size(); i-- > 0;) {
            // Walks from the end because dropInvitation erases in place: removing entry 2 of 5
            // shifts only entries 3 and 4, which have been seen. The reference is dead after the
            // drop and is not used again.
            const Invitation &invitation = m_invitations[i];
            if ((invitation.inviter == data.Value && invitation.invitee == request.userId()) ||
                (invitation.inviter == request.userId() && invitation.invitee == data.Value))
                dropInvitation(i);
        }
    }
    request.respond(done ? ResultCode::SUCCESS : ResultCode::FAILED);
}

void SocialService::onListFriends(const Request &request)
{
    net::ListFriendData answer;
    answer.Friends = m_store.friendsOf(request.userId());
    MatchService *service = matches();
    // Covers the waiting askers as well as the friends, since friendsOf returns both in one list.
    for (net::DomainFriend &row : *answer.Friends) {
        row.OnlineStatus = m_server.sessions().status(row.FriendId);
        if (Match *match = service ? service->matchOf(row.FriendId) : nullptr) {
            row.StatusMatchId = match->id();
            row.StatusMatchPlayer1 = match->player1().name;
            row.StatusMatchPlayer2 = match->player2().name;
        }
    }
    request.respond(ResultCode::SUCCESS, answer);
}

bool SocialService::full(std::int64_t userId)
{
    // Pending requests do not count, and reaching the limit exactly already means full.
    return m_store.friendCount(userId) >= kMaxFriends;
}

void SocialService::notifyPendingCount(std::int64_t userId)
{
    // Offline players need no push: the login hook gives them the count when they return.
    if (!m_server.sessions().isOnline(userId))
        return;
    net::NotifyUpdateProfile profile;
    profile.User = m_server.userRecord(userId);
    profile.Stats = m_server.users().stats(userId);
    profile.OtherInfo = m_server.users().rankings(userId);
    // Has to follow the rankings line, which replaces OtherInfo as a whole and would wipe the
    // count.
    profile.OtherInfo->FriendRequests = m_store.pendingRequests(userId);
    m_server.notifyUser(userId, OperationCode::NOTIFY_UPDATE_PROFILE, profile);
}

// ---------------------------------------------------------------------------------------------
// Friendly challenges

bool SocialService::isIdle(std::int64_t userId) const
{
    // Idle takes more than the session status: playing, searching for a match or watching one also
    // rules it out. Without a match service the status alone decides.
    if (m_server.sessions().status(userId) != net::PlayerStatus::Waiting)
        return false;
    MatchService *service = matches();
    return !service ||
           (!service->matchOf(userId) && !service->isSearching(userId) && !service->watchedMatch(userId));
}

bool SocialService::isLive(const Invitation &invitation) const
{
    // The two sides are held to different rules. The inviter must still be free to play, while the
    // invitee only has to be connected; what the invitee is doing is tested on acceptance.
    return isIdle(invitation.inviter) && m_server.sessions().isOnline(invitation.invitee);
}

bool SocialService::levelOpen(std::uint8_t gameType, std::uint8_t timeType) const
{
    using Switch = bool net::ClientConfig::*;
    // The position in each table is the time type, so the order of the entries carries meaning.
    // CO_UP with time type 2 reads CUMode02; any other game type reads this first table, so
    // callers sort out unknown games beforehand.
    static constexpr Switch coTuong[] = {&net::ClientConfig::CTMode00, &net::ClientConfig::CTMode01,
                                         &net::ClientConfig::CTMode02, &net::ClientConfig::CTMode03,
                                         &net::ClientConfig::CTMode04};
    static constexpr Switch coUp[] = {&net::ClientConfig::CUMode00, &net::ClientConfig::CUMode01,
                                      &net::ClientConfig::CUMode02, &net::ClientConfig::CUMode03,
                                      &net::ClientConfig::CUMode04};
    // Each table has five entries, 0 to 4; a larger value would read past its end.
    if (timeType > 4)
        return false;
    const net::ClientConfig &config = m_server.clientConfig();
    return config.*(gameType == net::GameTypes::CO_UP ? coUp : coTuong)[timeType];
}

bool SocialService::hasGoldFor(std::int64_t userId, std::uint8_t timeType)
{
    const StakeLevel *level = stakeLevel(timeType);
    const auto user = m_server.users().user(userId);
    // An unknown level or user counts as not having the gold.
    return level && user && user->Gold >= level->leastGold;
}

std::optional<Invitation> SocialService::invitationFor(std::int64_t invitee)
{
    // onRequestMatch lets an invitee have one invitation at most, so the first hit settles the
    // search. The result is a copy and stays valid when the list changes; an index a caller held
    // before does not, as a dead invitation is erased here.
    for (std::size_t i = 0; i < m_invitations.size(); ++i) {
        if (m_invitations[i].invitee != invitee)
            continue;
        if (isLive(m_invitations[i]))
            return m_invitations[i];
        dropInvitation(i);
        return std::nullopt;
    }
    return std::nullopt;
}

void SocialService::dropInvitation(std::size_t index)
{
    // Cancelled before erasing, since the entry holds the only handle to its timer. Left running,
    // the old timer could end a newer challenge between the same two players.
    if (MatchService *service = matches())
        service->clock().cancel(m_invitations[index].timer);
    m_invitations.erase(m_invitations.begin() + std::ptrdiff_t(index));
}

void SocialService::dropInvitationsOf(std::int64_t userId)
{
    for (std::size_t i = m_invitations.size(); i-- > 0;)
        if (m_invitations[i].inviter == userId || m_invitations[i].invitee == userId)
            dropInvitation(i);
}

std::optional<std::int64_t> SocialService::lacksGold(std::initializer_list<std::int64_t> players,
                                                     std::uint8_t timeType)
{
    // The first in the caller's order is reported, so when both lack the gold, the player sending
    // the request is named.
    for (const std::int64_t player : players)
        if (!hasGoldFor(player, timeType))
            return player;
    return std::nullopt;
}

void SocialService::respondNotEnoughMoney(const Request &request, std::int64_t poorPlayer)
{
    // The refusal names who lacks the gold, so each side can be told which of the two it is.
    const auto user = m_server.users().user(poorPlayer);
    request.respond(ResultCode::NOT_ENOUGH_MONEY,
                    net::StringMessageData(user ? user->DisplayName : net::Text()));
}

void SocialService::onRequestMatch(const Request &request, const net::RequestMatchData &data)
{
    const std::int64_t me = request.userId();
    MatchService *service = matches();
    const bool knownGame =
        data.GameType == net::GameTypes::CO_UP || data.GameType == net::GameTypes::CO_TUONG;
    // The match service is tested first because later steps use it, the game type before levelOpen
    // picks a table by it, and the friendship last, as it costs a database query.
    if (!service || data.FriendId == me || !knownGame || !stakeLevel(data.TimeType) ||
        !levelOpen(data.GameType, data.TimeType) || !isIdle(me) ||
        m_store.relation(me, data.FriendId) != Relation::Friends) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // Looked up before the busy test so that a dead challenge is cleared away and does not block
    // the friend. One from the same challenger does not count as busy either, as it is about to be
    // replaced.
    const auto waiting = invitationFor(data.FriendId);
    if (!isIdle(data.FriendId) || (waiting && waiting->inviter != me)) {
        request.respond(ResultCode::BUSY);
        return;
    }
    if (const std::optional<std::int64_t> poor = lacksGold({me, data.FriendId}, data.TimeType)) {
        respondNotEnoughMoney(request, *poor);
        return;
    }
    // Read before the older challenge is dropped, so a failure here leaves that one standing.
    const auto challenger = m_server.users().user(me);
    if (!challenger) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // A newer challenge replaces the challenger's older one.
    for (std::size_t i = m_invitations.size(); i-- > 0;)
        if (m_invitations[i].inviter == me)
            dropInvitation(i);

    Invitation invitation{me, data.FriendId, data.GameType, data.TimeType, 0};
    const std::weak_ptr<bool> alive = m_alive;
    // The timer remembers the two players and not a position, because positions shift when other
    // challenges are removed. Expiry is silent: the entry goes and neither side is notified.
    invitation.timer =
        service->clock().schedule(kInvitationLifetime, [this, alive, me, invitee = data.FriendId] {
            if (!alive.lock())
                return;
            const auto found =
                std::find_if(m_invitations.begin(), m_invitations.end(),
                             [&](const Invitation &i) { return i.inviter == me && i.invitee == invitee; });
            if (found != m_invitations.end()) {
                found->timer = 0;
                m_invitations.erase(found);
            }
        });
    m_invitations.push_back(invitation);
    request.respond(ResultCode::SUCCESS);

    net::NotifyRequestMatchData notice;
    // Describes the challenger from the invitee's side. Accepted and Waiting can be written as
    // constants because the checks above demanded a friendship and an idle challenger.
    notice.Friend = net::DomainFriend(me, net::FriendStatus::ACCEPTED, challenger->DisplayName,
                                      challenger->Gold, challenger->Gem, challenger->AvatarId);
    notice.Friend->OnlineStatus = net::PlayerStatus::Waiting;
    notice.GameType = data.GameType;
    notice.TimeType = data.TimeType;
    m_server.notifyUser(data.FriendId, OperationCode::NOTIFY_REQUEST_MATCH, notice);
}

void SocialService::onAcceptMatch(const Request &request, const net::AcceptFriendlyMatchData &data)
{
    const std::int64_t me = request.userId();
    const auto invitation = invitationFor(me);
    MatchService *service = matches();
    // The reply must repeat the terms of the challenge. If a challenge with time type 1 has been
    // replaced by one with time type 2, a late yes to the first fails and does not start a game on
    // other terms.
    if (!service || !invitation || invitation->inviter != data.FriendId ||
        invitation->gameType != data.GameType || invitation->timeType != data.TimeType) {
        request.respond(ResultCode::FAILED);
        return;
    }
    if (!data.Accept) {
        // Also drops a challenge this player has sent to someone else. The invitation used below
        // is a copy and outlives the entry.
        dropInvitationsOf(me);
        request.respond(ResultCode::SUCCESS);
        const auto myself = m_server.users().user(me);
        m_server.notifyUser(invitation->inviter, OperationCode::NOTIFY_REJECT_MATCH,
                            net::StringMessageData(myself ? myself->DisplayName : net::Text()));
        return;
    }
    // The challenge is kept, so it can still be accepted once the game or the watching is over, as
    // long as its timer has not run out. The inviter needs no such test: invitationFor has just
    // found them idle.
    if (service->matchOf(me) || service->watchedMatch(me)) {
        request.respond(ResultCode::BUSY);
        return;
    }
    // Tested again because gold may have been spent since the challenge was sent. Unlike the busy
    // case, this ends the challenge.
    if (const std::optional<std::int64_t> poor = lacksGold({me, invitation->inviter}, invitation->timeType)) {
        dropInvitationsOf(me);
        respondNotEnoughMoney(request, *poor);
        return;
    }
    // Both players are about to play, so every other challenge they sent or received goes too.
    dropInvitationsOf(me);
    dropInvitationsOf(invitation->inviter);
    request.respond(ResultCode::SUCCESS);
    // A search of either player ends with the match.
    const bool inviterIsRed = QRandomGenerator::global()->bounded(2) == 0;
    // The client has its SUCCESS by now, so a match that fails to start can only be logged.
    if (!service->startMatch(invitation->inviter, me, EGameKind(invitation->gameType), invitation->timeType,
                             inviterIsRed))
        qCWarning(lcServer) << "friendly match of" << invitation->inviter << "and" << me << "did not start";
}

// ---------------------------------------------------------------------------------------------
// Leaderboards

void SocialService::onLeaderboard(const Request &request, const net::GetListMessageData &data)
{
    const bool knownType =
        data.Type == net::LeaderboardTypes::ELO || data.Type == net::LeaderboardTypes::GOLD;
    // Pages run from 0 to kMaxLeaderboardPages - 1. Unknown types have to stop here, since the
    // store would rank them by Elo without complaint.
    if (!knownType || data.Page < 0 || data.Page >= kMaxLeaderboardPages || data.ItemPerPage < 1 ||
        data.ItemPerPage > kMaxItemsPerPage) {
        request.respond(ResultCode::INVALID);
        return;
    }
    net::GetLeaderboardData answer;
    answer.Type = data.Type;
    answer.Page = data.Page;
    answer.ItemPerPage = data.ItemPerPage;
    answer.List = m_store.leaderboard(data.Type, data.Page, data.ItemPerPage);
    request.respond(ResultCode::SUCCESS, answer);
}

void SocialModule::install(GameServer &server)
{
    // Building the service is the whole installation, as its constructor does the registering.
    m_service = std::make_unique<SocialService>(server);
}

} // namespace pavonex::server
