/*
 * Lets the two players of a finished match agree to play again. onMatchEnded() stores an Ended
 * record, which lives until both sides have gone on, and offers, answers and cancels look it up by
 * match id. An offer ends by an answer, a crossing offer, a departure or its timer. Disconnecting,
 * getting busy, cancelling and starting the rematch all mark a player as gone through leave(),
 * which drops the record with the second one. m_lastOf maps each waiting user to his latest match,
 * so that events that carry just a user id find the record.
 */
#include "server/rematch/RematchService.h"

#include "net/OperationCode.h"
#include "server/game/GameConstants.h"
#include "server/game/GameServer.h"
#include "server/game/ServerLog.h"

namespace pavonex::server {

using net::OperationCode;
using net::RematchReason;
using net::ResultCode;

RematchService::RematchService(GameServer &server, MatchService &matches, std::chrono::milliseconds lifetime)
    : m_server(server), m_matches(matches), m_lifetime(lifetime)
{
    Dispatcher &d = server.dispatcher();
    d.registerHandler<net::RematchRequestData>(
        OperationCode::REQUEST_REMATCH,
        [this](const Request &r, const net::RematchRequestData &data) { onRequest(r, data.MatchId); });
    d.registerHandler<net::AnswerRematchData>(OperationCode::ANSWER_REMATCH,
                                              [this](const Request &r, const net::AnswerRematchData &data) {
                                                  onAnswer(r, data.MatchId, data.Accept);
                                              });
    d.registerHandler<net::RematchRequestData>(
        OperationCode::CANCEL_REMATCH,
        [this](const Request &r, const net::RematchRequestData &data) { onCancel(r, data.MatchId); });

    // The server and the match service keep these callbacks for their whole life; they do nothing
    // once this service is gone.
    const std::weak_ptr<bool> alive = m_alive;
    server.addLoginAnswerHook([alive](std::int64_t, net::ReturnTokenData &answer) {
        if (!alive.lock())
            return;
        if (!answer.Config)
            answer.Config.emplace();
        answer.Config->Rematch = true;
    });
    // A disconnect and a new occupation mean the same here: the player no longer waits for this
    // rematch, and coming back online does not restore his place.
    server.onUserDisconnected([this, alive](std::int64_t userId) {
        if (alive.lock())
            wentOn(userId);
    });
    matches.onUserBusy([this, alive](std::int64_t userId) {
        if (alive.lock())
            wentOn(userId);
    });
    matches.onMatchEnded([this, alive](const Match &match, const MatchOutcome &) {
        if (alive.lock())
            onMatchEnded(match);
    });
}

// The timers sit in the match service's clock, so that service must still exist when this one is
// destroyed.
RematchService::~RematchService()
{
    for (const auto &[id, ended] : m_ended)
        m_matches.clock().cancel(ended.lapse);
}

// offerBy is an index into players, with -1 for no open offer.
std::optional<std::int64_t> RematchService::offerOf(std::int64_t matchId) const
{
    const auto it = m_ended.find(matchId);
    if (it == m_ended.end() || it->second.offerBy < 0)
        return std::nullopt;
    return it->second.players[std::size_t(it->second.offerBy)].userId;
}

// The pointer holds until the record is erased, which leave() may do through forgetIfDone().
RematchService::Ended *RematchService::find(std::int64_t matchId)
{
    const auto it = m_ended.find(matchId);
    return it == m_ended.end() ? nullptr : &it->second;
}

// Bots are passed over, so a request can act just for a human seat. Callers take -1 as "not a
// player of this match" and otherwise use 1 - index for the opponent.
int RematchService::indexOf(const Ended &ended, std::int64_t userId)
{
    for (int i = 0; i < 2; ++i)
        if (!ended.players[std::size_t(i)].bot && ended.players[std::size_t(i)].userId == userId)
            return i;
    return -1;
}

void RematchService::onMatchEnded(const Match &match)
{
    Ended ended;
    ended.matchId = match.id();
    ended.kind = match.kind();
    ended.timeType = match.timeType();
    ended.players = {match.player1(), match.player2()};
    // Kept so that startRematch() can hand over the opposite colours.
    ended.player1WasRed = match.redPlayerId() == match.player1().userId;
    for (int i = 0; i < 2; ++i) {
        const MatchPlayer &player = ended.players[std::size_t(i)];
        // A bot or an offline player counts as gone from the start. If that holds for both seats,
        // forgetIfDone() below removes the record at once.
        ended.wentOn[std::size_t(i)] = player.bot || !m_server.sessions().isOnline(player.userId);
        if (ended.wentOn[std::size_t(i)])
            continue;
        // A player has at most one match behind him that waits for a rematch: his latest.
        wentOn(player.userId);
        // Must follow wentOn(), which erases the user's entry; set earlier, the new entry would be
        // lost.
        m_lastOf[player.userId] = ended.matchId;
    }
    m_ended[ended.matchId] = ended;
    forgetIfDone(ended.matchId);
}

// about is the index of the player the notice speaks of. With -1, as for a lapsed offer, UserId
// and Name stay unset.
net::NotifyRematchData RematchService::notice(const Ended &ended, std::int32_t reason, int about) const
{
    net::NotifyRematchData data;
    data.MatchId = ended.matchId;
    data.GameType = std::uint8_t(ended.kind);
    data.TimeType = std::uint8_t(ended.timeType);
    data.Reason = reason;
    if (about >= 0) {
        const MatchPlayer &player = ended.players[std::size_t(about)];
        data.UserId = player.userId;
        data.Name = player.name;
    }
    return data;
}

void RematchService::tell(const MatchPlayer &player, std::string_view operation,
                          const net::NotifyRematchData &data)
{
    if (!player.bot)
        m_server.notifyUser(player.userId, operation, data);
}

// Returns the index of the first human who cannot pay, beginning with first, so when both are
// short the notice names that one. Having exactly leastGold is enough: with a least of 1000, 1000
// passes and 999 does not. An unknown stake level or a user who cannot be found counts as lacking.
std::optional<int> RematchService::lacksGold(const Ended &ended, int first) const
{
    const StakeLevel *level = stakeLevel(ended.timeType);
    for (const int i : {first, 1 - first}) {
        const MatchPlayer &player = ended.players[std::size_t(i)];
        if (player.bot)
            continue;
        const auto user = m_server.users().user(player.userId);
        if (!level || !user || user->Gold < level->leastGold)
            return i;
    }
    return std::nullopt;
}

// The order of the checks decides the answer: not entitled, already offered, opponent gone, too
// little gold. Whatever passes them either completes a rematch at once or opens an offer with a
// timer.
void RematchService::onRequest(const Request &request, std::int64_t matchId)
{
    Ended *ended = find(matchId);
    const int me = ended ? indexOf(*ended, request.userId()) : -1;
    if (me < 0 || ended->wentOn[std::size_t(me)] || !m_matches.levelOpen(ended->kind, ended->timeType)) {
        request.respond(ResultCode::FAILED);
        return;
    }
    const int other = 1 - me;
    // The flag is not cleared when an offer is refused or lapses, so each player gets one offer
    // per match.
    if (ended->offered[std::size_t(me)]) {
        request.respond(ResultCode::ALREADY_DID);
        return;
    }
    // A bot is marked as gone from the start, so it is exempted here; otherwise a rematch against
    // one would be answered BUSY.
    if (ended->wentOn[std::size_t(other)] && !ended->players[std::size_t(other)].bot) {
        request.respond(ResultCode::BUSY);
        return;
    }
    if (const std::optional<int> poor = lacksGold(*ended, me)) {
        request.respond(ResultCode::NOT_ENOUGH_MONEY, notice(*ended, RematchReason::NOT_ENOUGH_MONEY, *poor));
        return;
    }
    // Set after the refusals above, so a player turned away for lack of gold can ask again once
    // someone has more.
    ended->offered[std::size_t(me)] = true;
    // Offers that cross, and offers to a bot, are accepted at once.
    if (ended->offerBy == other || ended->players[std::size_t(other)].bot) {
        // Answered before the start, so the reply is sent ahead of whatever the new match sends.
        request.respond(ResultCode::SUCCESS);
        startRematch(*ended);
        return;
    }
    // No offer is open at this point: one by the other player was accepted above, and one by this
    // player would have set his flag. So no running timer is overwritten.
    ended->offerBy = me;
    const std::weak_ptr<bool> alive = m_alive;
    // The timer carries the match id and looks the record up again, because the record may have
    // been erased by the time it fires.
    ended->lapse = m_matches.clock().schedule(m_lifetime, [this, alive, matchId] {
        if (!alive.lock())
            return;
        Ended *lapsed = find(matchId);
        if (!lapsed || lapsed->offerBy < 0)
            return;
        // This timer has already fired, so its id is dropped before closeOffer() hands lapse to
        // cancel().
        lapsed->lapse = 0;
        closeOffer(*lapsed);
        const net::NotifyRematchData data = notice(*lapsed, RematchReason::LAPSED, -1);
        for (const MatchPlayer &player : lapsed->players)
            tell(player, OperationCode::NOTIFY_REMATCH_END, data);
    });
    request.respond(ResultCode::SUCCESS);
    tell(ended->players[std::size_t(other)], OperationCode::NOTIFY_REMATCH_OFFER,
         notice(*ended, RematchReason::OFFERED, me));
}

void RematchService::onAnswer(const Request &request, std::int64_t matchId, bool accept)
{
    Ended *ended = find(matchId);
    const int me = ended ? indexOf(*ended, request.userId()) : -1;
    // With no open offer offerBy is -1, which differs from both 0 and 1, so this also turns down
    // answers that come late and a player answering his own offer.
    if (me < 0 || ended->offerBy != 1 - me) {
        request.respond(ResultCode::FAILED);
        return;
    }
    const MatchPlayer &offerer = ended->players[std::size_t(1 - me)];
    if (!accept) {
        // The record stays, so the one who refused can still make his own offer if he has not used
        // it.
        closeOffer(*ended);
        request.respond(ResultCode::SUCCESS);
        tell(offerer, OperationCode::NOTIFY_REMATCH_END, notice(*ended, RematchReason::REFUSED, me));
        return;
    }
    if (!m_matches.levelOpen(ended->kind, ended->timeType)) {
        request.respond(ResultCode::FAILED);
        return;
    }
    // Checked again because balances may have changed since the offer was made. The offerer is
    // looked at first here, while onRequest() starts with the one asking.
    if (const std::optional<int> poor = lacksGold(*ended, 1 - me)) {
        closeOffer(*ended);
        const net::NotifyRematchData data = notice(*ended, RematchReason::NOT_ENOUGH_MONEY, *poor);
        request.respond(ResultCode::NOT_ENOUGH_MONEY, data);
        tell(offerer, OperationCode::NOTIFY_REMATCH_END, data);
        return;
    }
    request.respond(ResultCode::SUCCESS);
    startRematch(*ended);
}

// Works with or without an open offer and is final: the player is marked as gone, so his later
// requests for this match fail.
void RematchService::onCancel(const Request &request, std::int64_t matchId)
{
    Ended *ended = find(matchId);
    const int me = ended ? indexOf(*ended, request.userId()) : -1;
    if (me < 0) {
        request.respond(ResultCode::FAILED);
        return;
    }
    request.respond(ResultCode::SUCCESS);
    leave(*ended, me);
}

// Ends the open offer and its timer but keeps the record and the offered flags. Telling the
// players is left to the caller, since the reason differs.
void RematchService::closeOffer(Ended &ended)
{
    m_matches.clock().cancel(ended.lapse);
    ended.lapse = 0;
    ended.offerBy = -1;
}

void RematchService::wentOn(std::int64_t userId)
{
    const auto last = m_lastOf.find(userId);
    if (last == m_lastOf.end())
        return;
    Ended *ended = find(last->second);
    // Erased before leave(), which looks for the same entry and would otherwise remove it first
    // and leave this iterator invalid.
    m_lastOf.erase(last);
    if (ended)
        leave(*ended, indexOf(*ended, userId));
}

// Repeated calls do nothing once the player is marked, so several events for one departure send
// one notice. The record may be erased by the last line, so a caller must not count on it
// afterwards.
void RematchService::leave(Ended &ended, int index)
{
    if (index < 0 || ended.wentOn[std::size_t(index)])
        return;
    ended.wentOn[std::size_t(index)] = true;
    const std::int64_t userId = ended.players[std::size_t(index)].userId;
    // The entry may already point to a newer match, and then it must stay.
    if (const auto last = m_lastOf.find(userId); last != m_lastOf.end() && last->second == ended.matchId)
        m_lastOf.erase(last);
    // An offer ends whichever side leaves, the one who made it or the one asked, and the player
    // who remains is told.
    if (ended.offerBy >= 0) {
        closeOffer(ended);
        tell(ended.players[std::size_t(1 - index)], OperationCode::NOTIFY_REMATCH_END,
             notice(ended, RematchReason::LEFT, index));
    }
    forgetIfDone(ended.matchId);
}

void RematchService::forgetIfDone(std::int64_t matchId)
{
    const auto it = m_ended.find(matchId);
    if (it != m_ended.end() && it->second.wentOn[0] && it->second.wentOn[1]) {
        m_matches.clock().cancel(it->second.lapse);
        m_ended.erase(it);
    }
}

void RematchService::startRematch(Ended &ended)
{
    // Copied: the new match's start makes both players go on, which forgets this one.
    const Ended was = ended;
    // Done before the players leave, so that leave() finds no open offer and sends no LEFT notice
    // to players who are about to meet again.
    closeOffer(ended);
    for (int i = 0; i < 2; ++i)
        leave(ended, i);
    // Taken from the copy, as the record may be erased by now.
    const std::int64_t player1 = was.players[0].userId;
    const std::int64_t player2 = was.players[1].userId;
    if (!m_matches.startMatch(player1, player2, was.kind, was.timeType, !was.player1WasRed))
        qCWarning(lcServer) << "rematch of match" << was.matchId << "did not start";
}

// Needs the match module's directory in place, so the order of installation matters. Without it no
// service is made and rematch requests get no handler from here. A lifetime given to the module
// wins over the server's option.
void RematchModule::install(GameServer &server)
{
    auto *matches = dynamic_cast<MatchService *>(server.matchDirectory());
    if (!matches) {
        qCCritical(lcServer) << "rematches need the match module installed first";
        return;
    }
    m_service = std::make_unique<RematchService>(server, *matches,
                                                 m_lifetime.value_or(server.options().rematchLifetime));
}

} // namespace pavonex::server
