#pragma once

// The match feature of the game server: matchmaking by game and stake (two waiting players, or a
// bot after a wait), the running matches, watchers, the highlighted matches, the resume of a match
// after a reconnect, and the settlement when a match ends. It registers the handlers of
// "FIND_GAME", "STOP_FIND_GAME", "GET_VALID_MOVES", "CHESS_MOVE", "SURRENDER", "ASK_FOR_DRAW",
// "ANSWER_DRAW", "SEND_EMOJI", "WATCH_MATCH", "STOP_WATCH_MATCH" and "GET_IMPORTANT_GAMES".
//
// Decisions where the client leaves it to the server:
//   - "FIND_GAME" answers "FAILED" for a payload that does not read, a game other than CoUp/CoTuong,
//     a stake level that does not exist or that the server's switches close, and a user who is in a
//     running match; "ON_COOLDOWN" within the cooldown after "STOP_FIND_GAME"; "NOT_ENOUGH_MONEY"
//     below the level's least gold. A user already searching searches again with the new choice; a
//     watcher stops watching. "SUCCESS" is followed by "NOTIFY_MATCHMAKING_START".
//   - "WATCH_MATCH" answers "FAILED" for a match that is not running and for a user who plays or
//     searches; a watcher of another match switches.
//   - Pairing: the longest-waiting player of the same game and stake; player 1 is the one who waited
//     longer; Red is drawn at random. After botJoinAfter alone, a bot takes the other seat.
//   - "STOP_FIND_GAME", "STOP_WATCH_MATCH" and "SURRENDER" outside of what they stop answer "SUCCESS"
//     and change nothing (the client leaves the match screen only on "SUCCESS", also after a match
//     ended); in a running match "STOP_FIND_GAME" and "STOP_WATCH_MATCH" answer "FAILED".
//   - Requests of a match ("GET_VALID_MOVES", "CHESS_MOVE", draws, emoji) from a user who is not
//     playing, not on turn (where the turn matters), or with a payload that does not read or names
//     cells off the board or not his own, answer "FAILED" and change nothing.
//   - A player whose connection drops keeps his seat; his clock runs on, and it is his grace: he
//     loses on time unless he is back (and moves) before it runs out. On the next login the answer
//     carries the match and he gets "NOTIFY_UPDATE_CLOCK" for the side to move. A dropped search or
//     watch ends with the connection.
//   - The end: "NOTIFY_MATCH_END" to both players and the watchers, then "NOTIFY_UPDATE_ELO" and
//     "NOTIFY_UPDATE_GOLD" to each human player, after the settlement committed (MatchStore).
//   - A restart of the server goes on with every running match: each accepted move and draw offer is
//     kept before anyone hears of it, the clocks every clockSaveInterval and at a stop. At start the
//     matches are replayed and their turns go on with the time they had left; the players get the
//     usual resume when they log in, and one who does not come back loses on time as always. Watchers
//     have to watch again.

#include "server/game/GameModule.h"
#include "server/game/MatchDirectory.h"
#include "server/match/BotPlayer.h"
#include "server/match/Match.h"
#include "server/match/MatchClock.h"
#include "server/match/MatchRules.h"
#include "server/match/MatchStore.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace pavonex::server {

class GameServer;
class Request;

struct MatchServiceOptions
{
    MatchClock *clock = nullptr; // nothing: a real clock of the service's own
    // The wait before a bot joins; nothing: the game server's botWait option. 0: never a bot.
    std::optional<std::chrono::milliseconds> botJoinAfter;
    MatchmakingTimings timings;
    MatchRuleNumbers rules;
    std::shared_ptr<BotFactory> bots;  // nothing: the built-in random bot
    std::optional<std::uint64_t> seed; // Red and the face-down deals; nothing: random
    // How often the clocks of running matches are kept while nobody moves, so that a crash costs a
    // player at most this much of the time he had used (moves and offers are kept as they happen).
    std::chrono::milliseconds clockSaveInterval{1000};
};

class MatchService : public QObject, public Match::Listener, public MatchDirectory
{
public:
    MatchService(GameServer &server, MatchServiceOptions options);
    ~MatchService() override;

    // Scripted scenarios (tests, the control surface): seats two users in a new match now, as if
    // matchmaking had paired them, optionally from a given position. Nothing when a user is unknown
    // or already playing.
    Match *startMatch(std::int64_t player1, std::int64_t player2, EGameKind kind, std::int32_t timeType,
                      bool player1IsRed, std::optional<rules::Position> startPosition = std::nullopt);

    Match *matchOf(std::int64_t userId); // the running match the user plays in
    // Matches another feature runs on its own (the endgame levels): the match requests of a user with
    // none of the service's matches reach the one this names, if any.
    void setSideMatches(std::function<Match *(std::int64_t userId)> lookup)
    {
        m_sideMatches = std::move(lookup);
    }
    std::vector<net::SimpleDomainMatch> runningSummaries() const; // every running match, by id
    Match *findMatch(std::int64_t matchId);                       // a running match
    bool isSearching(std::int64_t userId) const;
    std::optional<std::int64_t> watchedMatch(std::int64_t userId) const;
    MatchClock &clock() { return *m_clock; }
    // Whether the server's switches open this stake level of this game.
    bool levelOpen(EGameKind kind, std::int32_t timeType) const;
    MatchStore &store() { return m_store; }
    // Keeps the clocks of every running match now (the server is stopping).
    void keepClocks();

    // Runs when a human player starts a search, a watch or a match: what waited for him ends.
    using UserEvent = std::function<void(std::int64_t userId)>;
    void onUserBusy(UserEvent event) { m_busyEvents.push_back(std::move(event)); }
    // Runs once per match that ended, after its players and watchers were told.
    using EndEvent = std::function<void(const Match &match, const MatchOutcome &outcome)>;
    void onMatchEnded(EndEvent event) { m_endEvents.push_back(std::move(event)); }

    // MatchDirectory
    std::optional<net::DomainMatch> runningMatch(std::int64_t userId) override;

    // Match::Listener
    void deliver(Match &match, Match::Audience audience, std::string_view operation,
                 const std::string &payload) override;
    void ended(Match &match, const MatchOutcome &outcome) override;
    void changed(Match &match, const rules::Move *move) override;

private:
    class Seat;
    struct Running;
    struct Search
    {
        std::int64_t userId = 0;
        EGameKind kind = EGameKind::CoTuong;
        std::int32_t timeType = 0;
        MatchClock::TimerId botTimer = 0;
    };

    void registerHandlers();
    void onFindGame(const Request &request, const net::FindGameRequestData &data);
    void onStopFindGame(const Request &request);
    void onWatchMatch(const Request &request, const net::IntegerMessageData &data);
    void onStopWatchMatch(const Request &request);
    void onImportantGames(const Request &request);
    void onUserConnected(std::int64_t userId);
    void onUserDisconnected(std::int64_t userId);

    void cancelSearch(std::int64_t userId);
    void stopWatching(std::int64_t userId);
    void pairOrWait(const Search &search);
    void seatBot(std::int64_t userId);
    Match *createMatch(const MatchPlayer &player1, const MatchPlayer &player2, EGameKind kind,
                       std::int32_t timeType, bool player1IsRed,
                       std::optional<rules::Position> startPosition);
    // Seats the players and the bot of a new or resumed match (not started yet).
    Match &addRunning(MatchSetup setup);
    void resumeUnfinished();
    void scheduleClockSave();
    // Keeps the clocks of the running matches last kept at or before keptBefore.
    void keepClocks(MatchClock::Milliseconds keptBefore);
    Running *runningOf(std::int64_t matchId);
    // Runs callback on the match clock once the current work is done (bots act outside the match's own
    // calls).
    void later(MatchClock::Callback callback);
    void toBot(Running &running, std::string_view operation, const std::string &payload);
    BotTurn botTurn(const Match &match, PieceColor side) const;
    void setStatus(std::int64_t userId, net::PlayerStatus status);
    void userBusy(std::int64_t userId);

    GameServer &m_server;
    MatchServiceOptions m_options;
    std::unique_ptr<MatchClock> m_ownClock;
    MatchClock *m_clock;
    std::chrono::milliseconds m_botJoinAfter;
    std::shared_ptr<BotFactory> m_bots;
    MatchStore m_store;
    std::mt19937_64 m_random;

    std::map<std::int64_t, std::unique_ptr<Running>> m_matches; // running and just finished, by id
    QHash<std::int64_t, std::int64_t> m_matchOfUser;            // human players of running matches
    QHash<std::int64_t, std::int64_t> m_watching;               // watcher -> match id
    std::vector<Search> m_searches;                             // in the order they began
    QHash<std::int64_t, MatchClock::Milliseconds> m_cooldownUntil;
    std::function<Match *(std::int64_t userId)> m_sideMatches;
    MatchClock::TimerId m_clockSave = 0;
    std::vector<UserEvent> m_busyEvents;
    std::vector<EndEvent> m_endEvents;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The match feature as a module of the game server.
class MatchModule : public GameModule
{
public:
    explicit MatchModule(MatchServiceOptions options = {}) : m_options(std::move(options)) {}
    void install(GameServer &server) override;
    void stopping() override;
    MatchService *service() const { return m_service.get(); }

private:
    MatchServiceOptions m_options;
    std::unique_ptr<MatchService> m_service;
};

} // namespace pavonex::server
