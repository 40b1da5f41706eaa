#pragma once

// The endgame levels ("Vượt ải"), our own feature: a ladder of positions from which Red wins by force
// within a number of moves. A level is played as a match on the match screen: the player is Red from
// the level's position, the server's engine defends Black at full strength, nothing is at stake, the
// clock is generous, and every move is checked by the rules as in any match (the match requests
// "GET_VALID_MOVES", "CHESS_MOVE", "SURRENDER" reach the level's match through the match service).
//
// Requests (announced by ClientConfig.Levels):
//   LEVEL_LIST   SUCCESS with LevelListData: every level, its best stars, whether it is open (the
//                levels up to the one after the highest cleared).
//   LEVEL_START  IntegerMessageData: the level's number. SUCCESS with LevelPlayData, then
//                "NOTIFY_MATCHMAKING_DONE" with the board and "NOTIFY_UPDATE_CLOCK". INVALID for a
//                number out of range or a payload that does not read; LIMIT_REACHED for a level not
//                open yet; FAILED for a level whose position did not read; BUSY while in a match.
//                A level already in play is dropped without a word and the new one starts.
//   LEVEL_RETRY  the level in play, or the last one played, starts again (as LEVEL_START); FAILED
//                when there is none.
//   LEVEL_HINT   IntegerMessageData: the level's number. SUCCESS with LevelHintData, the engine's
//                best move for Red, once the engine answered; it costs a star of the clear (never
//                the last). INVALID when that level is not in play; BUSY when it is not Red's turn;
//                LIMIT_REACHED when a hint would leave no star.
// The end: a win of Red (mate, or the defender losing otherwise) clears the level; the defender's
// move after Red used its last allowed move fails it instead (end type Normal, Black the winner).
// "NOTIFY_MATCH_END" as in a match (GoldWin: the reward paid), then "NOTIFY_LEVEL_END" with
// LevelResultData, and "NOTIFY_UPDATE_GOLD" when a first clear paid its reward. No rating, results or
// gold of a match change.
//
// Stars: 3 when cleared within the level's par (its shortest forced win, which is its moves unless
// the file says less), 2 within half of the moves beyond par, else 1; each hint takes one off, but a
// clear keeps at least one.
//
// A level in play is not kept across a restart of the server: the player starts it again.

#include "server/bots/BuiltinPlayer.h"
#include "server/bots/UciEngine.h"
#include "server/game/GameModule.h"
#include "server/levels/LevelCatalogue.h"
#include "server/levels/LevelStore.h"
#include "server/match/Match.h"
#include "server/match/MatchClock.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pavonex::server {

class MatchModule;
class Request;

namespace levels {

struct LevelOptions
{
    // The clock of the level matches; nothing: a real clock of the service's own (the match service's
    // may go first when the server stops, and a match holds timers on its clock to the end).
    MatchClock *clock = nullptr;
    // The ladder file; empty: the server's own (defaultLevelsPath).
    QString levelsFile;
    // Gold the first clear of a level pays.
    std::int64_t reward = 500;
    // The defender and the hints ask the engine; false, or without an engine: the built-in search.
    bool useEngine = true;
    UciEngineOptions engine;
    std::chrono::milliseconds defenderMoveTime{300};
    std::chrono::milliseconds hintMoveTime{500};
    // Each side's clock for a whole level, and the most one move may take.
    std::chrono::milliseconds totalTime{std::chrono::minutes(30)};
    std::chrono::milliseconds turnTime{std::chrono::minutes(10)};
};

// Told of every clear: user, level number, stars of that clear.
using LevelClearedObserver =
    std::function<void(std::int64_t userId, std::int32_t number, std::int32_t stars)>;

// The stars of a clear after `movesUsed` Red moves and `hints` hints.
std::int32_t starsOf(const Level &level, std::int32_t movesUsed, std::int32_t hints);

class LevelService : public QObject, public Match::Listener
{
public:
    LevelService(GameServer &server, MatchModule &matches, LevelOptions options);
    ~LevelService() override;

    const LevelCatalogue &catalogue() const { return m_catalogue; }
    LevelStore &store() { return m_store; }
    void onLevelCleared(LevelClearedObserver observer) { m_observers.push_back(std::move(observer)); }
    // The match of the user's level in play, or null.
    Match *levelMatchOf(std::int64_t userId);

    // Match::Listener
    void deliver(Match &match, Match::Audience audience, std::string_view operation,
                 const std::string &payload) override;
    void ended(Match &match, const MatchOutcome &outcome) override;

private:
    struct Attempt;

    void onList(const Request &request);
    void onStart(const Request &request, std::int64_t number);
    void onHint(const Request &request, std::int64_t number);
    // Drops the user's level in play (if any) and starts `level`; answers the request.
    void start(const Request &request, const Level &level);
    net::LevelPlayData playData(const Attempt &attempt) const;
    Attempt *attemptOf(const Match &match);
    void defend(std::int64_t matchId);
    // The engine's best move in the position (the built-in search's without an engine), later.
    void bestMove(const rules::Position &position, std::chrono::milliseconds moveTime,
                  std::function<void(std::optional<rules::Move>)> answer);
    std::optional<rules::Move> builtinMove(const rules::Position &position);
    void later(std::function<void()> callback);

    GameServer &m_server;
    MatchModule &m_matches;
    LevelOptions m_options;
    LevelCatalogue m_catalogue;
    LevelStore m_store;
    std::unique_ptr<RealMatchClock> m_ownClock;
    MatchClock *m_clock;
    std::unique_ptr<UciEngine> m_engine;
    bool m_engineTried = false;
    BuiltinPlayer m_builtin;
    std::map<std::int64_t, std::unique_ptr<Attempt>> m_attempts; // by match id, in play and just ended
    QHash<std::int64_t, std::int64_t> m_attemptOfUser;           // user -> match id of the level in play
    QHash<std::int64_t, std::int32_t> m_lastLevel;               // user -> number of the last level started
    std::int64_t m_nextMatchId = 0;
    std::vector<LevelClearedObserver> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace levels

// The levels as a module of the game server. It needs the match module (installed before it) and the
// economy's ledger.
class LevelModule : public GameModule
{
public:
    LevelModule(MatchModule &matches, levels::LevelOptions options = {});
    ~LevelModule() override;
    void install(GameServer &server) override;
    levels::LevelService *service() const { return m_service.get(); }
    // Observers added before install are handed on then.
    void onLevelCleared(levels::LevelClearedObserver observer);

private:
    MatchModule &m_matches;
    levels::LevelOptions m_options;
    std::vector<levels::LevelClearedObserver> m_pendingObservers;
    std::unique_ptr<levels::LevelService> m_service;
};

} // namespace pavonex::server
