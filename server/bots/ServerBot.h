#pragma once

// The bots the match service seats when a player has waited long enough. In Xiangqi a bot asks the
// engine (shared by all bots; its skill and time set by the stake), in the face-down game and
// whenever the engine fails it plays the built-in search on its own view of the board. Either way it
// then waits a short, slightly varied, human-like while on the match clock before it moves, and never
// longer than half the time the move may take.
//
// It accepts a draw when it is behind on material, declines otherwise, and never gives up.

#include "server/bots/BotStrength.h"
#include "server/bots/BuiltinPlayer.h"
#include "server/bots/UciEngine.h"
#include "server/match/BotPlayer.h"
#include "server/match/MatchClock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace pavonex::server {

struct ServerBotOptions
{
    // The match clock the bots wait on; nothing: a real clock of the factory's own.
    MatchClock *clock = nullptr;
    // The pause before a move, varied by up to thinkJitter of itself either way. 0: move at once.
    std::chrono::milliseconds thinkTime{1500};
    double thinkJitter = 0.5;
    // Xiangqi bots use the engine; false: the built-in search only.
    bool useEngine = true;
    UciEngineOptions engine;
    // The longest an engine search may take; 0: what the stake's strength says.
    std::chrono::milliseconds engineMoveTimeCap{0};
    // A bot behind by at least this much (centipawns) accepts a draw.
    int acceptDrawBehind = 150;
    std::uint64_t seed = 0;
};

class ServerBot : public BotPlayer
{
public:
    // engine may be null (no engine at all).
    ServerBot(MatchClock &clock, UciEngine *engine, const ServerBotOptions &options, std::uint64_t seed);
    ~ServerBot() override;

    void matchStarted(const net::DomainMatch &match, match::PieceColor side,
                      const std::shared_ptr<BotSeat> &seat) override;
    void yourTurn(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat) override;
    void drawOffered(const std::shared_ptr<BotSeat> &seat) override;

    // How the last move was chosen, for logs and tests.
    enum class Source { None, Engine, Builtin, AnyLegal };
    Source lastSource() const { return m_lastSource; }

private:
    void chooseWithEngine(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat);
    void chooseBuiltin(const BotTurn &turn, const std::shared_ptr<BotSeat> &seat);
    // Plays move (or, when it is not among the legal moves, the built-in choice) after the pause,
    // less the time already spent choosing.
    void play(const BotTurn &turn, std::optional<rules::Move> move, Source source,
              const std::shared_ptr<BotSeat> &seat, MatchClock::Milliseconds spent);
    MatchClock::Milliseconds pause(const BotTurn &turn, MatchClock::Milliseconds spent);

    MatchClock &m_clock;
    UciEngine *m_engine;
    ServerBotOptions m_options;
    std::mt19937_64 m_random;
    BuiltinPlayer m_builtin;
    MatchClock::TimerId m_pending = 0;
    std::uint64_t m_turn = 0; // counts turns, so a late engine answer for an old turn is dropped
    std::optional<rules::PositionView> m_lastView;
    match::EGameKind m_kind = match::EGameKind::CoTuong;
    Source m_lastSource = Source::None;
    // Engine answers hold a weak reference, so a bot deleted meanwhile is never touched.
    std::shared_ptr<ServerBot *> m_self;
};

class ServerBotFactory : public BotFactory
{
public:
    explicit ServerBotFactory(ServerBotOptions options = {});
    ~ServerBotFactory() override;

    std::unique_ptr<BotPlayer> createBot(match::EGameKind kind, std::int32_t timeType) override;

    // The shared engine, started at the first Xiangqi bot; null when engines are off.
    UciEngine *engine() const { return m_engine.get(); }

private:
    ServerBotOptions m_options;
    std::unique_ptr<RealMatchClock> m_ownClock;
    MatchClock *m_clock;
    std::unique_ptr<UciEngine> m_engine;
    bool m_engineStarted = false;
    std::mt19937_64 m_random;
};

// The engine's view of a Xiangqi turn: the start position with the moves since when the record
// replays from the usual start to the turn's position (so the engine knows the repetitions), else the
// turn's position alone.
UciSearch engineSearch(const BotTurn &turn, const BotStrength &strength);

} // namespace pavonex::server
