#pragma once

// Rematches (our own feature): the two players of a match that just ended may play again, the same
// game and stake with the colours swapped, without being friends. It registers "REQUEST_REMATCH",
// "ANSWER_REMATCH" and "CANCEL_REMATCH", and announces itself with ClientConfig::Rematch in every
// login answer.
//
// Decisions:
//   - A match is open for a rematch from its end until both players went on. A player goes on when
//     he starts a search, a watch or another match, goes offline, or says so with "CANCEL_REMATCH"
//     (he left the result panel). An offer of his, or to him, ends then: the other player gets
//     "NOTIFY_REMATCH_END" with Reason LEFT naming him.
//   - "REQUEST_REMATCH" answers "FAILED" for an unknown match, one that has not ended, a player who
//     did not play in it or already went on, and a stake level the server has closed since;
//     "ALREADY_DID" when he offered already (once per match); "BUSY" when the opponent went on;
//     "NOT_ENOUGH_MONEY" when either lacks the level's least gold, with NotifyRematchData naming who
//     (the offerer first). "SUCCESS": the opponent gets "NOTIFY_REMATCH_OFFER"; when the opponent
//     had offered already, or is a server bot (which always accepts), the rematch starts at once.
//   - An offer lapses after the lifetime: both get "NOTIFY_REMATCH_END" with Reason LAPSED.
//   - "ANSWER_REMATCH" answers "FAILED" when no offer of that match waits for this player. A refusal
//     answers "SUCCESS" and the offerer gets Reason REFUSED naming the one who refused. An acceptance
//     checks the gold again ("NOT_ENOUGH_MONEY" with who, and the offerer gets Reason
//     NOT_ENOUGH_MONEY), then answers "SUCCESS" and seats both in a new match of the match service,
//     which sends "NOTIFY_MATCHMAKING_DONE" to both.
//   - "CANCEL_REMATCH" answers "FAILED" for a match that is not open for a rematch or a player who did
//     not play in it, else "SUCCESS" (also when he had gone on already).

#include "server/game/GameModule.h"
#include "server/match/MatchClock.h"
#include "server/match/MatchService.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace pavonex::server {

class GameServer;
class Request;

class RematchService
{
public:
    RematchService(GameServer &server, MatchService &matches, std::chrono::milliseconds lifetime);
    ~RematchService();

    // Who offered a rematch of the match that still waits for an answer; nothing when none waits.
    std::optional<std::int64_t> offerOf(std::int64_t matchId) const;
    // Whether the match is still open for a rematch (someone has not gone on yet).
    bool isOpen(std::int64_t matchId) const { return m_ended.count(matchId) > 0; }

private:
    // A match that ended, as long as one of its players may still ask for a rematch.
    struct Ended
    {
        std::int64_t matchId = 0;
        EGameKind kind = EGameKind::CoTuong;
        std::int32_t timeType = 0;
        std::array<MatchPlayer, 2> players; // player 1, player 2
        bool player1WasRed = true;
        std::array<bool, 2> wentOn{};  // a bot never waits
        std::array<bool, 2> offered{}; // each may offer once
        int offerBy = -1;              // index of the player whose offer waits, -1: none
        MatchClock::TimerId lapse = 0;
    };

    void onMatchEnded(const Match &match);
    void onRequest(const Request &request, std::int64_t matchId);
    void onAnswer(const Request &request, std::int64_t matchId, bool accept);
    void onCancel(const Request &request, std::int64_t matchId);
    // The player went on: an offer of his or to him ends, and the match is forgotten once both did.
    void wentOn(std::int64_t userId);
    void leave(Ended &ended, int index);
    void closeOffer(Ended &ended);
    void startRematch(Ended &ended);
    // The index of the user in the ended match, -1 when he did not play in it.
    static int indexOf(const Ended &ended, std::int64_t userId);
    std::optional<int> lacksGold(const Ended &ended, int first) const;
    net::NotifyRematchData notice(const Ended &ended, std::int32_t reason, int about) const;
    void tell(const MatchPlayer &player, std::string_view operation, const net::NotifyRematchData &data);
    void forgetIfDone(std::int64_t matchId);
    Ended *find(std::int64_t matchId);

    GameServer &m_server;
    MatchService &m_matches;
    std::chrono::milliseconds m_lifetime;
    std::map<std::int64_t, Ended> m_ended;         // by match id
    std::map<std::int64_t, std::int64_t> m_lastOf; // human player -> the ended match he has not left
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Installed after the match module, whose matches it watches and starts.
class RematchModule : public GameModule
{
public:
    // lifetime: how long an offer waits; nothing: the server's rematchLifetime option.
    explicit RematchModule(std::optional<std::chrono::milliseconds> lifetime = std::nullopt)
        : m_lifetime(lifetime)
    {}
    void install(GameServer &server) override;
    RematchService *service() const { return m_service.get(); }

private:
    std::optional<std::chrono::milliseconds> m_lifetime;
    std::unique_ptr<RematchService> m_service;
};

} // namespace pavonex::server
